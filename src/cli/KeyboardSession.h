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

    // Reads the registers through one queue, in this order, into the controller's register image.
    virtual int readRegisters(const std::vector<int>& registers) = 0;

    // Writes these words to these registers through one queue, in this order.
    using RegisterWords = std::vector<std::pair<int, std::vector<uint32_t>>>;
    virtual int writeRegisters(const RegisterWords& values) = 0;

    // Drives the controller (incoming messages, its tick once a second) until done() holds or
    // the seconds pass; true when done.
    virtual bool runUntil(const std::function<bool()>& done, double seconds) = 0;

    // Gives every role of the controller back to the session's host (after a command borrowed one).
    virtual void restoreHost() = 0;
};

} // namespace tova::cli
