#pragma once

#include <cstdint>

namespace tova
{

// Turns one group of registers into controls and back. In the window the owners are the panels;
// in tovactl and the device tests a headless owner keeps the raw words.
class RegisterOwner
{
public:
    virtual ~RegisterOwner() = default;

    // After a read. code 0: values hold the register's words (already in the register image).
    virtual void parameterReceived(int registerIndex, const uint32_t* values, int words, int code) = 0;

    // After a write. code 0: confirm the controls from the register image; else restore them from it.
    virtual void parameterWritten(int registerIndex, int code) = 0;

    // Before a write: the words to send (1, 2 or 32). Returns the word count.
    virtual int valueForRegister(int registerIndex, uint32_t* values) = 0;
};

} // namespace tova
