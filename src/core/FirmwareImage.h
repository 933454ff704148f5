#pragma once

#include "core/ServerAnswers.h"
#include "core/ServerRequests.h"

#include <juce_core/juce_core.h>

namespace tova
{

// The result of checking a downloaded image, also used for the download's own failures.
enum class ImageCheck
{
    Good = 0,
    UnexpectedSize = 1,   // differs from the announced length
    VersionNotFound = 2,  // no marker of the announced version
    ChecksumMismatch = 3, // byte sum differs from the announced checksum
    CorruptedFirstWord = 4,
    SizeOutOfRange = 5,    // larger than the target can hold
    EmptyFile = 6,         // a short text answer that is no known error
    WrongSizeOnServer = 7, // "ERROR:FILE_UNEXPECTED_FW_SIZE_ON_SERVER"
    UnknownUser = 8,       // "ERROR:FILE_USER_DOES_NOT_EXIST_ON_SERVER"
    UnknownFirmware = 9,   // "ERROR:FILE_FW_DOES_NOT_EXIST_ON_SERVER"
    NoConnection = 11,     // the download itself failed
};

// Keyboard image: size limit, where its version marker sits, what its first word must hold.
constexpr int kKeyboardImageMaxSize = 49150;
constexpr int kKeyboardMarkerOffset = 0xBF00;
constexpr juce::uint32 kFirstWordMask = 0x2FFE0000;
constexpr juce::uint32 kFirstWordExpected = 0x20000000;
// Bluetooth chip image: size limit and the byte at offset 3.
constexpr int kBluetoothImageMaxSize = 262144;
constexpr juce::uint8 kBluetoothTopByte = 0x02;
// Anything shorter is a text answer of the server, not an image.
constexpr int kShortestImage = 200;
// A download never keeps more than the largest image any check accepts, plus this margin (so an
// oversized image is still seen, and reported, as one).
constexpr int kDownloadMargin = 4096;
constexpr int kDownloadCap = kBluetoothImageMaxSize + kDownloadMargin;

// The server's text errors, after "ERROR:".
namespace serverError
{
constexpr const char* prefix = "ERROR:";
constexpr const char* wrongSize = "FILE_UNEXPECTED_FW_SIZE_ON_SERVER";
constexpr const char* unknownUser = "FILE_USER_DOES_NOT_EXIST_ON_SERVER";
constexpr const char* unknownFirmware = "FILE_FW_DOES_NOT_EXIST_ON_SERVER";
} // namespace serverError

// First failing test wins. bootLoaderVersion is the connected keyboard's: it decides the layout
// of the version marker.
ImageCheck checkKeyboardImage(const juce::MemoryBlock& image, const FirmwareInfo& announced,
                              float bootLoaderVersion);
ImageCheck checkBluetoothImage(const juce::MemoryBlock& image, const FirmwareInfo& announced);

// The message for a result other than Good; expected is the announced length, received the
// image's (both used by UnexpectedSize only).
juce::String imageCheckText(FirmwareTarget target, ImageCheck code, int expected, int received);

// The sum of all bytes modulo 256, as announced in a firmware answer.
int imageChecksum(const void* data, size_t size);
inline int imageChecksum(const juce::MemoryBlock& image)
{
    return imageChecksum(image.getData(), image.getSize());
}

} // namespace tova
