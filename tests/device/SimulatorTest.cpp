// The keyboard simulator against the editor's own codec and register map: the two are written
// apart, so every agreement checked here is one the real keyboard and the editor must share.
#include "core/Packing.h"
#include "core/RegisterMap.h"
#include "core/SysexCodec.h"
#include "sim/KeyboardSimulator.h"

#include <gtest/gtest.h>

namespace tova::sim
{
namespace
{

using Bytes = std::vector<uint8_t>;

// A parse failure is only an EXPECT, so the simulator is still built from whatever the config
// holds and the test goes on, with the description and the error in the failure message.
KeyboardSimulator makeSim(const char* simulated)
{
    SimConfig config;
    juce::String error;
    EXPECT_TRUE(parseSimulatedKeyboard(simulated, config, error)) << simulated << ": " << error;
    return KeyboardSimulator(config);
}

// The editor's map for this keyboard, as it builds it after the identity reply.
RegisterMap editorMap(const KeyboardSimulator& sim)
{
    // Only key count, Air flag and the two versions are filled in; every other DeviceIdentity
    // field keeps its default, so the map is built from the identity alone and never from the
    // simulator's bank.
    DeviceIdentity identity;
    identity.keyCount = sim.keyCount();
    identity.isAir = sim.isAir();
    identity.bootLoaderVersion = sim.config().bootLoaderVersion;
    identity.firmwareVersion = sim.config().firmwareVersion;
    return buildRegisterMap(identity);
}

sysex::Reply parse(const Bytes& reply, const RegisterMap& map, int expectedWords = 1)
{
    // kAnyDevice lets the parser accept any device byte, so tests compare the reply's device byte
    // themselves; the map's firmware version is passed on to parseReply.
    sysex::ParseContext ctx;
    ctx.expectedDeviceByte = sysex::kAnyDevice;
    ctx.expectedWords = expectedWords;
    ctx.firmwareVersion = map.firmwareVersion;
    return sysex::parseReply(reply.data(), reply.size(), ctx);
}

// A request frame built by hand, for what the editor's builders would refuse to make.
Bytes frame(uint8_t device, uint8_t command, const Bytes& payload)
{
    // Layout: F0, the three maker bytes 00 20 63, then 0F, the device byte, the command, the
    // payload and F7; changing a maker byte makes it another maker's message.
    Bytes m{0xF0, 0x00, 0x20, 0x63, 0x0F, device, command};
    m.insert(m.end(), payload.begin(), payload.end());
    m.push_back(0xF7);
    return m;
}

Bytes packedWords(const std::vector<uint32_t>& words)
{
    // Uses the editor's own PackedWriter, so hand-built frames carry their words in the same
    // packed form as the editor's requests.
    Bytes out;
    packing::PackedWriter writer(out);
    for (auto w : words)
        writer.word(w);
    return out;
}

Bytes readRequest(uint8_t device, int words, uint32_t address)
{
    // Payload: one byte with the word count, then the address packed as a single word; command
    // 0x07 is a read, as the strict-mode test's predicate also matches.
    Bytes payload{uint8_t(words)};
    uint8_t packed[packing::kWordBytes];
    packing::packWord(address, packed);
    payload.insert(payload.end(), std::begin(packed), std::end(packed));
    return frame(device, 0x07, payload);
}

// ---------------------------------------------------------------------------------------------
// Configuration

TEST(SimConfig, ParsesTheModelAndItsOptions)
{
    SimConfig c;
    juce::String error;
    ASSERT_TRUE(parseSimulatedKeyboard(
        "Tova Air 25 BLE, bl=1.4,fw=1.2,serial=00000001000000020000abcd,latency=5", c, error))
        << error;
    EXPECT_EQ(c.portName, "Tova Air 25 BLE");
    EXPECT_FLOAT_EQ(c.bootLoaderVersion, 1.4f);
    EXPECT_FLOAT_EQ(c.firmwareVersion, 1.2f);
    // The serial was given with lower-case hex and comes back upper-cased.
    EXPECT_EQ(c.serial, "00000001000000020000ABCD");
    EXPECT_EQ(c.latencyMs, 5);

    // Faults: the counters, and from=N leaving the first N-1 requests answered cleanly.
    ASSERT_TRUE(parseSimulatedKeyboard("Tova37,drop=2,checksum=1,status=5,unplug=7,from=3", c, error))
        << error;
    EXPECT_EQ(c.faults.dropReplies, 2);
    EXPECT_EQ(c.faults.badChecksumReplies, 1);
    EXPECT_EQ(c.faults.errorStatus, 5);
    EXPECT_EQ(c.faults.unplugAfterRequests, 7);
    // from=3 yields cleanRequests of 2: the first two requests are answered without any fault.
    EXPECT_EQ(c.faults.cleanRequests, 2);

    // Parsing again into the same config brings back the defaults (versions 1.6 and 2.1, no
    // serial, no drops) although the previous parse set drop=2, so nothing carries over from an
    // earlier parse.
    ASSERT_TRUE(parseSimulatedKeyboard("Tova37", c, error));
    EXPECT_EQ(c.portName, "Tova37");
    EXPECT_FLOAT_EQ(c.bootLoaderVersion, 1.6f);
    EXPECT_FLOAT_EQ(c.firmwareVersion, 2.1f);
    EXPECT_TRUE(c.serial.isEmpty());
    EXPECT_EQ(c.faults.dropReplies, 0);
}

TEST(SimConfig, RefusesMalformedDescriptionsAndKeepsTheOldConfig)
{
    // Each entry fails for its own reason: an empty or missing name, versions "16", "2.10" and
    // "x.1", a serial too short or with a non-hex digit, a negative or non-numeric latency, 49
    // keys, air=2, an unknown option, from=0, status 128, a non-numeric drop count, an option
    // without a value, a value without an option, and a port name too long for the bus.
    const char* bad[] = {"",
                         ",bl=1.6",
                         "Tova37,bl=16",
                         "Tova37,fw=2.10",
                         "Tova37,fw=x.1",
                         "Tova37,serial=123",
                         "Tova37,serial=00000000000000000000000G",
                         "Tova37,latency=-1",
                         "Tova37,latency=fast",
                         "Tova37,keys=49",
                         "Tova37,air=2",
                         "Tova37,colour=red",
                         "Tova37,from=0",
                         "Tova37,status=128",
                         "Tova37,drop=many",
                         "Tova37,bl",
                         "Tova37,=1.6",
                         "Tova-with-a-port-name-much-longer-than-the-bus-can-carry-in-its-hello-frame"};
    for (const char* simulated : bad)
    {
        SimConfig c;
        // A marker name shows that a refused description leaves the whole config as it was.
        c.portName = "unchanged";
        juce::String error;
        EXPECT_FALSE(parseSimulatedKeyboard(simulated, c, error)) << simulated;
        EXPECT_TRUE(error.isNotEmpty()) << simulated;
        EXPECT_EQ(c.portName, "unchanged") << simulated;
    }
}

TEST(SimConfig, ModelAndDeviceByteFollowThePortName)
{
    // The cases show the device bytes 1 to 4 for Tova25, Tova37, Air 25 and Air 37; boot loader
    // 1.4 gives byte 0 and a non-Air keyboard even under an Air name; a name that is not a Tova
    // model gives a 25-key Air, and keys= and air= override what the name says.
    struct Case
    {
        const char* simulated;
        int keys;
        bool air;
        uint8_t deviceByte;
    } cases[] = {
        {"Tova25", 25, false, 1},
        {"Tova37", 37, false, 2},
        {"Tova Air 25 BLE", 25, true, 3},
        {"Tova Air 37 USB", 37, true, 4},
        {"Tova,bl=1.5", 25, false, 1},
        {"Tova,bl=1.4,fw=1.1", 25, false, 0},
        {"Tova Air 37 BLE,bl=1.4", 37, false, 0}, // the original keyboard had no Bluetooth chip
        {"Vexlink", 25, true, 3},
        {"Vexlink,keys=37", 37, true, 4},
        {"Tova37,air=1", 37, true, 4},
    };
    for (const auto& c : cases)
    {
        auto sim = makeSim(c.simulated);
        EXPECT_EQ(sim.keyCount(), c.keys) << c.simulated;
        EXPECT_EQ(sim.isAir(), c.air) << c.simulated;
        EXPECT_EQ(sim.deviceByte(), c.deviceByte) << c.simulated;
    }
    // A serial derived from the name: stable, and different for another name.
    EXPECT_EQ(makeSim("Tova37").serial(), makeSim("Tova37").serial());
    EXPECT_NE(makeSim("Tova37").serial(), makeSim("Tova25").serial());
    // A derived serial has the same 24 characters as one given with serial=.
    EXPECT_EQ(makeSim("Tova37").serial().length(), 24);
}

// ---------------------------------------------------------------------------------------------
// The bank against the editor's map, model by model

struct ModelCase
{
    const char* simulated;
    // The bank size this model and version must have; the editor's map must agree with it as well.
    int registerCount;
};

// Lets gtest print a failing parameter as its description instead of as raw bytes.
void PrintTo(const ModelCase& c, std::ostream* os)
{
    *os << c.simulated;
}

class SimulatorModels : public ::testing::TestWithParam<ModelCase>
{
};

TEST_P(SimulatorModels, IdentifiesItselfAsTheEditorExpects)
{
    auto sim = makeSim(GetParam().simulated);
    // One identity request gets exactly one 30-byte reply, and every field the editor parses from
    // it must equal the simulator's own config and device byte.
    const auto replies = sim.receive(sysex::buildIdentify().bytes);
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_EQ(replies[0].size(), 30u);
    const auto map = editorMap(sim);
    const auto r = parse(replies[0], map);
    EXPECT_EQ(r.kind, sysex::ReplyKind::Identity);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.deviceByte, sim.deviceByte());
    EXPECT_EQ(r.serial, sim.serial());
    EXPECT_FLOAT_EQ(r.bootLoaderVersion, sim.config().bootLoaderVersion);
    EXPECT_FLOAT_EQ(r.firmwareVersion, sim.config().firmwareVersion);
    EXPECT_FALSE(r.bootLoaderMode);
}

TEST_P(SimulatorModels, BankAgreesWithTheEditorsMapAndReadsBackFactoryDefaults)
{
    // For each register the editor knows, checks that both sides agree on its length and address,
    // then reads it back with a request built by the editor.
    auto sim = makeSim(GetParam().simulated);
    const auto map = editorMap(sim);
    ASSERT_EQ(sim.registerCount(), GetParam().registerCount);
    ASSERT_EQ(map.registerCount, sim.registerCount());

    const sysex::RequestContext ctx{map, sim.deviceByte()};
    for (int i = 0; i < map.registerCount; ++i)
    {
        SCOPED_TRACE(registerName(map, i));
        const int words = map.registerLength[size_t(i)];
        ASSERT_EQ(int(sim.registerWords(i).size()), words);
        // The address comes from the editor's registerAddress and is compared with where the
        // simulator's bank placed the slot.
        ASSERT_EQ(registerAddress(map, i, words).address, sim.registers().slot(i).address);

        const auto request = sysex::buildReadRegister(ctx, i);
        ASSERT_TRUE(request.ok());
        const auto replies = sim.receive(request.bytes);
        ASSERT_EQ(replies.size(), 1u);
        // A read reply takes 9 bytes plus 5 per word: 14 bytes for a one-word register and 169 for
        // a 32-word curve.
        EXPECT_EQ(replies[0].size(), size_t(9 + 5 * words));
        const auto r = parse(replies[0], map, words);
        ASSERT_EQ(r.kind, sysex::ReplyKind::Read);
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.deviceByte, sim.deviceByte());
        // Only the first `words` entries of the parsed words are compared with the bank.
        EXPECT_EQ(std::vector<uint32_t>(r.words.begin(), r.words.begin() + words), sim.registerWords(i));
    }
}

