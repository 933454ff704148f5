#pragma once

// Shared by the image check fuzzers. Input layout: four context bytes, then the image.
//   byte 0  the keyboard's boot-loader version in tenths (16 = 1.6)
//   byte 1  the announced version in tenths
//   byte 2  the announced checksum
//   byte 3  the announced length minus the image's, as a signed byte
// Seeds in seeds/keyboard_image/ and seeds/bluetooth_image/ follow the same layout.

#include "core/FirmwareImage.h"

#include <cstdint>

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

namespace fuzz
{
constexpr size_t kContextBytes = 4;

inline void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct ImageInput
{
    float bootLoaderVersion = 0.0f;
    tova::FirmwareInfo announced;
    juce::MemoryBlock image;
};

inline bool readInput(const uint8_t* data, size_t size, ImageInput& in)
{
    if (size < kContextBytes)
        return false;
    in.bootLoaderVersion = float(data[0]) / 10.0f;
    in.announced.version = float(data[1]) / 10.0f;
    in.announced.checksum = data[2];
    in.image = juce::MemoryBlock(data + kContextBytes, size - kContextBytes);
    in.announced.length = int(in.image.getSize()) + int(int8_t(data[3]));
    return true;
}

// What holds of every result: a known code, and for a good image everything it promises.
inline void requireConsistent(tova::ImageCheck code, const ImageInput& in, int maxSize)
{
    using tova::ImageCheck;
    const auto size = int(in.image.getSize());
    if (size < tova::kShortestImage)
        require(code == ImageCheck::EmptyFile || code == ImageCheck::WrongSizeOnServer ||
                code == ImageCheck::UnknownUser || code == ImageCheck::UnknownFirmware);
    else
        require(int(code) >= 0 && int(code) <= 5);
    if (code == ImageCheck::Good)
    {
        require(size == in.announced.length && size <= maxSize);
        require(tova::imageChecksum(in.image) == in.announced.checksum);
    }
    for (auto target : {tova::FirmwareTarget::Keyboard, tova::FirmwareTarget::Bluetooth})
        require((code == ImageCheck::Good) ==
                tova::imageCheckText(target, code, in.announced.length, size).isEmpty());
}
} // namespace fuzz
