/*
 * Checks the SysEx request builders, which each return a Request holding a result code, the framed
 * bytes to send, the device byte expected in the reply and, for write validation, a message. A
 * code of 0 comes with bytes; refusals use 8, 9, 13, 14 or 15 and leave the bytes empty. Helpers
 * build register maps for keyboards of chosen boot loader and firmware versions, and assemble
 * expected frames. Each case goes through a named builder and through the generic buildCommand.
 * The firmware (0x05) and Bluetooth (0x12) block builders advance a cursor the caller keeps
 * between calls, so tests call them until they are refused with 8.
 */
#include "core/Packing.h"
#include "core/SysexCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tova;
using namespace tova::sysex;

namespace
{

using Bytes = std::vector<uint8_t>;

// Sets only key count, Air flag and the two versions on a default DeviceIdentity, so every other
// identity field keeps its default when buildRegisterMap derives register indices.
RegisterMap mapFor(int keys, bool air, float bl, float fw)
{
    DeviceIdentity id;
    id.keyCount = keys;
    id.isAir = air;
    id.bootLoaderVersion = bl;
    id.firmwareVersion = fw;
    return buildRegisterMap(id);
}

// F0 00 20 63 0F <device> <body...> F7
Bytes frame(uint8_t device, std::initializer_list<uint8_t> body)
{
    // Six header bytes, then the body, then 0xF7: frame(2, {0x0B, 0x11}) is 9 bytes long.
    Bytes b{0xF0, 0x00, 0x20, 0x63, 0x0F, device};
    for (uint8_t x : body)
        b.push_back(x);
    b.push_back(0xF7);
    return b;
}

// The buffer is sized by kWordBytes so it matches whatever packWord writes; read tests splice it
// into an expected frame as the packed address.
Bytes packed(uint32_t word)
{
    Bytes b(packing::kWordBytes);
    packing::packWord(word, b.data());
    return b;
}

// The maps the conditions depend on: boot loader above, at and below 1.5; firmware on both sides
// of 1.25 (reset sub-code).
const RegisterMap kUsb37 = mapFor(37, false, 1.6f, 2.1f);
// Boot loader exactly 1.5, so conditions that need a boot loader above 1.5 are refused here while
// the Bluetooth data block, which accepts 1.5, is not.
const RegisterMap kBl15 = mapFor(25, true, 1.5f, 2.1f);
// Firmware 1.2 gives a reset with no sub-code; boot loader 1.4 is below every boot loader
// condition tested.
const RegisterMap kOld = mapFor(25, false, 1.4f, 1.2f);

// Each case is a builder lambda rather than a built Request, so the request is made inside the
// test's SCOPED_TRACE and a failure names its label.
struct RequestCase
{
    const char* label;
    std::function<Request()> build;
    int code;
    Bytes bytes;                // when code is 0
    uint8_t expectedDevice = 0; // when code is 0
};

// The second member of each context is the keyboard's device byte, which the fixed-key frames
// carry; 0x80 is not a 7-bit data byte, so its case expects code 9.
std::vector<RequestCase> requestCases()
{
    const RequestContext usb{kUsb37, 2};
    const RequestContext bl15{kBl15, 3};
    const RequestContext old{kOld, 0};
    const RequestContext highDevice{kUsb37, 0x80};
    return {
        // Identity: device 0 whatever the keyboard's device byte, any device may answer.
        {"identify", [] { return buildIdentify(); }, 0, frame(0, {0x00}), kAnyDevice},
        {"identify via command", [=] { return buildCommand(usb, 0x00, 0, nullptr, 0); }, 0, frame(0, {0x00}),
         kAnyDevice},
        // Fixed keys.
        {"start programming", [=] { return buildStartProgramming(usb); }, 0,
         frame(2, {0x01, 0x7A, 0x7C, 0x55}), 2},
        {"erase", [=] { return buildEraseFlash(usb); }, 0, frame(2, {0x04, 0x70, 0x72, 0x74}), 2},
        {"finish programming", [=] { return buildFinishProgramming(usb); }, 0,
         frame(2, {0x06, 0x55, 0x7C, 0x7A}), 2},
        {"restart boot loader", [=] { return buildRestartBootLoader(usb); }, 0,
         frame(2, {0x08, 0x33, 0x44, 0x55}), 2},
        // Reset: a sub-code only after firmware 1.2.
        {"reset fw 2.1", [=] { return buildReset(usb); }, 0, frame(2, {0x0B, 0x11}), 2},
        {"reset assignments", [=] { return buildReset(usb, kResetAssignments); }, 0, frame(2, {0x0B, 0x22}),
         2},
        {"reset fw 1.2", [=] { return buildReset(old); }, 0, frame(0, {0x0B}), 0},
        {"reset fw 1.3",
         [] {
             // This map shares boot loader 1.4 with kOld and differs only in firmware, so the
             // sub-code appearing here shows that firmware alone decides it.
             return buildReset({mapFor(25, false, 1.4f, 1.3f), 0});
         },
         0, frame(0, {0x0B, 0x11}), 0},
        // Motion sensor: boot loader above 1.5 and one of its two sub-codes.
        {"motion calibrate", [=] { return buildMotionSensor(usb, kMotionCalibrate); }, 0,
         frame(2, {0x0F, 0x33}), 2},
        {"motion 0x44", [=] { return buildMotionSensor(usb, 0x44); }, 0, frame(2, {0x0F, 0x44}), 2},
        {"motion other sub-code", [=] { return buildMotionSensor(usb, 0x34); }, 8, {}},
        {"motion bl 1.5", [=] { return buildMotionSensor(bl15, kMotionCalibrate); }, 8, {}},
        // Bluetooth update start and finish: boot loader above 1.5.
        {"bt start", [=] { return buildBtStartUpdate(usb); }, 0, frame(2, {0x10, 0x01, 0x7C, 0x7A, 0x55}), 2},
        {"bt start bl 1.5", [=] { return buildBtStartUpdate(bl15); }, 8, {}},
        {"bt finish", [=] { return buildBtFinishUpdate(usb); }, 0, frame(2, {0x13, 0x55, 0x7A, 0x7C}), 2},
        {"bt finish bl 1.5", [=] { return buildBtFinishUpdate(bl15); }, 8, {}},
        {"bt finish bl 1.4", [=] { return buildBtFinishUpdate(old); }, 8, {}},
        // The Bluetooth chip is device 5, whatever the keyboard's device byte.
        {"bt status", [=] { return buildBtStatus(usb); }, 0, frame(5, {0x14}), 5},
        {"bt params", [=] { return buildBtConnectionParams(usb); }, 0, frame(5, {0x17}), 5},
        {"bt status not device 5", [=] { return buildBtStatus(usb, 2); }, 8, {}},
        {"bt params not device 5", [=] { return buildBtConnectionParams(usb, 0); }, 8, {}},
        // Anything that is not a data byte would break the SysEx on the wire.
        {"device byte 0x80", [=] { return buildStartProgramming(highDevice); }, 9, {}},
        {"reset sub-code 0x80", [=] { return buildReset(usb, 0x80); }, 9, {}},
        {"bt start argument 0xF7", [=] { return buildBtStartUpdate(usb, 0xF7); }, 9, {}},
    };
}

// Device bytes are compared as int so gtest prints numbers, not characters. A refused request is
// checked only for empty bytes; its message is not compared here.
void expectRequest(const Request& r, int code, const Bytes& bytes, uint8_t expectedDevice)
{
    EXPECT_EQ(r.code, code);
    if (code == 0)
    {
        EXPECT_EQ(r.bytes, bytes);
        EXPECT_EQ(int(r.expectedDeviceByte), int(expectedDevice));
    }
    else
    {
        EXPECT_TRUE(r.bytes.empty()) << "a refused request has nothing to send";
    }
}

} // namespace

