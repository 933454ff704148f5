#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace tova
{

class MidiController;

// Updating the firmware of an Air keyboard's Bluetooth chip through the running keyboard: start
// (0x10), 64-byte data blocks (0x12), finish (0x13), each answered by the keyboard's Bluetooth
// acknowledge (0x11), whose status decides the next step. The end, whatever it is, is one
// result report.
class BluetoothProgrammer
{
public:
    explicit BluetoothProgrammer(MidiController& controller) : c(controller) {}

    // Steps of the update (the controller's btStep).
    static constexpr int kIdle = 0;
    static constexpr int kStarted = 1;
    static constexpr int kSendingBlocks = 3;
    static constexpr int kFinishing = 4;
    // The progress is shown each time this many bytes more have gone out, and at the end.
    static constexpr uint32_t kProgressBytes = 512;

    // Starts programming image. Returns 0 once the start request went out, 17 with no keyboard in
    // normal mode, 18 for a keyboard without a Bluetooth chip, 8 for an empty or oversized image,
    // or the request's refusal code; on any refusal nothing stays marked as running.
    int start(const juce::MemoryBlock& image);

    // A Bluetooth acknowledge with this status arrived for the step running (not timed out).
    void acknowledged(int status);

    void reportResult(int code);

    uint32_t cursor() const { return transferCursor; }
    size_t imageSize() const { return image.getSize(); }

private:
    void sendBlock();
    void finish(int code) { reportResult(code); }

    MidiController& c;
    juce::MemoryBlock image;
    uint32_t transferCursor = 0;
};

} // namespace tova
