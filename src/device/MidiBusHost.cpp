#include "device/MidiBusHost.h"

#include "device/BusConnection.h"
#include "device/BusSocket.h"
#include "device/MidiBusFrames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <limits>
#include <string>
#include <thread>

namespace tova
{

namespace
{

constexpr size_t kReadChunk = 65536;
// Connections taken per round, so that a crowd at the door does not keep devices waiting.
constexpr int kMaxAcceptsPerRound = 32;

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class BusInputPort : public MidiInputPort
{
public:
    BusInputPort(std::shared_ptr<bus::Connection> connection, std::shared_ptr<bus::InputSink> sink)
        : connection(std::move(connection)), sink(std::move(sink))
    {
    }

    ~BusInputPort() override
    {
        connection->removeSink(sink);
        std::lock_guard<std::recursive_mutex> guard(sink->lock); // waits for a callback in progress
        sink->callback = nullptr;
    }

private:
    std::shared_ptr<bus::Connection> connection;
    std::shared_ptr<bus::InputSink> sink;
};

class BusOutputPort : public MidiOutputPort
{
public:
    explicit BusOutputPort(std::shared_ptr<bus::Connection> connection) : connection(std::move(connection)) {}

    void send(const juce::MidiMessage& message) override
    {
        const auto frame =
            bus::encodeMessage(message.getRawData(), static_cast<size_t>(message.getRawDataSize()));
        jassert(!frame.empty()); // only complete messages can cross the bus
        if (!frame.empty())
            connection->queue(frame);
    }

private:
    std::shared_ptr<bus::Connection> connection;
};

// accept() failed with error: true when trying again at once would only fail again, as it does
// while the process or the system is out of descriptors or memory.
bool acceptMustRest(int error)
{
    switch (error)
    {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ECONNABORTED: // that peer gave up; the next one may be fine
    case EPROTO:
    case EINTR:
        return false;
    default:
        return true;
    }
}

} // namespace

// Accepts, reads, writes and closes connections, round by round: on a thread of its own, or
// on the caller's through pollOnce().
class MidiBusHost::Worker
{
public:
    Worker(MidiBusHost& owner, bus::ListeningSocket listening) : owner(owner), listening(listening)
    {
        // Without its wake-up pipe the thread could never be stopped.
        if (owner.opts.ownThread && wakeUp->isValid())
            thread = std::thread([this] { run(); });
    }

    ~Worker()
    {
        stopping = true;
        wakeUp->wake();
        if (thread.joinable())
            thread.join();
        for (auto& connection : connections)
            drop(connection);
        bus::removeSocketFile(owner.path, listening);
        bus::closeFd(listening.fd);
    }

    bool isUsable() const { return wakeUp->isValid(); }
    bool hasThread() const { return thread.joinable(); }
    int listenFd() const { return listening.fd; }

    bool round(int timeoutMs)
    {
        auto now = owner.opts.nowMs();
        if (acceptResting && now >= restUntil)
            acceptResting = false;

        const size_t polled = connections.size();
        slots.assign(2 + polled, {});
        slots[0].fd = wakeUp->readFd();
        slots[1].fd = acceptResting ? -1 : listening.fd;
        int64_t wait = timeoutMs < 0 ? std::numeric_limits<int64_t>::max() : timeoutMs;
        if (acceptResting)
            wait = std::min(wait, restUntil - now);
        for (size_t i = 0; i < polled; ++i)
        {
            const auto& connection = connections[i];
            slots[2 + i].fd = connection->socket();
            slots[2 + i].wantWrite = connection->hasOutput();
            if (connection->announcement == 0)
                wait = std::min(wait, connection->helloDeadline - now);
        }
        wait = std::max<int64_t>(0, wait);
        const int waitMs = wait == std::numeric_limits<int64_t>::max()
                               ? -1
                               : static_cast<int>(std::min<int64_t>(wait, std::numeric_limits<int>::max()));
        if (!bus::waitForSlots(slots, waitMs))
            return false;

        if (slots[0].readable)
            wakeUp->drain();
        if (stopping)
            return true;

        now = owner.opts.nowMs();
        std::vector<ConnectionPtr> closed;
        for (size_t i = 0; i < polled; ++i)
            if (!keep(connections[i], slots[2 + i], now))
                closed.push_back(connections[i]);
        for (auto& connection : closed)
        {
            drop(connection);
            connections.erase(std::find(connections.begin(), connections.end(), connection));
        }

        if (slots[1].readable)
            acceptWaiting(now);
        return true;
    }

private:
    MidiBusHost& owner;
    bus::ListeningSocket listening;
    std::shared_ptr<bus::WakePipe> wakeUp = std::make_shared<bus::WakePipe>();
    std::atomic<bool> stopping{false};
    std::vector<ConnectionPtr> connections; // this worker's, announced or not
    std::vector<bus::PollSlot> slots;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kReadChunk);
    bool acceptResting = false;
    int64_t restUntil = 0;
    std::thread thread;

