#pragma once

#include "sim/BootLoader.h"
#include "sim/KeyboardFirmware.h"
#include "sim/RegisterBank.h"
#include "sim/SimConfig.h"

#include <functional>
#include <memory>

namespace tova::sim
{

// A keyboard seen from its own side of the SysEx dialogue: its register bank and factory
// defaults, the parts that answer requests, and faults on demand. Not thread-safe: one thread at
// a time (the port backend serialises its calls).
class KeyboardSimulator
{
public:
    explicit KeyboardSimulator(SimConfig config);
    ~KeyboardSimulator();
    KeyboardSimulator(const KeyboardSimulator&) = delete; // its parts refer to its bank
    KeyboardSimulator& operator=(const KeyboardSimulator&) = delete;

    // The keyboard receives one complete MIDI message from the editor and returns what it sends
    // back (zero or more complete messages F0..F7), after the faults below are applied.
    std::vector<std::vector<uint8_t>> receive(const std::vector<uint8_t>& message);

    const SimConfig& config() const { return cfg; }
    const KeyboardModel& model() const { return kbd; }
    int keyCount() const { return kbd.keyCount; }
    bool isAir() const { return kbd.isAir; }
    uint8_t deviceByte() const { return kbd.deviceByte; }
    const juce::String& serial() const { return kbd.serial; }

    // The bank, in the keyboard's own register numbering.
    int registerCount() const { return bank.count(); }
    std::vector<uint32_t> registerWords(int index) const { return bank.words(index); }
    void setRegisterWords(int index, const std::vector<uint32_t>& words) { bank.setWords(index, words); }
    const RegisterBank& registers() const { return bank; }
    void factoryReset() { bank.factoryReset(); }
    void resetAssignments() { bank.resetAssignments(); }

    // Faults on demand (SimFaults); the description's faults apply from the start.
    using Faults = SimFaults;
    Faults faults;

    // The replies held back by lateReplies, in order; they are then gone from the keyboard.
    std::vector<std::vector<uint8_t>> releaseLate();
    int lateCount() const { return int(held.size()); }

    // Strict mode: every request must match the next expectation, else it is recorded in
    // unexpectedRequests and not answered (the expectation stays awaited).
    void expectRequest(std::function<bool(const std::vector<uint8_t>&)> matcher, juce::String description);
    void expectRequest(const std::vector<uint8_t>& bytes, juce::String description);
    int expectationsLeft() const { return int(expectations.size()); }
    bool strict = false;
    juce::StringArray unexpectedRequests;
    std::vector<std::vector<uint8_t>> requestLog; // every message received

    // Unplugging: the keyboard hears and says nothing until it is plugged in again.
    bool isPluggedIn() const { return pluggedIn; }
    void unplug();
    void replug();
    std::function<void()> onUnplug; // set by the port backend

private:
    bool acceptsRequest(const std::vector<uint8_t>& message);
    RequestHandler* handlerFor(uint8_t deviceByte);
    Messages applyReplyFaults(Messages replies);

    SimConfig cfg;
    KeyboardModel kbd;
    RegisterBank bank;
    std::unique_ptr<KeyboardFirmware> firmware;
    std::unique_ptr<BootLoader> bootLoader; // set when the keyboard runs its boot loader

    struct Expectation
    {
        std::function<bool(const std::vector<uint8_t>&)> matcher;
        juce::String description;
    };
    std::vector<Expectation> expectations;
    Messages held;
    bool pluggedIn = true;
};

} // namespace tova::sim
