// Fuzzes the SysEx reply parser with whatever a MIDI port could deliver, and round-trips the
// codec's own output through it.
//
// Input layout: three context bytes, then the message.
//   byte 0  expected device byte (0xFF = any, 5 = the Bluetooth chip); also picks a register map
//   byte 1  words of the register being read (mod 34: every length plus impossible ones);
//           also the request code for the round trip (low six bits: the table and beyond)
//   byte 2  firmware version in tenths (2.1 = 21); also the request's argument byte
// Seeds in seeds/replies/ follow the same layout.

#include "core/Packing.h"
#include "core/SysexCodec.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace tova;
using namespace tova::sysex;

// Sanitizer reports in the core library must stop the run, not scroll by.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

namespace
{

constexpr size_t kContextBytes = 3;
constexpr uint32_t kBtBank = 32768;

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const std::vector<RegisterMap>& maps()
{
    static const std::vector<RegisterMap> all = []
    {
        const struct
        {
            int keys;
            bool air;
            float bl, fw;
        } identities[] = {
            {37, false, 1.6f, 2.1f}, {25, true, 1.5f, 2.0f}, {25, false, 1.4f, 1.2f}, {37, true, 2.1f, 1.3f}};
        std::vector<RegisterMap> built;
        for (const auto& i : identities)
        {
            DeviceIdentity id;
            id.keyCount = i.keys;
            id.isAir = i.air;
            id.bootLoaderVersion = i.bl;
            id.firmwareVersion = i.fw;
            built.push_back(buildRegisterMap(id));
        }
        return built;
    }();
    return all;
}

// Up to `count` words from the message bytes, little-endian, wrapping around; zeros when empty.
std::vector<uint32_t> wordsFrom(const uint8_t* msg, size_t size, size_t count)
{
    std::vector<uint32_t> words(count, 0);
    if (size == 0)
        return words;
    for (size_t i = 0; i < count * 4; ++i)
        words[i / 4] |= uint32_t(msg[i % size]) << (8 * (i % 4));
    return words;
}

bool isWellFormed(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 8 || bytes.front() != 0xF0 || bytes.back() != 0xF7)
        return false;
    return std::all_of(bytes.begin() + 1, bytes.end() - 1, [](uint8_t b) { return b <= 0x7F; });
}

void checkArbitraryMessage(const uint8_t* msg, size_t size, const ParseContext& ctx)
{
    const Reply r = parseReply(msg, size, ctx);
    if (size > kReceiveBufferSize || size < 7 || msg[0] != 0xF0)
        require(r.kind == ReplyKind::Dropped);
    if (r.kind == ReplyKind::Dropped)
        return;
    require(r.deviceByte != 0xFF);
    require(r.deviceByte == ctx.expectedDeviceByte || ctx.expectedDeviceByte == kAnyDevice ||
            r.deviceByte == kBluetoothDevice);
    if (r.kind == ReplyKind::Read && r.code == 0)
        require(r.wordCount == ctx.expectedWords);
    if (r.kind == ReplyKind::Identity && r.code == 0)
        require(r.serial.length() == 24);
    (void)replyKindName(r.kind);
}

void checkPackings(const uint8_t* msg, size_t size)
{
    const uint32_t w = wordsFrom(msg, size, 1)[0];
    uint8_t packed[packing::kWordBytes];
    packing::packWord(w, packed);
    for (uint8_t b : packed)
        require(b <= 0x7F);
    require(packing::unpackWord(packed) == w);

    const uint8_t byte = size > 0 ? msg[0] : 0;
    uint8_t nibbles[2];
    packing::packNibbles(byte, nibbles);
    require(nibbles[0] <= 0x0F && nibbles[1] <= 0x0F && packing::unpackNibbles(nibbles) == byte);

    uint8_t fourteen[2];
    packing::pack14(uint16_t(w & 0x3FFF), fourteen);
    require(packing::unpack14(fourteen) == (w & 0x3FFF));
}

// A read reply built from fuzzed words parses back to the same words.
void checkReadRoundTrip(const uint8_t* msg, size_t size, uint8_t device, int words)
{
    const std::vector<uint32_t> values = wordsFrom(msg, size, size_t(words));
    std::vector<uint8_t> bytes{0xF0, 0x00, 0x20, 0x63, 0x0F, device, 0x47};
    packing::PackedWriter writer(bytes);
    for (uint32_t v : values)
        writer.word(v);
    bytes.push_back(writer.sum());
    bytes.push_back(0xF7);

    ParseContext ctx;
    ctx.expectedDeviceByte = device;
    ctx.expectedWords = words;
    const Reply r = parseReply(bytes.data(), bytes.size(), ctx);
    require(r.kind == ReplyKind::Read && r.code == 0 && r.wordCount == words);
    require(std::equal(values.begin(), values.end(), r.words.begin()));
}