    void run()
    {
        while (!stopping)
            if (!round(-1))
                break;
    }

    // Serves one connection after a poll; false when it is to be closed.
    bool keep(const ConnectionPtr& connection, const bus::PollSlot& slot, int64_t now)
    {
        if (connection->fellBehind())
            return false;
        if (slot.readable && !service(connection))
            return false;
        // Also without POLLOUT: a frame queued since the poll goes out in this round.
        if (connection->hasOutput() && !connection->flush())
            return false;
        // A connection that never says who it is would hold a descriptor for good.
        return connection->announcement != 0 || now < connection->helloDeadline;
    }

    // Reads what the device sent; false when its connection is to be closed.
    bool service(const ConnectionPtr& connection)
    {
        size_t size = 0;
        const auto result = bus::readSome(connection->socket(), buffer.data(), buffer.size(), size);
        if (result == bus::ReadResult::WouldBlock)
            return true;
        if (result == bus::ReadResult::Closed)
            return false; // a frame cut short is lost with the connection

        std::vector<bus::Frame> frames;
        const auto error = connection->decoder.feed(buffer.data(), size, frames);
        // Frames before a violation stand: the device is announced and its messages delivered.
        for (auto& frame : frames)
        {
            if (frame.type == bus::FrameType::Hello)
            {
                connection->name = juce::String::fromUTF8(reinterpret_cast<const char*>(frame.payload.data()),
                                                          static_cast<int>(frame.payload.size()));
                owner.announce(connection);
            }
            else
            {
                connection->deliver(juce::MidiMessage(frame.payload.data(),
                                                      static_cast<int>(frame.payload.size()),
                                                      juce::Time::getMillisecondCounterHiRes() * 0.001));
            }
        }
        return error == bus::BusError::None;
    }

    void acceptWaiting(int64_t now)
    {
        {
            std::lock_guard<std::mutex> guard(owner.lock);
            owner.accepting = true;
        }
        for (int n = 0; n < kMaxAcceptsPerRound; ++n)
        {
            errno = 0;
            const int fd = owner.opts.accept(listening.fd);
            if (fd >= 0)
            {
                connections.push_back(
                    std::make_shared<bus::Connection>(fd, wakeUp, kMaxQueuedBytes, now + kHelloTimeoutMs));
                std::lock_guard<std::mutex> guard(owner.lock);
                ++owner.unannounced;
                continue;
            }
            const int error = errno;
            if (error == ECONNABORTED || error == EPROTO || error == EINTR)
                continue;
            // Out of descriptors, the waiting connection stays in the backlog and the listening
            // socket stays readable: polling it again at once would spin. Rest a little instead;
            // the connections already open carry on meanwhile.
            if (acceptMustRest(error))
            {
                acceptResting = true;
                restUntil = now + kAcceptPauseMs;
            }
            break;
        }
        std::lock_guard<std::mutex> guard(owner.lock);
        owner.accepting = false;
    }

    void drop(const ConnectionPtr& connection)
    {
        owner.unplug(connection);
        connection->close();
    }
};

MidiBusHost::MidiBusHost(juce::String socketPath) : MidiBusHost(std::move(socketPath), Options{}) {}

