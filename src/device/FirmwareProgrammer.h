#pragma once

namespace tova
{

class MidiController;

// Programming the keyboard's firmware through its boot loader. For now it owns the operation
// result report (status line, "Tova Info" box, the serial kept for the factory reset after an
// upgrade); the programming steps join it here.
class FirmwareProgrammer
{
public:
    explicit FirmwareProgrammer(MidiController& controller) : c(controller) {}

    // The result of firmware programming, or of whatever else ran when the link failed.
    void reportResult(int code);

private:
    MidiController& c;
};

} // namespace tova
