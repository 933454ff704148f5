/*
 * Tests parseReply, which sorts a SysEx message into a ReplyKind and a result code. It uses a
 * ParseContext that gives the expected device byte, the expected word count and the firmware
 * version. The helpers build replies with the fixed header, packed words and checksums through
 * packing::PackedWriter, and validReplies holds one good message of each kind with the index of
 * its F7. Most tests derive damaged variants from these: a wrong or lost end byte, truncation, bad
 * header bytes and excess length. In these tests, code 9 marks a malformed message whose kind is
 * still reported, and 10 marks a reply that the context or mode did not expect.
 */
#include "core/Packing.h"
#include "core/SysexCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <set>

using namespace tova;
using namespace tova::sysex;

namespace
{

using Bytes = std::vector<uint8_t>;

// F0 00 20 63 0F <device> <command> <payload...> F7
Bytes reply(uint8_t device, uint8_t command, const Bytes& payload = {})
{
    // Seven header bytes come before the payload; the header test below names bytes 1 to 3
    // manufacturer bytes and byte 4 the product family.
    Bytes b{0xF0, 0x00, 0x20, 0x63, 0x0F, device, command};
    b.insert(b.end(), payload.begin(), payload.end());
    b.push_back(0xF7);
    return b;
}

// Each word takes five bytes, as the offsets show: one word gives F7 at 7 + 5 + 1 = 13.
Bytes packedWords(std::initializer_list<uint32_t> words)
{
    Bytes b;
    packing::PackedWriter writer(b);
    for (uint32_t w : words)
        writer.word(w);
    return b;
}

// The left side is taken by value, so the concatenation returns a new buffer and leaves both
// operands untouched.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The text is copied without its terminator; identityReply adds the single closing NUL itself.
Bytes ascii(const char* text)
{
    return Bytes(text, text + strlen(text));
}

// A read reply carrying these words, with its checksum.
Bytes readReply(uint8_t device, const std::vector<uint32_t>& words)
{
    Bytes payload;
    packing::PackedWriter writer(payload);
    for (uint32_t w : words)
        writer.word(w);
    // The writer's running sum follows the words, and parse compares it, giving code 2 on a
    // mismatch.
    payload.push_back(writer.sum());
    // Command 0x47 is the byte parse reports as ReplyKind::Read.
    return reply(device, 0x47, payload);
}

// Three words, then the two version texts and one NUL: for 1.6 and 2.1 the boot-loader text sits
// at bytes 22 to 24 and the firmware text at 25 to 27, with F7 at 29.
Bytes identityReply(uint8_t command, uint32_t w0, uint32_t w1, uint32_t w2, const char* bl, const char* fw)
{
    return reply(0, command, packedWords({w0, w1, w2}) + ascii(bl) + ascii(fw) + Bytes{0x00});
}

// Each byte is split into two nibble bytes, so 10 serial characters and 2 version bytes give 24
// payload bytes and F7 at 31; 0x21 reads back as 2.1.
Bytes btStatusReply(const char* serial, uint8_t firmware, uint8_t stack)
{
    Bytes payload;
    packing::PackedWriter writer(payload);
    for (int i = 0; i < 10; ++i)
        writer.nibbles(uint8_t(serial[i]));
    writer.nibbles(firmware);
    writer.nibbles(stack);
    return reply(5, 0x55, payload);
}

// Three 14-bit values in two bytes each, plus one flags byte, give F7 at 14; 0x3FFF is the largest
// value that fits.
Bytes connectionReply(uint16_t min, uint16_t max, uint16_t current, uint8_t flags)
{
    Bytes payload(6);
    packing::pack14(min, &payload[0]);
    packing::pack14(max, &payload[2]);
    packing::pack14(current, &payload[4]);
    payload.push_back(flags);
    return reply(5, 0x58, payload);
}

// Parses from a buffer of exactly the message's size, so that a sanitizer build catches any
// read past its end.
Reply parse(const Bytes& message, const ParseContext& ctx = {})
{
    // At least one byte is allocated, so the empty message still has a valid pointer to pass.
    auto exact = std::make_unique<uint8_t[]>(std::max<size_t>(message.size(), 1));
    std::copy(message.begin(), message.end(), exact.get());
    return parseReply(exact.get(), message.size(), ctx);
}

// The defaults expect a single word from firmware 2.1, which selects the two-byte reset layout.
ParseContext expecting(uint8_t device, int words = 1, float fw = 2.1f)
{
    ParseContext ctx;
    ctx.expectedDeviceByte = device;
    ctx.expectedWords = words;
    ctx.firmwareVersion = fw;
    return ctx;
}

// The status is the second payload byte, at index 8, and parse returns it as both code and status.
Bytes writeAck(uint8_t device, uint8_t status)
{
    return reply(device, 0x4A, {0x2D, status});
}

// Every reply kind in one valid form, with the context it was asked for.
struct ValidReply
{
    const char* label;
    Bytes bytes;
    ParseContext ctx;
    ReplyKind kind;
    // The index of the final F7, one less than the size, which the length test checks against the
    // bytes.
    size_t f7Offset;
};

std::vector<ValidReply> validReplies()
{
    // 32 distinct words, so any swapped or lost word fails the read tests.
    std::vector<uint32_t> curve(32);
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = 0x00102030u + uint32_t(i);
    return {
        {"identity", identityReply(0x40, 1, 2, 0xAB, "1.6", "2.1"), expecting(kAnyDevice),
         ReplyKind::Identity, 29},
        {"boot-loader ack", reply(0, 0x62, {0x00}), expecting(0), ReplyKind::BootLoaderAck, 8},
        {"read 1 word", readReply(2, {930}), expecting(2, 1), ReplyKind::Read, 13},
        {"read 32 words", readReply(2, curve), expecting(2, 32), ReplyKind::Read, 168},
        {"write ack", writeAck(2, 0), expecting(2), ReplyKind::WriteAck, 9},
        {"reset ack fw 2.1", reply(2, 0x4C, {0x11, 0x00}), expecting(2, 1, 2.1f), ReplyKind::ResetAck, 9},
        {"reset ack fw 1.2", reply(2, 0x4C, {0x00}), expecting(2, 1, 1.2f), ReplyKind::ResetAck, 8},
        {"bt ack", reply(2, 0x51, {0x00}), expecting(2), ReplyKind::BtAck, 8},
        {"bt status", btStatusReply("TOVABT0001", 0x21, 0x13), expecting(5), ReplyKind::BtStatus, 31},
        {"bt params", connectionReply(6, 3200, 1000, 5), expecting(5), ReplyKind::BtConnectionParams, 14},
        {"emc test error", reply(2, 0x5B, {0x03}), expecting(2), ReplyKind::EmcTestError, 8},
        {"interval error", reply(2, 0x5C, {0x00}), expecting(2), ReplyKind::ConnectionIntervalError, 8},
    };
}

} // namespace

