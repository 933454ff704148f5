// The Air models' Bluetooth chip in the simulator: its status and connection parameters as the
// editor's parser reads them, and its programming through the running keyboard.
#include "SimulatorTestSupport.h"

#include "core/FirmwareImageBuilder.h"

namespace tova::sim
{
namespace
{

using namespace tova::sim::testing;
using sysex::ReplyKind;

// Builds an Air model with Bluetooth firmware 1.2 and stack 3.1 from a description string. map is
// the register map the editor would build for it; sim is declared before map, so it is constructed
// first and editorMap can read it.
class BluetoothChipTest : public ::testing::Test
{
protected:
    BluetoothChipTest()
        : sim(simulated("Tova Air 25 USB,bl=1.6,fw=2.1,btfw=1.2,btstack=3.1")), map(editorMap(sim))
    {
    }

    // Requests are addressed to the keyboard's own device byte using the fixture's map.
    sysex::RequestContext context() const { return {map, sim.deviceByte()}; }

    // Anything other than exactly one reply gives a default Reply. The parser checks the reply
    // against the device byte the request expects.
    sysex::Reply ask(const sysex::Request& request)
    {
        const auto replies = sim.receive(request.bytes);
        return replies.size() == 1 ? parse(replies[0], request.expectedDeviceByte) : sysex::Reply{};
    }

    // Returns the status of the BtAck reply; the fault rows below treat -1 as no answer.
    int ack(const sysex::Request& request) { return ackStatus(sim, request.bytes, ReplyKind::BtAck); }

    // Runs start, the data blocks and finish, stopping at the first non-zero status and returning
    // it, so 0 means every step was accepted.
    int program(const std::vector<uint8_t>& image)
    {
        const auto ctx = context();
        if (int s = ack(sysex::buildBtStartUpdate(ctx)); s != 0)
            return s;
        // buildBtDataBlock is handed cursor and moves it forward by each block's length; the loop
        // ends once the cursor reaches the image size.
        uint32_t cursor = 0;
        while (cursor < image.size())
            if (int s = ack(sysex::buildBtDataBlock(ctx, image.data(), image.size(), cursor)); s != 0)
                return s;
        return ack(sysex::buildBtFinishUpdate(ctx));
    }

