/*
 * Plays one device on the virtual MIDI bus: connect opens the host's socket, sends the H frame and
 * starts a reader thread that decodes M frames into onMessage calls. The reader thread and the
 * senders share one Session, held by shared_ptr, so it outlives a disconnect that runs while the
 * reader or a send is still using it. Ending a session sets closedHere, shuts the socket down and
 * wakes the reader's poll. Reader threads are joined by the next disconnect or by the destructor,
 * except a reader that is itself the calling thread.
 */
#include "device/MidiBusDevice.h"

#include "device/BusSocket.h"
#include "device/MidiBusFrames.h"

namespace tova
{

namespace
{

// A frame the host does not take within this time ends the session, because send then stops
// writing.
constexpr int kSendTimeoutMs = 2000;
constexpr size_t kReadChunk = 65536;

} // namespace

struct MidiBusDevice::Session
{
    explicit Session(int socket) : fd(socket) {}
    ~Session() { bus::closeFd(fd); }

    const int fd;
    bus::WakePipe wakeUp;
    std::atomic<bool> closedHere{false}; // ended by this side (or already reported as ended)

    bool send(const std::vector<uint8_t>& frame)
    {
        // The lock keeps frames from two threads from interleaving on the socket, and makes
        // writable and the write one step.
        std::lock_guard<std::mutex> guard(writeLock);
        if (!writable)
            return false;
        if (bus::writeAll(fd, frame.data(), frame.size(), kSendTimeoutMs))
            return true;
        stopWriting(); // a host that does not read in time is given up
        return false;
    }

    void end()
    {
        std::lock_guard<std::mutex> guard(writeLock);
        stopWriting();
    }

private:
    std::mutex writeLock;
    bool writable = true;

    void stopWriting()
    {
        writable = false;
        bus::shutdownBoth(fd); // the host sees the end of the stream, our reader wakes up
    }
};

MidiBusDevice::MidiBusDevice(juce::String portName) : name(std::move(portName)) {}

MidiBusDevice::~MidiBusDevice()
{
    disconnect();
    // Readers left over because disconnect ran on their own thread are taken out and joined here;
    // the jassert catches destruction from inside a callback.
    std::vector<std::thread> rest;
    {
        std::lock_guard<std::mutex> guard(lock);
        rest = std::move(finishedReaders);
    }
    for (auto& thread : rest)
    {
        jassert(thread.get_id() != std::this_thread::get_id()); // destroyed from its own callback
        if (thread.joinable())
            thread.join();
    }
}

bool MidiBusDevice::connect(const juce::String& socketPath)
{
    // Connecting while connected unplugs the old session first, so the host sees a replug.
    disconnect();
    const auto hello = bus::encodeHello(name);
    if (hello.empty())
        return false;
    const int fd = bus::connectTo(socketPath);
    if (fd < 0)
        return false;
    auto fresh = std::make_shared<Session>(fd);
    // On failure fresh is the only owner, so returning destroys the Session and closes the socket.
    if (!fresh->wakeUp.isValid() || !fresh->send(hello))
        return false;

    std::lock_guard<std::mutex> guard(lock);
    session = fresh;
    connected = true;
    // The thread holds its own copy of fresh, so the Session lives until read returns even after
    // disconnect drops session.
    reader = std::thread([this, fresh] { read(fresh); });
    return true;
}

void MidiBusDevice::disconnect()
{
    std::shared_ptr<Session> ending;
    std::vector<std::thread> toJoin;
    {
        std::lock_guard<std::mutex> guard(lock);
        ending = std::move(session);
        connected = false;
        // The reader is never joined under the lock: its onDisconnected or onMessage callback may
        // call connect or disconnect, which take the lock.
        if (reader.joinable())
            finishedReaders.push_back(std::move(reader));
        // A reader can be joined from any thread but its own, which is still in a callback.
        for (auto it = finishedReaders.begin(); it != finishedReaders.end();)
        {
            // A reader running this very call stays in finishedReaders; joining it would wait for
            // itself.
            if (it->get_id() != std::this_thread::get_id())
            {
                toJoin.push_back(std::move(*it));
                it = finishedReaders.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    if (ending != nullptr)
    {
        // closedHere is set before the wake so the reader leaves its loop and the exchange at its
        // end does not report onDisconnected for an unplug made here.
        ending->closedHere = true;
        ending->end();
        ending->wakeUp.wake();
    }
    for (auto& thread : toJoin)
        thread.join();
}

bool MidiBusDevice::isConnected() const
{
    return connected;
}

bool MidiBusDevice::send(const juce::MidiMessage& message)
{
    const auto frame =
        bus::encodeMessage(message.getRawData(), static_cast<size_t>(message.getRawDataSize()));
    if (frame.empty())
        return false;
    std::shared_ptr<Session> current;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The Session is copied under the lock and written outside it, so a slow write does not
        // block disconnect, and a concurrent disconnect cannot destroy the Session mid-write.
        current = session;
    }
    return current != nullptr && current->send(frame);
}

void MidiBusDevice::read(const std::shared_ptr<Session>& current)
{
    bus::FrameDecoder decoder(bus::FrameDecoder::Side::Device);
    std::vector<uint8_t> buffer(kReadChunk);
    std::vector<bus::Frame> frames;
    while (!current->closedHere)
    {
        const int fds[2] = {current->wakeUp.readFd(), current->fd};
        bool ready[2] = {false, false};
        // A timeout of -1 waits without limit; only the wake-up pipe or socket activity returns.
        if (!bus::waitReadable(fds, ready, 2, -1))
            break;
        if (ready[0])
            current->wakeUp.drain();
        // A wake-up alone, or a disconnect made here, goes back to the loop condition.
        if (current->closedHere || !ready[1])
            continue;

        size_t size = 0;
        const auto result = bus::readSome(current->fd, buffer.data(), buffer.size(), size);
        if (result == bus::ReadResult::WouldBlock)
            continue;
        if (result == bus::ReadResult::Closed)
            break;

        frames.clear();
        const auto error = decoder.feed(buffer.data(), size, frames);
        for (auto& frame : frames)
        {
            // Frames still decoded after an unplug, even one made from inside a previous
            // onMessage, are not delivered.
            if (current->closedHere)
                break;
            if (onMessage)
                onMessage(juce::MidiMessage(frame.payload.data(), static_cast<int>(frame.payload.size()),
                                            juce::Time::getMillisecondCounterHiRes() * 0.001));
        }
        if (error != bus::BusError::None)
            break; // a host that breaks the protocol is left
    }

    // Shutting the socket from this side also makes any later send return false.
    current->end();
    // Ended from the other side: the device is unplugged, and says so once.
    if (!current->closedHere.exchange(true))
    {
        connected = false;
        if (onDisconnected)
            onDisconnected();
    }
}

} // namespace tova
