#pragma once

#include "core/FirmwareImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tova
{

// How a download ended.
enum class DownloadStatus
{
    Ok = 0,
    NoConnection, // no answer, or the connection failed before the body was complete
    HttpError,    // the server answered with a failure status (400 and above)
    TooLarge,     // the body would pass the cap: reading stopped, nothing is kept
    Incomplete,   // the body ended before the length the server announced
    Cancelled,    // the thread was asked to stop
};

struct DownloadResult
{
    DownloadStatus status = DownloadStatus::NoConnection;
    int httpStatus = 0;
    juce::MemoryBlock body; // the body byte for byte; empty unless status is Ok

    bool ok() const { return status == DownloadStatus::Ok; }
    // The body read as UTF-8 text, as the text answers of the server are read.
    juce::String text() const { return answerText(body.getData(), body.getSize()); }
};

// One HTTP GET on a thread of its own ("TovaFirmwareFileThread", "SimpleLogThread", ...). The
// result reaches onResult later on the message thread, and only while both this thread object
// and the receiver still exist: deleting either drops the result instead of calling a dead
// object. The body is capped (by default at the largest image any check accepts, plus a
// margin): a server that sends more is cut off, not buffered.
class FileDownloadThread : public juce::Thread
{
public:
    using Callback = std::function<void(const DownloadResult&)>;

    FileDownloadThread(const juce::String& threadName, juce::URL url, juce::Component* receiver,
                       Callback onResult, size_t cap = size_t(kDownloadCap));
    // Cancels the request, waits up to 2000 ms for the thread and drops any result not yet handed over.
    ~FileDownloadThread() override;

    // Gives up at once: a connection or read in progress is abandoned.
    void cancel();

    // Overrides the framework's connection time-out (0 keeps its default).
    void setConnectionTimeoutMs(int ms) { connectionTimeoutMs = ms; }

    const juce::URL& getUrl() const { return url; }

    // The request itself, on the calling thread: used by run(), and by callers that already run
    // on a thread of their own.
    static DownloadResult fetch(const juce::URL& url, size_t cap, int connectionTimeoutMs,
                                const std::function<bool()>& shouldStop,
                                const std::function<void(juce::WebInputStream*)>& onStream = {});

private:
    void run() override;

    const juce::URL url;
    const size_t cap;
    int connectionTimeoutMs = 0;
    juce::Component::SafePointer<juce::Component> receiver;
    const bool hasReceiver;
    Callback onResult;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    juce::CriticalSection streamLock;
    juce::WebInputStream* stream = nullptr; // the request in progress, for cancel()

    JUCE_DECLARE_NON_COPYABLE(FileDownloadThread)
};

} // namespace tova
