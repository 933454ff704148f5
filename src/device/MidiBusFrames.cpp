/*
 * Builds and checks the bus's frames: encoders refuse payloads that are not one complete MIDI
 * message or a valid port name, and FrameDecoder turns a byte stream into frames. The decoder
 * collects a 3-byte header, checks it against its side in checkHeader, then gathers the payload
 * across any number of feed calls and validates it in accept. Frames of unknown type are read and
 * dropped so the stream stays aligned. The first error is stored in failure and ends all further
 * decoding.
 */
#include "device/MidiBusFrames.h"

#include <algorithm>

namespace tova::bus
{

// A fixed text per error; a value outside the enum gives "unknown error".
const char* describe(BusError error)
{
    switch (error)
    {
    case BusError::None:
        return "no error";
    case BusError::FirstFrameNotHello:
        return "the first frame is not H";
    case BusError::HelloRepeated:
        return "H frame repeated";
    case BusError::HelloEmpty:
        return "empty H frame";
    case BusError::HelloTooLong:
        return "H frame longer than 64 bytes";
    case BusError::HelloNotText:
        return "H frame is not a UTF-8 port name";
    case BusError::MessageEmpty:
        return "empty M frame";
    case BusError::MessageMalformed:
        return "M frame is not one complete MIDI message";
    case BusError::UnexpectedHello:
        return "H frame sent to a device";
    }
    return "unknown error";
}

namespace
{

// Bytes a message takes, by its status byte; 0 for the ones that never start a short message.
size_t shortMessageLength(uint8_t status)
{
    // Bytes below 0x80 are data bytes; 0xF0 is handled by the caller as System Exclusive, and 0xF7
    // alone is no message.
    if (status < 0x80 || status == 0xF0 || status == 0xF7)
        return 0;
    if (status < 0xF0)
    {
        const auto kind = status & 0xF0;
        // Program change and channel pressure take one data byte: 0xC5 gives 2, 0x93 gives 3.
        return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    }
    switch (status)
    {
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 2;
    case 0xF2: // song position
        return 3;
    default: // tune request, real-time, and the undefined ones: status alone
        return 1;
    }
}

bool allDataBytes(const uint8_t* begin, const uint8_t* end)
{
    return std::all_of(begin, end, [](uint8_t b) { return b < 0x80; });
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(const uint8_t* bytes, size_t size)
{
    size_t i = 0;
    while (i < size)
    {
        const uint8_t lead = bytes[i];
        size_t extra = 0;
        uint32_t code = 0, minimum = 0;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // The lead byte fixes how many continuation bytes follow and the smallest code point that
        // length may carry, e.g. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, at least 0x80 and
        // accepted, while C0 80 gives 0 and is rejected as overlong.
        if ((lead & 0xE0) == 0xC0)
            extra = 1, code = lead & 0x1Fu, minimum = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            extra = 2, code = lead & 0x0Fu, minimum = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            extra = 3, code = lead & 0x07u, minimum = 0x10000;
        else
            return false;
        // Too few bytes left for the continuation bytes: with size 2, i 1 and extra 1, the check 1
        // <= 1 rejects it; i < size keeps the subtraction from wrapping.
        if (size - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const uint8_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

bool isCompleteMidiMessage(const uint8_t* bytes, size_t size)
{
    if (size == 0)
        return false;
    // At least F0 F7, with only data bytes between, so a status byte inside the message rejects
    // it.
    if (bytes[0] == 0xF0)
        return size >= 2 && bytes[size - 1] == 0xF7 && allDataBytes(bytes + 1, bytes + size - 1);
    const auto expected = shortMessageLength(bytes[0]);
    // The size must match exactly: 90 3C 64 passes, 90 3C and 90 3C 64 00 do not.
    return expected != 0 && size == expected && allDataBytes(bytes + 1, bytes + size);
}

bool isValidPortName(const uint8_t* bytes, size_t size)
{
    if (size == 0 || size > kMaxNameBytes)
        return false;
    // A control character (NUL above all) would cut or garble the name wherever it is shown.
    if (std::any_of(bytes, bytes + size, [](uint8_t b) { return b < 0x20 || b == 0x7F; }))
        return false;
    return isUtf8(bytes, size);
}

std::vector<uint8_t> encodeFrame(uint8_t type, const uint8_t* payload, size_t size)
{
    // The length has to fit the header's two bytes.
    if (size > kMaxPayload)
        return {};
    std::vector<uint8_t> frame;
    frame.reserve(kHeaderSize + size);
    frame.push_back(type);
    // Big-endian length: a 300-byte payload gives 0x01 then 0x2C.
    frame.push_back(static_cast<uint8_t>(size >> 8));
    frame.push_back(static_cast<uint8_t>(size & 0xFF));
    // An empty payload gives a header of three bytes and nothing more.
    if (size > 0)
        frame.insert(frame.end(), payload, payload + size);
    return frame;
}

std::vector<uint8_t> encodeFrame(FrameType type, const uint8_t* payload, size_t size)
{
    return encodeFrame(static_cast<uint8_t>(type), payload, size);
}

std::vector<uint8_t> encodeHello(const juce::String& name)
{
    const auto* utf8 = reinterpret_cast<const uint8_t*>(name.toRawUTF8());
    // The 64-byte limit counts UTF-8 bytes, not characters.
    const auto size = name.getNumBytesAsUTF8();
    if (!isValidPortName(utf8, size))
        return {};
    return encodeFrame(FrameType::Hello, utf8, size);
}

std::vector<uint8_t> encodeMessage(const uint8_t* bytes, size_t size)
{
    if (!isCompleteMidiMessage(bytes, size))
        return {};
    return encodeFrame(FrameType::Message, bytes, size);
}

BusError FrameDecoder::checkHeader(uint8_t type, size_t length) const
{
    if (side == Side::Host)
    {
        // framesSeen is only set once a header passes, so this holds for the first header of the
        // connection.
        if (!framesSeen && type != static_cast<uint8_t>(FrameType::Hello))
            return BusError::FirstFrameNotHello;
        if (type == static_cast<uint8_t>(FrameType::Hello))
        {
            if (seenHello)
                return BusError::HelloRepeated;
            if (length == 0)
                return BusError::HelloEmpty;
            if (length > kMaxNameBytes)
                return BusError::HelloTooLong;
        }
    }
    else if (type == static_cast<uint8_t>(FrameType::Hello))
    {
        // On the device side every H frame is an error, whatever its length.
        return BusError::UnexpectedHello;
    }
    // Frames of unknown type may have any length, zero included.
    if (type == static_cast<uint8_t>(FrameType::Message) && length == 0)
        return BusError::MessageEmpty;
    return BusError::None;
}

BusError FrameDecoder::accept(uint8_t type, std::vector<uint8_t>&& bytes, std::vector<Frame>& frames)
{
    if (type == static_cast<uint8_t>(FrameType::Hello))
    {
        // The length was already limited to 1 to 64 in checkHeader; this checks the bytes
        // themselves.
        if (!isValidPortName(bytes.data(), bytes.size()))
            return BusError::HelloNotText;
        seenHello = true;
        frames.push_back({FrameType::Hello, std::move(bytes)});
    }
    else
    {
        if (!isCompleteMidiMessage(bytes.data(), bytes.size()))
            return BusError::MessageMalformed;
        frames.push_back({FrameType::Message, std::move(bytes)});
    }
    return BusError::None;
}

BusError FrameDecoder::feed(const uint8_t* bytes, size_t size, std::vector<Frame>& frames)
{
    size_t pos = 0;
    // A stored failure makes every later call return it at once without reading its bytes.
    while (failure == BusError::None && pos < size)
    {
        // remaining 0 means between frames, or still inside a header.
        if (remaining == 0)
        {
            // Collecting a header.
            header[headerFill++] = bytes[pos++];
            if (headerFill < kHeaderSize)
                continue;
            headerFill = 0;
            currentType = header[0];
            const uint8_t type = currentType;
            // E.g. header 4D 00 03 means an M frame with a three-byte payload.
            const size_t length = (size_t(header[1]) << 8) | header[2];
            failure = checkHeader(type, length);
            if (failure != BusError::None)
                break;
            framesSeen = true;
            // A frame of unknown type passes checkHeader and its payload is read but not kept.
            skipping = type != static_cast<uint8_t>(FrameType::Hello) &&
                       type != static_cast<uint8_t>(FrameType::Message);
            payload.clear();
            remaining = length;
            if (length == 0) // only an unknown type can be empty here
                continue;
            if (!skipping)
                payload.reserve(length);
            continue;
        }

        // A payload split over several feed calls is gathered here, up to the end of this chunk.
        const size_t take = std::min(remaining, size - pos);
        if (!skipping)
            payload.insert(payload.end(), bytes + pos, bytes + pos + take);
        pos += take;
        remaining -= take;
        if (remaining == 0 && !skipping)
            failure = accept(currentType, std::move(payload), frames);
    }
    return failure;
}

} // namespace tova::bus