// The ASSERT guards the table itself: a wrong f7Offset fails here before any parse result is
// judged.
TEST(SysexReply, EveryReplyKindHasItsLengthAndEnd)
{
    for (const auto& v : validReplies())
    {
        SCOPED_TRACE(v.label);
        ASSERT_EQ(v.bytes.size(), v.f7Offset + 1);
        const Reply r = parse(v.bytes, v.ctx);
        EXPECT_EQ(r.kind, v.kind);
        EXPECT_EQ(r.code, 0);
    }
}

// Each valid reply is damaged in four ways; the header still names the kind, so only the code
// changes, to 9.
TEST(SysexReply, AMissingEndByteIsCorruptedWhateverTheKind)
{
    for (const auto& v : validReplies())
    {
        SCOPED_TRACE(v.label);
        Bytes shorter(v.bytes.begin(), v.bytes.end() - 2); // the byte before F7 is lost
        shorter.push_back(0xF7);
        Bytes longer = v.bytes;
        longer.insert(longer.end() - 1, 0x00); // one byte too many before F7
        Bytes overwritten = v.bytes;
        // Same length, but the last byte is no longer F7.
        overwritten.back() = 0x00;
        Bytes cut(v.bytes.begin(), v.bytes.end() - 1); // no F7 at all
        for (const Bytes& bad : {shorter, longer, overwritten, cut})
        {
            const Reply r = parse(bad, v.ctx);
            EXPECT_EQ(r.kind, v.kind) << "the running operation still learns of the failure";
            EXPECT_EQ(r.code, 9);
        }
    }
}

