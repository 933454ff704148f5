#pragma once

#include "online/WebViewFrames.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <sys/types.h>

namespace tova
{

// The web engine's child process (Linux), run without ever waiting on the message thread: it is
// started with two pipes, one background thread waits for its window handle, reads its messages
// and writes ours, and every report reaches the message thread later, through its queue, and only
// while this object exists. Deleting it asks the child to quit and leaves it to that same thread,
// which reaps it, ending it with SIGTERM and then SIGKILL if it lingers; the program's end waits
// for those threads (its window is gone by then), and a child whose editor dies ends with it.
class WebViewChild
{
public:
    struct Options
    {
        // The program and its first arguments; the child's input and output descriptors are
        // appended. Empty: this program, started again as the engine (see programCommand()).
        juce::StringArray command;
        int startTimeoutMs = 10000; // the window handle must arrive by then
        int quitGraceMs = 1500;     // after "quit", before SIGTERM
        int termGraceMs = 1000;     // after SIGTERM, before SIGKILL
    };

    // All called on the message thread.
    struct Handlers
    {
        std::function<void(unsigned long window)> windowArrived;
        std::function<void(const webview::Message&)> message;
        // The child ended, never sent its window, or broke the link: nothing more comes.
        std::function<void(const juce::String& why)> gone;
    };

    WebViewChild(Options options, Handlers handlers);
    ~WebViewChild();

    // Starts the child and returns at once; false when it could not be started (no report follows).
    bool start();

    // Queues a message for the child; it is written by the background thread.
    void send(const juce::String& cmd, const juce::var& params = {});

    pid_t processId() const { return pid; }

    // This program with the argument that makes it the engine instead of the editor.
    static juce::StringArray programCommand();

private:
    struct Link;
    struct Target;
    class Serving;

    Options options;
    std::shared_ptr<Target> target;
    std::shared_ptr<Link> link;
    pid_t pid = 0;

    JUCE_DECLARE_NON_COPYABLE(WebViewChild)
};

} // namespace tova
