#pragma once

#include "sim/KeyboardSimulator.h"
#include "sim/TimedDelivery.h"

#include "device/MidiBusDevice.h"

#include <atomic>
#include <mutex>

namespace tova::sim
{

// One simulated keyboard plugged into the virtual MIDI bus: requests arrive on the bus device's
// reader thread, replies leave latencyMs later, faults are the simulator's own.
class BusKeyboard
{
public:
    struct Options
    {
        int lateMs = 4000;    // late replies go out this long after the request that held them
        int replugMs = -1;    // after an unplug fault: plug in again after this long (-1 = stay out)
        bool verbose = false; // requests and replies in hexadecimal on stderr
    };

    BusKeyboard(SimConfig config, Options options);
    ~BusKeyboard();

    KeyboardSimulator& keyboard() { return sim; } // set faults before connecting

    // Live playing: the keyboard sends what the control's assignment says (KeyboardSimulator::play).
    void play(int controlCode, int value);
    void release(int controlCode);
    // Changes the simulator (its Bluetooth chip, its bank) between requests, under its lock.
    void change(const std::function<void(KeyboardSimulator&)>& edit);

    bool connect(const juce::String& socketPath);
    void disconnect();

    // The keyboard is done: the host closed the connection, it unplugged for good, or a replug
    // could not connect (exitCode 1).
    bool waitUntilFinished(int timeoutMs) { return finished.wait(timeoutMs); }
    // The editor has sent its first request, and it has been answered: the editor has its ports open.
    bool waitUntilAsked(int timeoutMs) { return asked.wait(timeoutMs); }
    int exitCode() const { return failed ? 1 : 0; }

private:
    void handleRequest(const juce::MidiMessage& message);
    void sendAll(const Messages& messages, int forGeneration);
    void replug();
    void reenumerate(); // after a restart: closes and connects again under the new port name
    MidiBusDevice& deviceFor(const juce::String& portName);
    void later(TimedDelivery::Clock::time_point due, std::function<void()> job);
    void log(const char* direction, const Message& bytes);

    KeyboardSimulator sim;
    Options opts;
    juce::String path;
    // One bus connection per name the keyboard can show: its own, and its boot loader's. Only the
    // one of what runs now is connected.
    MidiBusDevice device;
    MidiBusDevice bootLoaderDevice;
    std::atomic<MidiBusDevice*> active{&device};
    std::mutex simLock; // the simulator is used by the reader thread and the delivery thread
    std::atomic<int> generation{0};
    std::atomic<bool> unplugged{false};
    std::atomic<bool> failed{false};
    juce::WaitableEvent finished{true};
    juce::WaitableEvent asked{true};
    std::mutex lifecycle; // guards stopping against scheduling and replugging
    bool stopping = false;
    std::unique_ptr<TimedDelivery> delivery; // stopped first when the keyboard goes
};

} // namespace tova::sim
