// tova-sim on the virtual MIDI bus: the restart into its boot loader reconnects it under the
// boot loader's name and a programmed image brings it back under its own; it plays on request
// and takes its controls.
#include "BusTestSupport.h"
#include "core/FirmwareImageBuilder.h"
#include "core/RegisterMap.h"
#include "core/SysexCodec.h"
#include "device/MidiBusHost.h"
#include "sim/SimControl.h"

#include <gtest/gtest.h>

namespace tova::test
{
namespace
{

// Parses with firmware 2.1, the version the simulator is started with.
sysex::Reply parse(const Bytes& bytes)
{
    sysex::ParseContext ctx;
    ctx.firmwareVersion = 2.1f;
    return sysex::parseReply(bytes.data(), bytes.size(), ctx);
}

// Matches the simulator's --model, --bl and --fw arguments, so requests use the same registers.
RegisterMap map37()
{
    DeviceIdentity id;
    id.keyCount = 37;
    id.bootLoaderVersion = 1.6f;
    id.firmwareVersion = 2.1f;
    return buildRegisterMap(id);
}

TEST(TovaSimProgramming, RestartsAsItsBootLoaderAndComesBackWithTheNewFirmware)
{
    TempSocketPath path;
    MidiBusHost host(path.path());
    ASSERT_TRUE(host.start());
    SimProcess sim;
    ASSERT_TRUE(sim.start(
        {"--midi-bus", path.path(), "--model", "Tova37", "--bl", "1.6", "--fw", "2.1", "--latency-ms", "1"}));
    // The simulator runs as a separate process, so the test polls until it appears on the bus.
    ASSERT_TRUE(eventually([&] { return host.inputNames() == juce::StringArray{"Tova37"}; }));
    host.outputNames();
    const auto map = map37();
    {
        // Scoped so this output is destroyed before the keyboard reconnects under another name.
        auto out = host.openOutput(0);
        ASSERT_TRUE(out != nullptr);
        // The restart is addressed to device byte 2.
        out->send(midi(sysex::buildRestartBootLoader({map, 2}).bytes));
    }
    ASSERT_TRUE(eventually([&] { return host.inputNames() == juce::StringArray{"ZAN BL"}; }));
    host.outputNames();

    Inbox inbox;
    auto in = host.openInput(0, inbox.callback());
    auto out = host.openOutput(0);
    ASSERT_TRUE(in != nullptr && out != nullptr);
    size_t expected = 0;
    // Each request expects exactly one more message. The newest one is parsed, or a default Reply
    // is used if the wait times out.
    auto exchange = [&](const sysex::Request& r)
    {
        out->send(midi(r.bytes));
        return inbox.waitForCount(++expected) ? parse(inbox.all().back()) : sysex::Reply{};
    };
    const auto identity = exchange(sysex::buildIdentify());
    EXPECT_TRUE(identity.bootLoaderMode);

    // Boot loader requests use device byte 0.
    const sysex::RequestContext ctx{map, 0};
    const auto image = firmware::buildKeyboardImage(2.3f, 1.6f);
    EXPECT_EQ(exchange(sysex::buildStartProgramming(ctx)).status, 0);
    EXPECT_EQ(exchange(sysex::buildEraseFlash(ctx)).status, 0);
    for (uint32_t cursor = 0; cursor < image.size();)
        ASSERT_EQ(exchange(sysex::buildProgramBlock(ctx, image.data(), image.size(), cursor)).status, 0);
    const auto finished = exchange(sysex::buildFinishProgramming(ctx));
    EXPECT_EQ(finished.kind, sysex::ReplyKind::BootLoaderAck);
    EXPECT_EQ(finished.status, 0);

    // A programmed image brings the keyboard back under its own name, so fresh ports are opened.
    ASSERT_TRUE(eventually([&] { return host.inputNames() == juce::StringArray{"Tova37"}; }));
    host.outputNames();
    Inbox again;
    auto in2 = host.openInput(0, again.callback());
    auto out2 = host.openOutput(0);
    ASSERT_TRUE(in2 != nullptr && out2 != nullptr);
    out2->send(midi(sysex::buildIdentify().bytes));
    ASSERT_TRUE(again.waitForCount(1));
    const auto programmed = parse(again.all()[0]);
    EXPECT_FALSE(programmed.bootLoaderMode);
    EXPECT_FLOAT_EQ(programmed.firmwareVersion, 2.3f);

    host.stop();
    // Once the host stops, the simulator exits with status 0.
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(TovaSimProgramming, PlaysItsScriptOnceTheEditorHasAsked)
{
    TempSocketPath path;
    MidiBusHost host(path.path());
    ASSERT_TRUE(host.start());
    SimProcess sim;
    // The script plays key 5, releases it, then sets Pitch +. Zero delay and gap make it play as
    // soon as the editor has asked.
    ASSERT_TRUE(sim.start({"--midi-bus", path.path(), "--model", "Tova25", "--play", "5:100,5:off,pitch+:127",
                           "--play-after-ms", "0", "--play-gap-ms", "0"}));
    ASSERT_TRUE(eventually([&] { return host.inputNames() == juce::StringArray{"Tova25"}; }));
    host.outputNames();
    Inbox inbox;
    auto in = host.openInput(0, inbox.callback());
    auto out = host.openOutput(0);
    ASSERT_TRUE(in != nullptr && out != nullptr);
    out->send(midi(sysex::buildIdentify().bytes));
    // Four messages: the identity reply, then the three script events. The checks show key 5
    // sounding as note 53.
    ASSERT_TRUE(inbox.waitForCount(4));
    const auto all = inbox.all();
    EXPECT_EQ(parse(all[0]).kind, sysex::ReplyKind::Identity);
    EXPECT_EQ(all[1], (Bytes{0x90, 53, 100}));
    EXPECT_EQ(all[2], (Bytes{0x80, 53, 0}));
    EXPECT_EQ(all[3].front(), 0xE0); // pitch up, by the factory assignment of Pitch +
    host.stop();
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(TovaSimProgramming, RefusesBadPlayScriptsAndFaultSteps)
{
    // Each argument set must make the simulator exit with status 2. The socket path in args is
    // never served by a host.
    for (const auto& extra :
         {juce::StringArray{"--play", "99:1"}, juce::StringArray{"--play", "5:1", "--demo-play"},
          juce::StringArray{"--bl-error-step", "0"}, juce::StringArray{"--bt-connection", "1,2,3"},
          juce::StringArray{"--bt-fw", "12"}})
    {
        SimProcess sim;
        juce::StringArray args{"--midi-bus", "/tmp/tova-nobody.sock", "--model", "Tova Air 25 USB"};
        args.addArray(extra);
        ASSERT_TRUE(sim.start(args));
        EXPECT_EQ(sim.exitCode(), 2) << extra.joinIntoString(" ");
    }
}

} // namespace
} // namespace tova::test

namespace tova::test
{
namespace
{

TEST(TovaSimCommands, ChangeTheBluetoothConnectionAndRefuseWhatTheyCannotDo)
{
    sim::SimConfig config;
    config.portName = "Tova Air 25 USB";
    // A BusKeyboard built directly, with no bus, so commands act only on its simulator.
    sim::BusKeyboard keyboard(config, {});
    std::atomic<bool> stop{false};
    struct Row
    {
        const char* line;
        int min, max, current, flags;
    };
    // Rows are cumulative: refused or unrelated commands leave the previous values. "bt-host 0"
    // sets current to 0 and flags to 2.
    const Row rows[] = {
        {"bt-host 9", 6, 12, 9, 1},           {"bt-connection 16,32,24,3", 16, 32, 24, 3},
        {"bt-host 99999", 16, 32, 24, 3}, // refused: nothing changes
        {"bt-connection 1,2", 16, 32, 24, 3}, {"warp 9", 16, 32, 24, 3},
        {"play 5:100", 16, 32, 24, 3}, // played into an unconnected bus: no effect on the chip
        {"bt-host 0", 16, 32, 0, 2},
    };
    for (const auto& row : rows)
    {
        // stop is never set here, so no command is cut short.
        sim::runCommand(keyboard, row.line, 25, 0, stop);
        // change() runs the lambda against the keyboard's simulator, and the chip state is read
        // inside it.
        keyboard.change(
            [&](sim::KeyboardSimulator& s)
            {
                const auto& chip = s.bluetooth()->state();
                EXPECT_EQ(chip.intervalMin, row.min) << row.line;
                EXPECT_EQ(chip.intervalMax, row.max) << row.line;
                EXPECT_EQ(chip.intervalCurrent, row.current) << row.line;
                EXPECT_EQ(chip.flags, row.flags) << row.line;
            });
    }
}

} // namespace
} // namespace tova::test
