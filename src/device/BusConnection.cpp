/*
 * Keeps one device's socket together with its bounded outgoing frame queue and its input sinks.
 * Any thread calls queue(), which appends under outLock and wakes the I/O thread through the
 * shared WakePipe. The I/O thread then calls flush() to write what the socket takes, fellBehind()
 * to find a device that stopped reading, and deliver() to hand each incoming message to every
 * sink. close() empties the queue and closes the socket, and the destructor calls it again
 * harmlessly because fd is then -1.
 */
#include "device/BusConnection.h"

#include <algorithm>

namespace tova::bus
{

Connection::Connection(int socket, std::shared_ptr<WakePipe> wake, size_t maxQueuedBytes,
                       int64_t helloDeadlineMs)
    : helloDeadline(helloDeadlineMs), fd(socket), wakeUp(std::move(wake)), maxQueued(maxQueuedBytes)
{
}

Connection::~Connection()
{
    close();
}

void Connection::queue(const std::vector<uint8_t>& frame)
{
    std::lock_guard<std::mutex> guard(outLock);
    // Once closed or fallen behind, frames are dropped without a trace; behind stays set for the
    // I/O thread to see.
    if (!open || behind)
        return;
    // queuedBytes counts only bytes not yet written. With maxQueued 1000 and 900 bytes waiting, a
    // 200-byte frame makes 1100, so the whole outbox is dropped.
    if (queuedBytes + frame.size() > maxQueued)
    {
        // Keeping part of what was sent would hand the device a stream with holes in it.
        behind = true;
        outbox.clear();
        queuedBytes = frontWritten = 0;
        // Wakes the I/O thread so that it checks fellBehind() and unplugs the device.
        wakeUp->wake();
        return;
    }
    const bool wasIdle = outbox.empty();
    outbox.push_back(frame);
    queuedBytes += frame.size();
    // A busy outbox is already on the I/O thread's list: only the first frame needs a wake-up.
    if (wasIdle)
        wakeUp->wake();
}

void Connection::addSink(std::shared_ptr<InputSink> sink)
{
    std::lock_guard<std::mutex> guard(sinksLock);
    sinks.push_back(std::move(sink));
}

void Connection::removeSink(const std::shared_ptr<InputSink>& sink)
{
    std::lock_guard<std::mutex> guard(sinksLock);
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

bool Connection::hasOutput()
{
    std::lock_guard<std::mutex> guard(outLock);
    return !outbox.empty();
}

bool Connection::fellBehind()
{
    std::lock_guard<std::mutex> guard(outLock);
    return behind;
}

bool Connection::flush()
{
    std::lock_guard<std::mutex> guard(outLock);
    // Stops early when the socket is full and keeps the rest, including a partly written front
    // frame, for the next round.
    while (!outbox.empty() && fd >= 0)
    {
        const auto& frame = outbox.front();
        size_t written = 0;
        const auto result = writeSome(fd, frame.data() + frontWritten, frame.size() - frontWritten, written);
        if (result == ReadResult::WouldBlock)
            return true;
        if (result == ReadResult::Closed)
            return false;
        // A partial write only moves the offset: a 100-byte frame with 60 bytes taken leaves
        // frontWritten 60, and the next call sends the last 40 from there.
        frontWritten += written;
        queuedBytes -= written;
        if (frontWritten == frame.size())
        {
            outbox.pop_front();
            frontWritten = 0;
        }
    }
    return true;
}

void Connection::deliver(const juce::MidiMessage& message)
{
    // The list is copied under sinksLock and the lock is released, so a callback may add or remove
    // sinks without deadlocking. The shared_ptr copies keep each sink alive for this round even if
    // it is removed meanwhile.
    std::vector<std::shared_ptr<InputSink>> targets;
    {
        std::lock_guard<std::mutex> guard(sinksLock);
        targets = sinks;
    }
    for (auto& sink : targets)
    {
        std::lock_guard<std::recursive_mutex> guard(sink->lock);
        // A copy, so that a callback that closes its own port does not destroy itself.
        if (auto callback = sink->callback)
            callback(message);
    }
}

void Connection::close()
{
    std::lock_guard<std::mutex> guard(outLock);
    open = false;
    outbox.clear();
    queuedBytes = frontWritten = 0;
    // Shutdown comes before close so that a poll() on the socket wakes up. Setting fd to -1 stops
    // flush() and makes a second close() leave the descriptor alone.
    shutdownBoth(fd);
    closeFd(fd);
    fd = -1;
}

} // namespace tova::bus
