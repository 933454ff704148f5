#pragma once

#include "sim/BluetoothChip.h"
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
    float firmwareVersion() const { return kbd.firmwareVersion; } // changes when it is reprogrammed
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

    // Unplugging: the keyboard hears and says nothing until it is plugged in again. Plugged in
    // again it starts its firmware, or its boot loader when the flash holds no complete firmware
    // (programming was interrupted after the erase).
    bool isPluggedIn() const { return pluggedIn; }
    void unplug();
    void replug();
    void powerCycle()
    {
        unplug();
        replug();
    }
    std::function<void()> onUnplug; // set by the port backend

    // The boot loader. A keyboard runs it after the restart request (0x08), after a power-up with
    // no complete firmware in flash, or from the start when its configured port is "ZAN BL". Its
    // port is then named "ZAN BL"; otherwise the keyboard's own name.
    bool inBootLoader() const { return bootLoaderRunning; }
    bool hasValidFirmware() const { return flash.firmwareValid; }
    juce::String portName() const;
    size_t bootLoaderBytesReceived() const { return bootLoader.bytesReceived(); }
    // True once after receive() re-enumerated the keyboard (restart into or out of the boot
    // loader): the ports of its old name are gone; the replies of that receive() were sent
    // before it went.
    bool takeRestart();

    // The Bluetooth chip of an Air model; null on other models.
    BluetoothChip* bluetooth() { return chip.get(); }
    const BluetoothChip* bluetooth() const { return chip.get(); }

    // Live playing: the messages the keyboard sends when a control is played or let go, by the
    // assignment in its bank (sim/LivePlaying.h). Control codes: keys 0 .. N-1, then control::*.
    Messages play(int controlCode, int value) const;
    Messages release(int controlCode) const;

private:
    bool acceptsRequest(const std::vector<uint8_t>& message);
    RequestHandler* handlerFor(const SysexRequest& request);
    Messages applyReplyFaults(Messages replies);
    void restartInto(bool intoBootLoader);

    SimConfig cfg;
    KeyboardModel kbd;
    RegisterBank bank;
    FlashMemory flash;
    std::unique_ptr<KeyboardFirmware> firmware;
    BootLoader bootLoader;
    std::unique_ptr<BluetoothChip> chip;
    bool bootLoaderRunning = false;
    bool restarted = false;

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
