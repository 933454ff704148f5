#pragma once

#include <cstdint>
#include <vector>

namespace tova
{

class MidiController;

// Programming the keyboard's firmware through its boot loader: the restart into it, the dialogue
// of start, erase, blocks and finish driven by the boot loader's acknowledges, and the result
// report (status line, "Tova Info" box, the serial kept for the factory reset after an upgrade).
class FirmwareProgrammer
{
public:
    explicit FirmwareProgrammer(MidiController& controller) : c(controller) {}

    // The checked image that the boot loader will be given; sets the controller's
    // firmwareFileChecked.
    void setImage(std::vector<uint8_t> newImage);
    const std::vector<uint8_t>& image() const { return firmware; }
    uint32_t bytesSent() const { return cursor; }

    // Sends the keyboard to its boot loader (0 or the send's code; 17 without a keyboard). A
    // keyboard already there returns 0 at once and waits for startBootLoader.
    int restartIntoBootLoader();

    // The boot loader's start command (step 1); 17 when no boot loader is connected.
    int startBootLoader();

    // A boot-loader acknowledge with status s, after the controller's checks.
    void acknowledged(int status);

    // The step's acknowledge never came: the keyboard stays where it is (its boot loader, or
    // unchanged before the erase) and the failure is reported, so an update can start again.
    void timedOut();

    // The result of firmware programming, or of whatever else ran when the link failed.
    void reportResult(int code);

private:
    void sendBlock();

    MidiController& c;
    std::vector<uint8_t> firmware;
    uint32_t cursor = 0; // bytes of the image sent so far
};

} // namespace tova