// The factory defaults, found through the editor's names for the registers: a register placed
// differently on either side reads back the wrong default here.
TEST_P(SimulatorModels, FactoryDefaultsSitWhereTheEditorLooksForThem)
{
    auto sim = makeSim(GetParam().simulated);
    const auto map = editorMap(sim);
    // A register this model lacks (kAbsent) yields 0xDEAD instead of an index into the bank, so
    // any expectation about it fails visibly.
    auto word = [&](int index) { return index == kAbsent ? 0xDEADu : sim.registerWords(index).at(0); };
    const int n = map.keyCount;

    EXPECT_EQ(word(map.regMidiConfig), 0x10u);
    EXPECT_EQ(word(map.regNoteToNoteLockTime), 60u);
    EXPECT_EQ(word(map.regNoteToAftertouchLockTime), 120u);
    EXPECT_EQ(word(map.regNoteOnToNoteOffTime), 30u);
    EXPECT_EQ(word(map.regAftertouchPeriodTime), 16u);
    EXPECT_EQ(word(map.regModPitchPeriodTime), 16u);
    EXPECT_EQ(word(map.regSmoothNoteTriggerTime), 16u);
    EXPECT_EQ(word(map.regOnOffCurveValue), 127u);
    EXPECT_EQ(word(map.regVelocityCurveIndex), uint32_t(map.defaultCurveIndex));
    EXPECT_EQ(word(map.regAdcFilter), uint32_t(map.defaultAdcFilter) + 20u);
    // The noise floor carries a second field of 10 shifted left by 6 only on non-Air keyboards
    // whose firmware is above 1.65 and whose boot loader is above 1.5: Tova37 with bl 1.6 and fw
    // 2.1 expects 4 + 640 = 644, and Tova25 with bl 1.5 and fw 1.6 expects plain 4.
    const bool pedalOffset =
        versionAbove(map.firmwareVersion, 1.65) && map.bootLoaderVersion > 1.5f && !map.isAir;
    EXPECT_EQ(word(map.regNoiseFloor), pedalOffset ? 4u + (10u << 6) : 4u);

    EXPECT_EQ(word(map.gainRegister(0)), uint32_t(map.defaultKeyGain));
    EXPECT_EQ(word(map.gainRegister(n - 1)), uint32_t(map.defaultKeyGain));
    EXPECT_EQ(word(map.gainRegister(map.ctlMod)), 889u);
    if (map.regExprPedalGain != kAbsent)
    {
        EXPECT_EQ(word(map.regExprPedalGain), 974u);
    }

    // Assignments: key 0 plays note 48, the last key 48 + N - 1; the buttons by their own defaults.
    EXPECT_EQ(sim.registerWords(map.assignRegister(0)), (std::vector<uint32_t>{0x7F010130u, 4u}));
    EXPECT_EQ(word(map.assignRegister(n - 1)) & 0x7F, uint32_t(48 + n - 1));
    EXPECT_EQ(word(map.assignRegister(map.ctlPitchMinus)), 0x7F050080u);
    EXPECT_EQ(word(map.assignRegister(map.ctlMod)), 0x7F020081u);
    EXPECT_EQ(word(map.assignRegister(map.ctlOctDown)), 0x7F000080u);
    EXPECT_EQ(word(map.assignRegister(map.ctlSustain)), 0x7F0200C0u);
    if (map.ctlExprPedal != kAbsent)
    {
        EXPECT_EQ(word(map.assignRegister(map.ctlExprPedal)), 0x7F02008Bu);
    }
    if (map.ctlSustainPedal != kAbsent)
    {
        EXPECT_EQ(word(map.assignRegister(map.ctlSustainPedal)), 0xFF0200C0u);
    }

    EXPECT_EQ(word(map.regUserCurve1), 0x00020406u);                     // points 0, 2, 4, 6
    EXPECT_EQ(sim.registerWords(map.regUserCurve4).back(), 0x74767A7Fu); // points 116, 118, 122, 127
    if (map.regMiscOptions != kAbsent)
    {
        // Air models and the others have different factory misc options.
        EXPECT_EQ(word(map.regMiscOptions), map.isAir ? 0x10u : 0x04u);
    }
    if (map.regAftertouchCurve != kAbsent)
    {
        // The aftertouch curve starts as a copy of user curve 4, compared over all its words.
        EXPECT_EQ(sim.registerWords(map.regAftertouchCurve), sim.registerWords(map.regUserCurve4));
    }
}

