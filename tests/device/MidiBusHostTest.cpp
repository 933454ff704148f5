/*
 * Tests MidiBusHost over a real socket at a temporary path, with the host running its own I/O
 * thread. RawClient writes frames byte for byte, and MidiBusDevice acts as a keyboard. A
 * connection is listed in both port lists only after its hello frame, the lists are sorted by name
 * and then by order of announcement, and an index means the list the caller last read. Output
 * ports send one 'M' frame to one connection, and input ports pass each message to their callback.
 * Because the host works on its own thread, each check is retried through eventually, and the
 * start-up tests cover stale, busy and unusable socket paths.
 */
#include "device/MidiBusHost.h"
#include "BusTestSupport.h"
#include "device/MidiBusDevice.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace tova;
using namespace tova::test;

namespace
{

// A complete eight-byte System Exclusive message, used as a request that the host forwards
// unchanged.
const Bytes kIdentityRequest{0xF0, 0x00, 0x20, 0x63, 0x0F, 0x00, 0x00, 0xF7};

// Each test gets a fresh socket path and a started host; host is declared after socket, so it is
// built from the path and destroyed before the path is cleaned up.
class MidiBusHostTest : public ::testing::Test
{
protected:
    TempSocketPath socket;
    std::unique_ptr<MidiBusHost> host = std::make_unique<MidiBusHost>(socket.path());

    void SetUp() override { ASSERT_TRUE(host->start()); }

    bool listsAre(const juce::StringArray& names)
    {
        return host->inputNames() == names && host->outputNames() == names;
    }
    // The host changes its lists on its own thread, so the check is repeated through eventually
    // until it holds or gives up.
    bool waitForLists(const juce::StringArray& names)
    {
        return eventually([&] { return listsAre(names); });
    }
};

// A device on the bus that records what the host sends it.
struct TestDevice
{
    // onMessage is set in the constructor, so every message that arrives after connect lands in
    // the inbox.
    explicit TestDevice(const juce::String& name) : device(name) { device.onMessage = inbox.callback(); }
    MidiBusDevice device;
    Inbox inbox;
};

} // namespace

TEST_F(MidiBusHostTest, ListsADeviceOnlyAfterItsHello)
{
    // Both clients are connected but silent, and a silent connection is not listed.
    RawClient early(socket.path()), late(socket.path());
    ASSERT_TRUE(early.isOpen());
    ASSERT_TRUE(late.isOpen());
    EXPECT_EQ(host->backendName(), "bus");

    // late announces first and is listed alone, so the order of connecting does not decide
    // listing.
    ASSERT_TRUE(late.write(helloFrame("Tova37")));
    ASSERT_TRUE(waitForLists({"Tova37"}));
    ASSERT_TRUE(early.write(helloFrame("Tova Air 25 BLE")));
    EXPECT_TRUE(waitForLists({"Tova Air 25 BLE", "Tova37"}));
}

