#pragma once

#include <juce_core/juce_core.h>

namespace tova
{

// What was running when an operation ended; the controller passes the first of its busy flags
// that is set, in this order.
enum class RunningOperation
{
    FirmwareProgramming,
    ReadAll,
    Read,
    Write,
    BluetoothUpdate, // reported as a communication error, with the Bluetooth chip's texts
    None,
};

// The two texts of a result: the panel's status line and the report box.
struct ResultText
{
    juce::String statusLine;
    juce::String report;
    juce::uint32 colour = 0; // status line colour: success green or failure red
    bool success = false;
};

// The end of a firmware upgrade or of a failed operation (code 0 = upgraded). An Air keyboard is
// switched off and on rather than unplugged. currentRegister names the register of a failed read
// or write.
ResultText operationResultText(int code, bool air, RunningOperation running, int currentRegister);

// The end of a Bluetooth chip update (code 0 = upgraded). While the update still counts as running,
// code 7 reads as the Bluetooth chip's programming error.
ResultText bluetoothResultText(int code, bool updateRunning);

} // namespace tova