// Twelve combinations of model and version, with the bank size each must have, from 74 registers
// on the oldest keyboard up to 103.
INSTANTIATE_TEST_SUITE_P(
    Models, SimulatorModels,
    ::testing::Values(ModelCase{"Tova37,bl=1.6,fw=2.1", 103}, ModelCase{"Tova25,bl=1.6,fw=2.1", 79},
                      ModelCase{"Tova Air 25 BLE,bl=1.6,fw=2.0", 75},
                      ModelCase{"Tova Air 37 USB,bl=1.6,fw=2.1", 100},
                      ModelCase{"Tova Air 37 BLE,bl=1.6,fw=1.7", 99}, ModelCase{"Tova37,bl=1.5,fw=2.0", 102},
                      ModelCase{"Tova37,bl=2.1,fw=2.1", 103}, ModelCase{"Tova25,bl=1.5,fw=1.6", 78},
                      ModelCase{"Tova25,bl=1.6,fw=2.0", 78}, ModelCase{"Tova,bl=1.4,fw=1.1", 74},
                      ModelCase{"Tova,bl=1.4,fw=1.2", 74}, ModelCase{"Tova,bl=1.4,fw=2.1", 75}),
    [](const auto& testInfo)
    {
        juce::String name(testInfo.param.simulated);
        // gtest allows only letters, digits and underscores in parameter names, so spaces, commas,
        // equals signs and dots become underscores: "Tova,bl=1.4,fw=1.1" is named
        // Tova_bl_1_4_fw_1_1.
        return name.replaceCharacters(" ,=.", "____").toStdString();
    });

