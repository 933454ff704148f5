#include "core/Packing.h"
#include "core/SysexCodec.h"

#include <string>

namespace tova::sysex
{
namespace
{

constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kSysexEnd = 0xF7;
constexpr int kNoByte = -1;

// Where each fixed-size reply ends: the offset of its 0xF7. The read reply's end depends on the
// register being read and is computed in parseRead.
struct ReplyLayout
{
    uint8_t code;
    ReplyKind kind;
    int endOffset;
};
constexpr ReplyLayout kLayouts[] = {
    {0x00, ReplyKind::Identity, 29},
    {0x02, ReplyKind::BootLoaderAck, 8},
    {0x07, ReplyKind::Read, -1},
    {0x0A, ReplyKind::WriteAck, 9},
    {0x0C, ReplyKind::ResetAck, -1}, // 9 or 8 by firmware version
    {0x11, ReplyKind::BtAck, 8},
    {0x15, ReplyKind::BtStatus, 31},
    {0x18, ReplyKind::BtConnectionParams, 14},
    {0x1B, ReplyKind::EmcTestError, 8},
    {0x1C, ReplyKind::ConnectionIntervalError, 8},
};

// A bounds-checked view of one received message: any offset past its end reads as "no byte",
// which is never 0xF7 and never a valid field, so a short message fails its checks instead of
// being read past.
class Received
{
public:
    Received(const uint8_t* d, size_t n) : data(d), size(n) {}
    int at(int offset) const { return offset >= 0 && size_t(offset) < size ? data[offset] : kNoByte; }
    bool endsAt(int offset) const { return at(offset) == kSysexEnd; }
    const uint8_t* from(int offset) const { return data + offset; } // only after endsAt past it

private:
    const uint8_t* data;
    size_t size;
};

// "1.6" as the keyboard writes its versions: three ASCII characters read as a decimal number.
float readVersion(const uint8_t* chars)
{
    std::string text;
    for (int i = 0; i < 3 && chars[i] != 0 && chars[i] < 0x80; ++i)
        text += char(chars[i]);
    return juce::String(text).getFloatValue();
}

// The serial: each word as eight upper-case hexadecimal digits, most significant first.
juce::String wordsAsHex(const uint8_t* packed, int words)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (int i = 0; i < words; ++i)
    {
        const uint32_t w = packing::unpackWord(packed + i * packing::kWordBytes);
        for (int shift = 28; shift >= 0; shift -= 4)
            hex += kDigits[(w >> shift) & 0x0F];
    }
    return juce::String(hex);
}

// The Bluetooth chip's version byte: major in the high nibble, minor in the low one.
juce::String nibbleVersion(uint8_t v)
{
    return juce::String(v >> 4) + "." + juce::String(v & 0x0F);
}

void parseIdentity(const Received& in, Reply& r)
{
    r.serial = wordsAsHex(in.from(7), 3);
    r.bootLoaderVersion = readVersion(in.from(22));
    r.firmwareVersion = readVersion(in.from(25));
    r.reservedByte = uint8_t(in.at(28));
    r.bootLoaderMode = r.bootLoaderFlag;
}

void parseRead(const Received& in, const ParseContext& ctx, Reply& r)
{
    // Without a register of known length being read there is no place to look for the end.
    const int n = ctx.expectedWords;
    if (n < 1 || n > kMaxRegisterWords)
    {
        r.code = 10;
        return;
    }
    const int checksumOffset = 7 + packing::kWordBytes * n;
    if (!in.endsAt(checksumOffset + 1))
    {
        r.code = 9;
        return;
    }
    if (packing::checksum(in.from(7), size_t(packing::kWordBytes * n)) != in.at(checksumOffset))
    {
        r.code = 2;
        return;
    }
    for (int i = 0; i < n; ++i)
        r.words[size_t(i)] = packing::unpackWord(in.from(7 + i * packing::kWordBytes));
    r.wordCount = n;
}

void parseReset(const Received& in, const ParseContext& ctx, Reply& r)
{
    if (versionAbove(ctx.firmwareVersion, 1.25))
    {
        // B[7] sub-code, B[8] status, B[9] F7. Only the two resets the program asks for count.
        const int sub = in.at(7);
        r.subCode = sub == kNoByte ? 0 : uint8_t(sub);
        const bool known = sub == kResetEverything || sub == kResetAssignments;
        r.status = in.endsAt(9) && known ? uint8_t(in.at(8)) : 9;
    }
    else
    {
        r.status = in.endsAt(8) ? uint8_t(in.at(7)) : 9;
    }
    r.code = r.status;
}

void parseBtStatus(const Received& in, Reply& r)
{
    const uint8_t* p = in.from(7);
    juce::String serial;
    for (int i = 0; i < 10; ++i)
    {
        const uint8_t c = packing::unpackNibbles(p + 2 * i);
        if (c == 0)
            break;
        serial += juce::String::charToString(juce::juce_wchar(c));
    }
    r.btSerial = serial;
    r.btFirmwareVersion = nibbleVersion(packing::unpackNibbles(in.from(27)));
    r.btStackVersion = nibbleVersion(packing::unpackNibbles(in.from(29)));
}

void parseConnectionParams(const Received& in, Reply& r)
{
    r.intervalMin = packing::unpack14(in.from(7));
    r.intervalMax = packing::unpack14(in.from(9));
    r.intervalCurrent = packing::unpack14(in.from(11));
    r.statusFlags = uint8_t(in.at(13));
}

// Header and device-byte checks. A message that fails them is not for us and is dropped.
bool acceptHeader(const Received& in, const ParseContext& ctx)
{
    if (in.at(0) != kSysexStart)
        return false;
    for (int i = 0; i < 3; ++i)
        if (in.at(1 + i) != kManufacturer[i])
            return false;
    if (in.at(4) != kFamily)
        return false;

    // Device and command bytes must be data bytes; 0xFF is also what a reply "from nobody" carries.
    const int device = in.at(kDeviceByteOffset);
    const int command = in.at(kCommandOffset);
    if (device == kNoByte || device > 0x7F || command == kNoByte || command > 0x7F)
        return false;
    if ((command & kReplyFlag) == 0)
        return false; // our own request echoed back
    return device == ctx.expectedDeviceByte || ctx.expectedDeviceByte == kAnyDevice ||
           device == kBluetoothDevice;
}

} // namespace