    KeyboardSimulator sim;
    RegisterMap map;
};

TEST_F(BluetoothChipTest, ReportsItsSerialAndVersions)
{
    const auto status = ask(sysex::buildBtStatus(context()));
    ASSERT_EQ(status.kind, ReplyKind::BtStatus);
    // The chip answers with its own device byte, not the keyboard's.
    EXPECT_EQ(status.deviceByte, sysex::kBluetoothDevice);
    // The chip's serial is the last 10 characters of the keyboard's serial.
    EXPECT_EQ(status.btSerial, sim.serial().getLastCharacters(10));
    EXPECT_EQ(status.btFirmwareVersion, "1.2");
    EXPECT_EQ(status.btStackVersion, "3.1");
}

TEST_F(BluetoothChipTest, ReportsItsConnectionAsItChanges)
{
    // Rows are applied in order to the same chip, so each row's expected values include every
    // earlier change.
    struct Row
    {
        const char* what;
        std::function<void(BluetoothChip&)> change;
        int min, max, current;
        uint8_t flags;
    };
    // Taken together, the rows give flags 2 with no host and current interval 0, and flags 1 with
    // current 9 while a host is connected.
    const Row rows[] = {
        {"as configured: advertising", [](BluetoothChip&) {}, 6, 12, 0, 2},
        {"a host connects", [](BluetoothChip& c) { c.connectHost(9); }, 6, 12, 9, 1},
        {"intervals changed",
         [](BluetoothChip& c) { c.state().intervalMin = 16, c.state().intervalMax = 0x3FFF; }, 16, 0x3FFF, 9,
         1},
        {"the host leaves", [](BluetoothChip& c) { c.connectHost(0); }, 16, 0x3FFF, 0, 2},
    };
    // ASSERT rather than EXPECT, so the loop never dereferences a null chip.
    ASSERT_NE(sim.bluetooth(), nullptr);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.change(*sim.bluetooth());
        const auto reply = ask(sysex::buildBtConnectionParams(context()));
        ASSERT_EQ(reply.kind, ReplyKind::BtConnectionParams);
        EXPECT_EQ(reply.intervalMin, row.min);
        EXPECT_EQ(reply.intervalMax, row.max);
        EXPECT_EQ(reply.intervalCurrent, row.current);
        EXPECT_EQ(reply.statusFlags, row.flags);
    }
}

TEST(BluetoothChipAbsent, KeyboardsWithoutTheChipStaySilent)
{
    KeyboardSimulator sim(simulated("Tova37,bl=1.6,fw=2.1"));
    EXPECT_EQ(sim.bluetooth(), nullptr);
    const auto map = editorMap(sim);
    const sysex::RequestContext ctx{map, sim.deviceByte()};
    EXPECT_TRUE(sim.receive(sysex::buildBtStatus(ctx).bytes).empty());
    EXPECT_TRUE(sim.receive(sysex::buildBtConnectionParams(ctx).bytes).empty());
    EXPECT_TRUE(sim.receive(sysex::buildBtStartUpdate(ctx).bytes).empty());
}

TEST_F(BluetoothChipTest, ProgrammingReportsTheNewVersion)
{
    // Past the first 32 768-byte boundary, where the editor cuts a block short, and with a tail
    // that is not a whole word.
    const auto image = firmware::buildBluetoothImage(1.4f, 33001);
    EXPECT_EQ(program(image), 0);
    EXPECT_EQ(ask(sysex::buildBtStatus(context())).btFirmwareVersion, "1.4");
}

TEST_F(BluetoothChipTest, RefusesAnImageThatIsNotForTheChip)
{
    struct Row
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // Each spoil changes one byte of a good 1000-byte image, as the row names describe.
    const Row rows[] = {
        {"first word of another chip", [](auto& im) { im[3] = 0x03; }},
        {"no version marker", [](auto& im) { im[64] = '!'; }},
        {"marker not BCD", [](auto& im) { im[66] = 0x1A; }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Each row builds a fresh image, so spoils never add up. A refused image leaves version
        // 1.2, so every row starts from the same chip.
        auto image = firmware::buildBluetoothImage(1.5f, 1000);
        row.spoil(image);
        EXPECT_EQ(program(image), int(DeviceStatus::VerificationFailed));
        EXPECT_EQ(ask(sysex::buildBtStatus(context())).btFirmwareVersion, "1.2");
    }
}

TEST_F(BluetoothChipTest, RefusesRequestsOutOfOrderOrDamaged)
{
    const auto ctx = context();
    const uint8_t data[4] = {1, 2, 3, 4};
    uint32_t cursor = 0;
    // A single 4-byte block. cursor is only there because the builder needs one to advance.
    const auto block = sysex::buildBtDataBlock(ctx, data, 4, cursor).bytes;
    auto badSum = block;
    // Flips the low bit of the checksum byte, which is the byte just before the closing byte.
    badSum[badSum.size() - 2] ^= 0x01;
    auto badCount = block;
    // Index 7 holds the block's count, and 5 disagrees with the 4 bytes carried.
    badCount[7] = 5;
    const uint8_t dev = sim.deviceByte();
    struct Row
    {
        const char* what;
        Bytes request;
        DeviceStatus status;
    };
    // Rows run in order against one chip, so the update state carries over. Only the "start" row
    // opens the update, and the two wrong-key frames are refused before it. The finish fails
    // verification because the image is only four bytes long.
    const Row rows[] = {
        {"block before start", block, DeviceStatus::WrongCommandSequence},
        {"finish before start", sysex::buildBtFinishUpdate(ctx).bytes, DeviceStatus::WrongCommandSequence},
        {"start with a wrong key", frame(dev, 0x10, {1, 0x7C, 0x7A, 0x56}), DeviceStatus::CorruptedSysex},
        {"start", sysex::buildBtStartUpdate(ctx).bytes, DeviceStatus::Ok},
        {"block with a bad checksum", badSum, DeviceStatus::ChecksumMismatch},
        {"block whose count disagrees", badCount, DeviceStatus::UnexpectedDataNumber},
        {"block", block, DeviceStatus::Ok},
        {"finish with a wrong key", frame(dev, 0x13, {0x55, 0x7A}), DeviceStatus::CorruptedSysex},
        {"finish of four bytes", sysex::buildBtFinishUpdate(ctx).bytes, DeviceStatus::VerificationFailed},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ackStatus(sim, row.request, ReplyKind::BtAck), int(row.status)) << row.what;
}

TEST_F(BluetoothChipTest, FaultsOnDemandThenARetrySucceeds)
{
    struct Row
    {
        const char* what;
        // Fields in order: step that errs, status it returns, step whose acknowledge is lost,
        // block at which the keyboard unplugs. -1 turns a field off.
        ProgrammingFaults faults;
        int failingStatus; // -1: no answer
        bool unplugs;
    };
    // By the row names, step 1 is the start and block n is step n + 1.
    const Row rows[] = {
        {"start refused", {1, 7, -1, -1}, 7, false},
        {"fourth block refused", {5, 3, -1, -1}, 3, false},
        {"first block acknowledge lost", {-1, 7, 2, -1}, -1, false},
        {"unplugged at the third block", {-1, 7, -1, 3}, -1, true},
    };
    const auto image = firmware::buildBluetoothImage(2.0f, 640);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Each fault fires once, so the retry further down in the same row runs clean.
        sim.faults.bluetooth = row.faults;
        EXPECT_EQ(program(image), row.failingStatus);
        // Only the unplug row leaves the keyboard unplugged.
        EXPECT_EQ(!sim.isPluggedIn(), row.unplugs);
        sim.replug(); // the chip's own firmware is untouched: the keyboard runs normally
        EXPECT_FALSE(sim.inBootLoader());
        EXPECT_EQ(ask(sysex::buildBtStatus(context())).btFirmwareVersion, "1.2");
        EXPECT_EQ(program(image), 0);
        EXPECT_EQ(ask(sysex::buildBtStatus(context())).btFirmwareVersion, "2.0");
        // Restores 1.2 so the next row's check of the old version holds.
        sim.bluetooth()->state().firmwareVersion = 1.2f;
    }
}

} // namespace
} // namespace tova::sim