TEST(SimulatorBank, TheLargestBankEndsWhereTheEditorsAddressCheckDoes)
{
    // With 103 registers this is the largest bank in the suite; its last register ends, at 4 bytes
    // per word, exactly at kRegisterBankEnd, and the bank holds 303 words in total.
    auto sim = makeSim("Tova37,bl=1.6,fw=2.1");
    const auto& last = sim.registers().slot(sim.registerCount() - 1);
    EXPECT_EQ(last.address + 4u * uint32_t(last.words), kRegisterBankEnd);
    EXPECT_EQ(sim.registers().totalWords(), 303);
}

// ---------------------------------------------------------------------------------------------
// Reads the keyboard refuses

TEST(SimulatorReads, ARequestOffTheRegisterBoundariesIsRefusedWithTheKeyboardsStatus)
{
    // A refused read is answered with command 0x47 and a single status byte: 4 when the address or
    // length does not match a register, 5 when the request starts outside the bank or runs past
    // its end, and 3 when the word count is 0 or above 32.
    auto sim = makeSim("Tova37,bl=1.6,fw=2.1");
    const auto map = editorMap(sim);
    const uint32_t curve2 = sim.registers().slot(1).address; // 32 words
    const uint32_t end = kRegisterBankEnd;
    struct Case
    {
        const char* what;
        int words;
        uint32_t address;
        uint8_t status;
    } cases[] = {
        {"not a multiple of 4", 32, curve2 + 2, 4},
        {"inside a register", 1, curve2 + 4, 4},
        {"too few words for the register", 1, curve2, 4},
        {"one register's length over two", 2, sim.registers().slot(4).address, 4},
        {"below the bank", 1, kRegisterBankBase - 4, 5},
        {"past the bank", 1, end, 5},
        {"running past the bank", 32, sim.registers().slot(102).address + 4, 5},
        {"no words", 0, curve2, 3},
        {"more words than any register", 33, curve2, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto replies = sim.receive(readRequest(sim.deviceByte(), c.words, c.address));
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0], frame(sim.deviceByte(), 0x47, {c.status}));
        // The editor, waiting for a register's words, finds the reply corrupted.
        EXPECT_EQ(parse(replies[0], map, c.words < 1 || c.words > 32 ? 1 : c.words).code, 9);
    }
    // A read request of the wrong size.
    const auto replies = sim.receive(frame(sim.deviceByte(), 0x07, {1, 0, 0}));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], frame(sim.deviceByte(), 0x47, {9}));
}