// Runs every table row; codes 8 (condition not met) and 9 (a byte above 0x7F) both expect empty
// bytes.
TEST(SysexRequest, EveryFixedRequestHasItsExactBytesOrIsRefused)
{
    for (const auto& c : requestCases())
    {
        SCOPED_TRACE(c.label);
        expectRequest(c.build(), c.code, c.bytes, c.expectedDevice);
    }
}

// The argument slot of buildCommand carries whatever the named builder takes: the reset or motion
// sub-code, the Bluetooth start argument, the device byte for 0x14 and 0x17, and the register
// index for 0x07.
TEST(SysexRequest, GenericEntryMatchesTheNamedBuilders)
{
    const RequestContext ctx{kUsb37, 1};
    const struct
    {
        int code;
        uint8_t argument;
        Request expected;
    } cases[] = {
        {0x01, 0, buildStartProgramming(ctx)},
        {0x04, 0, buildEraseFlash(ctx)},
        {0x06, 0, buildFinishProgramming(ctx)},
        {0x08, 0, buildRestartBootLoader(ctx)},
        {0x0B, 0x22, buildReset(ctx, 0x22)},
        {0x0F, 0x33, buildMotionSensor(ctx, 0x33)},
        {0x10, 1, buildBtStartUpdate(ctx, 1)},
        {0x13, 0, buildBtFinishUpdate(ctx)},
        {0x14, 5, buildBtStatus(ctx, 5)},
        {0x17, 5, buildBtConnectionParams(ctx, 5)},
        {0x07, kUsb37.regMidiConfig, buildReadRegister(ctx, kUsb37.regMidiConfig)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        // The value count is 1 only for 0x07, where it is the word count of regMidiConfig; any
        // other count for that register is refused with 14.
        const Request r = buildCommand(ctx, c.code, c.argument, nullptr, c.code == 0x07 ? 1 : 0);
        // Guards against a refused named builder, whose empty bytes would otherwise compare equal
        // to a refused generic result.
        ASSERT_TRUE(c.expected.ok());
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.bytes, c.expected.bytes);
        EXPECT_EQ(r.expectedDeviceByte, c.expected.expectedDeviceByte);
    }
}

