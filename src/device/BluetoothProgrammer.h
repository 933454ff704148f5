#pragma once

namespace tova
{

class MidiController;

// Updating the firmware of an Air keyboard's Bluetooth chip through the running keyboard. For now
// it owns the update's result report; the update steps join it here.
class BluetoothProgrammer
{
public:
    explicit BluetoothProgrammer(MidiController& controller) : c(controller) {}

    void reportResult(int code);

private:
    MidiController& c;
};

} // namespace tova