Reply parseReply(const uint8_t* data, size_t size, const ParseContext& ctx)
{
    Reply r;
    // A reply longer than the receive buffer would overrun it: drop it before reading anything.
    if (data == nullptr || size > kReceiveBufferSize)
        return r;
    const Received in(data, size);
    if (!acceptHeader(in, ctx))
        return r;

    const uint8_t commandByte = uint8_t(in.at(kCommandOffset));
    r.deviceByte = uint8_t(in.at(kDeviceByteOffset));
    r.command = commandByte & kCommandMask;
    r.bootLoaderFlag = (commandByte & kBootLoaderFlag) != 0;

    const ReplyLayout* layout = nullptr;
    for (const auto& l : kLayouts)
        if (l.code == r.command)
            layout = &l;
    if (layout == nullptr)
    {
        r.kind = ReplyKind::Unknown;
        r.code = 8;
        return r;
    }
    r.kind = layout->kind;

    if (r.kind == ReplyKind::Read)
    {
        parseRead(in, ctx, r);
        return r;
    }
    if (r.kind == ReplyKind::ResetAck)
    {
        parseReset(in, ctx, r);
        return r;
    }
    if (!in.endsAt(layout->endOffset))
    {
        r.code = 9;
        return r;
    }

    switch (r.kind)
    {
    case ReplyKind::Identity:
        parseIdentity(in, r);
        break;
    case ReplyKind::BootLoaderAck:
        // Only the boot loader answers programming commands; from the running firmware this is
        // an answer to something else.
        r.status = uint8_t(in.at(7));
        r.code = r.bootLoaderFlag ? r.status : 10;
        break;
    case ReplyKind::WriteAck:
        r.status = uint8_t(in.at(8));
        r.code = r.status;
        break;
    case ReplyKind::BtAck:
        // The Bluetooth chip is updated through the running keyboard, never its boot loader.
        r.status = uint8_t(in.at(7));
        r.code = r.bootLoaderFlag ? 10 : r.status;
        break;
    case ReplyKind::BtStatus:
        parseBtStatus(in, r);
        break;
    case ReplyKind::BtConnectionParams:
        parseConnectionParams(in, r);
        break;
    case ReplyKind::EmcTestError:
    case ReplyKind::ConnectionIntervalError:
        r.errorNumber = in.at(7);
        break;
    default:
        break;
    }
    return r;
}

juce::String replyKindName(ReplyKind kind)
{
    switch (kind)
    {
    case ReplyKind::Dropped:
        return "dropped";
    case ReplyKind::Identity:
        return "identity";
    case ReplyKind::BootLoaderAck:
        return "bootloader-ack";
    case ReplyKind::Read:
        return "read";
    case ReplyKind::WriteAck:
        return "write-ack";
    case ReplyKind::ResetAck:
        return "reset-ack";
    case ReplyKind::BtAck:
        return "bt-ack";
    case ReplyKind::BtStatus:
        return "bt-status";
    case ReplyKind::BtConnectionParams:
        return "bt-params";
    case ReplyKind::EmcTestError:
        return "emc-test-error";
    case ReplyKind::ConnectionIntervalError:
        return "connection-interval-error";
    case ReplyKind::Unknown:
        return "unknown";
    }
    return "unknown";
}

} // namespace tova::sysex