TEST(SysexRequest, CodesOutsideTheRequestTableAreRefusedWith8)
{
    const RequestContext ctx{kUsb37, 0};
    const uint32_t value = 0;
    // Reply codes, gaps in the table, and codes that do not fit the five command bits.
    for (int code :
         {0x02, 0x03, 0x0A, 0x0C, 0x0D, 0x0E, 0x11, 0x15, 0x16, 0x18, 0x1B, 0x1F, 0x20, 0x40, -1, 256})
    {
        SCOPED_TRACE(code);
        // A value pointer and a count of 1 are passed so that only the code can cause the refusal,
        // not missing values or a wrong length.
        const Request r = buildCommand(ctx, code, 0, &value, 1);
        EXPECT_EQ(r.code, 8);
        EXPECT_TRUE(r.bytes.empty());
    }
}

// ---- read register -------------------------------------------------------------------------

TEST(SysexRequest, ReadCarriesWordCountAndPackedByteAddress)
{
    // Index 3 gives 0x08080000 + 3 × 32 × 4 = 0x08080180, and index 45 gives 0x08080000 + 4 × 169
    // = 0x080802A4.
    const RequestContext ctx{kUsb37, 2};
    // Addresses worked out from the register list of a 37-key USB keyboard: 4 curves of 32
    // words, then 41 one-word gain registers before regMidiConfig.
    const struct
    {
        int index;
        uint8_t words;
        uint32_t address;
    } cases[] = {
        {0, 32, 0x08080000u},                   // regUserCurve1
        {3, 32, 0x08080180u},                   // regUserCurve4
        {45, 1, 0x08080000u + 4u * (128 + 41)}, // regMidiConfig
        {56, 2, 0x08080000u + 4u * (128 + 52)}, // regAssign of key 0
        {102, 32, 0x080804BCu - 4u * 32},       // regAftertouchCurve: ends exactly at the bank's end
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        const Request r = buildReadRegister(ctx, c.index);
        ASSERT_EQ(r.code, 0);
        // The packed address goes before the trailing 0xF7 (end() - 1), after the command byte and
        // word count.
        Bytes expected = frame(2, {0x07, c.words});
        const Bytes address = packed(c.address);
        expected.insert(expected.end() - 1, address.begin(), address.end());
        EXPECT_EQ(r.bytes, expected);
        EXPECT_EQ(r.expectedDeviceByte, 2);
    }
    // One exact message, spelled out.
    EXPECT_EQ(buildReadRegister(ctx, 45).bytes, frame(2, {0x07, 0x01, 0x04, 0x2A, 0x00, 0x02, 0x04}));
}

