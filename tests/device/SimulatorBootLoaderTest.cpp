// The simulated keyboard's boot loader: restart into it, programming a firmware image with the
// editor's own request builders, the checks of what it received, and programming cut short.
#include "SimulatorTestSupport.h"

#include "core/FirmwareImageBuilder.h"
#include "sim/SimulatorPortBackend.h"

namespace tova::sim
{
namespace
{

using namespace tova::sim::testing;
using sysex::ReplyKind;

// Status of an accepted request; any other value is a refusal or, from ackStatus, -1 for no
// answer.
constexpr int kOk = 0;

class BootLoaderProgramming : public ::testing::Test
{
protected:
    // The default description is a 37-key keyboard with boot loader 1.6 and firmware 2.1.
    explicit BootLoaderProgramming(const char* description = "Tova37,bl=1.6,fw=2.1")
        : sim(simulated(description))
    {
    }

    // Rebuilds the map from the simulator's current state on every call, because that state
    // changes between boot loader and firmware.
    sysex::RequestContext context()
    {
        map = editorMap(sim);
        return {map, 0}; // the boot loader answers device byte 0
    }

    // ASSERTs inside a void helper only leave the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    void restartIntoBootLoader()
    {
        map = editorMap(sim);
        // The restart is addressed to the running firmware's device byte, unlike the boot loader
        // requests that follow.
        const auto restart = sysex::buildRestartBootLoader({map, sim.deviceByte()});
        ASSERT_TRUE(restart.ok());
        EXPECT_TRUE(sim.receive(restart.bytes).empty()); // no answer: it goes away
        // Confirms the simulator registered a restart, since the restart request gets no
        // acknowledge.
        EXPECT_TRUE(sim.takeRestart());
        ASSERT_TRUE(sim.inBootLoader());
    }

    int ack(const sysex::Request& request) { return ackStatus(sim, request.bytes, ReplyKind::BootLoaderAck); }

    // Start, erase and every block; returns the first status that is not 0, or 0.
    int sendAllButFinish(const std::vector<uint8_t>& image)
    {
        const auto ctx = context();
        // Order matters: the boot loader takes start, then erase, then blocks.
        // RefusesRequestsOutOfOrderOrDamaged checks that.
        if (int s = ack(sysex::buildStartProgramming(ctx)); s != kOk)
            return s;
        if (int s = ack(sysex::buildEraseFlash(ctx)); s != kOk)
            return s;
        uint32_t cursor = 0;
        // buildProgramBlock moves cursor past each block, so the loop ends at the image end.
        while (cursor < image.size())
            if (int s = ack(sysex::buildProgramBlock(ctx, image.data(), image.size(), cursor)); s != kOk)
                return s;
        return kOk;
    }

    int program(const std::vector<uint8_t>& image)
    {
        // Finish is sent only when start, erase and every block were accepted.
        if (int s = sendAllButFinish(image); s != kOk)
            return s;
        return ack(sysex::buildFinishProgramming(context()));
    }

    sysex::Reply identify()
    {
        // Sent with no device byte. A default Reply stands for anything other than exactly one
        // answer.
        const auto replies = sim.receive(sysex::buildIdentify().bytes);
        return replies.size() == 1 ? parse(replies[0]) : sysex::Reply{};
    }