// Every proper prefix is tried. Under 7 bytes the command byte is absent and the message is
// dropped; from 7 bytes on the kind is known but F7 is missing, so the code is 9.
TEST(SysexReply, EveryTruncationOfEveryReplyIsHandledSafely)
{
    for (const auto& v : validReplies())
    {
        SCOPED_TRACE(v.label);
        for (size_t size = 0; size < v.bytes.size(); ++size)
        {
            // The cast gives the signed offset that the iterator arithmetic expects.
            const Reply r = parse(Bytes(v.bytes.begin(), v.bytes.begin() + long(size)), v.ctx);
            if (size < 7)
                EXPECT_EQ(r.kind, ReplyKind::Dropped) << size;
            else
            {
                EXPECT_EQ(r.kind, v.kind) << size;
                EXPECT_EQ(r.code, 9) << size;
            }
        }
    }
}

TEST(SysexReply, HeaderChecksDropWhatIsNotAReplyForUs)
{
    const Bytes good = writeAck(2, 0);
    // Copies the good write ack with one byte replaced, so each case breaks one header byte.
    const auto with = [&](size_t offset, uint8_t value)
    {
        Bytes b = good;
        b[offset] = value;
        return b;
    };
    const struct
    {
        const char* label;
        Bytes bytes;
        uint8_t expected;
        ReplyKind kind;
    } cases[] = {
        {"expected device", good, 2, ReplyKind::WriteAck},
        {"any device expected", good, kAnyDevice, ReplyKind::WriteAck},
        {"other device", good, 3, ReplyKind::Dropped},
        {"device 5 whatever is expected", writeAck(5, 0), 2, ReplyKind::WriteAck},
        {"device 0xFF is never processed", writeAck(0xFF, 0), kAnyDevice, ReplyKind::Dropped},
        {"device byte not a data byte", writeAck(0x85, 0), kAnyDevice, ReplyKind::Dropped},
        {"no SysEx start", with(0, 0x90), 2, ReplyKind::Dropped},
        {"manufacturer byte 1", with(1, 0x01), 2, ReplyKind::Dropped},
        {"manufacturer byte 2", with(2, 0x21), 2, ReplyKind::Dropped},
        {"manufacturer byte 3", with(3, 0x64), 2, ReplyKind::Dropped},
        {"product family", with(4, 0x0E), 2, ReplyKind::Dropped},
        {"request, not a reply (bit 6 clear)", with(6, 0x0A), 2, ReplyKind::Dropped},
        {"command byte not a data byte", with(6, 0xCA), 2, ReplyKind::Dropped},
        {"header only", Bytes{0xF0, 0x00, 0x20, 0x63, 0x0F, 0x02}, 2, ReplyKind::Dropped},
        {"empty", Bytes{}, 2, ReplyKind::Dropped},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Reply r = parse(c.bytes, expecting(c.expected));
        EXPECT_EQ(r.kind, c.kind);
        if (c.kind != ReplyKind::Dropped)
        {
            // deviceByte reports the byte received, e.g. 5 when 2 was expected.
            EXPECT_EQ(r.deviceByte, c.bytes[5]);
        }
    }
    // A null pointer is dropped even when a nonzero size is claimed.
    EXPECT_EQ(parseReply(nullptr, 10, {}).kind, ReplyKind::Dropped);
}

// Header, payload and F7 give 7 + (N - 8) + 1 = N bytes, which still fits; command 0x43 is not a
// known reply, so the result is Unknown.
TEST(SysexReply, AReplyLongerThanTheReceiveBufferIsDropped)
{
    // A read-like reply that only fits when the buffer is ignored.
    Bytes atLimit = reply(2, 0x43, Bytes(kReceiveBufferSize - 8, 0x00));
    ASSERT_EQ(atLimit.size(), kReceiveBufferSize);
    EXPECT_EQ(parse(atLimit, expecting(2)).kind, ReplyKind::Unknown);

    // One byte more than the buffer gives N + 1 bytes, which is dropped before the write-ack
    // command is considered.
    Bytes tooLong = reply(2, 0x4A, Bytes(kReceiveBufferSize - 7, 0x00));
    ASSERT_EQ(tooLong.size(), kReceiveBufferSize + 1);
    EXPECT_EQ(parse(tooLong, expecting(2)).kind, ReplyKind::Dropped);
    EXPECT_EQ(parse(Bytes(100000, 0xF0), expecting(kAnyDevice)).kind, ReplyKind::Dropped);
}

