#pragma once

#include "core/RegisterMap.h"
#include "core/SysexCodec.h"
#include "device/BluetoothProgrammer.h"
#include "device/ControllerHost.h"
#include "device/FirmwareProgrammer.h"
#include "device/MidiPortBackend.h"
#include "device/PortScanner.h"
#include "device/ReplyGate.h"
#include "device/TransferEngine.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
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

    // Who plays each of the shell's roles; nullptr: nobody. setHost gives every role to one host.
    void setHost(ControllerHost* newHost);
    void setConnectionRole(ConnectionRole* role);
    void setTransferRole(TransferRole* role);
    void setReporterRole(ReporterRole* role);
    void setFirmwareRole(FirmwareRole* role);
    void setBluetoothRole(BluetoothRole* role);
    void setChooserRole(ChooserRole* role);
    void setPortBackend(std::shared_ptr<MidiPortBackend> backend);
    // Every message the keyboard sends that is not SysEx (notes, controllers, pitch bend), on the
    // message thread in arrival order; nullptr: they are dropped.
    using LiveMessageListener = std::function<void(const juce::MidiMessage&)>;
    void setLiveMessageListener(LiveMessageListener listener) { liveListener = std::move(listener); }
    MidiPortBackend* portBackend() const { return ports.get(); }

    // Detection.
    void startDetection(); // starts the 1000 ms tick
    void tick();           // one tick: reply time-out, then a boot-loader or keyboard scan
    void connectNow();     // a keyboard scan at once (tovactl does not wait for the first tick)
    void resetConnection(bool notify);
    void dispatchIncoming(); // handles the queued incoming messages now

    const DeviceIdentity& identity() const { return currentIdentity; }
    const RegisterMap& map() const { return registerMap; }
    const juce::String& modelName() const { return registerMap.modelName; }
    bool isConnected() const { return connected; }
    bool isKeyboardConnected() const { return kbdConnected; } // identified in normal mode
    bool isBootLoaderConnected() const { return blConnected; }
    int keyboardCount() const { return previousCount; }
    // Port names the last scan found, in chooser order (current while fillKeyboardChooser runs).
    juce::StringArray keyboardPortNames() const;
    int selectedDevice = 0;
    bool isWindowsXP = false;

    // Register image: the last known words of every register.
    std::array<std::array<uint32_t, kMaxRegisterWords>, kMaxRegisters + 1> registerImage{};

    // Transfer engine. Panels fill transferQueue, terminate it with 0xFF, set queueLength -1 and
    // queuePosition 0, and call startRead or startWrite; startReadQueue / startWriteQueue do that.
    static constexpr uint8_t kQueueEnd = 0xFF;
    static constexpr int kReplyTicks = 3; // a request's reply time-out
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
    // The registers a full read reads (and a preset keeps), in order, for the keyboard connected.
    std::vector<int> fullRegisterList();

    bool readInProgress = false, writeInProgress = false, readAllInProgress = false;
    bool resetInProgress = false, btUpdateInProgress = false, fwProgrammingInProgress = false;
    bool fwTimedOut = false, btTimedOut = false;
    bool firmwareFileChecked = false; // a checked firmware image waits for the boot loader
    bool isBusy() const { return readInProgress || writeInProgress || readAllInProgress || resetInProgress; }

    // Sends a reset (0x0B: 0x11 everything, 0x22 assignments); the acknowledge goes to the
    // firmware role's resetDone or assignmentsResetResult. Returns 0 or the refusal code.
    int sendReset(uint8_t subCode = sysex::kResetEverything, int timeoutTicks = kReplyTicks);

    // The owner of a register for the current map (the transfer role's), or nullptr: a preset
    // load hands it the file's words as a read would.
    RegisterOwner* registerOwner(int index) const { return transfer->ownerForRegister(index); }

    // Programs an Air keyboard's Bluetooth chip with image (a checked chip image). Returns 0 once
    // the update started; its end is reported through reportBluetoothResult.
    int startBluetoothUpdate(const juce::MemoryBlock& image);
    int btStep = 0; // Bluetooth programming step: 0 idle, 1 started, 3 sending blocks, 4 finishing
    uint32_t bluetoothCursor() const { return bluetoothProgrammer.cursor(); }
    // Asks the Bluetooth chip (device 5) for its identity (0x14, no time-out: the poll asks again)
    // or its connection parameters (0x17). 0 when sent, 17 with no keyboard in normal mode.
    int requestBluetoothInfo();
    int requestBluetoothConnection();

    // Firmware programming. The image waits (firmwareFileChecked) until the boot loader answers;
    // restartIntoBootLoader sends the keyboard there, startBootLoader starts a boot loader that
    // is connected. updateFirmware does both as far as the keyboard allows: 0 or the refusal.
    void setFirmwareImage(std::vector<uint8_t> image) { firmwareProgrammer.setImage(std::move(image)); }
    const std::vector<uint8_t>& firmwareImage() const { return firmwareProgrammer.image(); }
    uint32_t firmwareBytesSent() const { return firmwareProgrammer.bytesSent(); }
    int restartIntoBootLoader() { return firmwareProgrammer.restartIntoBootLoader(); }
    int startBootLoader() { return firmwareProgrammer.startBootLoader(); }
    int updateFirmware(std::vector<uint8_t> image);
    // The model the user names for a keyboard in its boot loader, which does not say it.
    void chooseModel(int keyCount, bool isAir)
    {
        currentIdentity.keyCount = keyCount;
        currentIdentity.isAir = isAir;
        applyModelName(currentIdentity, registerMap);
    }

    // Reporting.
    void reportMessage(const juce::String& text, int code); // "Tova Info" box, shown asynchronously
    void reportResult(int code);
    void reportBluetoothResult(int code);

    // The last request sent, and how many were sent (tests, tovactl, benchmarks).
    std::vector<uint8_t> lastRequest;
    int requestCount() const { return int(sentCount.load()); }

    // Blocks the calling thread until a message arrives or ms pass (tovactl drives the
    // controller without a message loop). True if something is waiting to be dispatched.
    bool waitForIncoming(int ms);

    // The full read after an identification in normal mode belongs to the window; tovactl
    // reads only what it needs.
    bool readAllOnIdentify = true;

    uint8_t deviceByte = 0;
    uint8_t expectedDeviceByte = sysex::kAnyDevice;
    int fwStep = 0; // firmware programming step (0 = none)
    bool replyArmed() const { return gate.isArmed(); }
    int replyCountdown() const { return gate.ticksLeft(); }
    // A write whose acknowledge never came is followed by a read of its register, so the owner
    // shows what the keyboard holds; this is that read.
    bool readingBack() const { return readBackRunning; }