    KeyboardSimulator sim;
    RegisterMap map;
};

TEST_F(BootLoaderProgramming, RestartsIntoItsBootLoaderAndBackWithTheNewVersion)
{
    ASSERT_NO_FATAL_FAILURE(restartIntoBootLoader());
    // While in the boot loader the keyboard lists under the boot loader's port name.
    EXPECT_EQ(sim.portName(), "ZAN BL");
    const auto asBootLoader = identify();
    EXPECT_TRUE(asBootLoader.bootLoaderMode);
    EXPECT_EQ(asBootLoader.deviceByte, 0);

    // Arguments are the firmware and boot loader versions the image carries.
    EXPECT_EQ(program(firmware::buildKeyboardImage(2.3f, 1.6f)), kOk);
    EXPECT_TRUE(sim.takeRestart());
    EXPECT_FALSE(sim.inBootLoader());
    // A successful finish restarts the keyboard into the new firmware under its own name.
    EXPECT_EQ(sim.portName(), "Tova37");
    const auto after = identify();
    EXPECT_FALSE(after.bootLoaderMode);
    EXPECT_FLOAT_EQ(after.firmwareVersion, 2.3f);
    EXPECT_FLOAT_EQ(after.bootLoaderVersion, 1.6f);
    EXPECT_EQ(after.deviceByte, sim.deviceByte());
}

TEST_F(BootLoaderProgramming, ImagesOfEveryLengthArriveWhole)
{
    // 132 bytes past a whole number of blocks: a 128-byte block and a one-word block at the end.
    for (size_t length : {firmware::kMinKeyboardImageBytes, size_t(0xBF80 + 4), size_t(49148)})
    {
        SCOPED_TRACE(length);
        ASSERT_NO_FATAL_FAILURE(restartIntoBootLoader());
        const auto image = firmware::buildKeyboardImage(2.2f, 1.6f, length);
        ASSERT_EQ(sendAllButFinish(image), kOk);
        // The count matches the image size, so no bytes were lost or doubled at block edges.
        EXPECT_EQ(sim.bootLoaderBytesReceived(), image.size());
        EXPECT_EQ(ack(sysex::buildFinishProgramming(context())), kOk);
        EXPECT_TRUE(sim.takeRestart());
        // Each iteration restarts into the boot loader from the firmware just programmed.
        EXPECT_FLOAT_EQ(sim.firmwareVersion(), 2.2f);
    }
}

// What the boot loader refuses, and with which status. A refused finish leaves the flash erased.
struct BadImage
{
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
};

TEST_F(BootLoaderProgramming, RefusesAnImageThatIsNotAFirmwareForIt)
{
    // "old marker layout" swaps in a whole image built for boot loader 1.4, which this 1.6 boot
    // loader refuses; "too short" cuts the image to 0x1000 bytes.
    const BadImage cases[] = {
        {"first word outside RAM", [](auto& im) { im[3] = 0x08; }},
        {"marker of another boot loader", [](auto& im) { im[firmware::kVersionMarkerOffset + 2] = '5'; }},
        {"old marker layout", [](auto& im) { im = firmware::buildKeyboardImage(2.3f, 1.4f); }},
        {"version digit not a digit", [](auto& im) { im[firmware::kVersionMarkerOffset] = 'x'; }},
        {"too short for its marker", [](auto& im) { im.resize(0x1000); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(restartIntoBootLoader());
        auto image = firmware::buildKeyboardImage(2.3f, 1.6f);
        c.spoil(image);
        EXPECT_EQ(program(image), int(DeviceStatus::VerificationFailed));
        // A refused image gives no restart, and the keyboard stays in its boot loader.
        EXPECT_FALSE(sim.takeRestart());
        EXPECT_TRUE(sim.inBootLoader());
        sim.powerCycle(); // no firmware in flash: the boot loader starts again
        EXPECT_TRUE(sim.inBootLoader());
        EXPECT_EQ(sim.portName(), "ZAN BL");
        EXPECT_EQ(program(firmware::buildKeyboardImage(2.3f, 1.6f)), kOk); // a good image mends it
        EXPECT_TRUE(sim.takeRestart());
        EXPECT_FALSE(sim.inBootLoader());
    }
}

TEST(BootLoaderOldLayout, AnOldBootLoaderReadsTheOldMarker)
{
    // A port named after the boot loader starts the simulator as a bare 1.4 boot loader with no
    // valid firmware, and keys=25 gives its model.
    KeyboardSimulator sim(simulated("ZAN BL,bl=1.4,fw=1.2,keys=25"));
    ASSERT_TRUE(sim.inBootLoader());
    EXPECT_FALSE(sim.hasValidFirmware());
    const auto map = editorMap(sim);
    const sysex::RequestContext ctx{map, 0};
    const auto image = firmware::buildKeyboardImage(1.4f, 1.4f);
    EXPECT_EQ(ackStatus(sim, sysex::buildStartProgramming(ctx).bytes, ReplyKind::BootLoaderAck), 0);
    EXPECT_EQ(ackStatus(sim, sysex::buildEraseFlash(ctx).bytes, ReplyKind::BootLoaderAck), 0);
    uint32_t cursor = 0;
    // ASSERT stops the test at the first refused block.
    while (cursor < image.size())
        ASSERT_EQ(ackStatus(sim, sysex::buildProgramBlock(ctx, image.data(), image.size(), cursor).bytes,
                            ReplyKind::BootLoaderAck),
                  0);
    EXPECT_EQ(ackStatus(sim, sysex::buildFinishProgramming(ctx).bytes, ReplyKind::BootLoaderAck), 0);
    EXPECT_TRUE(sim.takeRestart());
    EXPECT_EQ(sim.portName(), "Tova25"); // a bare boot loader names itself after its model
    EXPECT_FLOAT_EQ(sim.firmwareVersion(), 1.4f);
}

// Requests out of order or damaged on the way, and the status each gets.
TEST_F(BootLoaderProgramming, RefusesRequestsOutOfOrderOrDamaged)
{
    ASSERT_NO_FATAL_FAILURE(restartIntoBootLoader());
    const auto ctx = context();
    const uint32_t words[1] = {0x20002000u};
    // A one-word block built directly, so its count byte and checksum can be damaged.
    auto block = sysex::buildCommand(ctx, int(sysex::Command::ProgramBlock), 0, words, 1).bytes;
    auto badSum = block;
    badSum[badSum.size() - 2] ^= 0x01;
    auto badCount = block;
    // Flips the checksum's low bit, as in the Bluetooth test.
    badCount[7] = 2; // says two words, carries one

    struct Row
    {
        const char* what;
        Bytes request;
        DeviceStatus status;
    };
    // Rows run in order against one session, so the sequence carries over. Wrong-key frames are
    // refused with CorruptedSysex before the accepted start.
    const Row rows[] = {
        {"erase before start", sysex::buildEraseFlash(ctx).bytes, DeviceStatus::WrongCommandSequence},
        {"block before erase", block, DeviceStatus::WrongCommandSequence},
        {"finish before erase", sysex::buildFinishProgramming(ctx).bytes, DeviceStatus::WrongCommandSequence},
        {"start with a wrong key", frame(0, 0x01, {0x7A, 0x7C, 0x56}), DeviceStatus::CorruptedSysex},
        {"start", sysex::buildStartProgramming(ctx).bytes, DeviceStatus::Ok},
        {"erase with a wrong key", frame(0, 0x04, {0x70, 0x72}), DeviceStatus::CorruptedSysex},
        {"erase", sysex::buildEraseFlash(ctx).bytes, DeviceStatus::Ok},
        {"block with a bad checksum", badSum, DeviceStatus::ChecksumMismatch},
        {"block whose count disagrees", badCount, DeviceStatus::UnexpectedDataNumber},
        {"block", block, DeviceStatus::Ok},
        {"finish of a one-word image", sysex::buildFinishProgramming(ctx).bytes,
         DeviceStatus::VerificationFailed},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ack(sysex::Request{0, {}, row.request}), int(row.status)) << row.what;
    // The accepted one-word block no longer counts once the finish has been refused.
    EXPECT_EQ(sim.bootLoaderBytesReceived(), 0u);
}

TEST_F(BootLoaderProgramming, RefusesBlocksBeyondItsFlash)
{
    ASSERT_NO_FATAL_FAILURE(restartIntoBootLoader());
    const auto ctx = context();
    ASSERT_EQ(ack(sysex::buildStartProgramming(ctx)), kOk);
    ASSERT_EQ(ack(sysex::buildEraseFlash(ctx)), kOk);
    // 128 bytes plus 2 past the maximum image, so blocks are accepted until their address passes
    // the end of flash.
    const std::vector<uint8_t> flood(firmware::kMaxKeyboardImageBytes + 2 + 128, 0x11);
    uint32_t cursor = 0;
    int status = kOk;
    // Stops at the first status that is not Ok.
    while (status == kOk && cursor < flood.size())
        status = ack(sysex::buildProgramBlock(ctx, flood.data(), flood.size(), cursor));
    EXPECT_EQ(status, int(DeviceStatus::AddressOutOfRange));
    // The count stops 2 bytes past the maximum, which the comment's whole words suggests is the
    // last word accepted.
    EXPECT_EQ(sim.bootLoaderBytesReceived(), firmware::kMaxKeyboardImageBytes + 2); // whole words
}

TEST_F(BootLoaderProgramming, OtherRequestsGoUnansweredInTheBootLoader)
{
    ASSERT_NO_FATAL_FAILURE(restartIntoBootLoader());
    const auto ctx = context();
    // Register reads, Bluetooth status and key presses all get nothing while the boot loader runs.
    EXPECT_TRUE(sim.receive(sysex::buildReadRegister(ctx, 0).bytes).empty());
    EXPECT_TRUE(sim.receive(sysex::buildBtStatus(ctx).bytes).empty());
    EXPECT_TRUE(sim.play(0, 100).empty());
}

TEST_F(BootLoaderProgramming, ARestartWithoutProgrammingEndsAtPowerOff)
{
    ASSERT_NO_FATAL_FAILURE(restartIntoBootLoader());
    // The flash is not yet erased, so a power cycle brings back firmware 2.1 under the keyboard's
    // own name.
    ASSERT_EQ(ack(sysex::buildStartProgramming(context())), kOk); // started, nothing erased yet
    sim.powerCycle();
    EXPECT_FALSE(sim.inBootLoader());
    EXPECT_EQ(sim.portName(), "Tova37");
    EXPECT_FLOAT_EQ(identify().firmwareVersion, 2.1f);
}

// Faults on demand, one row each; every one fires once, so the retry that follows succeeds.
struct FaultRow
{
    const char* what;
    // Same field order as the Bluetooth rows, with -1 turning a field off.
    ProgrammingFaults faults;
    // Reaches program() either from a refused step or, as -1, from a lost acknowledge or an
    // unplug.
    int failingStatus; // what program() returns: a status, or -1 for no answer
    bool unplugs;
};

TEST_F(BootLoaderProgramming, FaultsOnDemandThenARetrySucceeds)
{
    const FaultRow rows[] = {
        {"erase refused", {2, 6, -1, -1}, 6, false},
        {"third block refused", {5, 7, -1, -1}, 7, false},
        {"finish refused", {7, 12, -1, -1}, 12, false},
        {"no fault", {}, 0, false},
        {"start acknowledge lost", {-1, 7, 1, -1}, -1, false},
        {"second block acknowledge lost", {-1, 7, 4, -1}, -1, false},
        {"unplugged at the second block", {-1, 7, -1, 2}, -1, true},
    };
    // 0xC000 = 49152 bytes, exactly 384 blocks of 128.
    const auto image = firmware::buildKeyboardImage(2.4f, 1.6f, 0xC000);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Makes sure the keyboard is plugged in at the start of every row.
        sim.replug();
        ASSERT_NO_FATAL_FAILURE(restartIntoBootLoader());
        sim.faults.bootLoader = row.faults;
        EXPECT_EQ(program(image), row.failingStatus);
        EXPECT_EQ(!sim.isPluggedIn(), row.unplugs);
        // The no-fault row programs on the first try, so only the restart is checked.
        if (row.failingStatus == 0)
        {
            EXPECT_TRUE(sim.takeRestart());
            continue;
        }
        if (row.unplugs)
        {
            sim.replug(); // the flash was erased: it comes back as its boot loader
            EXPECT_TRUE(sim.inBootLoader());
        }
        EXPECT_EQ(program(image), kOk);
        EXPECT_TRUE(sim.takeRestart());
        EXPECT_FLOAT_EQ(sim.firmwareVersion(), 2.4f);
    }
}

// In process the restart changes the port list: the old ports go silent, the boot loader's port
// answers, and the finish acknowledge arrives before the keyboard goes back to its own name.
TEST(BootLoaderPorts, TheKeyboardReenumeratesUnderTheBootLoadersName)
{
    // deliverPending() after each send makes Manual delivery answer as soon as Immediate does. In
    // Immediate mode nothing is queued, so the call does nothing.
    for (auto delivery : {SimulatorPortBackend::Delivery::Immediate, SimulatorPortBackend::Delivery::Manual})
    {
        SimulatorPortBackend backend(delivery);
        auto& sim = backend.addKeyboard(simulated("Tova Air 37 USB,bl=1.6,fw=2.1"));
        backend.addKeyboard(simulated("Tova25"));
        ASSERT_EQ(backend.inputNames(), (juce::StringArray{"Tova Air 37 USB", "Tova25"}));

        std::vector<Bytes> received;
        auto collect = [&received](const juce::MidiMessage& m)
        { received.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize()); };
        auto in = backend.openInput(0, collect);
        auto out = backend.openOutput(0);
        const auto map = editorMap(sim);
        const auto restart = sysex::buildRestartBootLoader({map, sim.deviceByte()});
        out->send(juce::MidiMessage(restart.bytes.data(), int(restart.bytes.size())));
        // The port list changes inside send(), because the restart runs while the request is
        // handled.
        EXPECT_EQ(backend.inputNames(), (juce::StringArray{"ZAN BL", "Tova25"}));
        const auto identify = sysex::buildIdentify().bytes;
        out->send(juce::MidiMessage(identify.data(), int(identify.size())));
        backend.deliverPending();
        // The identify goes out through the output opened before the restart, and no reply reaches
        // the collector.
        EXPECT_TRUE(received.empty()); // the old port is gone

        // Port index 0 now belongs to the boot loader, so new ports are needed.
        auto blIn = backend.openInput(0, collect);
        auto blOut = backend.openOutput(0);
        const sysex::RequestContext ctx{map, 0};
        auto sendNow = [&](const sysex::Request& r)
        {
            blOut->send(juce::MidiMessage(r.bytes.data(), int(r.bytes.size())));
            backend.deliverPending();
        };
        const auto image = firmware::buildKeyboardImage(2.5f, 1.6f);
        sendNow(sysex::buildStartProgramming(ctx));
        sendNow(sysex::buildEraseFlash(ctx));
        for (uint32_t cursor = 0; cursor < image.size();)
            sendNow(sysex::buildProgramBlock(ctx, image.data(), image.size(), cursor));
        sendNow(sysex::buildFinishProgramming(ctx));

        // Three acknowledges (start, erase, finish) plus one per 128-byte block rounded up; a
        // 300-byte image would expect 3 + 3 = 6.
        const size_t expected = 3 + (image.size() + 127) / 128;
        ASSERT_EQ(received.size(), expected);
        for (const auto& reply : received)
        {
            const auto r = parse(reply);
            EXPECT_EQ(r.kind, sysex::ReplyKind::BootLoaderAck);
            EXPECT_EQ(r.status, 0);
        }
        // The finish acknowledge was counted above, and by now the keyboard is listed under its
        // own name again.
        EXPECT_EQ(backend.inputNames(), (juce::StringArray{"Tova Air 37 USB", "Tova25"}));
        EXPECT_FLOAT_EQ(sim.firmwareVersion(), 2.5f);
    }
}

} // namespace
} // namespace tova::sim