// An unknown command still reports its number without the reply bit, e.g. 0x41 gives command 1,
// with code 8.
TEST(SysexReply, UnknownCodesAre8)
{
    for (uint8_t code : {0x01, 0x03, 0x05, 0x09, 0x0B, 0x14, 0x17, 0x1F})
    {
        SCOPED_TRACE(int(code));
        const Reply r = parse(reply(2, uint8_t(0x40 | code), {0x00, 0x00}), expecting(2));
        EXPECT_EQ(r.kind, ReplyKind::Unknown);
        EXPECT_EQ(r.code, 8);
        EXPECT_EQ(r.command, code);
    }
}

// The status byte is copied to status, and the code equals it unless the command arrives in the
// other mode's form. 0x42 instead of 0x62, or 0x71 instead of 0x51, differs by 0x20 and gives code
// 10 with status 0.
TEST(SysexReply, AcknowledgesReturnTheirStatusAndCheckTheBootLoaderFlag)
{
    const struct
    {
        const char* label;
        Bytes bytes;
        ParseContext ctx;
        ReplyKind kind;
        int code;
        uint8_t status;
    } cases[] = {
        {"boot loader ok", reply(0, 0x62, {0x00}), expecting(0), ReplyKind::BootLoaderAck, 0, 0},
        {"boot loader cannot erase", reply(0, 0x62, {0x06}), expecting(0), ReplyKind::BootLoaderAck, 6, 6},
        {"boot-loader ack from the firmware", reply(0, 0x42, {0x00}), expecting(0), ReplyKind::BootLoaderAck,
         10, 0},
        {"bluetooth ok", reply(2, 0x51, {0x00}), expecting(2), ReplyKind::BtAck, 0, 0},
        {"bluetooth programming error", reply(2, 0x51, {0x07}), expecting(2), ReplyKind::BtAck, 7, 7},
        {"bluetooth ack from the boot loader", reply(2, 0x71, {0x00}), expecting(2), ReplyKind::BtAck, 10, 0},
        {"write ok", writeAck(2, 0), expecting(2), ReplyKind::WriteAck, 0, 0},
        {"write bad address", writeAck(2, 5), expecting(2), ReplyKind::WriteAck, 5, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Reply r = parse(c.bytes, c.ctx);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.status, c.status);
    }
}

// Firmware 1.3 and 2.1 use the two-byte layout and 1.2 the one-byte layout. A payload of the other
// length, or the unknown sub-code 0x33, gives 9, and status always equals code. A received
// sub-code is kept, while the one-byte layout reports sub-code 0.
TEST(SysexReply, ResetAcknowledgeInBothLayouts)
{
    const struct
    {
        const char* label;
        float fw;
        Bytes payload;
        int code;
        uint8_t subCode;
    } cases[] = {
        {"everything, ok", 2.1f, {0x11, 0x00}, 0, 0x11},
        {"assignments, failed", 2.1f, {0x22, 0x03}, 3, 0x22},
        {"unknown sub-code", 2.1f, {0x33, 0x00}, 9, 0x33},
        {"old layout from new firmware", 2.1f, {0x00}, 9, 0x00},
        {"fw 1.3 takes the sub-code layout", 1.3f, {0x11, 0x04}, 4, 0x11},
        {"fw 1.2 ok", 1.2f, {0x00}, 0, 0},
        {"fw 1.2 failed", 1.2f, {0x04}, 4, 0},
        {"new layout from old firmware", 1.2f, {0x11, 0x00}, 9, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Reply r = parse(reply(2, 0x4C, c.payload), expecting(2, 1, c.fw));
        EXPECT_EQ(r.kind, ReplyKind::ResetAck);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.status, c.code);
        EXPECT_EQ(r.subCode, c.subCode);
    }
}

