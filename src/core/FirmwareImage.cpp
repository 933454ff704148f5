/*
 * Checks a downloaded firmware body before it is used, and turns the result into user-facing text.
 * checkKeyboardImage and checkBluetoothImage apply their tests in a fixed order and return the
 * first failure. A body shorter than kShortestImage is read as the server's text reply instead of
 * an image. Both checks compare against the announced length, version and 8-bit byte-sum checksum.
 * imageCheckText builds the message for any ImageCheck.
 */
#include "core/FirmwareImage.h"

#include <cstring>
#include <string>

namespace tova
{
namespace
{
struct ServerErrorCode
{
    const char* text;
    ImageCheck code;
};

constexpr ServerErrorCode kServerErrors[] = {
    {serverError::wrongSize, ImageCheck::WrongSizeOnServer},
    {serverError::unknownUser, ImageCheck::UnknownUser},
    {serverError::unknownFirmware, ImageCheck::UnknownFirmware},
};

// A body too short to be an image is the server's text answer: one of its errors, or nothing.
ImageCheck textAnswerCode(const juce::uint8* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string prefix = serverError::prefix;
    // The body must start with the prefix and carry more after it. The remainder must equal one
    // error text exactly, otherwise the body counts as an empty file.
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0)
        return ImageCheck::EmptyFile;
    const auto rest = text.substr(prefix.size());
    for (const auto& error : kServerErrors)
        if (rest == error.text)
            return error.code;
    return ImageCheck::EmptyFile;
}

juce::uint32 firstWord(const juce::uint8* data)
{
    // Little-endian: the bytes 01 02 03 04 give 0x04030201.
    return juce::uint32(data[0]) | juce::uint32(data[1]) << 8 | juce::uint32(data[2]) << 16 |
           juce::uint32(data[3]) << 24;
}

// The characters of a version as "%.1f" writes it: the major digit first, the minor third.
std::string versionChars(float version)
{
    // Padding with NULs to at least three characters keeps indexes 0 and 2 readable. For 2.1 the
    // text is "2.1", with '2' at index 0 and '1' at index 2.
    auto text = juce::String::formatted("%.1f", double(version)).toStdString();
    text.resize(std::max<size_t>(text.size(), 3), '\0');
    return text;
}

bool keyboardMarkerMatches(const juce::uint8* marker, float version, float bootLoaderVersion)
{
    const auto v = versionChars(version);
    // With a boot loader above 1.5, firmware 2.1 and boot loader 1.6 need marker bytes
    // '1','2','6','1'. Otherwise firmware 1.2 needs the bytes 0,'2','.','1'.
    if (double(bootLoaderVersion) > 1.5)
    {
        const auto b = versionChars(bootLoaderVersion);
        return marker[3] == juce::uint8(b[0]) && marker[2] == juce::uint8(b[2]) &&
               marker[1] == juce::uint8(v[0]) && marker[0] == juce::uint8(v[2]);
    }
    return marker[0] == 0 && marker[1] == juce::uint8(v[2]) && marker[2] == '.' &&
           marker[3] == juce::uint8(v[0]);
}

// The Bluetooth marker "|=" V x "=|": V of the first whole marker, else of the last "|=" seen.
int bluetoothVersionByte(const juce::uint8* data, size_t size)
{
    int v = 0;
    // Each "|=" overwrites v, and the scan stops at the first occurrence followed by "=|" two
    // bytes later. With none found the result is 0. The `i + 5 < size` check keeps the lookahead
    // inside the buffer.
    for (size_t i = 0; i + 2 < size; ++i)
    {
        if (data[i] != '|' || data[i + 1] != '=')
            continue;
        v = data[i + 2];
        if (i + 5 < size && data[i + 4] == '=' && data[i + 5] == '|')
            break;
    }
    return v;
}

bool bluetoothMarkerMatches(int v, float version)
{
    const auto text = versionChars(version);
    // High nibble is the major digit and low nibble the minor, so version 2.1 expects v = 0x21.
    return '0' + (v >> 4) == text[0] && '0' + (v & 0x0F) == text[2];
}

const juce::uint8* bytes(const juce::MemoryBlock& image)
{
    return static_cast<const juce::uint8*>(image.getData());
}
} // namespace

