#pragma once

#include "device/HostRoles.h"

namespace tova
{

// Every role at once, for a shell that plays them all: MainContent in the window, HeadlessHost in
// tovactl. MidiController::setHost hands each role to the controller.
class ControllerHost : public ConnectionRole,
                       public TransferRole,
                       public ReporterRole,
                       public FirmwareRole,
                       public BluetoothRole,
                       public ChooserRole
{
public:
    // A Bluetooth result is one more "Tova Info" box, and its end brings the buttons back.
    void showBluetoothResult(const juce::String& text) override
    {
        showMessageBox(MessageIcon::Info, "Tova Info", text);
    }
    void bluetoothUpdateEnded() override { updateButtonStates(); }
};

} // namespace tova