// Index 255 with 0 words gives 15 and not 14, so an out-of-range address is reported before a
// wrong length; index 102 is valid and 103 is not, so this map has 103 registers.
TEST(SysexRequest, ReadIsRefusedOnLengthOrAddress)
{
    const RequestContext ctx{kUsb37, 0};
    const struct
    {
        const char* label;
        int index, words, code;
    } cases[] = {
        {"wrong length", 45, 2, 14},
        {"curve read as one word", 0, 1, 14},
        {"past the map", 103, 1, 15},
        {"far past the map", 255, 0, 15},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Request r = buildCommand(ctx, 0x07, uint8_t(c.index), nullptr, c.words);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.bytes.empty());
    }
    // buildReadRegister takes an int, so -1 and 1000 reach it without the uint8_t cast that
    // buildCommand's argument imposes.
    EXPECT_EQ(buildReadRegister(ctx, -1).code, 15);
    EXPECT_EQ(buildReadRegister(ctx, 103).code, 15);
    EXPECT_EQ(buildReadRegister(ctx, 1000).code, 15);
}

// ---- write register ------------------------------------------------------------------------

TEST(SysexRequest, WriteCarriesIndexCountPackedWordsAndChecksum)
{
    // A write frame carries 0x09, the register index, the word count, 5 bytes per packed word and
    // a checksum byte before 0xF7.
    const RequestContext ctx{kUsb37, 2};
    const uint32_t midiConfig = 0x0F05; // channel 5, transpose and aftertouch options set
    EXPECT_EQ(buildWriteRegister(ctx, 45, &midiConfig, 1).bytes,
              frame(2, {0x09, 45, 0x01, 0x05, 0x70, 0x01, 0x00, 0x00, 0x76}));
    // Index 4 is the first one-word gain register after the four curves; 930 lies within the range
    // that starts at 341.
    const uint32_t gain = 930;
    EXPECT_EQ(buildWriteRegister(ctx, 4, &gain, 1).bytes,
              frame(2, {0x09, 0x04, 0x01, 0x02, 0x3A, 0x00, 0x00, 0x00, 0x3C}));

    // A 32-word curve: 171 bytes, the checksum over all 160 packed bytes.
    uint32_t curve[32];
    // Each word differs from its neighbours, so words packed out of order would fail the unpack
    // check below.
    for (int i = 0; i < 32; ++i)
        curve[i] = 0x7F7F7F7Fu - uint32_t(i);
    // 171 bytes = 6 header + command + index + count (9), then 32 × 5 = 160 packed bytes, checksum
    // and 0xF7.
    const Request r = buildCommand(ctx, 0x09, 0, curve, 32);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.bytes.size(), 171u);
    EXPECT_EQ(r.bytes[7], 0);
    EXPECT_EQ(r.bytes[8], 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(packing::unpackWord(&r.bytes[size_t(9 + 5 * i)]), curve[i]);
    EXPECT_EQ(r.bytes[169], packing::checksum(&r.bytes[9], 160));
    EXPECT_EQ(r.bytes[170], 0xF7);
}

// Code 13 is a value refused by a register rule, 14 a wrong word count, 15 a bad index or null
// values; each case also checks the message text.
TEST(SysexRequest, WriteIsRefusedByValidationWithItsMessage)
{
    const RequestContext ctx{kUsb37, 0};
    // 340 is one below the lowest gain accepted and 341 is accepted (checked at the end); 6 is
    // refused as a velocity curve index for register 46.
    const uint32_t low = 340, ok = 341, two[2] = {0, 0}, badVelocity = 6;
    const struct
    {
        const char* label;
        int index;
        const uint32_t* values;
        int words, code;
        const char* message;
    } cases[] = {
        {"gain 340", 4, &low, 1, 13, "Key gain is out of range"},
        {"length", 45, two, 2, 14, "Wrong parameter length (should be 1)"},
        {"no values", 45, nullptr, 1, 15, "Missing parameter value !"},
        {"past the map", 103, &ok, 1, 15, "Wrong parameter address (out of range)"},
        {"negative index", -1, &ok, 1, 15, "Wrong parameter address (out of range)"},
        {"velocity curve", 46, &badVelocity, 1, 13, "Velocity curve index is out of range"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Request r = buildWriteRegister(ctx, c.index, c.values, c.words);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, juce::String(c.message));
        EXPECT_TRUE(r.bytes.empty());
    }
    // A register that no rule covers is refused without a message: regMiscOptions at bl 1.5.
    const RequestContext bl15{mapFor(37, false, 1.5f, 2.1f), 0};
    const uint32_t zero = 0;
    // This map has boot loader 1.5 and the Bluetooth-less USB layout; regMiscOptions gives 13 with
    // an empty message.
    const Request misc = buildWriteRegister(bl15, bl15.map.regMiscOptions, &zero, 1);
    EXPECT_EQ(misc.code, 13);
    EXPECT_TRUE(misc.message.isEmpty());
    EXPECT_TRUE(buildWriteRegister(ctx, 4, &ok, 1).ok());
}