// ---------------------------------------------------------------------------------------------
// Writes by index

TEST(SimulatorWrites, AWriteTheEditorBuildsIsStoredAndAcknowledged)
{
    auto sim = makeSim("Tova25,bl=1.6,fw=2.1");
    const auto map = editorMap(sim);
    const sysex::RequestContext ctx{map, sim.deviceByte()};
    // The request is built by the editor, so this also checks that its checksum and packing match
    // what the simulator accepts.
    const uint32_t assign[2] = {0x7F1B0140u, 0x03u}; // CC 64 on channel 2, curve User 4
    const auto request = sysex::buildWriteRegister(ctx, map.assignRegister(3), assign, 2);
    ASSERT_TRUE(request.ok());
    const auto replies = sim.receive(request.bytes);
    ASSERT_EQ(replies.size(), 1u);
    const auto r = parse(replies[0], map);
    EXPECT_EQ(r.kind, sysex::ReplyKind::WriteAck);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(sim.registerWords(map.assignRegister(3)), (std::vector<uint32_t>{0x7F1B0140u, 0x03u}));

    // A 32-word curve with every bit pattern a point can have.
    uint32_t curve[32];
    // Every point differs: word i is 0x7F, then i, then 0x55, then 127 - i, so word 0 is
    // 0x7F00557F and word 31 is 0x7F1F5560.
    for (uint32_t i = 0; i < 32; ++i)
        curve[i] = 0x7F000000u | (i << 16) | (0x55u << 8) | (127u - i);
    ASSERT_TRUE(sim.receive(sysex::buildWriteRegister(ctx, map.regUserCurve3, curve, 32).bytes).size() == 1);
    EXPECT_EQ(sim.registerWords(map.regUserCurve3), std::vector<uint32_t>(curve, curve + 32));
}

TEST(SimulatorWrites, AMalformedWriteIsRefusedWithItsStatusAndChangesNothing)
{
    auto sim = makeSim("Tova37,bl=1.6,fw=2.1");
    const auto map = editorMap(sim);
    const uint8_t dev = sim.deviceByte();
    const uint8_t timing = map.regNoteToNoteLockTime;
    const Bytes one = packedWords({100});
    const Bytes two = packedWords({1, 2});
    // Builds the write payload by hand: index, count, the packed words and a checksum over the
    // packed bytes masked to 7 bits; a checksumDelta of 1 makes that checksum wrong.
    auto write = [&](uint8_t index, uint8_t count, const Bytes& data, int checksumDelta)
    {
        Bytes payload{index, count};
        payload.insert(payload.end(), data.begin(), data.end());
        payload.push_back(uint8_t((packing::checksum(data.data(), data.size()) + checksumDelta) & 0x7F));
        return frame(dev, 0x09, payload);
    };
    struct Case
    {
        const char* what;
        Bytes request;
        uint8_t index;
        uint8_t status;
    } cases[] = {
        {"index past the bank", write(103, 1, one, 0), 103, 13},
        {"one word for a two-word register", write(map.assignRegister(0), 1, one, 0), map.assignRegister(0),
         14},
        {"two words for a one-word register", write(timing, 2, two, 0), timing, 14},
        {"bad checksum", write(timing, 1, one, 1), timing, 2},
        {"count says two, one word sent", write(timing, 2, one, 0), timing, 3},
        {"no words", write(timing, 0, {}, 0), timing, 3},
        {"more words than any register", write(timing, 33, one, 0), timing, 3},
        {"index only", frame(dev, 0x09, {timing}), timing, 9},
    };
    const auto before = sim.registerWords(timing);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto replies = sim.receive(c.request);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0], frame(dev, 0x4A, {c.index, c.status}));
        EXPECT_EQ(parse(replies[0], map).code, c.status);
        EXPECT_EQ(sim.registerWords(timing), before);
        // Key 0's assignment keeps its factory words too, so no refused write leaks into another
        // register.
        EXPECT_EQ(sim.registerWords(map.assignRegister(0)), (std::vector<uint32_t>{0x7F010130u, 4u}));
    }
}

