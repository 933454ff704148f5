#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tova
{

// A device's side of the virtual MIDI bus: one connection to a host, announced under one port
// name. Connecting is plugging in, disconnecting is unplugging.
//
// Threads: a reader thread per connection calls onMessage and onDisconnected; set them before
// connecting. send, connect and disconnect may be called from any thread, the callbacks
// included (a simulated keyboard unplugs or replugs itself while answering a request). The
// device must not be destroyed from inside one of its own callbacks.
class MidiBusDevice
{
public:
    explicit MidiBusDevice(juce::String portName);
    ~MidiBusDevice();

    bool connect(const juce::String& socketPath); // connects and sends the H frame; false if it can't
    void disconnect();                            // unplug
    bool isConnected() const;
    bool send(const juce::MidiMessage& message); // one M frame; false when not sent

    const juce::String& portName() const { return name; }

    std::function<void(const juce::MidiMessage&)> onMessage; // each M frame received, on the reader thread
    std::function<void()> onDisconnected;                    // the host closed the connection

private:
    struct Session;

    juce::String name;
    std::atomic<bool> connected{false};

    std::mutex lock; // guards session and the reader threads
    std::shared_ptr<Session> session;
    std::thread reader;
    std::vector<std::thread> finishedReaders; // stopped from their own thread: joined later

    void read(const std::shared_ptr<Session>& current);
};

} // namespace tova