// ---- 0x05 firmware blocks ------------------------------------------------------------------

namespace
{

// Byte i is (i × 7 + 3) mod 256, 3, 10, 17, ..., so neighbouring bytes differ and a shifted or
// reordered byte shows up.
Bytes image(size_t size)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = uint8_t(i * 7 + 3);
    return b;
}

// Builds a word least significant byte first and reads zero past the image's end, matching the
// zero-filled final word: for a 130-byte image the word at 128 holds bytes 128 and 129 and two
// zeros.
uint32_t littleEndian(const Bytes& img, size_t at)
{
    uint32_t w = 0;
    for (size_t i = 0; i < 4; ++i)
        w |= uint32_t(at + i < img.size() ? img[at + i] : 0) << (8 * i);
    return w;
}

} // namespace

TEST(SysexRequest, ProgramBlockPacksLittleEndianWordsWithChecksum)
{
    const RequestContext ctx{kUsb37, 0};
    const Bytes img{0x01, 0x02, 0x03, 0x04};
    uint32_t cursor = 0;
    const Request r = buildProgramBlock(ctx, img.data(), img.size(), cursor);
    ASSERT_EQ(r.code, 0);
    // 0x04030201 packed: 1, 0x20, 0x60, 0x00, 0x02; checksum 0x03.
    EXPECT_EQ(r.bytes, frame(0, {0x05, 0x01, 0x01, 0x20, 0x60, 0x00, 0x02, 0x03}));
    // The cursor moves past the 4 bytes sent; a call with the cursor at the end is refused with 8
    // and leaves it at 4.
    EXPECT_EQ(cursor, 4u);
    EXPECT_EQ(buildProgramBlock(ctx, img.data(), img.size(), cursor).code, 8) << "nothing left to send";
    EXPECT_EQ(cursor, 4u);
}