// Any request the builders accept is a well-formed SysEx, is never taken for a reply, and a
// write carries exactly the values it was given.
void checkRequest(const RegisterMap& map, const uint8_t* context, const uint8_t* msg, size_t size)
{
    const RequestContext ctx{map, uint8_t(context[0] & 0x7F)};
    const int code = context[1] & 0x3F;
    const uint8_t argument = context[2];
    const int words = size > 0 ? msg[0] % 34 : 0;
    const std::vector<uint32_t> values = wordsFrom(msg, size, size_t(words) + 1);
    const Request r = buildCommand(ctx, code, argument, size % 7 == 0 ? nullptr : values.data(), words);
    if (!r.ok())
    {
        require(r.bytes.empty());
        return;
    }
    require(isWellFormed(r.bytes));

    ParseContext any;
    any.expectedDeviceByte = kAnyDevice;
    require(parseReply(r.bytes.data(), r.bytes.size(), any).kind == ReplyKind::Dropped);
    std::vector<uint8_t> asReply = r.bytes;
    asReply[kCommandOffset] |= kReplyFlag;
    (void)parseReply(asReply.data(), asReply.size(), any);

    if (code == int(Command::WriteRegister))
    {
        require(r.bytes[7] == argument && r.bytes[8] == words);
        for (int i = 0; i < words; ++i)
            require(packing::unpackWord(&r.bytes[size_t(9 + 5 * i)]) == values[size_t(i)]);
        require(r.bytes[size_t(9 + 5 * words)] == packing::checksum(&r.bytes[9], size_t(5 * words)));
    }
}

// Both block builders walk an image to its end, send every byte once, in order, and a
// Bluetooth block never straddles a 32 768-byte bank. The message is placed just before a bank
// boundary and the walk starts at an offset the context chooses, so the cut is exercised.
void checkBlocks(const RegisterMap& map, uint8_t start, const uint8_t* msg, size_t size)
{
    // A few hundred bytes past the boundary exercise every rule; more only slows the fuzzer.
    static std::vector<uint8_t> image(kBtBank + 512);
    const size_t base = kBtBank - 256;
    const size_t imageSize = std::min(image.size(), base + size);
    std::memcpy(image.data() + base, msg, imageSize - base);
    const RequestContext ctx{map, 0};

    const uint32_t first = uint32_t(base + start % 200);
    if (first >= imageSize)
        return;
    uint32_t cursor = first;
    std::vector<uint8_t> sent;
    while (cursor < imageSize)
    {
        const uint32_t before = cursor;
        const Request r = buildBtDataBlock(ctx, image.data(), imageSize, cursor);
        if (!r.ok())
        {
            require(!versionAtLeast(map.bootLoaderVersion, 1.5) && cursor == before);
            break;
        }
        require(isWellFormed(r.bytes) && cursor > before);
        const int count = r.bytes[7];
        require(count >= 1 && count <= 67 && before + uint32_t(count) == cursor);
        require(before / kBtBank == (std::min<size_t>(cursor, imageSize) - 1) / kBtBank);
        for (int i = 0; i < count; ++i)
            sent.push_back(packing::unpackNibbles(&r.bytes[size_t(8 + 2 * i)]));
    }
    if (!sent.empty())
    {
        require(sent.size() >= imageSize - first);
        require(std::equal(image.begin() + long(first), image.begin() + long(imageSize), sent.begin()));
    }

    cursor = first;
    size_t words = 0;
    while (cursor < imageSize)
    {
        const uint32_t before = cursor;
        const Request r = buildProgramBlock(ctx, image.data(), imageSize, cursor);
        require(r.ok() && isWellFormed(r.bytes));
        require(cursor - before == std::min<size_t>(kProgramBlockBytes, imageSize - before));
        require(r.bytes[7] == (cursor - before + 3) / 4);
        words += r.bytes[7];
    }
    require(words * 4 >= imageSize - first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kContextBytes)
        return 0;
    const uint8_t* msg = data + kContextBytes;
    const size_t msgSize = size - kContextBytes;

    ParseContext ctx;
    ctx.expectedDeviceByte = data[0];
    ctx.expectedWords = data[1] % 34;
    ctx.firmwareVersion = float(data[2]) / 10.0f;

    checkArbitraryMessage(msg, msgSize, ctx);
    checkPackings(msg, msgSize);
    checkReadRoundTrip(msg, msgSize, uint8_t(data[0] & 0x7F), 1 + data[1] % kMaxRegisterWords);

    const RegisterMap& map = maps()[data[0] % maps().size()];
    checkRequest(map, data, msg, msgSize);
    checkBlocks(map, data[2], msg, msgSize);
    return 0;
}