// The same keyboards in whatever order they announce themselves (as after a restart of the
// editor or of the keyboards) are listed the same: by name, devices of one name by announcement.
TEST_F(MidiBusHostTest, ListsDevicesByNameThenByTheOrderTheyAnnouncedThemselves)
{
    struct Plug
    {
        std::string name;
        uint8_t id; // sent to the device through its listed output, to tell twins apart
    };
    // The same six devices arrive in two different orders; "Tova37" appears twice, with ids 1 and
    // 3, and id 1 announces before id 3 in both orders.
    const std::vector<Plug> arrivals[] = {
        {{"Tova37", 1}, {"Tova25", 2}, {"Tova37", 3}, {"ZAN BL", 4}, {"Tova Air 25", 5}, {"Tov\xC3\xA1", 6}},
        {{"Tov\xC3\xA1", 6}, {"ZAN BL", 4}, {"Tova37", 1}, {"Tova Air 25", 5}, {"Tova37", 3}, {"Tova25", 2}},
    };
    // Sorted by name, so "Tova Air 25" comes before "Tova25" because a space sorts below '2', and
    // the accented name sorts after the plain ASCII names that share its prefix.
    const juce::StringArray names{
        "Tova Air 25", "Tova25", "Tova37", "Tova37", juce::String::fromUTF8("Tov\xC3\xA1"), "ZAN BL"};
    // ids[i] is the id of the device expected at sorted index i; the two twins keep their
    // announcement order, 1 then 3, in both rounds.
    const std::vector<uint8_t> ids{5, 2, 1, 3, 6, 4};
    for (const auto& order : arrivals)
    {
        std::vector<std::unique_ptr<RawClient>> clients;
        for (const auto& plug : order)
        {
            clients.push_back(std::make_unique<RawClient>(socket.path()));
            ASSERT_TRUE(clients.back()->write(helloFrame(plug.name)));
            // One at a time, so that the order of announcements is the order of this table.
            ASSERT_TRUE(eventually([&] { return host->inputNames().size() == int(clients.size()); }));
        }
        ASSERT_TRUE(waitForLists(names));

        for (int index = 0; index < names.size(); ++index)
        {
            auto output = host->openOutput(index);
            ASSERT_NE(output, nullptr);
            // Each listed output gets a program change carrying the id expected at that index, so
            // a connection that receives someone else's id shows a wrong mapping.
            output->send(midi({0xC0, ids[size_t(index)]}));
        }
        for (size_t i = 0; i < order.size(); ++i)
        {
            SCOPED_TRACE(order[i].name);
            ASSERT_TRUE(clients[i]->readAtLeast(5));
            // 0x4D 0x00 0x02 is an 'M' header with a two-byte payload, followed by the program
            // change.
            EXPECT_EQ(clients[i]->received, (Bytes{0x4D, 0x00, 0x02, 0xC0, order[i].id}));
        }
        // Destroying the clients closes their connections, so the lists must be empty before the
        // next order starts.
        clients.clear();
        ASSERT_TRUE(waitForLists({}));
    }
}

TEST_F(MidiBusHostTest, PortNamesAreExactlyTheAnnouncedNames)
{
    // Leading and trailing spaces, multi-byte characters and a full 64-character name must all be
    // listed exactly as announced.
    const char* const names[] = {"Tova37",
                                 "Tova Air 25 BLE",
                                 "ZAN BL",
                                 "Vexlink",
                                 "Tova25 MIDI 1",
                                 " Tova Air 37 USB ",
                                 "Tov\xC3\xA1 \xE2\x99\xAB",
                                 "0123456789012345678901234567890123456789012345678901234567890123"};
    // Sorting both sides takes ordering out of this test, since ordering is checked elsewhere.
    const auto sorted = [](juce::StringArray list)
    {
        list.sort(false);
        return list;
    };
    const auto haveNames = [&](const juce::StringArray& expected)
    {
        return eventually(
            [&]
            { return sorted(host->inputNames()) == expected && sorted(host->outputNames()) == expected; });
    };
    std::vector<std::unique_ptr<MidiBusDevice>> devices;
    juce::StringArray expected;
    for (const char* name : names)
    {
        // fromUTF8 makes the multi-byte name decode to the same string the host reports.
        devices.push_back(std::make_unique<MidiBusDevice>(juce::String::fromUTF8(name)));
        ASSERT_TRUE(devices.back()->connect(socket.path())) << name;
        expected.add(juce::String::fromUTF8(name));
        ASSERT_TRUE(haveNames(sorted(expected))) << name;
    }
    // Two devices may bear the same name: each is its own pair of ports.
    MidiBusDevice twin("Tova37");
    ASSERT_TRUE(twin.connect(socket.path()));
    expected.add("Tova37");
    EXPECT_TRUE(haveNames(sorted(expected)));
}

TEST_F(MidiBusHostTest, SendsAMessageAsOneFrameToThatConnectionAlone)
{
    RawClient first(socket.path()), second(socket.path());
    ASSERT_TRUE(first.write(helloFrame("Tova37")));
    ASSERT_TRUE(waitForLists({"Tova37"}));
    ASSERT_TRUE(second.write(helloFrame("Tova25")));
    ASSERT_TRUE(waitForLists({"Tova25", "Tova37"}));

    // Index 0 is "Tova25", which is the second connection, because the lists sort by name.
    auto toSecond = host->openOutput(0);
    auto toFirst = host->openOutput(1);
    ASSERT_NE(toSecond, nullptr);
    ASSERT_NE(toFirst, nullptr);

    toSecond->send(midi(kIdentityRequest));
    // The 'M' type byte and a length of 8, then the request byte for byte.
    const Bytes expected{0x4D, 0x00, 0x08, 0xF0, 0x00, 0x20, 0x63, 0x0F, 0x00, 0x00, 0xF7};
    ASSERT_TRUE(second.readAtLeast(expected.size()));
    EXPECT_EQ(second.received, expected);

    // Had the first message gone to the first connection too, it would arrive before this one.
    toFirst->send(midi({0xF8}));
    ASSERT_TRUE(first.readAtLeast(4));
    EXPECT_EQ(first.received, (Bytes{0x4D, 0x00, 0x01, 0xF8}));
}