namespace tova::sim
{
namespace
{

TEST(SimulatorDescriptions, BluetoothAndProgrammingOptions)
{
    SimConfig c;
    juce::String error;
    // blerror takes step/status, btconn takes min/max/current/flags, and bldrop and blunplug take
    // one step each.
    ASSERT_TRUE(parseSimulatedKeyboard(
        "Tova Air 25 "
        "USB,btfw=2.0,btstack=4.2,btconn=6/12/9/1,blerror=2/6,bldrop=3,blunplug=4,bterror=5,btunplug=7",
        c, error))
        << error;
    KeyboardSimulator sim(c);
    ASSERT_NE(sim.bluetooth(), nullptr);
    const auto& chip = sim.bluetooth()->state();
    EXPECT_FLOAT_EQ(chip.firmwareVersion, 2.0f);
    EXPECT_FLOAT_EQ(chip.stackVersion, 4.2f);
    EXPECT_EQ(chip.intervalMin, 6);
    EXPECT_EQ(chip.intervalMax, 12);
    EXPECT_EQ(chip.intervalCurrent, 9);
    EXPECT_EQ(chip.flags, 1);
    EXPECT_EQ(sim.faults.bootLoader.errorAtStep, 2);
    EXPECT_EQ(sim.faults.bootLoader.errorStatus, 6);
    EXPECT_EQ(sim.faults.bootLoader.dropAtStep, 3);
    EXPECT_EQ(sim.faults.bootLoader.unplugAtBlock, 4);
    // bterror=5 without a status gives status 7, and btunplug sets only the Bluetooth unplug
    // block.
    EXPECT_EQ(sim.faults.bluetooth.errorAtStep, 5);
    EXPECT_EQ(sim.faults.bluetooth.errorStatus, 7);
    EXPECT_EQ(sim.faults.bluetooth.unplugAtBlock, 7);

    struct Bad
    {
        const char* description;
        const char* mentions;
    };
    // Each description must fail with an error naming the option. Zero steps, statuses above 127,
    // empty or non-numeric values, three-part connections, btfw=12 and unknown options are all
    // refused.
    const Bad bad[] = {
        {"Tova25,blerror=0", "bad blerror"},      {"Tova25,blerror=2/200", "bad blerror"},
        {"Tova25,bldrop=x", "bad bldrop"},        {"Tova25,btunplug=", "bad btunplug"},
        {"Tova25,btconn=1/2/3", "bad Bluetooth"}, {"Tova25,btconn=1/2/3/200", "bad Bluetooth"},
        {"Tova25,btfw=12", "bad btfw"},           {"Tova25,blsomething=1", "unknown option"},
    };
    for (const auto& b : bad)
    {
        // kept checks that a failed parse leaves the caller's config untouched, at least its port
        // name.
        SimConfig kept;
        kept.portName = "kept";
        EXPECT_FALSE(parseSimulatedKeyboard(b.description, kept, error)) << b.description;
        EXPECT_TRUE(error.contains(b.mentions)) << b.description << ": " << error;
        EXPECT_EQ(kept.portName, "kept");
    }
}

} // namespace
} // namespace tova::sim