private:
    struct Incoming
    {
        juce::MidiMessage message;
        uint32_t generation = 0; // which opening of the ports delivered it
        uint32_t sentBefore = 0; // requests sent when it arrived
    };

    void timerCallback() override { tick(); }
    void handleAsyncUpdate() override { dispatchIncoming(); }

    void scan(bool bootLoader);
    int scanPorts(const juce::String& requested, bool inputs);
    bool openPorts(int inputIndex, int outputIndex);
    void closePorts();

    sysex::RequestContext requestContext() const { return {registerMap, deviceByte}; }
    int send(const sysex::Request& request, int timeoutTicks);
    void onReplyTimeout();
    bool endTransfers(int code); // false: nothing to end
    void handleMessage(const Incoming& incoming);
    void handleReply(const sysex::Reply& reply, ReplyGate::Verdict verdict);
    void handleIdentity(const sysex::Reply& reply);
    void handleResetAck(const sysex::Reply& reply, bool late);

    TransferKind readKind() const { return readAllInProgress ? TransferKind::FullRead : TransferKind::Read; }
    void flushReport();

    ConnectionRole* connection = nullptr;
    TransferRole* transfer = nullptr;
    ReporterRole* reporter = nullptr;
    FirmwareRole* firmware = nullptr;
    BluetoothRole* bluetooth = nullptr;
    ChooserRole* chooser = nullptr;
    std::shared_ptr<MidiPortBackend> ports;
    LiveMessageListener liveListener;
    DeviceIdentity currentIdentity;
    RegisterMap registerMap;
    bool connected = false, blConnected = false, kbdConnected = false;
    bool scanBootLoader = false;
    int previousCount = 0;
    PortScanner scanner;
    int openInputIndex = -1, openOutputIndex = -1;

    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
    std::array<uint32_t, kMaxRegisterWords> receiveArea{};

    std::mutex incomingLock;
    std::vector<Incoming> incoming;
    juce::WaitableEvent incomingEvent;
    std::atomic<uint32_t> generation{0};
    std::atomic<uint32_t> sentCount{0};
    ReplyGate gate;
    bool readBackRunning = false;
    friend class TransferEngine;
    friend class FirmwareProgrammer;
    friend class BluetoothProgrammer;
    TransferEngine transferEngine{*this};
    FirmwareProgrammer firmwareProgrammer{*this};
    BluetoothProgrammer bluetoothProgrammer{*this};

    juce::String reportText;
    int reportCode = 0;
    bool reportPending = false;
};

} // namespace tova