TEST_F(MidiBusHostTest, RoutesBothWaysBetweenDevicesAndPorts)
{
    TestDevice a("Tova37"), b("Tova Air 25");
    // b answers every request at once from its reader thread, as a simulated keyboard does.
    b.device.onMessage = [&](const juce::MidiMessage& m)
    {
        b.inbox.add(Bytes(m.getRawData(), m.getRawData() + m.getRawDataSize()));
        b.device.send(midi({0xF0, 0x01, 0x02, 0xF7}));
    };
    ASSERT_TRUE(a.device.connect(socket.path()));
    ASSERT_TRUE(waitForLists({"Tova37"}));
    ASSERT_TRUE(b.device.connect(socket.path()));
    ASSERT_TRUE(waitForLists({"Tova Air 25", "Tova37"}));

    Inbox fromA, fromB;
    // Index 1 is a ("Tova37") and index 0 is b ("Tova Air 25") in the sorted lists.
    auto inA = host->openInput(1, fromA.callback());
    auto inB = host->openInput(0, fromB.callback());
    auto outA = host->openOutput(1);
    auto outB = host->openOutput(0);
    ASSERT_TRUE(inA && inB && outA && outB);

    // The request travels host to b, b answers at once, and the answer comes back through b's
    // input port.
    outB->send(midi(kIdentityRequest));
    ASSERT_TRUE(fromB.waitForCount(1));
    EXPECT_EQ(fromB.all(), (std::vector<Bytes>{{0xF0, 0x01, 0x02, 0xF7}}));
    EXPECT_EQ(b.inbox.all(), std::vector<Bytes>{kIdentityRequest});

    ASSERT_TRUE(a.device.send(midi({0x90, 0x3C, 0x64})));
    ASSERT_TRUE(fromA.waitForCount(1));
    outA->send(midi({0xB0, 0x07, 0x40}));
    ASSERT_TRUE(a.inbox.waitForCount(1));
    EXPECT_EQ(a.inbox.all(), (std::vector<Bytes>{{0xB0, 0x07, 0x40}}));
    EXPECT_EQ(fromA.all(), (std::vector<Bytes>{{0x90, 0x3C, 0x64}}));
    // a's note-on reached a's input only, so b's input still holds its single reply.
    EXPECT_EQ(fromB.all().size(), 1u);
}

TEST_F(MidiBusHostTest, DeliversEveryMessageInOrderHoweverTheBytesArrive)
{
    RawClient client(socket.path());
    ASSERT_TRUE(client.write(helloFrame("Tova37")));
    ASSERT_TRUE(waitForLists({"Tova37"}));
    Inbox inbox;
    auto input = host->openInput(0, inbox.callback());
    ASSERT_NE(input, nullptr);

    Bytes longExclusive{0xF0};
    for (int i = 0; i < 5000; ++i)
        longExclusive.push_back(static_cast<uint8_t>(i % 0x80));
    longExclusive.push_back(0xF7);
    // The long exclusive carries 5000 data bytes masked below 0x80, so it spans many of the small
    // writes below.
    const std::vector<Bytes> sent{{0xF8}, kIdentityRequest, longExclusive, {0xC1, 0x05}, {0xE0, 0x00, 0x40}};

    Bytes stream;
    for (auto& m : sent)
        stream = join({stream, messageFrame(m)});
    // Written in pieces of 1 to 7 bytes, so that frames straddle reads.
    for (size_t pos = 0, piece = 1; pos < stream.size(); pos += piece, piece = piece % 7 + 1)
        ASSERT_TRUE(
            client.write(Bytes(stream.begin() + static_cast<long>(pos),
                               stream.begin() + static_cast<long>(std::min(stream.size(), pos + piece)))));

    ASSERT_TRUE(inbox.waitForCount(sent.size()));
    EXPECT_EQ(inbox.all(), sent);
}

