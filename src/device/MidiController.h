#pragma once

#include "ControllerHost.h"
#include "MidiPortBackend.h"
#include "RegisterMap.h"
#include "SysexCodec.h"

#include <juce_events/juce_events.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace tova
{

// The program's single link to a keyboard: port detection and identification, the register map
// and image, and the reply-driven transfer engine.
//
// Threads: every member is touched on the message thread only. The MIDI input callback copies
// each complete message into a queue under a short lock and triggers the AsyncUpdater;
// handleAsyncUpdate handles them in arrival order. Tests call tick() and
// dispatchIncoming() directly instead of waiting for timers.
class MidiController : private juce::Timer, private juce::AsyncUpdater
{
public:
    MidiController();
    ~MidiController() override;

    // The process-wide instance (created on first use); tests may create their own instead.
    static MidiController& getInstance();
    static void deleteInstance();

    void setHost(ControllerHost* newHost) { host = newHost; }
    void setPortBackend(std::shared_ptr<MidiPortBackend> backend);
    MidiPortBackend* portBackend() const { return ports.get(); }

    // Detection.
    void startDetection();       // starts the 1000 ms tick
    void tick();                 // one tick: reply time-out, then a boot-loader or keyboard scan
    void connectNow();           // a keyboard scan at once (tovactl does not wait for the first tick)
    void resetConnection(bool notify);
    void dispatchIncoming();     // handles the queued incoming messages now

    const DeviceIdentity& identity() const { return currentIdentity; }
    const RegisterMap& map() const { return registerMap; }
    const juce::String& modelName() const { return registerMap.modelName; }
    bool isConnected() const { return connected; }
    bool isKeyboardConnected() const { return kbdConnected; } // identified in normal mode
    bool isBootLoaderConnected() const { return blConnected; }
    int keyboardCount() const { return previousCount; }
    int selectedDevice = 0;
    bool isWindowsXP = false;

    // Register image: the last known words of every register.
    std::array<std::array<uint32_t, kMaxRegisterWords>, kMaxRegisters + 1> registerImage{};

    // Transfer engine. Panels fill transferQueue, terminate it with 0xFF, set queueLength -1 and
    // queuePosition 0, and call startRead or startWrite; startReadQueue / startWriteQueue do that.
    static constexpr uint8_t kQueueEnd = 0xFF;
    std::array<uint8_t, kMaxRegisters + 1> transferQueue{};
    int queuePosition = 0;
    int queueLength = -1;
    uint8_t currentRegister = 0;

    void startRead();
    void startWrite();
    void startReadQueue(const std::vector<int>& registers);
    void startWriteQueue(const std::vector<int>& registers);
    void readRegister(int index);
    void writeRegister(int index, bool send);
    void readAllRegisters();
    int fullRegisterList(); // writes the full read list into transferQueue, returns its length
    std::vector<int> fullRegisterListVector();

    bool readInProgress = false, writeInProgress = false, readAllInProgress = false;
    bool resetInProgress = false, btUpdateInProgress = false, fwProgrammingInProgress = false;
    bool fwTimedOut = false, btTimedOut = false;
    bool isBusy() const { return readInProgress || writeInProgress || readAllInProgress || resetInProgress; }

    // Sends a factory reset (0x0B) and reports its acknowledge to onResetDone.
    int sendReset(uint8_t subCode = sysex::kResetEverything);
    std::function<void(uint8_t subCode, int status)> onResetDone;

    // Reporting.
    void reportMessage(const juce::String& text, int code); // "Tova Info" box, shown asynchronously
    void reportResult(int code);

    // The last request sent (for tests and tovactl's logs).
    std::vector<uint8_t> lastRequest;
    int roundTrips = 0;

private:
    // Implementation details are the controller's own; see MidiController.cpp.
    void timerCallback() override;
    void handleAsyncUpdate() override;

    ControllerHost* host = nullptr;
    std::shared_ptr<MidiPortBackend> ports;
    DeviceIdentity currentIdentity;
    RegisterMap registerMap;
    bool connected = false, blConnected = false, kbdConnected = false;
    int previousCount = 0;
};

} // namespace tova
