#include "device/MidiBusHost.h"

#include "device/BusSocket.h"
#include "device/MidiBusFrames.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace tova
{

namespace
{

// How long a send may wait for a device that does not read before its connection is given up.
constexpr int kSendTimeoutMs = 2000;
constexpr size_t kReadChunk = 65536;

// One opened input port's callback. Delivery holds the lock, so closing the port waits for a
// callback in progress; it is recursive so that a callback may close its own port.
struct InputSink
{
    std::recursive_mutex lock;
    MidiMessageCallback callback;
};

} // namespace

struct MidiBusHost::Connection
{
    explicit Connection(int socket) : fd(socket) {}
    ~Connection() { close(); }

    // Written on the I/O thread before the connection is announced; read under the host's lock.
    juce::String name;
    bus::FrameDecoder decoder{bus::FrameDecoder::Side::Host}; // I/O thread only

    int socket() const { return fd; } // I/O thread only

    void send(const std::vector<uint8_t>& frame)
    {
        std::lock_guard<std::mutex> guard(writeLock);
        if (fd < 0)
            return;
        // A device that stopped reading is cut off; the I/O thread then sees the end and unplugs it.
        if (!bus::writeAll(fd, frame.data(), frame.size(), kSendTimeoutMs))
            bus::shutdownBoth(fd);
    }

    void close()
    {
        std::lock_guard<std::mutex> guard(writeLock);
        bus::shutdownBoth(fd);
        bus::closeFd(fd);
        fd = -1;
    }

    void addSink(std::shared_ptr<InputSink> sink)
    {
        std::lock_guard<std::mutex> guard(sinksLock);
        sinks.push_back(std::move(sink));
    }

    void removeSink(const std::shared_ptr<InputSink>& sink)
    {
        std::lock_guard<std::mutex> guard(sinksLock);
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    }

    void deliver(const juce::MidiMessage& message)
    {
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

private:
    std::mutex writeLock;
    int fd; // -1 once closed; changed under writeLock, on the I/O thread

    std::mutex sinksLock;
    std::vector<std::shared_ptr<InputSink>> sinks;
};

namespace
{

class BusInputPort : public MidiInputPort
{
public:
    BusInputPort(std::shared_ptr<MidiBusHost::Connection> connection, std::shared_ptr<InputSink> sink)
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
    std::shared_ptr<MidiBusHost::Connection> connection;
    std::shared_ptr<InputSink> sink;
};

class BusOutputPort : public MidiOutputPort
{
public:
    explicit BusOutputPort(std::shared_ptr<MidiBusHost::Connection> connection)
        : connection(std::move(connection))
    {
    }

    void send(const juce::MidiMessage& message) override
    {
        const auto frame =
            bus::encodeMessage(message.getRawData(), static_cast<size_t>(message.getRawDataSize()));
        jassert(!frame.empty()); // only complete messages can cross the bus
        if (!frame.empty())
            connection->send(frame);
    }

private:
    std::shared_ptr<MidiBusHost::Connection> connection;
};

} // namespace

// Accepts, reads and closes connections on a thread of its own, until destroyed.
class MidiBusHost::Worker
{
public:
    Worker(MidiBusHost& owner, bus::ListeningSocket listening) : owner(owner), listening(listening)
    {
        thread = std::thread([this] { run(); });
    }

    ~Worker()
    {
        stopping = true;
        wakeUp.wake();
        thread.join();
        for (auto& connection : connections)
            drop(connection);
        bus::removeSocketFile(owner.path, listening);
        bus::closeFd(listening.fd);
    }

private:
    MidiBusHost& owner;
    bus::ListeningSocket listening;
    bus::WakePipe wakeUp;
    std::atomic<bool> stopping{false};
    std::vector<std::shared_ptr<Connection>> connections; // this thread's, announced or not
    std::thread thread;

    void run()
    {
        std::vector<uint8_t> buffer(kReadChunk);
        std::vector<int> fds;
        std::unique_ptr<bool[]> ready;
        while (!stopping)
        {
            fds.clear();
            fds.push_back(wakeUp.readFd());
            fds.push_back(listening.fd);
            for (auto& connection : connections)
                fds.push_back(connection->socket());
            ready.reset(new bool[fds.size()]);
            if (!bus::waitReadable(fds.data(), ready.get(), fds.size(), -1))
                break;

            if (ready[0])
                wakeUp.drain();
            if (stopping)
                break;

            const size_t polled = connections.size();
            std::vector<std::shared_ptr<Connection>> closed;
            for (size_t i = 0; i < polled; ++i)
                if (ready[2 + i] && !service(connections[i], buffer))
                    closed.push_back(connections[i]);
            for (auto& connection : closed)
            {
                drop(connection);
                connections.erase(std::find(connections.begin(), connections.end(), connection));
            }

            if (ready[1])
                for (int fd; (fd = bus::acceptConnection(listening.fd)) >= 0;)
                    connections.push_back(std::make_shared<Connection>(fd));
        }
    }

    // Reads what the device sent; false when its connection is to be closed.
    bool service(const std::shared_ptr<Connection>& connection, std::vector<uint8_t>& buffer)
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

    void drop(const std::shared_ptr<Connection>& connection)
    {
        owner.unplug(connection);
        connection->close();
    }
};

MidiBusHost::MidiBusHost(juce::String socketPath) : path(std::move(socketPath)) {}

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
    return true;
}

void MidiBusHost::stop()
{
    worker.reset();
    std::lock_guard<std::mutex> guard(lock);
    announced.clear();
}

bool MidiBusHost::isRunning() const
{
    return worker != nullptr;
}

void MidiBusHost::announce(const std::shared_ptr<Connection>& connection)
{
    std::lock_guard<std::mutex> guard(lock);
    announced.push_back(connection);
}

void MidiBusHost::unplug(const std::shared_ptr<Connection>& connection)
{
    std::lock_guard<std::mutex> guard(lock);
    announced.erase(std::remove(announced.begin(), announced.end(), connection), announced.end());
}

juce::StringArray MidiBusHost::list(std::vector<std::weak_ptr<Connection>>& listedPorts)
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

std::shared_ptr<MidiBusHost::Connection>
MidiBusHost::listed(std::vector<std::weak_ptr<Connection>>& listedPorts, int index)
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
    auto sink = std::make_shared<InputSink>();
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
