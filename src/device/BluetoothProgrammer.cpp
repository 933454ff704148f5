#include "device/BluetoothProgrammer.h"

#include "core/Palette.h"
#include "device/MidiController.h"

namespace tova
{

void BluetoothProgrammer::reportResult(int code)
{
    const juce::String success{"BLUETOOTH IC SUCCESSFULLY UPGRADED"};
    const juce::String failure{"ERROR WHILE UPGRADING BLUETOOTH IC"};
    // While the update still counts as running, code 7 reads as the Bluetooth chip's error.
    const auto text = code == 0 ? success
                                : failure + "\n\n" + sysex::errorText(code, c.btUpdateInProgress) +
                                      "\n\nPower OFF then ON and try again";
    c.bluetooth->bluetoothResultStatus(code == 0 ? success : failure,
                                       code == 0 ? palette::kSuccessGreen : palette::kFailureRed, code == 0);
    c.bluetooth->showBluetoothResult(text);
    c.btTimedOut = true; // late acknowledges are ignored
    c.btUpdateInProgress = false;
    c.bluetooth->bluetoothUpdateEnded();
}

} // namespace tova
