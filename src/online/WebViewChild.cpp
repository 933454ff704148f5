#include "online/WebViewChild.h"

#if JUCE_LINUX

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tova
{

struct WebViewChild::Target
{
    Handlers handlers;
};

// What the owner and the background thread share; it outlives whichever of the two ends last.
struct WebViewChild::Link
{
    int in = -1;   // the child's messages (non-blocking)
    int out = -1;  // ours to the child (non-blocking)
    int wake = -1; // eventfd: the owner queued something or is gone
    pid_t pid = 0;
    std::vector<char> quitFrame; // made on the message thread, written at the end

    std::mutex lock;
    std::vector<char> outgoing; // guarded by lock
    bool stopping = false;      // guarded by lock

    ~Link()
    {
        for (int fd : {in, out, wake})
            if (fd >= 0)
                ::close(fd);
    }

    void wakeUp()
    {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake, &one, sizeof one);
    }

    bool isStopping()
    {
        std::lock_guard<std::mutex> guard(lock);
        return stopping;
    }
};

namespace
{
using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The children still being ended. The program waits for them at its very end, after its window
// is gone, so that each is reaped by us and none outlives the editor; never on the message thread.
class Reapers
{
public:
    static Reapers& all()
    {
        static auto* reapers = new Reapers; // never deleted: a late thread may still report to it
        return *reapers;
    }

    void started()
    {
        std::lock_guard<std::mutex> guard(lock);
        ++running;
    }

    void finished()
    {
        std::lock_guard<std::mutex> guard(lock);
        --running;
        idle.notify_all();
    }

    void waitForAll(std::chrono::milliseconds bound)
    {
        std::unique_lock<std::mutex> guard(lock);
        idle.wait_for(guard, bound, [this] { return running == 0; });
    }

private:
    std::mutex lock;
    std::condition_variable idle;
    int running = 0;
};

struct WaitForReapersAtExit
{
    ~WaitForReapersAtExit() { Reapers::all().waitForAll(std::chrono::seconds(3)); }
} waitForReapersAtExit;

void drain(int fd)
{
    uint64_t count = 0;
    while (::read(fd, &count, sizeof count) > 0)
    {
    }
}

bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

// The one thread of a child: its window handle, then its messages both ways, then its end.
class WebViewChild::Serving
{
public:
    Serving(std::shared_ptr<Link> l, std::weak_ptr<Target> t, WebViewChild::Options o)
        : link(std::move(l)), target(std::move(t)), options(std::move(o))
    {
    }

    void run()
    {
        // A write to a child that is gone must fail with EPIPE on this thread, not end the editor.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

        if (waitForWindow())
            exchange();
        finish();
        Reapers::all().finished();
    }

private:
    enum class Written
    {
        Ok = 0,
        Broken, // the child closed its end
    };