// ---------------------------------------------------------------------------------------------
// Resets

TEST(SimulatorReset, AssignmentsResetLeavesTheRestAndFactoryResetRestoresEverything)
{
    auto sim = makeSim("Tova37,bl=1.6,fw=2.1");
    const auto map = editorMap(sim);
    const sysex::RequestContext ctx{map, sim.deviceByte()};
    // The factory words are copied before the register is changed, so the reset can be checked
    // against them.
    const auto factory = sim.registerWords(map.assignRegister(5));
    sim.setRegisterWords(map.assignRegister(5), {0x12345678u, 1u});
    sim.setRegisterWords(map.regMidiConfig, {0x7FFu});
    sim.setRegisterWords(map.regNoteToNoteLockTime, {100u});

    // Each reset must be acknowledged with command 0x4C, its sub-code and status 0, and parsed by
    // the editor as a ResetAck carrying that sub-code.
    auto reset = [&](uint8_t subCode)
    {
        const auto replies = sim.receive(sysex::buildReset(ctx, subCode).bytes);
        EXPECT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies.at(0), frame(sim.deviceByte(), 0x4C, {subCode, 0}));
        const auto r = parse(replies.at(0), map);
        EXPECT_EQ(r.kind, sysex::ReplyKind::ResetAck);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.subCode, subCode);
    };
    // The assignments reset also brings the MIDI config back from 0x7FF to 0x10, but leaves the
    // note lock time at the 100 written above.
    reset(sysex::kResetAssignments);
    EXPECT_EQ(sim.registerWords(map.assignRegister(5)), factory);
    EXPECT_EQ(sim.registerWords(map.regMidiConfig), std::vector<uint32_t>{0x10u});
    EXPECT_EQ(sim.registerWords(map.regNoteToNoteLockTime), std::vector<uint32_t>{100u});

    reset(sysex::kResetEverything);
    EXPECT_EQ(sim.registerWords(map.regNoteToNoteLockTime), std::vector<uint32_t>{60u});
}

TEST(SimulatorReset, OldFirmwareResetsWithoutSubCodeAndAnswersShort)
{
    // On this oldest keyboard the device byte is 0, the editor sends a reset with an empty
    // payload, and the acknowledgement holds only the status byte.
    auto sim = makeSim("Tova,bl=1.4,fw=1.2");
    const auto map = editorMap(sim);
    sim.setRegisterWords(map.regNoteToNoteLockTime, {100u});
    const auto request = sysex::buildReset({map, 0}, sysex::kResetEverything);
    ASSERT_EQ(request.bytes, frame(0, 0x0B, {}));
    const auto replies = sim.receive(request.bytes);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], frame(0, 0x4C, {0}));
    EXPECT_EQ(parse(replies[0], map).code, 0);
    EXPECT_EQ(sim.registerWords(map.regNoteToNoteLockTime), std::vector<uint32_t>{60u});

    // A sub-code this firmware does not know of: refused, nothing reset.
    sim.setRegisterWords(map.regNoteToNoteLockTime, {100u});
    // An unknown sub-code 0x11 is refused with status 9, still in the short form without a
    // sub-code.
    EXPECT_EQ(sim.receive(frame(0, 0x0B, {0x11})).at(0), frame(0, 0x4C, {9}));
    EXPECT_EQ(sim.registerWords(map.regNoteToNoteLockTime), std::vector<uint32_t>{100u});
}

TEST(SimulatorReset, NewFirmwareRefusesAMissingOrUnknownSubCode)
{
    // With boot loader 1.6 and firmware 1.3 a reset needs a sub-code: none is refused as {0, 9},
    // an unknown 0x33 as {0x33, 8}, and register 40 keeps the 100 written to it.
    auto sim = makeSim("Tova25,bl=1.6,fw=1.3");
    sim.setRegisterWords(40, {100u});
    EXPECT_EQ(sim.receive(frame(1, 0x0B, {})).at(0), frame(1, 0x4C, {0, 9}));
    EXPECT_EQ(sim.receive(frame(1, 0x0B, {0x33})).at(0), frame(1, 0x4C, {0x33, 8}));
    EXPECT_EQ(sim.registerWords(40), std::vector<uint32_t>{100u});
}