TEST(SysexReply, ReadUnpacksTheWordsAndChecksTheChecksum)
{
    const Reply one = parse(readReply(2, {930}), expecting(2, 1));
    EXPECT_EQ(one.code, 0);
    EXPECT_EQ(one.wordCount, 1);
    EXPECT_EQ(one.words[0], 930u);

    std::vector<uint32_t> curve(32);
    for (size_t i = 0; i < 32; ++i)
        curve[i] = 0x7F000000u | uint32_t(i * 4);
    const Bytes full = readReply(2, curve);
    // 7 header bytes + 32 × 5 word bytes + 1 checksum + F7 = 169.
    ASSERT_EQ(full.size(), 169u);
    EXPECT_EQ(full[168], 0xF7);
    const Reply r = parse(full, expecting(2, 32));
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(r.wordCount, 32);
    EXPECT_TRUE(std::equal(curve.begin(), curve.end(), r.words.begin()));

    Bytes badSum = full;
    // Byte 167 is the checksum; masking to 7 bits keeps it a data byte, so the failure is a
    // checksum mismatch (2) and not corruption (9).
    badSum[167] = uint8_t((badSum[167] + 1) & 0x7F);
    EXPECT_EQ(parse(badSum, expecting(2, 32)).code, 2);
    Bytes badData = full;
    // Flipping the low bit keeps the first word byte a data byte but no longer matches the sum,
    // and no words are returned.
    badData[7] ^= 0x01;
    const Reply corrupted = parse(badData, expecting(2, 32));
    EXPECT_EQ(corrupted.code, 2);
    EXPECT_EQ(corrupted.wordCount, 0) << "no values from a reply that failed its checksum";

    // The reply must be as long as the register being read.
    EXPECT_EQ(parse(full, expecting(2, 1)).code, 9);
    EXPECT_EQ(parse(readReply(2, {1, 2}), expecting(2, 1)).code, 9);
    EXPECT_EQ(parse(readReply(2, {930}), expecting(2, 2)).code, 9);
    // No register of a possible length being read: out of sequence.
    EXPECT_EQ(parse(readReply(2, {930}), expecting(2, 0)).code, 10);
    EXPECT_EQ(parse(full, expecting(2, 33)).code, 10);
}

// The three words become 24 uppercase hex digits, 8 each, so 1, 2 and 0xAB give 00000001, 00000002
// and 000000AB. Command 0x60 instead of 0x40 sets bootLoaderMode.
TEST(SysexReply, IdentityDecodesSerialVersionsAndMode)
{
    const Reply r = parse(identityReply(0x40, 1, 2, 0xAB, "1.6", "2.1"), expecting(kAnyDevice));
    ASSERT_EQ(r.kind, ReplyKind::Identity);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.serial, "0000000100000002000000AB");
    EXPECT_FLOAT_EQ(r.bootLoaderVersion, 1.6f);
    EXPECT_FLOAT_EQ(r.firmwareVersion, 2.1f);
    // Exact equality, not FLOAT_EQ: the parsed value must be the same float as the literal.
    EXPECT_EQ(r.bootLoaderVersion, 1.6f) << "the same float the map's version tests compare";
    EXPECT_FALSE(r.bootLoaderMode);

    const Reply bl =
        parse(identityReply(0x60, 0xDEADBEEF, 0xFFFFFFFF, 0x0012ABCD, "1.5", "0.0"), expecting(kAnyDevice));
    EXPECT_EQ(bl.serial, "DEADBEEFFFFFFFFF0012ABCD");
    EXPECT_TRUE(bl.bootLoaderMode);
    EXPECT_EQ(bl.bootLoaderVersion, 1.5f);
    EXPECT_EQ(bl.firmwareVersion, 0.0f);

    // Version characters that are not a number read as 0 rather than failing.
    Bytes odd = identityReply(0x40, 1, 2, 3, "1.6", "2.1");
    // Byte 22 is the first boot-loader version character and byte 25 the first firmware one; NUL
    // and 0x7E make both read as 0 while the code stays 0.
    odd[22] = 0x00;
    odd[25] = 0x7E;
    const Reply oddVersions = parse(odd, expecting(kAnyDevice));
    EXPECT_EQ(oddVersions.code, 0);
    EXPECT_EQ(oddVersions.bootLoaderVersion, 0.0f);
    EXPECT_EQ(oddVersions.firmwareVersion, 0.0f);
}

