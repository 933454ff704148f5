// The bus host against peers that misbehave and a process that runs short: a device that stops
// reading, a connection that never says who it is, no descriptors left to accept with. The host
// is driven round by round on the test's thread with a clock the test moves, so that no test
// waits for a time-out.

#include "BusTestSupport.h"
#include "device/MidiBusDevice.h"
#include "device/MidiBusHost.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tova;
using namespace tova::test;

namespace
{

// A System Exclusive message that fills a frame, its data bytes all fill.
Bytes fullExclusive(uint8_t fill)
{
    Bytes bytes(bus::kMaxPayload, fill);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

class BusHostWithThread : public ::testing::Test
{
protected:
    TempSocketPath socket;
    std::unique_ptr<MidiBusHost> host = std::make_unique<MidiBusHost>(socket.path());

    void SetUp() override { ASSERT_TRUE(host->start()); }

    bool waitForLists(const juce::StringArray& names)
    {
        return eventually([&] { return host->inputNames() == names && host->outputNames() == names; });
    }
};

// No I/O thread: each round() is one poll of the host, at the time now holds.
class BusHostByRounds : public ::testing::Test
{
protected:
    TempSocketPath socket;
    int64_t now = 1000;
    int failuresLeft = 0, failedAccepts = 0;
    int failWith = EMFILE;
    std::unique_ptr<MidiBusHost> host;

    void SetUp() override
    {
        MidiBusHost::Options options;
        options.ownThread = false;
        options.nowMs = [this] { return now; };
        options.accept = [this](int listenFd)
        {
            if (failuresLeft > 0)
            {
                --failuresLeft;
                ++failedAccepts;
                errno = failWith;
                return -1;
            }
            return bus::acceptConnection(listenFd);
        };
        host = std::make_unique<MidiBusHost>(socket.path(), options);
        ASSERT_TRUE(host->start());
    }

    void round() { ASSERT_TRUE(host->pollOnce(0)); }
    void rounds(int count)
    {
        for (int i = 0; i < count; ++i)
            round();
    }
};

} // namespace

TEST_F(BusHostWithThread, QueuesForADeviceThatIsNotReadingAndDeliversEverythingInOrder)
{
    RawClient slow(socket.path());
    ASSERT_TRUE(slow.write(helloFrame("Tova37")));
    ASSERT_TRUE(waitForLists({"Tova37"}));
    auto output = host->openOutput(0);
    ASSERT_NE(output, nullptr);

    // Far more than the socket's buffer holds, less than the host keeps for one device: every
    // send returns at once although nobody reads yet.
    const size_t count = MidiBusHost::kMaxQueuedBytes / (bus::kMaxPayload + bus::kHeaderSize) - 1;
    ASSERT_GT(count * bus::kMaxPayload, size_t(1) << 19);
    Bytes expected;
    for (size_t i = 0; i < count; ++i)
    {
        const auto message = fullExclusive(static_cast<uint8_t>(i));
        output->send(midi(message));
        expected = join({expected, messageFrame(message)});
    }
    output->send(midi({0xF8}));
    expected = join({expected, messageFrame({0xF8})});

    ASSERT_TRUE(slow.readAtLeast(expected.size()));
    EXPECT_EQ(slow.received, expected);
    EXPECT_EQ(host->inputNames(), juce::StringArray{"Tova37"});
}

TEST_F(BusHostWithThread, UnplugsADeviceThatFallsBehindAndNoOtherDevice)
{
    MidiBusDevice bystander("Tova25");
    Inbox bystanderInbox;
    bystander.onMessage = bystanderInbox.callback();
    ASSERT_TRUE(bystander.connect(socket.path()));
    RawClient stuck(socket.path());
    ASSERT_TRUE(stuck.write(helloFrame("Tova37")));
    ASSERT_TRUE(waitForLists({"Tova25", "Tova37"}));
    auto toBystander = host->openOutput(0);
    auto toStuck = host->openOutput(1);
    ASSERT_TRUE(toBystander && toStuck);

    // Enough to fill the socket's buffer and the host's queue several times over.
    const auto message = midi(fullExclusive(0x11));
    for (int i = 0; i < 256; ++i)
        toStuck->send(message);

    ASSERT_TRUE(waitForLists({"Tova25"}));
    EXPECT_TRUE(stuck.waitForEnd());
    EXPECT_EQ(host->openOutput(1), nullptr);
    toStuck->send(message); // to a device that is gone: nothing happens

    toBystander->send(midi({0xFE}));
    ASSERT_TRUE(bystanderInbox.waitForCount(1));
    EXPECT_EQ(bystanderInbox.all(), std::vector<Bytes>{{0xFE}});
    EXPECT_TRUE(bystander.isConnected());
}

TEST_F(BusHostByRounds, ClosesAConnectionThatDoesNotAnnounceItselfInTime)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool announced;
    };
    const Case cases[] = {
        {"says nothing", {}, false},
        {"half an H frame", {0x48, 0x00, 0x06, 'T', 'o'}, false},
        {"the header of an H frame", {0x48, 0x00, 0x06}, false},
        {"an H frame in time", helloFrame("Tova37"), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RawClient client(socket.path());
        ASSERT_TRUE(client.isOpen());
        if (!c.bytes.empty())
        {
            ASSERT_TRUE(client.write(c.bytes));
        }
        rounds(2); // accepted, then read
        EXPECT_EQ(host->pendingCount(), c.announced ? 0 : 1);

        now += MidiBusHost::kHelloTimeoutMs - 1;
        round();
        EXPECT_FALSE(client.waitForEnd(0));

        now += 1;
        round();
        EXPECT_EQ(client.waitForEnd(0), !c.announced);
        EXPECT_EQ(host->pendingCount(), 0);
        EXPECT_EQ(host->inputNames(), c.announced ? juce::StringArray{"Tova37"} : juce::StringArray{});

        // Long after, an announced device is still there.
        now += 60000;
        round();
        EXPECT_EQ(client.waitForEnd(0), !c.announced);
        client.close();
        rounds(2);
        EXPECT_TRUE(host->inputNames().isEmpty());
    }
}

