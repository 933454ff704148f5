#pragma once

#include "device/MidiController.h"

#include <functional>
#include <utility>
#include <vector>

namespace tova::cli
{

// What a command sees of the one keyboard tovactl is connected to: the identified controller and
// transfers that run to their end. Every transfer returns 0, or the exit code after the reason has
// been printed on stderr.
class KeyboardSession
{
public:
    virtual ~KeyboardSession() = default;

    virtual MidiController& keyboard() = 0;
    virtual bool jsonOutput() const = 0;

    // Handles the keyboard's messages and the controller's ticks until done() holds or the time
    // is up; true when done. A session whose keyboard answers at once has nothing to wait for.
    virtual bool runUntil(const std::function<bool()>& done, double seconds)
    {
        juce::ignoreUnused(seconds);
        return done();
    }

    // Reads the registers through one queue, in this order, into the controller's register image.
    virtual int readRegisters(const std::vector<int>& registers) = 0;

    // Writes these words to these registers through one queue, in this order.
    using RegisterWords = std::vector<std::pair<int, std::vector<uint32_t>>>;
    virtual int writeRegisters(const RegisterWords& values) = 0;

    // Gives every role of the controller back to the session's host (after a command borrowed one).
    virtual void restoreHost() {}
};

} // namespace tova::cli