TEST(SysexReply, BluetoothStatusAndConnectionParameters)
{
    // Device 5 is accepted even though 2 is expected, and deviceByte still reports 5.
    const Reply status = parse(btStatusReply("TOVABT0001", 0x21, 0x13), expecting(2));
    ASSERT_EQ(status.kind, ReplyKind::BtStatus);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(status.deviceByte, 5);
    EXPECT_EQ(status.btSerial, "TOVABT0001");
    EXPECT_EQ(status.btFirmwareVersion, "2.1");
    EXPECT_EQ(status.btStackVersion, "1.3");

    // The context expects device 0 but the reply comes from 5, and it is still accepted.
    const Reply params = parse(connectionReply(6, 3200, 0x3FFF, 0x05), expecting(0));
    ASSERT_EQ(params.kind, ReplyKind::BtConnectionParams);
    EXPECT_EQ(params.code, 0);
    EXPECT_EQ(params.intervalMin, 6);
    EXPECT_EQ(params.intervalMax, 3200);
    EXPECT_EQ(params.intervalCurrent, 0x3FFF);
    EXPECT_EQ(params.statusFlags, 5);
}

TEST(SysexReply, EmcAndIntervalErrorsCarryTheirNumber)
{
    // The error number comes from the payload byte, while the code stays 0 because the message
    // itself is well formed.
    const Reply emc = parse(reply(2, 0x5B, {0x03}), expecting(2));
    EXPECT_EQ(emc.kind, ReplyKind::EmcTestError);
    EXPECT_EQ(emc.code, 0);
    EXPECT_EQ(emc.errorNumber, 3);
    const Reply interval = parse(reply(2, 0x5C, {0x00}), expecting(2));
    EXPECT_EQ(interval.kind, ReplyKind::ConnectionIntervalError);
    EXPECT_EQ(interval.errorNumber, 0);
}

TEST(SysexReply, KindNames)
{
    EXPECT_EQ(replyKindName(ReplyKind::Identity), "identity");
    EXPECT_EQ(replyKindName(ReplyKind::Read), "read");
    EXPECT_EQ(replyKindName(ReplyKind::Dropped), "dropped");
    const ReplyKind all[] = {ReplyKind::Dropped,
                             ReplyKind::Identity,
                             ReplyKind::BootLoaderAck,
                             ReplyKind::Read,
                             ReplyKind::WriteAck,
                             ReplyKind::ResetAck,
                             ReplyKind::BtAck,
                             ReplyKind::BtStatus,
                             ReplyKind::BtConnectionParams,
                             ReplyKind::EmcTestError,
                             ReplyKind::ConnectionIntervalError,
                             ReplyKind::Unknown};
    std::set<juce::String> names;
    for (ReplyKind k : all)
        names.insert(replyKindName(k));
    // Twelve kinds must give twelve distinct names.
    EXPECT_EQ(names.size(), std::size(all)) << "every kind has a name of its own";
}

// Every command code from 0 to 0x1F is built against a 37-key register map and parsed back.
// Requests lack the reply bit, so each one that builds must be dropped; codes whose build fails
// are skipped.
TEST(SysexReply, ABuiltRequestParsesBackOnlyAsADroppedEcho)
{
    // Some ports echo what is sent; a request must never be taken for the keyboard's answer.
    DeviceIdentity id;
    id.keyCount = 37;
    id.isAir = false;
    id.bootLoaderVersion = 1.6f;
    id.firmwareVersion = 2.1f;
    const RegisterMap map = buildRegisterMap(id);
    const RequestContext ctx{map, 0};
    for (int code = 0; code < 0x20; ++code)
    {
        const uint32_t value = 0;
        // Codes 0x14 and 0x17 get 5 as their third argument and the rest 0x33, with one zero
        // value.
        const Request r = buildCommand(ctx, code, code == 0x14 || code == 0x17 ? 5 : 0x33, &value, 1);
        if (!r.ok())
            continue;
        EXPECT_EQ(parse(r.bytes, expecting(kAnyDevice)).kind, ReplyKind::Dropped) << code;
    }
}
