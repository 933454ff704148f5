#pragma once

#include "device/BusSocket.h"
#include "device/MidiBusFrames.h"
#include "device/MidiPortBackend.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace tova::bus
{

// One opened input port's callback. Delivery holds the lock, so closing the port waits for a
// callback in progress; it is recursive so that a callback may close its own port.
struct InputSink
{
    std::recursive_mutex lock;
    MidiMessageCallback callback;
};

// One device as the host sees it: its socket, the frames waiting to go out to it, and the input
// ports opened on it.
//
// Threads: the host's I/O thread owns the socket: it alone reads, writes and closes it. Any
// thread may queue a frame (an output port sending) or open and close input ports, and none of
// them ever waits for the device.
class Connection
{
public:
    Connection(int socket, std::shared_ptr<WakePipe> wakeUp, size_t maxQueuedBytes, int64_t helloDeadlineMs);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Any thread. Queues frame for the I/O thread. A device whose frames pile up past the limit
    // has stopped reading: everything queued for it is dropped and it is marked as fallen
    // behind, for the I/O thread to unplug. Frames for a closed connection go nowhere.
    void queue(const std::vector<uint8_t>& frame);

    void addSink(std::shared_ptr<InputSink> sink);
    void removeSink(const std::shared_ptr<InputSink>& sink);

    // I/O thread only.
    int socket() const { return fd; }
    bool hasOutput();
    bool fellBehind();
    // Writes what the socket takes now. False when the connection is broken.
    bool flush();
    void deliver(const juce::MidiMessage& message);
    void close(); // also the owner's, once the I/O thread has stopped

    FrameDecoder decoder{FrameDecoder::Side::Host};
    const int64_t helloDeadline; // the clock's time by which the H frame must have arrived

    // Written on the I/O thread before the connection is announced; read under the host's lock.
    juce::String name;
    uint64_t announcement = 0; // 1 for the first device announced, 2 for the next, ...

private:
    int fd; // -1 once closed

    std::mutex outLock; // guards everything below up to sinksLock
    std::shared_ptr<WakePipe> wakeUp;
    const size_t maxQueued;
    std::deque<std::vector<uint8_t>> outbox;
    size_t frontWritten = 0; // bytes of outbox.front() already written
    size_t queuedBytes = 0;
    bool open = true;
    bool behind = false;

    std::mutex sinksLock;
    std::vector<std::shared_ptr<InputSink>> sinks;
};

} // namespace tova::bus
