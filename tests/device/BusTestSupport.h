#pragma once

// Helpers for tests that run the virtual MIDI bus over real sockets. Every wait is bounded by a
// deadline and ends as soon as its condition holds: nothing sleeps for a fixed time.

#include "device/BusSocket.h"
#include "device/MidiBusFrames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tova::test
{

using Bytes = std::vector<uint8_t>;

constexpr int kDeadlineMs = 5000;

// Polls condition until it holds or the deadline passes.
template <typename Condition> bool eventually(Condition condition, int timeoutMs = kDeadlineMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// A socket path of its own for each test, removed afterwards.
class TempSocketPath
{
public:
    TempSocketPath()
    {
        const auto dir = juce::File("/tmp");
        file = dir.getChildFile(
            "tova-bus-" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()) + ".sock");
    }
    ~TempSocketPath() { file.deleteFile(); }

    juce::String path() const { return file.getFullPathName(); }
    const juce::File& asFile() const { return file; }

private:
    juce::File file;
};

// Collects messages from any thread; waits for them with a deadline.
class Inbox
{
public:
    std::function<void(const juce::MidiMessage&)> callback()
    {
        return [this](const juce::MidiMessage& m)
        { add(Bytes(m.getRawData(), m.getRawData() + m.getRawDataSize())); };
    }

    void add(Bytes bytes)
    {
        std::lock_guard<std::mutex> guard(lock);
        messages.push_back(std::move(bytes));
        changed.notify_all();
    }

    bool waitForCount(size_t count, int timeoutMs = kDeadlineMs)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                [&] { return messages.size() >= count; });
    }

    std::vector<Bytes> all()
    {
        std::lock_guard<std::mutex> guard(lock);
        return messages;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Bytes> messages;
};

// A device connection driven byte by byte, for what MidiBusDevice would never send.
class RawClient
{
public:
    explicit RawClient(const juce::String& path) : fd(bus::connectTo(path)) {}
    ~RawClient() { bus::closeFd(fd); }

    bool isOpen() const { return fd >= 0; }
    bool write(const Bytes& bytes) { return bus::writeAll(fd, bytes.data(), bytes.size(), kDeadlineMs); }
    void close()
    {
        bus::closeFd(fd);
        fd = -1;
    }

    // Reads until at least count bytes arrived; false at the deadline or the end of the stream.
    bool readAtLeast(size_t count, int timeoutMs = kDeadlineMs)
    {
        return eventually(
                   [&]
                   {
                       pump();
                       return received.size() >= count || ended;
                   },
                   timeoutMs) &&
               received.size() >= count;
    }

    // True once the host has closed the connection.
    bool waitForEnd(int timeoutMs = kDeadlineMs)
    {
        return eventually(
            [&]
            {
                pump();
                return ended;
            },
            timeoutMs);
    }

    Bytes received;

private:
    int fd;
    bool ended = false;

    void pump()
    {
        uint8_t buffer[4096];
        for (;;)
        {
            size_t size = 0;
            const auto result = bus::readSome(fd, buffer, sizeof(buffer), size);
            if (result == bus::ReadResult::Data)
                received.insert(received.end(), buffer, buffer + size);
            else
            {
                ended = ended || result == bus::ReadResult::Closed;
                return;
            }
        }
    }
};

inline Bytes helloFrame(const std::string& name)
{
    return bus::encodeFrame(bus::FrameType::Hello, reinterpret_cast<const uint8_t*>(name.data()),
                            name.size());
}

inline Bytes messageFrame(const Bytes& bytes)
{
    return bus::encodeFrame(bus::FrameType::Message, bytes.data(), bytes.size());
}

inline Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline juce::MidiMessage midi(const Bytes& bytes)
{
    return juce::MidiMessage(bytes.data(), static_cast<int>(bytes.size()));
}

#ifdef TOVA_SIM_BINARY
// tova-sim in its own process, its output streams kept for when it fails.
struct SimProcess
{
    juce::ChildProcess process;

    bool start(juce::StringArray args)
    {
        args.insert(0, TOVA_SIM_BINARY);
        return process.start(args, juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut);
    }
    int exitCode(int timeoutMs = kDeadlineMs)
    {
        return process.waitForProcessToFinish(timeoutMs) ? int(process.getExitCode()) : -1;
    }
};
#endif

} // namespace tova::test