// ---------------------------------------------------------------------------------------------
// What the keyboard does not answer

TEST(SimulatorRequests, StaysSilentForWhatItDoesNotHandle)
{
    // With default versions this model has device byte 4, so requests for byte 2 or 5 are
    // addressed to other keyboards.
    auto sim = makeSim("Tova Air 37 BLE");
    const Bytes silent[] = {
        frame(2, 0x00, {}),                               // identity for another keyboard's device byte
        frame(5, 0x13, {}),                               // not a request of the Bluetooth chip
        frame(4, 0x01, {0x7A, 0x7C, 0x55}),               // boot-loader commands
        frame(4, 0x08, {0x33, 0x44, 0x56}),               // restart with a wrong key
        frame(4, 0x0F, {0x33}),                           // motion sensor
        frame(4, 0x1F, {}),                               // no such command
        frame(4, 0x40, {}),                               // a reply, not a request
        {0xF0, 0x00, 0x20, 0x63, 0x0F, 0x04},             // truncated SysEx
        {0xF0, 0x00, 0x21, 0x63, 0x0F, 0x04, 0x00, 0xF7}, // another maker
        {0x90, 60, 100},                                  // a note
    };
    for (const auto& m : silent)
        EXPECT_TRUE(sim.receive(m).empty()) << hexBytes(m);
    // Every message is recorded in requestLog, including those left unanswered.
    EXPECT_EQ(sim.requestLog.size(), std::size(silent));
    // Its own device byte and 0 are both answered.
    EXPECT_EQ(sim.receive(frame(4, 0x00, {})).size(), 1u);
    EXPECT_EQ(sim.receive(frame(0, 0x00, {})).size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Faults

class SimulatorFaults : public ::testing::Test
{
protected:
    // Members are initialised in the order they are declared: the map is built from sim and ctx
    // from map, so they must stay declared in this order.
    KeyboardSimulator sim = makeSim("Tova37,bl=1.6,fw=2.1");
    RegisterMap map = editorMap(sim);
    sysex::RequestContext ctx{map, sim.deviceByte()};

    Bytes read(int index) { return sysex::buildReadRegister(ctx, index).bytes; }
    Bytes writeTiming(uint32_t ms)
    {
        return sysex::buildWriteRegister(ctx, map.regNoteToNoteLockTime, &ms, 1).bytes;
    }
};

TEST_F(SimulatorFaults, DroppedLateAndDuplicatedRepliesAreUsedUpOneReplyAtATime)
{
    const auto r = read(map.regMidiConfig);
    // The reply with no faults set, kept to compare every faulted reply against.
    const auto normal = sim.receive(r);

    // Each fault counter is used up one reply at a time: one drop swallows one reply and the next
    // is normal again.
    sim.faults.dropReplies = 1;
    EXPECT_TRUE(sim.receive(r).empty());
    EXPECT_EQ(sim.receive(r), normal);

    // Two late replies are held back (the read's and then the 30-byte identity reply) and
    // releaseLate hands them over in arrival order, only once.
    sim.faults.lateReplies = 2;
    EXPECT_TRUE(sim.receive(r).empty());
    EXPECT_TRUE(sim.receive(sysex::buildIdentify().bytes).empty());
    EXPECT_EQ(sim.lateCount(), 2);
    const auto late = sim.releaseLate();
    ASSERT_EQ(late.size(), 2u);
    EXPECT_EQ(late[0], normal[0]);
    EXPECT_EQ(late[1].size(), 30u);
    EXPECT_TRUE(sim.releaseLate().empty());

    // One duplicate sends the same reply twice, and the next read gets a single reply again.
    sim.faults.duplicateReplies = 1;
    const auto twice = sim.receive(r);
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0], normal[0]);
    EXPECT_EQ(twice[1], normal[0]);
    EXPECT_EQ(sim.receive(r), normal);
}

TEST_F(SimulatorFaults, ABadChecksumHitsOnlyReadReplies)
{
    // The write's ack is left untouched and does not use up the counter, so the first read gets
    // status 2 and the second is clean.
    sim.faults.badChecksumReplies = 1;
    EXPECT_EQ(parse(sim.receive(writeTiming(80)).at(0), map).code, 0); // a write is not touched
    EXPECT_EQ(parse(sim.receive(read(map.regUserCurve2)).at(0), map, 32).code, 2);
    EXPECT_EQ(parse(sim.receive(read(map.regUserCurve2)).at(0), map, 32).code, 0);
}

