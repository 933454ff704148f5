#include "device/FirmwareProgrammer.h"

#include "core/Palette.h"
#include "device/MidiController.h"

namespace tova
{

void FirmwareProgrammer::reportResult(int code)
{
    const bool air = c.currentIdentity.isAir;
    juce::String line, text;
    const auto reason = sysex::errorText(code, c.btUpdateInProgress);
    const auto param = juce::String(c.currentRegister);
    if (code == 0)
    {
        const juce::String advice = air ? "Switch OFF then ON your Tova" : "Disconnect USB cable";
        line = "TOVA SUCCESSFULLY UPGRADED\n" + advice;
        text = "TOVA SUCCESSFULLY UPGRADED\n\n" + advice;
    }
    else if (c.fwProgrammingInProgress)
    {
        const juce::String advice =
            air ? "Switch OFF then ON your Tova and try again" : "Disconnect USB cable and try again";
        line = "ERROR WHILE UPGRADING TOVA\n" + advice;
        text = "ERROR WHILE UPGRADING DEVICE\n\n" + reason + "\n\n" + advice;
    }
    else
    {
        line = "Communication error\nPlease try again";
        if (c.readAllInProgress)
            text = "ERROR WHILE READING PARAMETERS " + param + "\n\n";
        else if (c.readInProgress)
            text = "ERROR WHILE READING PARAMETER " + param + "\n\n";
        else if (c.writeInProgress)
            text = "ERROR WHILE UPDATING PARAMETER " + param + "\n\n";
        else
            text = "Error while communicating with the device\n\n";
        text += reason + "\n\nPlease try again";
    }

    c.firmware->setStatusText(line, code == 0 ? palette::kSuccessGreen : palette::kFailureRed);
    c.firmware->updateButtonStates();
    c.transfer->hideBusyOverlay();
    c.reportMessage(text, code);
    c.fwProgrammingInProgress = false;
    c.firmwareFileChecked = false;
    c.fwTimedOut = true; // late acknowledges are ignored
    c.firmware->hideDoNotDisconnect();
    if (code == 0)
        c.firmware->storeResetSerial(c.currentIdentity.serial);
    if (c.isWindowsXP)
    {
        c.chooser->xpClearPortSelectors();
        c.resetConnection(false);
        c.chooser->xpOfferRescan();
    }
}

} // namespace tova