TEST_F(BusHostByRounds, RestsAfterAcceptFailsForWantOfResourcesAndServesTheOthersMeanwhile)
{
    for (const int error : {EMFILE, ENFILE, ENOBUFS, ENOMEM})
    {
        SCOPED_TRACE(error);
        RawClient first(socket.path());
        ASSERT_TRUE(first.write(helloFrame("Tova37")));
        rounds(2);
        ASSERT_EQ(host->inputNames(), juce::StringArray{"Tova37"});
        Inbox inbox;
        auto input = host->openInput(0, inbox.callback());
        ASSERT_NE(input, nullptr);

        failWith = error;
        failuresLeft = 2;
        failedAccepts = 0;
        RawClient second(socket.path());
        ASSERT_TRUE(second.write(helloFrame("Tova25")));

        // The waiting connection keeps the listening socket readable: without a rest every
        // round would try again at once.
        rounds(5);
        EXPECT_EQ(failedAccepts, 1);
        EXPECT_EQ(host->pendingCount(), 1);
        ASSERT_TRUE(first.write(messageFrame({0xF8})));
        round();
        EXPECT_EQ(inbox.all(), std::vector<Bytes>{{0xF8}});

        now += MidiBusHost::kAcceptPauseMs - 1;
        round();
        EXPECT_EQ(failedAccepts, 1);
        now += 1;
        round();
        EXPECT_EQ(failedAccepts, 2);
        rounds(3);
        EXPECT_EQ(failedAccepts, 2);

        now += MidiBusHost::kAcceptPauseMs;
        rounds(2);
        EXPECT_EQ(host->pendingCount(), 0);
        EXPECT_EQ(host->inputNames(), (juce::StringArray{"Tova25", "Tova37"}));

        input.reset();
        first.close();
        second.close();
        rounds(2);
        ASSERT_TRUE(host->inputNames().isEmpty());
    }
}

TEST_F(BusHostByRounds, CountsConnectionsNotYetAnnouncedIncludingThoseNotYetAccepted)
{
    EXPECT_EQ(host->pendingCount(), 0);
    RawClient a(socket.path()), b(socket.path());
    EXPECT_EQ(host->pendingCount(), 1); // waiting to be accepted: at least one
    round();
    EXPECT_EQ(host->pendingCount(), 2);

    ASSERT_TRUE(a.write(helloFrame("Tova37")));
    round();
    EXPECT_EQ(host->pendingCount(), 1);
    EXPECT_EQ(host->inputNames(), juce::StringArray{"Tova37"});

    b.close();
    round();
    EXPECT_EQ(host->pendingCount(), 0);

    // A frame that breaks the protocol closes the connection and ends its wait as well.
    RawClient c(socket.path());
    ASSERT_TRUE(c.write(messageFrame({0xF8})));
    round();
    EXPECT_EQ(host->pendingCount(), 1);
    round();
    EXPECT_EQ(host->pendingCount(), 0);
    EXPECT_TRUE(c.waitForEnd(0));

    host->stop();
    EXPECT_EQ(host->pendingCount(), 0);
    EXPECT_FALSE(host->pollOnce(0));
}

// With one descriptor left the host gets its listening socket but not the pipe that stops its
// thread: it must not start (a thread nobody can stop would hang the editor on quitting).
TEST(MidiBusHostStart, RefusesToStartWithoutDescriptorsForItsWakeUpAndCleansUp)
{
#ifdef TOVA_SANITIZED
    // The sanitizers' own checks open pipes; with every descriptor taken they report memory they
    // could not inspect as a fault of ours.
    GTEST_SKIP() << "needs a process whose descriptors only the host uses";
#endif
    TempSocketPath socket;
    MidiBusHost host(socket.path());
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = open("/dev/null", O_RDONLY);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);

    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree + 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const bool started = host.start();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_FALSE(started);
    EXPECT_FALSE(host.isRunning());
    EXPECT_FALSE(socket.asFile().exists());
    EXPECT_TRUE(host.start());
}