TEST_F(SimulatorFaults, AForcedStatusRefusesTheNextWriteOrResetOnly)
{
    // A forced status refuses one write without storing it, then errorStatus goes back to -1 and
    // the same write succeeds.
    sim.faults.errorStatus = 7;
    EXPECT_EQ(parse(sim.receive(writeTiming(80)).at(0), map).code, 7);
    EXPECT_EQ(sim.registerWords(map.regNoteToNoteLockTime), std::vector<uint32_t>{60u});
    EXPECT_EQ(sim.faults.errorStatus, -1);
    EXPECT_EQ(parse(sim.receive(writeTiming(80)).at(0), map).code, 0);

    sim.faults.errorStatus = 12;
    // A read neither fails nor uses up the forced status, so the reset after it gets status 12 and
    // leaves the 80 written earlier in place.
    EXPECT_EQ(parse(sim.receive(read(map.regMidiConfig)).at(0), map).code, 0); // reads pass
    EXPECT_EQ(parse(sim.receive(sysex::buildReset(ctx).bytes).at(0), map).code, 12);
    EXPECT_EQ(sim.registerWords(map.regNoteToNoteLockTime), std::vector<uint32_t>{80u});
}

TEST_F(SimulatorFaults, UnplugsWhenTheNthRequestArrivesAndAnswersAgainOnceReplugged)
{
    int unplugs = 0;
    sim.onUnplug = [&] { ++unplugs; };
    // With unplugAfterRequests 2 the second request unplugs the keyboard and is not answered;
    // onUnplug runs once, and requests sent while unplugged are still logged (3 in all).
    sim.faults.unplugAfterRequests = 2;
    EXPECT_EQ(sim.receive(read(map.regMidiConfig)).size(), 1u);
    EXPECT_TRUE(sim.receive(read(map.regMidiConfig)).empty());
    EXPECT_FALSE(sim.isPluggedIn());
    EXPECT_EQ(unplugs, 1);
    EXPECT_TRUE(sim.receive(read(map.regMidiConfig)).empty());
    EXPECT_EQ(sim.requestLog.size(), 3u);

    // replug() makes the keyboard answer again without calling onUnplug.
    sim.replug();
    EXPECT_EQ(sim.receive(read(map.regMidiConfig)).size(), 1u);
    EXPECT_EQ(unplugs, 1);

    // Unplugging loses the replies held back.
    sim.faults.lateReplies = 1;
    sim.receive(read(map.regMidiConfig));
    // A manual unplug also calls onUnplug and discards the reply held back as late.
    sim.unplug();
    EXPECT_EQ(sim.lateCount(), 0);
    EXPECT_EQ(unplugs, 2);
}

// ---------------------------------------------------------------------------------------------
// Strict mode

TEST(SimulatorStrict, AnswersOnlyTheExpectedRequestsInOrderAndRecordsTheRest)
{
    auto sim = makeSim("Tova25,bl=1.6,fw=2.1");
    const auto map = editorMap(sim);
    const sysex::RequestContext ctx{map, sim.deviceByte()};
    // In strict mode requests must match the expectations in order, given either as exact bytes or
    // as a predicate; a mismatch is refused, noted in unexpectedRequests and leaves the
    // expectation waiting.
    sim.strict = true;
    sim.expectRequest(sysex::buildIdentify().bytes, "identity");
    // Byte 6 of a frame is the command byte, and 0x07 is a read.
    sim.expectRequest([](const Bytes& m) { return m.size() > 6 && m[6] == 0x07; }, "a read");

    EXPECT_TRUE(sim.receive(sysex::buildReset(ctx).bytes).empty()); // not the identity
    ASSERT_EQ(sim.unexpectedRequests.size(), 1);
    EXPECT_TRUE(sim.unexpectedRequests[0].contains("expected identity")) << sim.unexpectedRequests[0];
    EXPECT_EQ(sim.expectationsLeft(), 2);

    EXPECT_EQ(sim.receive(sysex::buildIdentify().bytes).size(), 1u);
    EXPECT_EQ(sim.receive(sysex::buildReadRegister(ctx, 0).bytes).size(), 1u);
    EXPECT_EQ(sim.expectationsLeft(), 0);
    // Once all expectations are used up, even a valid identity request is refused, noted as
    // "nothing more expected".
    EXPECT_TRUE(sim.receive(sysex::buildIdentify().bytes).empty());
    EXPECT_EQ(sim.unexpectedRequests.size(), 2);
    EXPECT_TRUE(sim.unexpectedRequests[1].contains("nothing more expected"));
    // The refused reset did nothing.
    EXPECT_EQ(sim.requestLog.size(), 4u);
}

} // namespace
} // namespace tova::sim
