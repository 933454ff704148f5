#pragma once

// A tova-server started by the test on 127.0.0.1 (a free port), and downloads through
// FileDownloadThread whose results are awaited on the message thread with a bounded wait.

#include "online/FileDownloadThread.h"

#include <gtest/gtest.h>

#include <optional>

namespace juce
{
// The message loop's single step: the tests hand over posted results without running a loop.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace tova::test
{

constexpr int kResultDeadlineMs = 20000; // a bound, not a timer: results normally come at once

// Steps the message loop until done() or the deadline; false at the deadline.
template <typename Done> bool waitOnMessageThread(Done done, int deadlineMs = kResultDeadlineMs)
{
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32(deadlineMs);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::yield();
    }
    return true;
}

// A demo release folder, written once for the whole runner; its own name per run, since CTest
// runs several runners at once and each deletes its folder at the end.
inline const juce::File& demoFolder()
{
    static const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                         .getChildFile("tova-server-test-" + juce::Uuid().toDashedString());
    return folder;
}

class ServerProcess
{
public:
    // Starts tova-server on the demo folder (writing it on first use) with extra options.
    explicit ServerProcess(juce::StringArray options = {})
    {
        juce::StringArray args{TOVA_SERVER_BINARY, "--port", "0"};
        args.addArray(options);
        if (demoFolder().isDirectory())
            args.add(demoFolder().getFullPathName());
        else
            args.addArray({"--demo", demoFolder().getFullPathName()});
        if (!process.start(args, juce::ChildProcess::wantStdOut))
            return;
        // The first line is the base address.
        juce::String line;
        char c = 0;
        while (process.readProcessOutput(&c, 1) == 1 && c != '\n')
            line += c;
        if (line.startsWith("http://"))
            base = line.trim();
    }

    ~ServerProcess() { process.kill(); }

    const juce::String& address() const { return base; }
    bool started() const { return base.isNotEmpty(); }

private:
    juce::ChildProcess process;
    juce::String base;
};

// One GET through a FileDownloadThread; the result as the receiver got it.
inline std::optional<DownloadResult> download(const juce::URL& url, size_t cap = size_t(kDownloadCap))
{
    juce::Component receiver;
    std::optional<DownloadResult> got;
    FileDownloadThread thread(
        "TovaFirmwareDownloadThread", url, &receiver, [&](const DownloadResult& r) { got = r; }, cap);
    thread.startThread();
    waitOnMessageThread([&] { return got.has_value(); });
    return got;
}

} // namespace tova::test
