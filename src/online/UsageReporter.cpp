#include "online/UsageReporter.h"

#include "core/ServerAnswers.h"
#include "core/ServerRequests.h"
#include "device/MidiController.h"
#include "online/FileDownloadThread.h"

namespace tova
{
namespace
{
// The answer is a small page with two markers; a larger body is no answer of this server.
constexpr size_t kAnswerCap = 64 * 1024;
} // namespace

UsageReporter::UsageReporter(juce::String serverBase, const juce::String& settingValue, Notice n)
    : base(std::move(serverBase)), enabled(!settingValue.trim().equalsIgnoreCase("off")), notice(std::move(n))
{
}

UsageReporter::~UsageReporter() = default;

void UsageReporter::sendUsageLog(const MidiController& controller)
{
    sendUsageLog(controller.isKeyboardConnected() || controller.isBootLoaderConnected(),
                 controller.modelName(), controller.identity());
}

void UsageReporter::sendUsageLog(bool connected, const juce::String& modelName,
                                 const DeviceIdentity& keyboard)
{
    if (!enabled || !connected || logInProgress || logAnswered)
        return;
    logInProgress = true;
    const auto client = currentClientIdentity(modelName, keyboard);
    request(usageLogRequest(base, client, modelName),
            [this, sentFor = connection](const juce::String& text)
            {
                if (sentFor == connection)
                    usageLogAnswerReceived(text);
            });
}

void UsageReporter::request(const juce::URL& url, Answer answer)
{
    if (sendRequest)
    {
        sendRequest(url, std::move(answer));
        return;
    }
    // The thread belongs to this object: deleting it (here, or with this object) drops an answer
    // not yet handed over, so the callback never reaches a deleted reporter.
    logThread.reset();
    logThread = std::make_unique<FileDownloadThread>(
        "SimpleLogThread", url, nullptr,
        [answer = std::move(answer)](const DownloadResult& result)
        { answer(result.ok() ? result.text() : juce::String()); },
        kAnswerCap);
    logThread->startThread();
}

void UsageReporter::usageLogAnswerReceived(const juce::String& text)
{
    logInProgress = false;
    if (text.isEmpty())
        return; // no connection: nothing to say, and the next full read tries again
    logAnswered = true;
    const auto what = parseUsageLogAnswer(text);
    if (what != UsageLogNotice::None && notice)
        notice(kUsageLogNoticeTitle, usageLogNoticeText(what, productPageAddress(base)));
}

void UsageReporter::connectionReset()
{
    ++connection;
    logInProgress = logAnswered = false;
    // Stops the old request at once without waiting for its thread; the thread object goes with
    // the next request.
    if (logThread != nullptr)
        logThread->cancel();
}

} // namespace tova
