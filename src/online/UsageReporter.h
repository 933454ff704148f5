#pragma once

#include "core/DeviceIdentity.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace tova
{

class FileDownloadThread;
class MidiController;

// The usage log: once per connection, after the first complete read of the keyboard, the program
// tells the server which application, system and keyboard it is. The answer doubles as the
// application update check: it may say that the keyboard's firmware needs a newer application,
// or that a newer one exists. An unreachable server answers nothing, shows nothing, and the next
// full read tries again.
class UsageReporter
{
public:
    // The settings key that turns the log off ("off"); any other value leaves it on.
    static constexpr const char* kSettingKey = "usageLog";

    // A warning for the user: title and text.
    using Notice = std::function<void(const juce::String& title, const juce::String& text)>;
    // Sends one request and later, on the message thread, hands its answer to the callback: the
    // body as text, empty when the server could not be reached or refused the request.
    using Answer = std::function<void(const juce::String& text)>;
    using Request = std::function<void(const juce::URL& url, Answer answer)>;

    UsageReporter(juce::String serverBase, const juce::String& settingValue, Notice notice);
    ~UsageReporter();

    bool isEnabled() const { return enabled; }
    const juce::String& serverBase() const { return base; }

    // A full read of every register ended: sends the log unless this connection has one out or
    // answered. The second form is the first with the controller's state spelt out.
    void sendUsageLog(const MidiController& controller);
    void sendUsageLog(bool connected, const juce::String& modelName, const DeviceIdentity& keyboard);

    // The server's answer, on the message thread.
    void usageLogAnswerReceived(const juce::String& text);

    // The keyboard went away: the next connection sends its own log, and an answer still on its
    // way belongs to the old one and is dropped.
    void connectionReset();

    bool isLogInProgress() const { return logInProgress; }
    bool isLogAnswered() const { return logAnswered; }

    // Replaces the network request (tests see the address and answer it themselves).
    void setRequest(Request request) { sendRequest = std::move(request); }

private:
    void request(const juce::URL& url, Answer answer);

    juce::String base;
    bool enabled = true;
    Notice notice;
    Request sendRequest;
    std::unique_ptr<FileDownloadThread> logThread; // the last request's thread
    bool logInProgress = false, logAnswered = false;
    int connection = 0; // counts connection resets, so an old connection's answer is known

    JUCE_DECLARE_NON_COPYABLE(UsageReporter)
};

} // namespace tova
