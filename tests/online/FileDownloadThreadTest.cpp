// FileDownloadThread against a tova-server on 127.0.0.1: how results are handed over, when they
// are dropped, and how a request is cut short.
#include "OnlineTestSupport.h"
#include "core/ServerRequests.h"

#include <gtest/gtest.h>

using namespace tova;
using namespace tova::test;

namespace
{
// Used only after cancel(). The thread must end within this bound even though its slow server was
// started to hold the answer for 60000 ms.
constexpr int kThreadEndMs = 10000; // a bound for a thread that has been told to stop

// A fixed help page request on the suite's server. These tests only look at whether it succeeds
// and what text its body holds.
juce::URL helpPage(const juce::String& base)
{
    return juce::URL(helpPageAddress(base, "en", "Linux", 2.1f, 1.6f));
}

// Hands over everything already posted, so a result that was going to come has come.
void handOverPosted()
{
    // With returnIfNoPendingMessages set, each call dispatches one pending message and returns
    // false once none is left, so this drains the queue without blocking.
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

// One server process is shared by every test of the suite. It is started before the first test and
// killed after the last, and SetUp fails a test whose server never printed its address line.
class DownloadThread : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = std::make_unique<ServerProcess>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override { ASSERT_TRUE(server->started()); }

    static inline std::unique_ptr<ServerProcess> server;
};
} // namespace

// waitOnMessageThread steps the queue from the test's own thread, which main made the JUCE message
// thread by creating the initialiser. The callback records which thread it ran on.
TEST_F(DownloadThread, ResultComesOnTheMessageThread)
{
    juce::Component receiver;
    bool onMessageThread = false;
    std::optional<DownloadResult> got;
    FileDownloadThread thread("SimpleLogThread", helpPage(server->address()), &receiver,
                              [&](const DownloadResult& r)
                              {
                                  onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                                  got = r;
                              });
    // The first constructor argument becomes the worker thread's name.
    EXPECT_EQ(thread.getThreadName(), "SimpleLogThread");
    thread.startThread();
    ASSERT_TRUE(waitOnMessageThread([&] { return got.has_value(); }));
    EXPECT_TRUE(onMessageThread);
    EXPECT_EQ(got->status, DownloadStatus::Ok);
    EXPECT_EQ(got->httpStatus, 200);
    EXPECT_TRUE(got->text().contains("Tova Rizi help"));
}

// In both rounds the worker has exited before anything is deleted, so its result is posted but not
// yet dispatched. Deleting either the receiver or the thread must then make handOverPosted drop
// it.
TEST_F(DownloadThread, ADeletedReceiverOrThreadIsNeverCalled)
{
    for (const bool deleteReceiver : {true, false})
    {
        SCOPED_TRACE(deleteReceiver ? "receiver deleted" : "thread deleted");
        auto receiver = std::make_unique<juce::Component>();
        bool called = false;
        auto thread = std::make_unique<FileDownloadThread>("TovaFirmwareFileThread",
                                                           helpPage(server->address()), receiver.get(),
                                                           [&](const DownloadResult&) { called = true; });
        thread->startThread();
        ASSERT_TRUE(thread->waitForThreadToExit(kResultDeadlineMs)); // the result is posted, not handed over
        if (deleteReceiver)
            receiver.reset();
        else
            thread.reset();
        handOverPosted();
        EXPECT_FALSE(called);
    }
}

// cancel() comes at once, while the slow server still holds its answer. The thread must end within
// kThreadEndMs, and nothing may reach the receiver afterwards.
TEST_F(DownloadThread, ASlowRequestIsCancelled)
{
    ServerProcess slow({"--fault", "slow", "--delay-ms", "60000"});
    ASSERT_TRUE(slow.started());
    juce::Component receiver;
    bool called = false;
    FileDownloadThread thread("TovaFirmwareFileThread", helpPage(slow.address()), &receiver,
                              [&](const DownloadResult&) { called = true; });
    thread.startThread();
    thread.cancel();
    EXPECT_TRUE(thread.waitForThreadToExit(kThreadEndMs));
    handOverPosted();
    EXPECT_FALSE(called);
}

// The same URL is downloaded twice. With a cap of 1000 bytes against a 49148-byte image the result
// is TooLarge with an empty body. With the default kDownloadCap the whole 49148 bytes arrive as
// Ok.
TEST_F(DownloadThread, TheCapStopsABodyTooLarge)
{
    // The demo image announces its length: refused before its body is read.
    FirmwareInfo info;
    info.version = 2.2f;
    info.length = 49148;
    ClientIdentity who;
    who.prod = "Tova37";
    who.serialNb = "0123456789ABCDEF01234567";
    who.bootLoaderVersion = 1.6f;
    const auto url = downloadFirmwareRequest(server->address(), who, info, FirmwareTarget::Keyboard);
    const auto capped = download(url, 1000);
    ASSERT_TRUE(capped.has_value());
    EXPECT_EQ(capped->status, DownloadStatus::TooLarge);
    EXPECT_TRUE(capped->body.isEmpty());
    const auto whole = download(url);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->status, DownloadStatus::Ok);
    EXPECT_EQ(whole->body.getSize(), size_t(49148));
}

// There is no fixture, so no server. An empty URL still yields a result, and its status is
// NoConnection.
TEST(DownloadThreadWithoutServer, AnEmptyAddressIsNoConnection)
{
    const auto got = download(juce::URL());
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->status, DownloadStatus::NoConnection);
}
