#include "core/Packing.h"
#include "core/SysexCodec.h"

#include <algorithm>
#include <limits>

namespace tova::sysex
{
namespace
{

constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kSysexEnd = 0xF7;
constexpr uint32_t kBtBankBytes = 32768; // a Bluetooth block never straddles one of these banks

// Requests whose payload is a fixed three-byte key: the keyboard ignores them without it.
struct FixedRequest
{
    Command command;
    uint8_t payload[3];
};
constexpr FixedRequest kFixedRequests[] = {
    {Command::StartProgramming, {0x7A, 0x7C, 0x55}},  {Command::EraseFlash, {0x70, 0x72, 0x74}},
    {Command::FinishProgramming, {0x55, 0x7C, 0x7A}}, {Command::RestartBootLoader, {0x33, 0x44, 0x55}},
    {Command::BtFinishUpdate, {0x55, 0x7A, 0x7C}},
};
constexpr uint8_t kBtStartKey[3] = {0x7C, 0x7A, 0x55};
constexpr uint8_t kMotionSubCodes[] = {kMotionCalibrate, 0x44};

// The boot loaders after 1.5 carry the Bluetooth and motion-sensor commands; 1.5 itself takes
// Bluetooth data blocks but not the start, finish or motion commands.
bool bootLoaderAbove15(const RegisterMap& map)
{
    return versionAbove(map.bootLoaderVersion, 1.5);
}
bool bootLoaderFrom15(const RegisterMap& map)
{
    return versionAtLeast(map.bootLoaderVersion, 1.5);
}

Request refuse(int code, const juce::String& message = {})
{
    Request r;
    r.code = code;
    r.message = message;
    return r;
}

std::vector<uint8_t> header(uint8_t deviceByte, Command command)
{
    return {kSysexStart, kManufacturer[0], kManufacturer[1], kManufacturer[2],
            kFamily,     deviceByte,       uint8_t(command)};
}

// Closes the frame and checks it as a MIDI port would see it: anything between F0 and F7 that is
// not a data byte (a device byte or argument above 0x7F) would end or corrupt the SysEx on the
// wire, so such a message is refused as corrupted instead of being sent.
Request finish(std::vector<uint8_t> bytes, uint8_t expectedDeviceByte)
{
    bytes.push_back(kSysexEnd);
    for (size_t i = 1; i + 1 < bytes.size(); ++i)
        if (bytes[i] > 0x7F)
            return refuse(9);
    Request r;
    r.bytes = std::move(bytes);
    r.expectedDeviceByte = expectedDeviceByte;
    return r;
}

Request fixedRequest(const RequestContext& ctx, Command command)
{
    for (const auto& f : kFixedRequests)
    {
        if (f.command != command)
            continue;
        auto bytes = header(ctx.deviceByte, command);
        bytes.insert(bytes.end(), std::begin(f.payload), std::end(f.payload));
        return finish(std::move(bytes), ctx.deviceByte);
    }
    return refuse(8);
}

// 0x05 payload: word count, the packed words, checksum.
Request programBlockFromWords(const RequestContext& ctx, const uint32_t* words, int count)
{
    if (words == nullptr || count < 1 || count > kProgramBlockBytes / 4)
        return refuse(8);
    auto bytes = header(ctx.deviceByte, Command::ProgramBlock);
    bytes.push_back(uint8_t(count));
    packing::PackedWriter writer(bytes);
    for (int i = 0; i < count; ++i)
        writer.word(words[i]);
    bytes.push_back(writer.sum());
    return finish(std::move(bytes), ctx.deviceByte);
}

// 0x12 payload: byte count, the bytes nibble-packed followed by `padding` zero bytes, checksum.
// The count sent covers the padding.
Request btBlockFromBytes(const RequestContext& ctx, const uint8_t* data, int count, int padding)
{
    if (!bootLoaderFrom15(ctx.map))
        return refuse(8);
    if (data == nullptr || count < 1 || count + padding > 0x7F)
        return refuse(8);
    auto bytes = header(ctx.deviceByte, Command::BtDataBlock);
    bytes.push_back(uint8_t(count + padding));
    packing::PackedWriter writer(bytes);
    for (int i = 0; i < count; ++i)
        writer.nibbles(data[i]);
    for (int i = 0; i < padding; ++i)
        writer.nibbles(0);
    bytes.push_back(writer.sum());
    return finish(std::move(bytes), ctx.deviceByte);
}

Request readRequest(const RequestContext& ctx, int index, int words)
{
    // Outside the map there is no length to check against, and registerLength must not be read.
    if (!ctx.map.isPresent(index))
        return refuse(15);
    const AddressResult address = registerAddress(ctx.map, index, words);
    if (address.code != 0)
        return refuse(address.code);
    auto bytes = header(ctx.deviceByte, Command::ReadRegister);
    bytes.push_back(uint8_t(words));
    packing::PackedWriter(bytes).word(address.address); // the address carries no checksum
    return finish(std::move(bytes), ctx.deviceByte);
}

Request bluetoothChipRequest(Command command, uint8_t argument)
{
    // Status and connection parameters live in the Bluetooth chip, which answers as device 5;
    // addressed to anything else the request has no one to answer it.
    if (argument != kBluetoothDevice)
        return refuse(8);
    return finish(header(kBluetoothDevice, command), kBluetoothDevice);
}

} // namespace

Request buildIdentify()
{
    // The device byte is not known before the keyboard answers: ask device 0, accept anyone.
    return finish(header(0, Command::Identify), kAnyDevice);
}

Request buildStartProgramming(const RequestContext& ctx)
{
    return fixedRequest(ctx, Command::StartProgramming);
}

Request buildEraseFlash(const RequestContext& ctx)
{
    return fixedRequest(ctx, Command::EraseFlash);
}

Request buildFinishProgramming(const RequestContext& ctx)
{
    return fixedRequest(ctx, Command::FinishProgramming);
}

Request buildRestartBootLoader(const RequestContext& ctx)
{
    return fixedRequest(ctx, Command::RestartBootLoader);
}

Request buildReadRegister(const RequestContext& ctx, int index)
{
    if (!ctx.map.isPresent(index))
        return refuse(15);
    return readRequest(ctx, index, ctx.map.registerLength[size_t(index)]);
}

Request buildWriteRegister(const RequestContext& ctx, int index, const uint32_t* values, int words)
{
    // A negative index is as far outside the map as any: let validation say so in its words.
    const int checkedIndex = index < 0 ? std::numeric_limits<int>::max() : index;
    const ValidationResult valid = validateRegister(ctx.map, checkedIndex, words, values);
    if (valid.code != 0)
        return refuse(valid.code, valid.message);
    if (words < 1 || words > kMaxRegisterWords)
        return refuse(14);

    auto bytes = header(ctx.deviceByte, Command::WriteRegister);
    bytes.push_back(uint8_t(index));
    bytes.push_back(uint8_t(words));
    packing::PackedWriter writer(bytes);
    for (int i = 0; i < words; ++i)
        writer.word(values[i]);
    bytes.push_back(writer.sum());
    return finish(std::move(bytes), ctx.deviceByte);
}

Request buildReset(const RequestContext& ctx, uint8_t subCode)
{
    // Firmware up to 1.2 knows a single reset and takes no sub-code.
    auto bytes = header(ctx.deviceByte, Command::Reset);
    if (versionAbove(ctx.map.firmwareVersion, 1.25))
        bytes.push_back(subCode);
    return finish(std::move(bytes), ctx.deviceByte);
}

Request buildMotionSensor(const RequestContext& ctx, uint8_t subCode)
{
    if (!bootLoaderAbove15(ctx.map) || std::find(std::begin(kMotionSubCodes), std::end(kMotionSubCodes),
                                                 subCode) == std::end(kMotionSubCodes))
        return refuse(8);
    auto bytes = header(ctx.deviceByte, Command::MotionSensor);
    bytes.push_back(subCode);
    return finish(std::move(bytes), ctx.deviceByte);
}

Request buildBtStartUpdate(const RequestContext& ctx, uint8_t argument)
{
    if (!bootLoaderAbove15(ctx.map))
        return refuse(8);
    auto bytes = header(ctx.deviceByte, Command::BtStartUpdate);
    bytes.push_back(argument);
    bytes.insert(bytes.end(), std::begin(kBtStartKey), std::end(kBtStartKey));
    return finish(std::move(bytes), ctx.deviceByte);
}

Request buildBtFinishUpdate(const RequestContext& ctx)
{
    if (!bootLoaderAbove15(ctx.map))
        return refuse(8);
    return fixedRequest(ctx, Command::BtFinishUpdate);
}

Request buildBtStatus(const RequestContext&, uint8_t argument)
{
    return bluetoothChipRequest(Command::BtStatus, argument);
}

Request buildBtConnectionParams(const RequestContext&, uint8_t argument)
{
    return bluetoothChipRequest(Command::BtConnectionParams, argument);
}

Request buildProgramBlock(const RequestContext& ctx, const uint8_t* image, size_t imageSize, uint32_t& cursor)
{
    if (image == nullptr || cursor >= imageSize)
        return refuse(8);
    const size_t blockBytes = std::min<size_t>(kProgramBlockBytes, imageSize - cursor);

    // Little-endian words. A short tail (an image whose length is not a multiple of 4) is
    // zero-filled to a whole word and counted, so the count always matches the words sent and
    // no image byte is left out.
    uint32_t words[kProgramBlockBytes / 4] = {};
    for (size_t i = 0; i < blockBytes; ++i)
        words[i / 4] |= uint32_t(image[cursor + i]) << (8 * (i % 4));
    const int count = int((blockBytes + 3) / 4);

    Request r = programBlockFromWords(ctx, words, count);
    if (r.ok())
        cursor += uint32_t(blockBytes);
    return r;
}

Request buildBtDataBlock(const RequestContext& ctx, const uint8_t* image, size_t imageSize, uint32_t& cursor)
{
    if (image == nullptr || cursor >= imageSize)
        return refuse(8);
    size_t count = std::min<size_t>(kBtBlockBytes, imageSize - cursor);

    // A block that would run past the next 32 768-byte boundary is cut to end exactly on it.
    // The boundary is a multiple of 256, so this is the (-cursor) mod 256 bytes up to it.
    const uint64_t boundary = (uint64_t(cursor) / kBtBankBytes + 1) * kBtBankBytes;
    if (cursor + count > boundary)
        count = size_t(boundary - cursor);

    // Only the image's last block can have a length that is not a multiple of 4: it is padded
    // with (count mod 4) zero bytes. A block cut at a boundary is never padded, since padding
    // would stand in for image bytes that follow it.
    const bool last = cursor + count == imageSize;
    const int padding = last ? int(count % 4) : 0;

    Request r = btBlockFromBytes(ctx, image + cursor, int(count), padding);
    if (r.ok())
        cursor += uint32_t(count) + uint32_t(padding);
    return r;
}

Request buildCommand(const RequestContext& ctx, int code, uint8_t argument, const uint32_t* values, int words)
{
    switch (code)
    {
    case int(Command::Identify):
        return buildIdentify();
    case int(Command::StartProgramming):
    case int(Command::EraseFlash):
    case int(Command::FinishProgramming):
    case int(Command::RestartBootLoader):
        return fixedRequest(ctx, Command(code));
    case int(Command::ProgramBlock):
        return programBlockFromWords(ctx, values, words);
    case int(Command::ReadRegister):
        return readRequest(ctx, argument, words);
    case int(Command::WriteRegister):
        return buildWriteRegister(ctx, argument, values, words);
    case int(Command::Reset):
        return buildReset(ctx, argument);
    case int(Command::MotionSensor):
        return buildMotionSensor(ctx, argument);
    case int(Command::BtStartUpdate):
        return buildBtStartUpdate(ctx, argument);
    case int(Command::BtDataBlock):
    {
        // The values are the block's bytes; sent alone they are treated as an image's last block.
        if (values == nullptr || words < 1 || words > kBtBlockBytes)
            return refuse(8);
        uint8_t data[kBtBlockBytes];
        for (int i = 0; i < words; ++i)
        {
            if (values[i] > 0xFF)
                return refuse(8);
            data[i] = uint8_t(values[i]);
        }
        return btBlockFromBytes(ctx, data, words, words % 4);
    }
    case int(Command::BtFinishUpdate):
        return buildBtFinishUpdate(ctx);
    case int(Command::BtStatus):
        return buildBtStatus(ctx, argument);
    case int(Command::BtConnectionParams):
        return buildBtConnectionParams(ctx, argument);
    default:
        return refuse(8);
    }
}

} // namespace tova::sysex
