/*
 * Runs one GET through fetch, either directly on a caller's thread or from run on this thread,
 * which then posts the result to the message thread. fetch publishes the live stream through
 * onStream so that cancel can abort it under streamLock, and withdraws it before the stream is
 * destroyed. The destructor clears the shared alive flag, cancels, and waits for the thread.
 */
#include "online/FileDownloadThread.h"

namespace tova
{
namespace
{
constexpr int kStopWaitMs = 2000;
constexpr int kReadChunk = 16384;
} // namespace

FileDownloadThread::FileDownloadThread(const juce::String& threadName, juce::URL url,
                                       juce::Component* receiver, Callback onResult, size_t cap)
    : juce::Thread(threadName), url(std::move(url)), cap(cap), receiver(receiver),
      hasReceiver(receiver != nullptr), onResult(std::move(onResult))
{
}

FileDownloadThread::~FileDownloadThread()
{
    // Cleared first, so a result that run has already posted finds the flag false and is dropped.
    alive->store(false);
    cancel();
    stopThread(kStopWaitMs);
}

void FileDownloadThread::cancel()
{
    // The exit flag is raised before the stream is cancelled, so the read loop sees shouldStop
    // once the aborted read returns.
    signalThreadShouldExit();
    const juce::ScopedLock lock(streamLock);
    if (stream != nullptr)
        stream->cancel();
}

DownloadResult FileDownloadThread::fetch(const juce::URL& url, size_t cap, int connectionTimeoutMs,
                                         const std::function<bool()>& shouldStop,
                                         const std::function<void(juce::WebInputStream*)>& onStream)
{
    DownloadResult result;
    // An empty address leaves the default NoConnection status.
    if (url.toString(true).isEmpty())
        return result;
    juce::WebInputStream web(url, false);
    if (connectionTimeoutMs > 0)
        web.withConnectionTimeout(connectionTimeoutMs);
    if (onStream)
        onStream(&web);
    // Declared after web, it is destroyed before web at every return, so the published pointer is
    // withdrawn while the stream still exists.
    struct Forget // the stream must not be cancelled once it is gone
    {
        const std::function<void(juce::WebInputStream*)>& onStream;
        ~Forget()
        {
            if (onStream)
                onStream(nullptr);
        }
    } forget{onStream};

    const bool connected = !shouldStop() && web.connect(nullptr);
    if (shouldStop())
    {
        result.status = DownloadStatus::Cancelled;
        return result;
    }
    if (!connected)
        return result;
    // Some transports report a refused connection as connected, with no status.
    result.httpStatus = web.getStatusCode();
    if (result.httpStatus <= 0)
        return result;
    if (result.httpStatus >= 400)
    {
        result.status = DownloadStatus::HttpError;
        return result;
    }
    // getTotalLength gives a negative value when the length is unknown; only then does the cap
    // rest on the check inside the loop.
    const auto announced = web.getTotalLength();
    if (announced > juce::int64(cap))
    {
        result.status = DownloadStatus::TooLarge;
        return result;
    }

    juce::MemoryOutputStream body;
    juce::HeapBlock<char> chunk(kReadChunk);
    while (!shouldStop())
    {
        const int n = web.read(chunk.get(), kReadChunk);
        if (n <= 0)
            break;
        // With a cap of 65536, 57344 bytes kept and a chunk of 16384, the total 73728 passes the
        // cap: TooLarge, and the body is discarded.
        if (body.getDataSize() + size_t(n) > cap)
        {
            result.status = DownloadStatus::TooLarge;
            return result;
        }
        body.write(chunk.get(), size_t(n));
    }
    if (shouldStop())
        result.status = DownloadStatus::Cancelled;
    else if (web.isError() || (announced >= 0 && juce::int64(body.getDataSize()) < announced))
        result.status = DownloadStatus::Incomplete;
    else
    {
        result.status = DownloadStatus::Ok;
        result.body = body.getMemoryBlock();
    }
    return result;
}

void FileDownloadThread::run()
{
    auto result = fetch(
        url, cap, connectionTimeoutMs, [this] { return threadShouldExit(); },
        [this](juce::WebInputStream* web)
        {
            const juce::ScopedLock lock(streamLock);
            stream = web;
        });
    // A stopped thread posts nothing, so its Cancelled result never reaches onResult.
    if (threadShouldExit())
        return;
    // Handed over on the message thread; the checks there see whether the owner deleted this
    // thread or the receiver in the meantime (both happen on the message thread too).
    juce::MessageManager::callAsync(
        [flag = alive, target = receiver, expectsReceiver = hasReceiver, deliver = onResult,
         done = std::make_shared<DownloadResult>(std::move(result))]
        {
            if (!flag->load() || (expectsReceiver && target == nullptr) || !deliver)
                return;
            deliver(*done);
        });
}

} // namespace tova
