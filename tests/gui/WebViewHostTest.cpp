// The help and web-site pages with their engine in a child process, played by a stand-in engine
// (tests/gui/standin): the page never waits for the child, shows what the child reports, and
// leaves no child behind.
#include "OnlineTestSupport.h"
#include "online/WebBrowserClass.h"
#include "online/WebViewChild.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace tova::test
{
namespace
{
constexpr const char* kNoBrowserText =
    "This page needs the embedded web browser (WebKitGTK), which this system does not provide.";
constexpr const char* kStartingText = "Starting the web browser ...";
constexpr const char* kServer = "http://127.0.0.1:9/";

// Gone for good: exited and reaped (a zombie still answers a signal).
bool reaped(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A byte the late stand-in waits for before it shows its window; only the read end reaches it.
struct Gate
{
    int fds[2] = {-1, -1};
    Gate()
    {
        EXPECT_EQ(::pipe(fds), 0);
        ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    }
    ~Gate()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    juce::String mode() const { return "late:" + juce::String(fds[0]); }
    void open() { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
};

// What the stand-in received, one "cmd url" line per command.
struct StandInLog
{
    juce::File file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("tova-webview-" + juce::Uuid().toDashedString() + ".log");
    StandInLog() { ::setenv("TOVA_STANDIN_LOG", file.getFullPathName().toRawUTF8(), 1); }
    ~StandInLog()
    {
        ::unsetenv("TOVA_STANDIN_LOG");
        file.deleteFile();
    }
    juce::StringArray lines() const
    {
        juce::StringArray l;
        l.addLines(file.loadFileAsString());
        l.removeEmptyStrings();
        return l;
    }
};

// A page whose engine is the stand-in in the given mode; the engine's window is a plain component.
struct Page
{
    WebBrowserClass page{nullptr, WebBrowserClass::Page::Website};
    unsigned long embedded = 0;

    explicit Page(const juce::String& mode, int startTimeoutMs = 10000)
    {
        page.setServerBase(kServer);
        page.browserLaunch.command = {TOVA_WEBVIEW_STANDIN, mode};
        page.browserLaunch.startTimeoutMs = startTimeoutMs;
        page.browserLaunch.quitGraceMs = 100;
        page.browserLaunch.embed = [this](unsigned long window)
        {
            embedded = window;
            auto c = std::make_unique<juce::Component>();
            c->setName("engineWindow");
            return c;
        };
    }

    bool linkShown()
    {
        for (auto* c : page.getChildren())
            if (c->getName() == "webPageLink")
                return c->isVisible();
        return false;
    }
};
} // namespace

TEST(WebViewHost, TheStartDoesNotWaitForTheWindowAndTheLastAddressFollowsIt)
{
    StandInLog log;
    Gate gate;
    Page p{gate.mode()};

    // The stand-in shows no window before the gate opens: a start that waited would never return.
    EXPECT_TRUE(p.page.load());
    EXPECT_EQ(p.page.statusText(), kStartingText);
    EXPECT_FALSE(p.linkShown());
    p.page.setServerBase("http://127.0.0.1:9/second/");
    EXPECT_TRUE(p.page.load()) << "asked again while the engine starts";
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
    EXPECT_EQ(p.embedded, 0u);
    EXPECT_FALSE(p.page.isPageLoaded());

    gate.open();
    ASSERT_TRUE(waitOnMessageThread([&] { return p.page.isPageLoaded(); }));
    EXPECT_EQ(p.embedded, 42u);
    EXPECT_EQ(p.page.statusText(), "");
    // Only the address asked for last was sent, once the window had come; the engine finished it
    // only because its navigation was allowed under the engine's own decision number.
    const auto lines = log.lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "goToURL " + p.page.address());
    EXPECT_TRUE(p.page.address().startsWith("http://127.0.0.1:9/second/"));
    EXPECT_TRUE(lines[1].startsWith("decision")) << lines[1];
}

TEST(WebViewHost, APageThatFailsShowsTheFailurePageInTheEngine)
{
    struct Case
    {
        const char* mode;
        int explanations; // times the explanation is sent
    };
    // The engine's own error page may displace the explanation: it is sent again, but only once.
    for (const auto& c : {Case{"serve", 1}, Case{"displace", 2}})
    {
        SCOPED_TRACE(c.mode);
        StandInLog log;
        Page p{c.mode};
        p.page.setServerBase("http://unreachable.invalid/");
        p.page.load();
        const auto sentData = [&]
        {
            int n = 0;
            for (const auto& line : log.lines())
                n += line.startsWith("goToURL data:text/html") ? 1 : 0;
            return n;
        };
        ASSERT_TRUE(waitOnMessageThread([&] { return sentData() == c.explanations; }));
        // The last explanation is allowed and finished before anything else would be sent.
        ASSERT_TRUE(
            waitOnMessageThread([&] { return log.lines()[log.lines().size() - 1].startsWith("decision"); }));
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        EXPECT_EQ(sentData(), c.explanations);
        const auto lines = log.lines();
        EXPECT_EQ(lines[0], "goToURL " + p.page.address());
        EXPECT_TRUE(juce::URL::removeEscapeChars(lines[2]).contains("cannot be shown")) << lines[2];
        EXPECT_FALSE(p.page.isPageLoaded());
        EXPECT_EQ(p.page.statusText(), "") << "the engine shows the explanation itself";
    }
}

TEST(WebViewHost, AnEngineWithoutAWindowLeavesThePageSayingSo)
{
    struct Case
    {
        const char* mode;
        int startTimeoutMs;
    };
    const Case cases[] = {
        {"die", 10000},      // ends before its window
        {"nowindow", 10000}, // an engine without its libraries sends window 0
        {"silent", 200},     // never shows a window
        {"toolong", 10000},  // shows its window, then sends a frame over the cap
        {"/nonexistent/engine", 10000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Page p{c.mode, c.startTimeoutMs};
        if (juce::String(c.mode).startsWith("/"))
            p.page.browserLaunch.command = {c.mode};
        p.page.load();
        ASSERT_TRUE(waitOnMessageThread([&] { return p.page.statusText() == kNoBrowserText; }));
        EXPECT_TRUE(p.linkShown()) << "the way to the system browser";
        EXPECT_FALSE(p.page.isPageLoaded());

        // Not started again: the next showing says the same at once.
        p.page.load();
        EXPECT_EQ(p.page.statusText(), kNoBrowserText);
    }
}

TEST(WebViewHost, DeletingTheHostLeavesTheChildToBeReaped)
{
    struct Case
    {
        const char* mode;
        bool hearsQuit; // whether the child reads our quit before it is ended by a signal
        bool lingers;   // whether it stays until a signal ends it
    };
    for (const auto& c :
         {Case{"serve", true, false}, Case{"stubborn", true, true}, Case{"late", false, true}})
    {
        SCOPED_TRACE(c.mode);
        StandInLog log;
        Gate gate;
        const juce::String mode = juce::String(c.mode) == "late" ? gate.mode() : juce::String(c.mode);
        bool windowShown = false;
        WebViewChild::Options options;
        options.command = {TOVA_WEBVIEW_STANDIN, mode};
        options.quitGraceMs = 300;
        options.termGraceMs = 100;
        WebViewChild::Handlers handlers;
        handlers.windowArrived = [&](unsigned long) { windowShown = true; };
        auto child = std::make_unique<WebViewChild>(options, handlers);
        ASSERT_TRUE(child->start());
        const auto pid = child->processId();
        if (c.hearsQuit)
        {
            ASSERT_TRUE(waitOnMessageThread([&] { return windowShown; }));
        }

        child.reset();
        if (c.lingers)
        {
            EXPECT_FALSE(reaped(pid)) << "the host did not wait for its child";
        }
        ASSERT_TRUE(waitOnMessageThread([&] { return reaped(pid); }));
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        EXPECT_EQ(windowShown, c.hearsQuit) << "no report after the host is gone";
        EXPECT_EQ(log.lines().contains("quit "), c.hearsQuit);
    }
}

} // namespace tova::test