MidiBusHost::MidiBusHost(juce::String socketPath, Options options)
    : path(std::move(socketPath)), opts(std::move(options))
{
    if (!opts.nowMs)
        opts.nowMs = steadyMs;
    if (!opts.accept)
        opts.accept = bus::acceptConnection;
}

MidiBusHost::~MidiBusHost()
{
    stop();
}

bool MidiBusHost::start()
{
    if (worker != nullptr)
        return true;
    const auto listening = bus::listenAt(path);
    if (listening.fd < 0)
        return false;
    worker = std::make_unique<Worker>(*this, listening);
    if (!worker->isUsable())
        worker.reset(); // out of descriptors: removes the socket file again
    return worker != nullptr;
}

void MidiBusHost::stop()
{
    worker.reset();
    std::lock_guard<std::mutex> guard(lock);
    announced.clear();
    unannounced = 0;
}

bool MidiBusHost::isRunning() const
{
    return worker != nullptr;
}

int MidiBusHost::pendingCount() const
{
    // The backlog is looked at first: a connection the I/O thread takes from it meanwhile is
    // counted by then, as accepting or as unannounced.
    const bool waiting = worker != nullptr && bus::connectionWaiting(worker->listenFd());
    std::lock_guard<std::mutex> guard(lock);
    return unannounced + (waiting || accepting ? 1 : 0);
}

bool MidiBusHost::pollOnce(int timeoutMs)
{
    if (worker == nullptr || worker->hasThread())
        return false;
    return worker->round(timeoutMs);
}

void MidiBusHost::announce(const ConnectionPtr& connection)
{
    std::lock_guard<std::mutex> guard(lock);
    connection->announcement = ++announcements;
    --unannounced;
    // Byte order of the UTF-8 (std::string compares bytes unsigned), after any of the same name.
    const auto name = connection->name.toStdString();
    const auto at = std::upper_bound(announced.begin(), announced.end(), name,
                                     [](const std::string& key, const ConnectionPtr& other)
                                     { return key < other->name.toStdString(); });
    announced.insert(at, connection);
}

void MidiBusHost::unplug(const ConnectionPtr& connection)
{
    std::lock_guard<std::mutex> guard(lock);
    if (connection->announcement == 0)
        --unannounced;
    else
        announced.erase(std::remove(announced.begin(), announced.end(), connection), announced.end());
}

juce::StringArray MidiBusHost::list(std::vector<std::weak_ptr<bus::Connection>>& listedPorts)
{
    std::lock_guard<std::mutex> guard(lock);
    juce::StringArray names;
    listedPorts.clear();
    for (auto& connection : announced)
    {
        names.add(connection->name);
        listedPorts.push_back(connection);
    }
    return names;
}

MidiBusHost::ConnectionPtr MidiBusHost::listed(std::vector<std::weak_ptr<bus::Connection>>& listedPorts,
                                               int index)
{
    std::lock_guard<std::mutex> guard(lock);
    if (index < 0 || index >= static_cast<int>(listedPorts.size()))
        return {};
    auto connection = listedPorts[static_cast<size_t>(index)].lock();
    // Gone since it was listed: the device was unplugged.
    if (connection == nullptr || std::find(announced.begin(), announced.end(), connection) == announced.end())
        return {};
    return connection;
}

juce::StringArray MidiBusHost::inputNames()
{
    return list(listedInputs);
}

juce::StringArray MidiBusHost::outputNames()
{
    return list(listedOutputs);
}

std::unique_ptr<MidiInputPort> MidiBusHost::openInput(int index, MidiMessageCallback callback)
{
    auto connection = listed(listedInputs, index);
    if (connection == nullptr || !callback)
        return nullptr;
    auto sink = std::make_shared<bus::InputSink>();
    sink->callback = std::move(callback);
    connection->addSink(sink);
    return std::make_unique<BusInputPort>(std::move(connection), std::move(sink));
}

std::unique_ptr<MidiOutputPort> MidiBusHost::openOutput(int index)
{
    auto connection = listed(listedOutputs, index);
    if (connection == nullptr)
        return nullptr;
    return std::make_unique<BusOutputPort>(std::move(connection));
}

} // namespace tova
