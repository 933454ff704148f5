// The usage log's real path: its request on "SimpleLogThread" against a tova-server, the answer
// handed back on the message thread.
#include "online/UsageReporter.h"
#include "OnlineTestSupport.h"
#include "core/ServerRequests.h"

#include <gtest/gtest.h>

using namespace tova;
using namespace tova::test;

namespace
{
// Only the firmware version varies between calls; serial and boot loader are fixed.
DeviceIdentity keyboard(float firmware)
{
    DeviceIdentity identity;
    identity.serial = "0123456789ABCDEF01234567";
    identity.firmwareVersion = firmware;
    identity.bootLoaderVersion = 1.6f;
    return identity;
}

// One title and text pair, as the reporter's notice callback passed them.
struct Notice
{
    juce::String title, text;
};

// Sends one log and waits for its answer; the notices it showed.
std::vector<Notice> report(UsageReporter& reporter, std::vector<Notice>& shown, float firmware)
{
    reporter.sendUsageLog(true, "Tova Air 37", keyboard(firmware));
    // The log must be in progress as soon as it is sent. The wait then steps the message loop
    // until an answer or a failure clears it.
    EXPECT_TRUE(reporter.isLogInProgress());
    EXPECT_TRUE(waitOnMessageThread([&] { return !reporter.isLogInProgress(); }));
    // Returns a copy of shown, which the callback filled during the wait.
    return shown;
}
} // namespace

// These server options match the usage-log protocol test. Firmware 2.1 gets the new-application
// text and 2.2 the unsupported-firmware text. Both come under the same title and leave the log
// answered.
TEST(UsageReporterServer, TheServersAnswerShowsItsNotice)
{
    ServerProcess server({"--app-version", "2.6", "--max-firmware", "2.1"});
    ASSERT_TRUE(server.started());
    struct Case
    {
        float firmware;
        const char* startOfText; // "" = no notice
    };
    const Case cases[] = {
        {2.1f, "A new version of Tova Rizi is available, please visit ZAN website at "},
        {2.2f, "The firmware version of the connected Tova is not supported"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.firmware);
        std::vector<Notice> shown;
        // A fresh reporter for each case with an empty setting, which these tests expect to leave
        // sending on. The callback takes auto& so any string type the reporter passes is accepted.
        UsageReporter reporter(server.address(), "",
                               [&](auto& title, auto& text) {
                                   shown.push_back({title, text});
                               });
        const auto got = report(reporter, shown, c.firmware);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].title, "Tova Rizi Update");
        EXPECT_TRUE(got[0].text.startsWith(c.startOfText)) << got[0].text;
        EXPECT_TRUE(reporter.isLogAnswered());
    }

    // The current application with supported firmware: answered, nothing to say.
    ServerProcess current;
    ASSERT_TRUE(current.started());
    std::vector<Notice> shown;
    UsageReporter reporter(current.address(), "",
                           [&](auto& title, auto& text) {
                               shown.push_back({title, text});
                           });
    EXPECT_TRUE(report(reporter, shown, 2.1f).empty());
    EXPECT_TRUE(reporter.isLogAnswered());
}

// The server is gone before the reporter is built, so the request finds nothing listening. A later
// dropped connection must behave the same: no notice, and isLogAnswered stays false.
TEST(UsageReporterServer, AnUnreachableServerShowsNothingAndIsAskedAgain)
{
    juce::String address;
    {
        ServerProcess gone;
        ASSERT_TRUE(gone.started());
        address = gone.address();
    } // nothing listens there any more

    std::vector<Notice> shown;
    UsageReporter reporter(address, "", [&](auto& title, auto& text) { shown.push_back({title, text}); });
    EXPECT_TRUE(report(reporter, shown, 2.1f).empty());
    EXPECT_FALSE(reporter.isLogAnswered());

    // A dropped connection is no answer either.
    ServerProcess dropping({"--fault", "drop"});
    ASSERT_TRUE(dropping.started());
    UsageReporter dropped(dropping.address(), "",
                          [&](auto& title, auto& text) {
                              shown.push_back({title, text});
                          });
    EXPECT_TRUE(report(dropped, shown, 2.1f).empty());
    EXPECT_FALSE(dropped.isLogAnswered());
}

// The server delays each answer by 300 ms, so the first log is still out when connectionReset()
// runs. The reset must clear isLogInProgress at once. Only the second log's answer may produce a
// notice.
TEST(UsageReporterServer, ResetWhileTheLogIsOutDropsItsAnswer)
{
    ServerProcess server({"--fault", "slow", "--delay-ms", "300", "--app-version", "2.6"});
    ASSERT_TRUE(server.started());
    std::vector<Notice> shown;
    UsageReporter reporter(server.address(), "",
                           [&](auto& title, auto& text) {
                               shown.push_back({title, text});
                           });
    reporter.sendUsageLog(true, "Tova37", keyboard(2.1f));
    reporter.connectionReset();
    EXPECT_FALSE(reporter.isLogInProgress());
    // A new connection's log gets the answer; the old one's never shows: the new request replaced
    // the old thread, and a result that thread had already posted is dropped with it.
    EXPECT_EQ(report(reporter, shown, 2.1f).size(), 1u);
    EXPECT_TRUE(reporter.isLogAnswered());
}

// Each spelling of off, including a capital and a leading space, disables the reporter. setRequest
// replaces the network call with a counter. A reporter that is on but given false as its first
// argument must not call it either.
TEST(UsageReporterServer, NotSentWhenOffOrWithoutAKeyboard)
{
    int requests = 0;
    for (const auto* setting : {"off", "Off", " off"})
    {
        UsageReporter reporter("http://127.0.0.1:1/", setting, {});
        EXPECT_FALSE(reporter.isEnabled()) << setting;
        reporter.setRequest([&](const juce::URL&, UsageReporter::Answer) { ++requests; });
        reporter.sendUsageLog(true, "Tova37", keyboard(2.1f));
        EXPECT_FALSE(reporter.isLogInProgress());
    }
    UsageReporter reporter("http://127.0.0.1:1/", "on", {});
    reporter.setRequest([&](const juce::URL&, UsageReporter::Answer) { ++requests; });
    reporter.sendUsageLog(false, "Tova37", keyboard(2.1f));
    // Counted across all four reporters, so a request from any one of them fails this check.
    EXPECT_EQ(requests, 0);
}
