// tova-sim as its own process on the virtual MIDI bus, seen from the editor's side of the bus.
#include "BusTestSupport.h"
#include "core/RegisterMap.h"
#include "core/SysexCodec.h"
#include "device/MidiBusHost.h"

#include <gtest/gtest.h>

namespace tova::test
{
namespace
{

// Parses a reply as the editor would from a keyboard on firmware 2.1, expecting `words` words of
// register data; the expected device byte is not set here, so the test checks the reply's device
// byte itself.
sysex::Reply parse(const Bytes& bytes, int words = 1)
{
    sysex::ParseContext ctx;
    ctx.expectedWords = words;
    ctx.firmwareVersion = 2.1f;
    return sysex::parseReply(bytes.data(), bytes.size(), ctx);
}

// Starts a bus host on a temporary socket, launches tova-sim as a separate process with a 2 ms
// latency and one dropped reply, then talks to it through the host's ports as the editor would;
// stopping the host must end the process with status 0.
TEST(TovaSim, AnswersTheEditorOverTheBusWithItsFaultsAndEndsWhenTheBusCloses)
{
    TempSocketPath path;
    MidiBusHost host(path.path());
    ASSERT_TRUE(host.start());
    SimProcess sim;
    ASSERT_TRUE(
        sim.start({"--midi-bus", path.path(), "--model", "Tova Air 37 USB", "--bl", "1.6", "--fw", "2.1",
                   "--serial", "0123456789abcdef01234567", "--latency-ms", "2", "--drop-replies", "1"}));
    // The simulator's port appears only some time after the process starts, so the test polls for
    // it; the outputs must then list the same names, which makes index 0 the same keyboard in both
    // directions.
    ASSERT_TRUE(eventually([&] { return host.inputNames().contains("Tova Air 37 USB"); }));
    ASSERT_EQ(host.outputNames(), host.inputNames());

    Inbox inbox;
    auto in = host.openInput(0, inbox.callback());
    auto out = host.openOutput(0);
    ASSERT_TRUE(in != nullptr && out != nullptr);

    // The first reply is lost: two identity requests give one reply.
    out->send(midi(sysex::buildIdentify().bytes));
    // Only one reply is awaited, so this checks both that the drop fault was applied and that its
    // count of 1 was used up by the first request.
    out->send(midi(sysex::buildIdentify().bytes));
    ASSERT_TRUE(inbox.waitForCount(1));
    const auto identity = parse(inbox.all()[0]);
    EXPECT_EQ(identity.kind, sysex::ReplyKind::Identity);
    // Device byte 4 is the one the simulator's own tests expect for the name "Tova Air 37 USB".
    EXPECT_EQ(identity.deviceByte, 4);
    // The serial was given in lower case on the command line and is reported upper-cased.
    EXPECT_EQ(identity.serial, "0123456789ABCDEF01234567");
    EXPECT_FLOAT_EQ(identity.bootLoaderVersion, 1.6f);
    EXPECT_FLOAT_EQ(identity.firmwareVersion, 2.1f);

    // The register map is rebuilt from the same fields the identity reply carried, so the read
    // goes to regMiscOptions where the editor would look for it; {map, 4} pairs the map with the
    // keyboard's device byte.
    DeviceIdentity id;
    id.keyCount = 37;
    id.isAir = true;
    id.bootLoaderVersion = 1.6f;
    id.firmwareVersion = 2.1f;
    const auto map = buildRegisterMap(id);
    out->send(midi(sysex::buildReadRegister({map, 4}, map.regMiscOptions).bytes));
    ASSERT_TRUE(inbox.waitForCount(2));
    const auto read = parse(inbox.all()[1]);
    EXPECT_EQ(read.kind, sysex::ReplyKind::Read);
    EXPECT_EQ(read.code, 0);
    EXPECT_EQ(read.words[0], 0x10u); // auto shutdown after 15 minutes

    // Closing the bus is the only thing that ends the simulator here, so an exit code of 0 shows
    // it noticed the close and ended on its own.
    host.stop();
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(TovaSim, UnplugsOnTheNthRequestAndPlugsInAgain)
{
    TempSocketPath path;
    MidiBusHost host(path.path());
    ASSERT_TRUE(host.start());
    SimProcess sim;
    ASSERT_TRUE(sim.start(
        {"--midi-bus", path.path(), "--model", "Tova25", "--unplug-after", "2", "--replug-ms", "1000"}));
    ASSERT_TRUE(eventually([&] { return host.inputNames() == juce::StringArray{"Tova25"}; }));
    host.outputNames();
    Inbox inbox;
    auto in = host.openInput(0, inbox.callback());
    auto out = host.openOutput(0);
    ASSERT_TRUE(in != nullptr && out != nullptr);
    out->send(midi(sysex::buildIdentify().bytes));
    ASSERT_TRUE(inbox.waitForCount(1));
    out->send(midi(sysex::buildIdentify().bytes)); // unplugs, unanswered
    // The second request triggers the unplug: the port first has to vanish from the inputs, and
    // then come back after the 1000 ms replug delay; both states are waited for in turn.
    ASSERT_TRUE(eventually([&] { return host.inputNames().isEmpty(); }));
    ASSERT_TRUE(eventually([&] { return host.inputNames() == juce::StringArray{"Tova25"}; }));

    host.outputNames();
    // A new inbox and new ports are opened, since the old ones were opened on the port that went
    // away.
    Inbox again;
    auto in2 = host.openInput(0, again.callback());
    auto out2 = host.openOutput(0);
    ASSERT_TRUE(in2 != nullptr && out2 != nullptr);
    out2->send(midi(sysex::buildIdentify().bytes));
    ASSERT_TRUE(again.waitForCount(1));
    // Device byte 1 is the one expected for the name "Tova25".
    EXPECT_EQ(parse(again.all()[0]).deviceByte, 1);
    // The first inbox still holds only its one reply, so the request that caused the unplug was
    // never answered on the old port.
    EXPECT_EQ(inbox.all().size(), 1u);

    host.stop();
    EXPECT_EQ(sim.exitCode(), 0);
}

// Each case expects exit code 0 for help, 2 for a usage error (a missing bus or model, a malformed
// version or serial, a negative count, an unknown option, an option without its value or a
// non-numeric wait), and 1 for arguments that parse but find no bus to connect to with a connect
// wait of 0.
TEST(TovaSim, ReportsUsageAndConnectionErrorsByExitCode)
{
    // No host listens on this path, so a well-formed run can only fail to connect.
    TempSocketPath nobody;
    struct Case
    {
        juce::StringArray args;
        int exitCode;
    } cases[] = {
        {{"--help"}, 0},
        {{"--model", "Tova37"}, 2},
        {{"--midi-bus", nobody.path()}, 2},
        {{"--midi-bus", nobody.path(), "--model", "Tova37", "--bl", "1.55"}, 2},
        {{"--midi-bus", nobody.path(), "--model", "Tova37", "--serial", "12"}, 2},
        {{"--midi-bus", nobody.path(), "--model", "Tova37", "--drop-replies", "-1"}, 2},
        {{"--midi-bus", nobody.path(), "--model", "Tova37", "--colour", "red"}, 2},
        {{"--midi-bus", nobody.path(), "--model", "Tova37", "--fw"}, 2},
        {{"--midi-bus", nobody.path(), "--model", "Tova37", "--connect-wait", "x"}, 2},
        {{"--midi-bus", nobody.path(), "--model", "Tova37", "--connect-wait", "0"}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.joinIntoString(" "));
        SimProcess sim;
        ASSERT_TRUE(sim.start(c.args));
        EXPECT_EQ(sim.exitCode(), c.exitCode);
        const auto output = sim.process.readAllProcessOutput();
        // The usage text is printed for help and for every usage error, and only a connection
        // failure (exit code 1) leaves it out.
        EXPECT_EQ(output.contains("usage: tova-sim"), c.exitCode != 1) << output;
    }
}

} // namespace
} // namespace tova::test