// Each block takes up to 128 bytes as up to 32 four-byte words; a tail of 1 to 3 bytes still
// becomes one word.
TEST(SysexRequest, ProgramBlocksWalkTheImageIn128ByteSteps)
{
    const RequestContext ctx{kUsb37, 1};
    const struct
    {
        size_t size;
        std::vector<int> wordCounts; // one per block
    } cases[] = {
        {128, {32}},    {256, {32, 32}}, // exactly 128 x k bytes: k blocks
        {132, {32, 1}},                  // a 128-byte block and a 4-byte block
        {4, {1}},       {130, {32, 1}},  // a 2-byte tail becomes one zero-filled word
        {3, {1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        const Bytes img = image(c.size);
        uint32_t cursor = 0;
        for (size_t block = 0; block < c.wordCounts.size(); ++block)
        {
            const uint32_t start = cursor;
            const Request r = buildProgramBlock(ctx, img.data(), img.size(), cursor);
            ASSERT_EQ(r.code, 0);
            const int n = c.wordCounts[block];
            // 7 bytes of header and command, a word-count byte, 5 bytes per word, checksum and
            // 0xF7: a full block of 32 words is 170 bytes.
            ASSERT_EQ(r.bytes.size(), size_t(7 + 1 + 5 * n + 1 + 1));
            EXPECT_EQ(r.bytes[5], 1);
            EXPECT_EQ(r.bytes[6], 0x05);
            EXPECT_EQ(r.bytes[7], n);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(packing::unpackWord(&r.bytes[size_t(8 + 5 * i)]),
                          littleEndian(img, start + 4u * unsigned(i)));
            EXPECT_EQ(r.bytes[size_t(8 + 5 * n)], packing::checksum(&r.bytes[8], size_t(5 * n)));
            // The cursor stops at the image size, not at the padded word end: a 130-byte image
            // ends at 130, though its last block sends 4 bytes.
            EXPECT_EQ(cursor, std::min<uint32_t>(start + 128, uint32_t(c.size)));
        }
        EXPECT_EQ(buildProgramBlock(ctx, img.data(), img.size(), cursor).code, 8);
    }
}

// Values are taken as words: 1 to 32 are accepted, while 33, 0 and a null pointer are refused with
// 8.
TEST(SysexRequest, ProgramBlockFromValues)
{
    const RequestContext ctx{kUsb37, 0};
    const uint32_t words[33] = {0xFFFFFFFFu};
    EXPECT_EQ(buildCommand(ctx, 0x05, 0, words, 1).bytes,
              frame(0, {0x05, 0x01, 0x0F, 0x7F, 0x7F, 0x7F, 0x7F, 11}));
    EXPECT_EQ(buildCommand(ctx, 0x05, 0, words, 32).code, 0);
    EXPECT_EQ(buildCommand(ctx, 0x05, 0, words, 33).code, 8);
    EXPECT_EQ(buildCommand(ctx, 0x05, 0, words, 0).code, 8);
    EXPECT_EQ(buildCommand(ctx, 0x05, 0, nullptr, 1).code, 8);
}

// ---- 0x12 Bluetooth blocks -----------------------------------------------------------------

TEST(SysexRequest, BtBlockNibblePacksItsBytesWithChecksum)
{
    const RequestContext ctx{kUsb37, 0};
    const Bytes img{0x21, 0xAB, 0x00, 0xFF};
    uint32_t cursor = 0;
    const Request r = buildBtDataBlock(ctx, img.data(), img.size(), cursor);
    ASSERT_EQ(r.code, 0);
    // Each byte becomes two bytes, low nibble first: 0x21 gives 0x01 0x02 and 0xAB gives 0x0B
    // 0x0A; the count byte 0x04 counts bytes, not nibbles.
    EXPECT_EQ(r.bytes, frame(0, {0x12, 0x04, 0x01, 0x02, 0x0B, 0x0A, 0x00, 0x00, 0x0F, 0x0F, 0x36}));
    EXPECT_EQ(cursor, 4u);
}

// Boot loader 1.5 is accepted here. A refusal leaves the cursor at 0; an accepted call sends the
// whole 64-byte image and moves it to 64.
TEST(SysexRequest, BtBlockNeedsBootLoader15)
{
    const Bytes img = image(64);
    const std::pair<float, int> cases[] = {{1.4f, 8}, {1.5f, 0}, {1.6f, 0}};
    for (const auto& [bl, code] : cases)
    {
        const RequestContext ctx{mapFor(25, true, bl, 2.1f), 0};
        uint32_t cursor = 0;
        EXPECT_EQ(buildBtDataBlock(ctx, img.data(), img.size(), cursor).code, code) << bl;
        EXPECT_EQ(cursor, code == 0 ? 64u : 0u);
    }
}

// Blocks take up to 64 bytes and stop at each multiple of 32768. A short last block is padded with
// zeros (22 to 24, 1 to 2, 3 to 6), while a block cut at a boundary is not, and the cursor moves
// by the padded count.
TEST(SysexRequest, BtBlocksSizesAtTheEndAndAtTheBankBoundary)
{
    const RequestContext ctx{kUsb37, 0};
    const struct
    {
        const char* label;
        size_t imageSize;
        uint32_t cursor;
        int count; // byte count sent
        uint32_t nextCursor;
    } cases[] = {
        {"full block", 1000, 0, 64, 64},
        {"last block, multiple of 4", 72, 64, 8, 72},
        {"last block of 22: padded by 2", 150, 128, 24, 152},
        {"last block of 1: padded by 1", 129, 128, 2, 130},
        {"last block of 3: padded by 3", 67, 64, 6, 70},
        {"ends exactly on the boundary", 40000, 32704, 64, 32768},
        {"would pass the boundary: cut to it", 40000, 32758, 10, 32768},
        {"from the boundary on", 40000, 32768, 64, 32832},
        {"second boundary", 70000, 65530, 6, 65536},
        {"cut block that is not the last is not padded", 32770, 32760, 8, 32768},
        {"then the last two bytes, padded", 32770, 32768, 4, 32772},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Bytes img = image(c.imageSize);
        uint32_t cursor = c.cursor;
        const Request r = buildBtDataBlock(ctx, img.data(), img.size(), cursor);
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.bytes[7], c.count);
        ASSERT_EQ(r.bytes.size(), size_t(7 + 1 + 2 * c.count + 1 + 1));
        // The bytes taken from the image: at cursor 128 of a 150-byte image, 22 are real and the 2
        // padding bytes must unpack to 0.
        const size_t real = std::min<size_t>(size_t(c.count), c.imageSize - c.cursor);
        for (size_t i = 0; i < size_t(c.count); ++i)
            EXPECT_EQ(packing::unpackNibbles(&r.bytes[8 + 2 * i]), i < real ? img[c.cursor + i] : 0) << i;
        EXPECT_EQ(r.bytes[size_t(8 + 2 * c.count)], packing::checksum(&r.bytes[8], size_t(2 * c.count)));
        EXPECT_EQ(cursor, c.nextCursor);
    }
}

TEST(SysexRequest, BtBlocksCarryTheWholeImageAndNeverStraddleABoundary)
{
    const RequestContext ctx{kUsb37, 0};
    for (size_t size :
         {size_t(1), size_t(4), size_t(63), size_t(64), size_t(65), size_t(200), size_t(32768 + 130)})
    {
        SCOPED_TRACE(size);
        const Bytes img = image(size);
        Bytes received;
        uint32_t cursor = 0;
        int blocks = 0;
        while (cursor < size)
        {
            const uint32_t start = cursor;
            const Request r = buildBtDataBlock(ctx, img.data(), img.size(), cursor);
            ASSERT_EQ(r.code, 0);
            ASSERT_GT(cursor, start);
            // The cursor can pass the image end after padding, so it is clamped before finding the
            // bank of the last real byte; a block that crossed 32768 would put start and end in
            // different banks.
            EXPECT_EQ(start / 32768, (std::min<uint32_t>(cursor, uint32_t(size)) - 1) / 32768);
            for (int i = 0; i < r.bytes[7]; ++i)
                received.push_back(packing::unpackNibbles(&r.bytes[size_t(8 + 2 * i)]));
            ++blocks;
        }
        // Since 32768 is a multiple of 64, the boundary adds no blocks for these sizes: 32898
        // bytes give 512 full blocks plus 64, 64 and 2, or 515.
        EXPECT_EQ(int(blocks), int((size + 63) / 64));
        // Padding can make received longer than the image; the extra bytes must all be zero.
        ASSERT_GE(received.size(), size);
        EXPECT_TRUE(std::equal(img.begin(), img.end(), received.begin()));
        EXPECT_TRUE(
            std::all_of(received.begin() + long(size), received.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(buildBtDataBlock(ctx, img.data(), img.size(), cursor).code, 8);
    }
}

// Values are taken as bytes: 1 to 64 are accepted, and a count of 65 or 0, a value above 0xFF, or
// a boot loader of 1.4 is refused with 8.
TEST(SysexRequest, BtBlockFromValues)
{
    const RequestContext ctx{kUsb37, 0};
    const uint32_t bytes[65] = {0x21, 0xAB, 0x00, 0xFF};
    EXPECT_EQ(buildCommand(ctx, 0x12, 0, bytes, 4).bytes,
              frame(0, {0x12, 0x04, 0x01, 0x02, 0x0B, 0x0A, 0x00, 0x00, 0x0F, 0x0F, 0x36}));
    EXPECT_EQ(buildCommand(ctx, 0x12, 0, bytes, 3).bytes[7], 6) << "sent alone, padded like a last block";
    EXPECT_EQ(buildCommand(ctx, 0x12, 0, bytes, 64).code, 0);
    EXPECT_EQ(buildCommand(ctx, 0x12, 0, bytes, 65).code, 8);
    EXPECT_EQ(buildCommand(ctx, 0x12, 0, bytes, 0).code, 8);
    const uint32_t notAByte = 0x100;
    EXPECT_EQ(buildCommand(ctx, 0x12, 0, &notAByte, 1).code, 8);
    EXPECT_EQ(buildCommand({kOld, 0}, 0x12, 0, bytes, 4).code, 8);
}
