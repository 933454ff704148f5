/*
 * Builds the two texts and colour shown when an operation ends. operationResultText chooses a
 * successful upgrade on code 0, a firmware-programming failure, or a read or write failure headed
 * by the register number. bluetoothResultText does the same for the Bluetooth chip update. Every
 * result goes through make, and failure reasons come from sysex::errorText.
 */
#include "core/ResultText.h"
#include "core/Palette.h"
#include "core/SysexCodec.h"

namespace tova
{

namespace
{

ResultText make(bool success, const juce::String& line, const juce::String& report)
{
    // The colour follows the success flag, so a result can never show green text for a failure.
    return {line, report, success ? palette::kSuccessGreen : palette::kFailureRed, success};
}

} // namespace

ResultText operationResultText(int code, bool air, RunningOperation running, int currentRegister)
{
    // Code 0 is read as a finished upgrade whatever running says.
    if (code == 0)
    {
        const juce::String advice = air ? "Switch OFF then ON your Tova" : "Disconnect USB cable";
        return make(true, "TOVA SUCCESSFULLY UPGRADED\n" + advice, "TOVA SUCCESSFULLY UPGRADED\n\n" + advice);
    }

    // errorText gets the Bluetooth flag only while the Bluetooth update is the running operation.
    const auto reason = sysex::errorText(code, running == RunningOperation::BluetoothUpdate);
    if (running == RunningOperation::FirmwareProgramming)
    {
        const juce::String advice =
            air ? "Switch OFF then ON your Tova and try again" : "Disconnect USB cable and try again";
        return make(false, "ERROR WHILE UPGRADING TOVA\n" + advice,
                    "ERROR WHILE UPGRADING DEVICE\n\n" + reason + "\n\n" + advice);
    }

    // Only the read and write headings carry this number; BluetoothUpdate and None fall to the
    // default heading.
    const auto param = juce::String(currentRegister);
    juce::String heading;
    switch (running)
    {
    case RunningOperation::ReadAll:
        heading = "ERROR WHILE READING PARAMETERS " + param;
        break;
    case RunningOperation::Read:
        heading = "ERROR WHILE READING PARAMETER " + param;
        break;
    case RunningOperation::Write:
        heading = "ERROR WHILE UPDATING PARAMETER " + param;
        break;
    default:
        heading = "Error while communicating with the device";
        break;
    }
    // The status line is the same short text for every non-programming failure; the heading and
    // reason go only to the report.
    return make(false, "Communication error\nPlease try again",
                heading + "\n\n" + reason + "\n\nPlease try again");
}

ResultText bluetoothResultText(int code, bool updateRunning)
{
    const juce::String success{"BLUETOOTH IC SUCCESSFULLY UPGRADED"};
    const juce::String failure{"ERROR WHILE UPGRADING BLUETOOTH IC"};
    if (code == 0)
        return make(true, success, success);
    return make(false, failure,
                failure + "\n\n" + sysex::errorText(code, updateRunning) +
                    "\n\nPower OFF then ON and try again");
}

} // namespace tova