int imageChecksum(const void* data, size_t size)
{
    unsigned sum = 0;
    const auto* p = static_cast<const juce::uint8*>(data);
    for (size_t i = 0; i < size; ++i)
        sum += p[i];
    // An 8-bit byte sum: bytes 200 and 100 give 300 & 0xFF = 44.
    return int(sum & 0xFF);
}

ImageCheck checkKeyboardImage(const juce::MemoryBlock& image, const FirmwareInfo& announced,
                              float bootLoaderVersion)
{
    const auto size = image.getSize();
    if (size < size_t(kShortestImage))
        return textAnswerCode(bytes(image), size);
    // A negative announced length is refused before the conversion to size_t, where it would wrap.
    if (announced.length < 0 || size != size_t(announced.length))
        return ImageCheck::UnexpectedSize;
    if (size < size_t(kKeyboardMarkerOffset + 4) ||
        !keyboardMarkerMatches(bytes(image) + kKeyboardMarkerOffset, announced.version, bootLoaderVersion))
        return ImageCheck::VersionNotFound;
    if ((firstWord(bytes(image)) & kFirstWordMask) != kFirstWordExpected)
        return ImageCheck::CorruptedFirstWord;
    // The size ceiling is checked last, so an oversized body only reaches it after matching
    // length, marker, first word and checksum.
    if (imageChecksum(image) != announced.checksum)
        return ImageCheck::ChecksumMismatch;
    if (size > size_t(kKeyboardImageMaxSize))
        return ImageCheck::SizeOutOfRange;
    return ImageCheck::Good;
}

ImageCheck checkBluetoothImage(const juce::MemoryBlock& image, const FirmwareInfo& announced)
{
    const auto size = image.getSize();
    if (size < size_t(kShortestImage))
        return textAnswerCode(bytes(image), size);
    if (announced.length < 0 || size != size_t(announced.length))
        return ImageCheck::UnexpectedSize;
    if (!bluetoothMarkerMatches(bluetoothVersionByte(bytes(image), size), announced.version))
        return ImageCheck::VersionNotFound;
    // Byte 3 is the most significant byte of the little-endian first word.
    if (bytes(image)[3] != kBluetoothTopByte)
        return ImageCheck::CorruptedFirstWord;
    if (imageChecksum(image) != announced.checksum)
        return ImageCheck::ChecksumMismatch;
    if (size > size_t(kBluetoothImageMaxSize))
        return ImageCheck::SizeOutOfRange;
    return ImageCheck::Good;
}

juce::String imageCheckText(FirmwareTarget target, ImageCheck code, int expected, int received)
{
    // Every code but Good and NoConnection starts with this target-specific heading.
    // UnexpectedSize also prints both sizes, and UnknownFirmware words its text by target.
    const juce::String head = target == FirmwareTarget::Keyboard
                                  ? "Error While downloading firmware file\n"
                                  : "Error While downloading Bluetooth firmware file\n";
    switch (code)
    {
    case ImageCheck::Good:
        return {};
    case ImageCheck::UnexpectedSize:
        return head + juce::String::formatted("Unexpected file size\nExpected: %d", expected) +
               juce::String::formatted("\nReceived: %d", received);
    case ImageCheck::VersionNotFound:
        return head + "Firmware version not found in the file";
    case ImageCheck::ChecksumMismatch:
        return head + "File checksum mismatch";
    case ImageCheck::CorruptedFirstWord:
        return head + "Corrupted first word";
    case ImageCheck::SizeOutOfRange:
        return head + "Firmware size is out of range";
    case ImageCheck::EmptyFile:
        return head + "File was empty";
    case ImageCheck::WrongSizeOnServer:
        return head + "Wrong firmware size found on server";
    case ImageCheck::UnknownUser:
        return head + "User does not exist in server bases";
    case ImageCheck::UnknownFirmware:
        return head + (target == FirmwareTarget::Keyboard
                           ? "Requested firmware does not exist on server"
                           : "Requested firmware does not exist in server bases");
    case ImageCheck::NoConnection:
        return "Cannot establish an internet connection to ZAN server\nPlease try again later";
    }
    // Reached only by a value outside the listed ImageCheck cases.
    return {};
}

} // namespace tova