TEST_F(MidiBusHostTest, SkipsFramesOfOtherTypesAndStaysConnected)
{
    RawClient client(socket.path());
    ASSERT_TRUE(client.write(helloFrame("Tova25")));
    ASSERT_TRUE(waitForLists({"Tova25"}));
    Inbox inbox;
    auto input = host->openInput(0, inbox.callback());
    auto output = host->openOutput(0);

    // The 'X' frame's three payload bytes look like an 'M' header, and 'Y' is empty; both must be
    // skipped by their length fields, leaving only the clock.
    ASSERT_TRUE(
        client.write(join({{'X', 0x00, 0x03, 0x4D, 0x00, 0x01}, {'Y', 0x00, 0x00}, messageFrame({0xF8})})));
    ASSERT_TRUE(inbox.waitForCount(1));
    EXPECT_EQ(inbox.all(), std::vector<Bytes>{{0xF8}});

    output->send(midi({0xFE}));
    ASSERT_TRUE(client.readAtLeast(4));
    // After the unknown frames the device is still listed and its output still reaches it.
    EXPECT_TRUE(listsAre({"Tova25"}));
}

TEST_F(MidiBusHostTest, ClosesAConnectionThatBreaksTheProtocolAndKeepsWhatCameBefore)
{
    // A well-behaved keyboard stays plugged in through all of it.
    MidiBusDevice bystander("Tova37");
    ASSERT_TRUE(bystander.connect(socket.path()));
    ASSERT_TRUE(waitForLists({"Tova37"}));

    struct Case
    {
        const char* what;
        // When false, the bytes arrive on a connection that has not announced itself, so the host
        // must refuse them as a first frame.
        bool announcedFirst; // "Tova25" is listed and its input open before the bytes are sent
        Bytes bytes;
        std::vector<Bytes> delivered;
    };
    const Case cases[] = {
        {"M before H", false, messageFrame({0xF8}), {}},
        {"unknown type before H", false, join({{'X', 0x00, 0x01, 0x00}, helloFrame("Tova25")}), {}},
        {"empty H", false, {0x48, 0x00, 0x00}, {}},
        {"H of 65 bytes", false, helloFrame(std::string(65, 'T')), {}},
        {"H not UTF-8", false, join({{0x48, 0x00, 0x02, 'T', 0xC3}, messageFrame({0xF8})}), {}},
        {"H repeated",
         true,
         join({messageFrame({0xF8}), helloFrame("Tova25"), messageFrame({0xFE})}),
         {{0xF8}}},
        {"empty M", true, join({messageFrame({0xF8}), {0x4D, 0x00, 0x00}, messageFrame({0xFE})}), {{0xF8}}},
        {"M not one message",
         true,
         join({messageFrame(kIdentityRequest), messageFrame({0x90, 0x40})}),
         {kIdentityRequest}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RawClient client(socket.path());
        Inbox inbox;
        std::unique_ptr<MidiInputPort> input;
        if (c.announcedFirst)
        {
            ASSERT_TRUE(client.write(helloFrame("Tova25")));
            ASSERT_TRUE(waitForLists({"Tova25", "Tova37"}));
            input = host->openInput(0, inbox.callback());
            ASSERT_NE(input, nullptr);
        }
        // The result is not checked because the host may close the connection before all of the
        // bytes are written.
        client.write(c.bytes); // the host may close before it has read them all
        ASSERT_TRUE(client.waitForEnd());
        // Only the offending connection goes; the bystander stays listed.
        EXPECT_TRUE(waitForLists({"Tova37"}));
        // The host delivers before it closes, so everything that will ever arrive is here.
        EXPECT_EQ(inbox.all(), c.delivered);
    }
    EXPECT_TRUE(bystander.isConnected());
}

TEST_F(MidiBusHostTest, ClosingInTheMiddleOfAFrameLosesThatFrame)
{
    RawClient client(socket.path());
    ASSERT_TRUE(client.write(helloFrame("Tova37")));
    ASSERT_TRUE(waitForLists({"Tova37"}));
    Inbox inbox;
    auto input = host->openInput(0, inbox.callback());

    // A complete clock frame, then a header announcing 8 bytes followed by only three of them.
    ASSERT_TRUE(client.write(join({messageFrame({0xF8}), {0x4D, 0x00, 0x08, 0xF0, 0x00, 0x20}})));
    client.close();
    // Unplugging comes after delivering what was read before the end of the stream.
    ASSERT_TRUE(waitForLists({}));
    // Only the complete frame is delivered; the partial one is dropped when the stream ends.
    EXPECT_EQ(inbox.all(), std::vector<Bytes>{{0xF8}});
}

TEST_F(MidiBusHostTest, UnpluggingRemovesTheDeviceAndSilencesItsPorts)
{
    TestDevice keyboard("Tova37");
    ASSERT_TRUE(keyboard.device.connect(socket.path()));
    ASSERT_TRUE(waitForLists({"Tova37"}));
    Inbox inbox;
    auto input = host->openInput(0, inbox.callback());
    auto output = host->openOutput(0);
    ASSERT_TRUE(input && output);

    // disconnect returns with the device already unconnected, so send fails at once.
    keyboard.device.disconnect();
    EXPECT_FALSE(keyboard.device.isConnected());
    EXPECT_FALSE(keyboard.device.send(midi({0xF8})));
    // The index of the lists the controller saw no longer opens anything.
    ASSERT_TRUE(eventually([&] { return host->openOutput(0) == nullptr; }));
    EXPECT_EQ(host->openInput(0, inbox.callback()), nullptr);
    EXPECT_TRUE(listsAre({}));
    // Sending through an output whose device is gone must do nothing.
    output->send(midi(kIdentityRequest)); // to a port that is gone: nothing happens

    // Plugged in again, it is a new device, listed by its name.
    MidiBusDevice other("Tova25");
    ASSERT_TRUE(other.connect(socket.path()));
    ASSERT_TRUE(waitForLists({"Tova25"}));
    // The same MidiBusDevice object connects again and becomes a new connection, listed after
    // "Tova25" by name.
    ASSERT_TRUE(keyboard.device.connect(socket.path()));
    ASSERT_TRUE(waitForLists({"Tova25", "Tova37"}));
    // The old input port stays silent even though a device of the same name is back.
    EXPECT_TRUE(inbox.all().empty());
}

TEST_F(MidiBusHostTest, AnIndexMeansTheListTheCallerSaw)
{
    MidiBusDevice first("Tova37");
    ASSERT_TRUE(first.connect(socket.path()));
    ASSERT_TRUE(waitForLists({"Tova37"}));

    // The first device is unplugged and another arrives between listing and opening. The output
    // list is not read again (only the input list, to see the change), so index 0 still means
    // the first device and opens nothing instead of the wrong keyboard.
    first.disconnect();
    MidiBusDevice second("Tova25");
    ASSERT_TRUE(second.connect(socket.path()));
    ASSERT_TRUE(eventually([&] { return host->inputNames() == juce::StringArray{"Tova25"}; }));
    // The output list was last read while the first device was listed, so index 0 of that list
    // opens nothing.
    EXPECT_EQ(host->openOutput(0), nullptr);
    // The input list was just read and shows the second device, so index 0 opens it.
    EXPECT_NE(host->openInput(0, [](const juce::MidiMessage&) {}), nullptr);
    EXPECT_EQ(host->outputNames(), juce::StringArray{"Tova25"});
    // Reading the output list again makes index 0 refer to the second device.
    EXPECT_NE(host->openOutput(0), nullptr);
}

TEST_F(MidiBusHostTest, ClosingAnInputPortWaitsForItsCallbackAndStopsIt)
{
    MidiBusDevice keyboard("Tova37");
    ASSERT_TRUE(keyboard.connect(socket.path()));
    ASSERT_TRUE(waitForLists({"Tova37"}));

    // Cleared only after reset returns, so a callback that sees it false ran after the port was
    // closed.
    std::atomic<bool> portAlive{true};
    std::atomic<int> received{0}, afterClose{0};
    auto watched = host->openInput(0,
                                   [&](const juce::MidiMessage&)
                                   {
                                       if (!portAlive)
                                           ++afterClose;
                                       ++received;
                                   });
    // Both ports get each message; when the witness has all of them, every delivery to the watched
    // port is finished too.
    Inbox witness; // a second port on the same device: its last message means every delivery is done
    auto witnessPort = host->openInput(0, witness.callback());
    ASSERT_TRUE(watched && witnessPort);

    constexpr int count = 2000;
    std::thread sender(
        [&]
        {
            for (int i = 0; i < count; ++i)
                keyboard.send(midi({0x90, static_cast<uint8_t>(i % 128), 0x40}));
        });
    // Closing only after at least ten deliveries makes the reset happen while messages are still
    // arriving.
    ASSERT_TRUE(eventually([&] { return received >= 10; }));
    // reset waits for a callback that is already running and stops any later ones, which is why
    // afterClose must stay 0.
    watched.reset();
    portAlive = false;
    sender.join();

    ASSERT_TRUE(witness.waitForCount(count));
    EXPECT_EQ(afterClose, 0);
    // The closed port gets at most every message and no more.
    EXPECT_LT(received, count + 1);
}

TEST_F(MidiBusHostTest, StoppingUnplugsEveryDeviceAndRemovesTheSocket)
{
    std::atomic<int> disconnections{0};
    MidiBusDevice keyboard("Tova37");
    keyboard.onDisconnected = [&] { ++disconnections; };
    ASSERT_TRUE(keyboard.connect(socket.path()));
    ASSERT_TRUE(waitForLists({"Tova37"}));
    ASSERT_TRUE(socket.asFile().exists());

    // Destroying the host removes the socket file and closes every connection, which each device
    // sees once as a disconnection.
    host.reset();
    EXPECT_FALSE(socket.asFile().exists());
    ASSERT_TRUE(eventually([&] { return disconnections == 1; }));
    EXPECT_FALSE(keyboard.isConnected());
    EXPECT_FALSE(keyboard.send(midi({0xF8})));
    // With no socket file left, connecting fails, and the failed connect does not count as another
    // disconnection.
    EXPECT_FALSE(keyboard.connect(socket.path()));
    EXPECT_EQ(disconnections, 1);
}

TEST(MidiBusHostStart, ReplacesAStaleSocketFile)
{
    TempSocketPath socket;
    // A host that died without cleaning up leaves its socket file behind.
    const auto stale = bus::listenAt(socket.path());
    ASSERT_GE(stale.fd, 0);
    bus::closeFd(stale.fd);
    ASSERT_TRUE(socket.asFile().exists());

    MidiBusHost host(socket.path());
    // The host must take over the stale path, as a device connecting and being listed shows.
    ASSERT_TRUE(host.start());
    MidiBusDevice keyboard("Tova37");
    ASSERT_TRUE(keyboard.connect(socket.path()));
    EXPECT_TRUE(eventually([&] { return host.inputNames() == juce::StringArray{"Tova37"}; }));
}

TEST(MidiBusHostStart, LeavesARunningHostAndOtherFilesAlone)
{
    TempSocketPath socket;
    auto running = std::make_unique<MidiBusHost>(socket.path());
    ASSERT_TRUE(running->start());
    {
        MidiBusHost second(socket.path());
        // A second host at a path where a host is already listening fails to start and must leave
        // the file in place.
        EXPECT_FALSE(second.start());
    }
    // The second host removed nothing: devices still reach the first.
    MidiBusDevice keyboard("Tova37");
    ASSERT_TRUE(keyboard.connect(socket.path()));
    EXPECT_TRUE(eventually([&] { return running->outputNames() == juce::StringArray{"Tova37"}; }));
    running.reset();

    // A regular file at the path is not a socket, so start fails and the file's content is left
    // untouched.
    ASSERT_TRUE(socket.asFile().replaceWithText("not a socket"));
    MidiBusHost third(socket.path());
    EXPECT_FALSE(third.start());
    EXPECT_EQ(socket.asFile().loadFileAsString(), "not a socket");

    // A path longer than a Unix socket address can hold fails to start, and so does an empty path.
    MidiBusHost tooLong("/tmp/" + juce::String::repeatedString("x", 200));
    EXPECT_FALSE(tooLong.start());
    MidiBusHost empty("");
    EXPECT_FALSE(empty.start());
}

TEST(MidiBusDevice, AnnouncesItsNameAsTheFirstFrame)
{
    TempSocketPath socket;
    const auto listening = bus::listenAt(socket.path());
    ASSERT_GE(listening.fd, 0);

    MidiBusDevice keyboard("Tova37");
    ASSERT_TRUE(keyboard.connect(socket.path()));
    int fd = -1;
    // accept is retried, since the device's connection may not be waiting yet on the first try.
    ASSERT_TRUE(eventually([&] { return (fd = bus::acceptConnection(listening.fd)) >= 0; }));

    Bytes received;
    ASSERT_TRUE(eventually(
        [&]
        {
            uint8_t buffer[64];
            size_t size = 0;
            // Bytes are gathered over several reads until the 9-byte hello frame is complete.
            if (bus::readSome(fd, buffer, sizeof(buffer), size) == bus::ReadResult::Data)
                received.insert(received.end(), buffer, buffer + size);
            return received.size() >= 9;
        }));
    // 'H', length 6, then the six name bytes, sent before anything else.
    EXPECT_EQ(received, (Bytes{0x48, 0x00, 0x06, 'T', 'o', 'v', 'a', '3', '7'}));

    keyboard.disconnect();
    bus::closeFd(fd);
    // The test owns the listener, so it closes the accepted connection and removes the socket file
    // itself.
    bus::removeSocketFile(socket.path(), listening);
    bus::closeFd(listening.fd);
}

TEST(MidiBusDevice, RefusesWhatItCannotAnnounceOrSend)
{
    TempSocketPath socket;
    MidiBusHost host(socket.path());
    ASSERT_TRUE(host.start());

    // Names that encodeHello would refuse, empty or 65 bytes long, make connect fail before
    // anything is sent.
    EXPECT_FALSE(MidiBusDevice("").connect(socket.path()));
    EXPECT_FALSE(MidiBusDevice(juce::String::repeatedString("T", 65)).connect(socket.path()));

    MidiBusDevice nowhere("Tova37");
    // Connecting to a path where nothing listens fails and leaves the device unconnected, so send
    // fails too.
    EXPECT_FALSE(nowhere.connect(socket.path() + ".missing"));
    EXPECT_FALSE(nowhere.isConnected());
    EXPECT_FALSE(nowhere.send(midi({0xF8})));

    MidiBusDevice keyboard("Tova37");
    ASSERT_TRUE(keyboard.connect(socket.path()));
    // send refuses an incomplete message and returns false, while the connection stays usable for
    // the next message.
    EXPECT_FALSE(keyboard.send(midi({0x90, 0x40}))); // not a complete message: never sent
    EXPECT_TRUE(keyboard.send(midi({0xF8})));
}

TEST(MidiBusDevice, UnplugsAndReplugsFromItsOwnCallbacks)
{
    TempSocketPath socket;
    MidiBusHost host(socket.path());
    ASSERT_TRUE(host.start());
    const auto listed = [&](const juce::StringArray& names)
    { return eventually([&] { return host.inputNames() == names && host.outputNames() == names; }); };

    // A simulated keyboard unplugs itself while handling its first request, and plugs itself in
    // again while handling the second.
    MidiBusDevice keyboard("Tova37");
    std::atomic<int> requests{0}, replugged{-1};
    // The callback runs on the device's reader thread, so disconnect and connect are both called
    // from within that thread's own delivery.
    keyboard.onMessage = [&](const juce::MidiMessage&)
    {
        const int request = ++requests;
        if (request == 1)
            keyboard.disconnect();
        if (request == 2)
            replugged = keyboard.connect(socket.path()) ? 1 : 0;
    };
    ASSERT_TRUE(keyboard.connect(socket.path()));
    ASSERT_TRUE(listed({"Tova37"}));
    host.openOutput(0)->send(midi(kIdentityRequest));
    // The first request makes the keyboard unplug itself, which empties both lists.
    ASSERT_TRUE(listed({}));
    EXPECT_FALSE(keyboard.isConnected());

    ASSERT_TRUE(keyboard.connect(socket.path()));
    ASSERT_TRUE(listed({"Tova37"}));
    host.openOutput(0)->send(midi(kIdentityRequest));
    ASSERT_TRUE(eventually([&] { return replugged != -1; }));
    // The second request's callback connected again successfully.
    ASSERT_EQ(replugged, 1);
    EXPECT_TRUE(keyboard.isConnected());

    // The host reads the old connection's end and the new one's name before a later device's name.
    MidiBusDevice marker("Marker");
    ASSERT_TRUE(marker.connect(socket.path()));
    // "Marker" sorts first, so index 1 is the keyboard's new connection.
    ASSERT_TRUE(listed({"Marker", "Tova37"}));
    Inbox inbox;
    auto input = host.openInput(1, inbox.callback());
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(keyboard.send(midi({0xF8})));
    // A message from the new connection reaches the port opened on it, which shows the host
    // registered that connection under its name.
    EXPECT_TRUE(inbox.waitForCount(1));
}
