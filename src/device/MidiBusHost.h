#pragma once

#include "device/MidiPortBackend.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tova
{

namespace bus
{
class Connection;
}

// The editor's side of the virtual MIDI bus: listens on a UNIX-domain socket, and lists every
// connected device that has announced its name as one input and one output port of that name.
// The lists are ordered by port name (byte order of the UTF-8), devices of the same name in the
// order they announced themselves, so that a keyboard keeps its place across restarts of the
// editor. Closing a connection unplugs its device.
//
// Threads: one I/O thread accepts, reads, writes and closes connections and calls the input
// callbacks. The lists and ports may be used from any thread (the controller uses the message
// thread), and none of them waits for a device: a send is queued for the I/O thread, and a
// device that lets kMaxQueuedBytes pile up is unplugged.
class MidiBusHost : public MidiPortBackend
{
public:
    // Frames waiting for one device beyond this mean it has stopped reading.
    static constexpr size_t kMaxQueuedBytes = size_t(1) << 20;
    // A connection that has not announced its name by then is closed.
    static constexpr int kHelloTimeoutMs = 3000;
    // How long accepting rests after the process ran out of descriptors or memory.
    static constexpr int kAcceptPauseMs = 200;

    // What tests replace.
    struct Options
    {
        std::function<int64_t()> nowMs;          // a steady clock in milliseconds
        std::function<int(int listenFd)> accept; // bus::acceptConnection's contract
        bool ownThread = true;                   // false: the caller drives pollOnce()
    };

    explicit MidiBusHost(juce::String socketPath);
    MidiBusHost(juce::String socketPath, Options options);
    ~MidiBusHost() override; // stops the I/O thread, closes every connection, removes the socket

    // Listens at the path, replacing a socket file nobody listens on any more. False when the
    // path is taken by a running host or by a file that is not a socket, or is not usable.
    bool start();
    void stop();
    bool isRunning() const;
    const juce::String& socketPath() const { return path; }

    // Connections that are open but have not announced a name yet, a connection still waiting
    // to be accepted counting as one: a caller about to list the ports waits until it is 0.
    int pendingCount() const;

    // Without an I/O thread of its own: one round of accepting, reading, writing and closing on
    // the calling thread, waiting at most timeoutMs for something to happen. False when the
    // host is not running or has a thread of its own.
    bool pollOnce(int timeoutMs);

    juce::String backendName() const override { return "bus"; }
    juce::StringArray inputNames() override;
    juce::StringArray outputNames() override;
    // index counts in the list last returned by inputNames() / outputNames(). Null when that
    // device has gone since.
    std::unique_ptr<MidiInputPort> openInput(int index, MidiMessageCallback callback) override;
    std::unique_ptr<MidiOutputPort> openOutput(int index) override;

private:
    class Worker;
    using ConnectionPtr = std::shared_ptr<bus::Connection>;

    juce::String path;
    Options opts;
    std::unique_ptr<Worker> worker;

    mutable std::mutex lock;
    std::vector<ConnectionPtr> announced; // in list order
    uint64_t announcements = 0;
    int unannounced = 0;    // connections accepted whose H frame has not arrived
    bool accepting = false; // the I/O thread is taking connections off the listening socket
    std::vector<std::weak_ptr<bus::Connection>> listedInputs, listedOutputs;

    void announce(const ConnectionPtr& connection);
    void unplug(const ConnectionPtr& connection);
    juce::StringArray list(std::vector<std::weak_ptr<bus::Connection>>& listed);
    ConnectionPtr listed(std::vector<std::weak_ptr<bus::Connection>>& listed, int index);
};

} // namespace tova