    // Writes what the pipe takes now of the queued bytes.
    static Written flush(Link& link)
    {
        std::lock_guard<std::mutex> guard(link.lock);
        while (!link.outgoing.empty())
        {
            const auto n = ::write(link.out, link.outgoing.data(), link.outgoing.size());
            if (n > 0)
            {
                link.outgoing.erase(link.outgoing.begin(), link.outgoing.begin() + n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return Written::Ok;
            return Written::Broken;
        }
        return Written::Ok;
    }

    // Hands work to the message thread, unless the owner is gone.
    template <typename Work> void post(Work work)
    {
        if (link->isStopping())
            return;
        juce::MessageManager::callAsync(
            [weak = target, work = std::move(work)]() mutable
            {
                if (auto alive = weak.lock())
                    work(alive->handlers);
            });
    }

    void reportGone(const juce::String& why)
    {
        post(
            [why](WebViewChild::Handlers& h)
            {
                if (h.gone)
                    h.gone(why);
            });
    }

    bool waitForWindow()
    {
        unsigned long window = 0;
        size_t got = 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(options.startTimeoutMs);
        while (got < sizeof window)
        {
            if (link->isStopping())
                return false;
            const int left = millisecondsUntil(deadline);
            if (left == 0)
            {
                reportGone("the web browser did not start in time");
                return false;
            }
            pollfd fds[] = {{link->in, POLLIN, 0}, {link->wake, POLLIN, 0}};
            if (::poll(fds, 2, left) < 0 && errno != EINTR)
                break;
            if (fds[1].revents != 0)
                drain(link->wake);
            if (fds[0].revents == 0)
                continue;
            const auto n = ::read(link->in, reinterpret_cast<char*>(&window) + got, sizeof window - got);
            if (n > 0)
                got += size_t(n);
            else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                break;
        }
        if (got < sizeof window)
        {
            reportGone("the web browser ended before it showed a window");
            return false;
        }
        // The engine sends no window when the system lacks its libraries.
        if (window == 0)
        {
            reportGone("the web browser is not available");
            return false;
        }
        post(
            [window](WebViewChild::Handlers& h)
            {
                if (h.windowArrived)
                    h.windowArrived(window);
            });
        return true;
    }

    void exchange()
    {
        webview::FrameDecoder decoder;
        std::vector<char> buffer(1 << 16);
        for (;;)
        {
            bool writing = false;
            {
                std::lock_guard<std::mutex> guard(link->lock);
                if (link->stopping)
                    return;
                writing = !link->outgoing.empty();
            }
            pollfd fds[] = {
                {link->in, POLLIN, 0}, {link->wake, POLLIN, 0}, {link->out, short(writing ? POLLOUT : 0), 0}};
            if (::poll(fds, 3, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                reportGone("the link to the web browser failed");
                return;
            }
            if (fds[1].revents != 0)
                drain(link->wake);
            if (fds[2].revents != 0 && flush(*link) == Written::Broken)
            {
                reportGone("the web browser ended");
                return;
            }
            if (fds[0].revents == 0)
                continue;
            const auto n = ::read(link->in, buffer.data(), buffer.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n <= 0)
            {
                reportGone("the web browser ended");
                return;
            }
            std::vector<webview::Message> messages;
            const auto error = decoder.feed(buffer.data(), size_t(n), messages);
            if (!messages.empty())
                post(
                    [messages = std::move(messages)](WebViewChild::Handlers& h)
                    {
                        for (const auto& m : messages)
                            if (h.message)
                                h.message(m);
                    });
            if (error != webview::FrameError::None)
            {
                reportGone("the web browser sent a message too long to read");
                return;
            }
        }
    }

    // Asks the child to quit and reaps it. Our end of its input stays open until then: the
    // engine reads its input until it would block, and an input at its end never would.
    void finish()
    {
        ::close(link->in);
        link->in = -1;
        {
            std::lock_guard<std::mutex> guard(link->lock);
            link->outgoing.insert(link->outgoing.end(), link->quitFrame.begin(), link->quitFrame.end());
        }
        if (!waitForExit(options.quitGraceMs, true))
        {
            ::kill(link->pid, SIGTERM);
            if (!waitForExit(options.termGraceMs, false))
            {
                ::kill(link->pid, SIGKILL);
                while (::waitpid(link->pid, nullptr, 0) < 0 && errno == EINTR)
                {
                }
            }
        }
        ::close(link->out);
        link->out = -1;
    }

    bool waitForExit(int graceMs, bool writeQuit)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(graceMs);
        for (;;)
        {
            const auto reaped = ::waitpid(link->pid, nullptr, WNOHANG);
            if (reaped == link->pid || (reaped < 0 && errno == ECHILD))
                return true;
            if (writeQuit)
                flush(*link);
            const int left = millisecondsUntil(deadline);
            if (left == 0)
                return false;
            ::poll(nullptr, 0, std::min(left, 20));
        }
    }

    std::shared_ptr<Link> link;
    std::weak_ptr<Target> target;
    WebViewChild::Options options;
};

WebViewChild::WebViewChild(Options o, Handlers handlers)
    : options(std::move(o)), target(std::make_shared<Target>(Target{std::move(handlers)}))
{
}

WebViewChild::~WebViewChild()
{
    target.reset(); // no report reaches a handler from now on
    if (link == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(link->lock);
        link->stopping = true;
    }
    link->wakeUp();
}

juce::StringArray WebViewChild::programCommand()
{
    return {juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName(),
            "--juce-gtkwebkitfork-child"};
}

bool WebViewChild::start()
{
    if (link != nullptr)
        return false;
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0)
    {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    auto shared = std::make_shared<Link>();
    shared->in = fromChild[0];
    shared->out = toChild[1];
    shared->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    shared->quitFrame = webview::encodeFrame("quit");
    auto closeChildEnds = [&]
    {
        ::close(toChild[0]);
        ::close(fromChild[1]);
    };
    if (shared->wake < 0 || !setNonBlocking(shared->in) || !setNonBlocking(shared->out))
    {
        closeChildEnds();
        return false;
    }

    // Everything the child needs is made before the fork: between fork and exec it may only
    // make system calls.
    auto words = options.command.isEmpty() ? programCommand() : options.command;
    words.add(juce::String(toChild[0]));
    words.add(juce::String(fromChild[1]));
    std::vector<std::string> storage;
    for (const auto& word : words)
        storage.emplace_back(word.toStdString());
    std::vector<char*> argv;
    for (auto& word : storage)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();

    const pid_t child = ::fork();
    if (child < 0)
    {
        closeChildEnds();
        return false;
    }
    if (child == 0)
    {
        // The engine ends with the editor, however the editor ends (this thread is the message
        // thread, which lives as long as the program).
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::fcntl(toChild[0], F_SETFD, 0);
        ::fcntl(fromChild[1], F_SETFD, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    closeChildEnds();
    shared->pid = child;
    pid = child;
    link = shared;
    Reapers::all().started();
    std::thread([serving = Serving(shared, target, options)]() mutable { serving.run(); }).detach();
    return true;
}

void WebViewChild::send(const juce::String& cmd, const juce::var& params)
{
    if (link == nullptr)
        return;
    const auto frame = webview::encodeFrame(cmd, params);
    {
        std::lock_guard<std::mutex> guard(link->lock);
        link->outgoing.insert(link->outgoing.end(), frame.begin(), frame.end());
    }
    link->wakeUp();
}

} // namespace tova

#endif
