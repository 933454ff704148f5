/*
 * Builds firmware images that pass the editor's checks, as byte vectors and as juce memory blocks.
 * Each builder clamps the requested length, fills the body with a deterministic xorshift stream
 * seeded from the version, and only then writes the first word and the version marker, so the fill
 * cannot overwrite them. versionDigits turns versions into single digits for the keyboard marker
 * and the Bluetooth BCD byte.
 */
#include "core/FirmwareImageBuilder.h"

#include <algorithm>
#include <cmath>

namespace tova::firmware
{

namespace
{

constexpr size_t kMinBluetoothImageBytes = 256;

// xorshift32: a cheap fill that is not all one value, so a lost or repeated block changes the sum.
void fill(std::vector<uint8_t>& image, size_t from, uint32_t seed)
{
    // A zero state would stay zero forever under xorshift, so seed 0 is replaced by a fixed
    // nonzero start.
    uint32_t state = seed == 0 ? 0x9E3779B9u : seed;
    for (size_t i = from; i < image.size(); ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        image[i] = uint8_t(state);
    }
}

uint8_t digit(int d)
{
    return uint8_t('0' + d);
}

} // namespace

bool versionDigits(float version, int& major, int& minor)
{
    // Rounding tenths absorbs float error: 1.55f times 10 is 15.4999…, which lround makes 15,
    // giving digits 1 and 5; a result outside 0..99 returns false and leaves the outputs
    // untouched.
    const long tenths = std::lround(double(version) * 10.0);
    if (tenths < 0 || tenths > 99)
        return false;
    major = int(tenths / 10);
    minor = int(tenths % 10);
    return true;
}

bool bootLoaderReadsNewMarker(float bootLoaderVersion)
{
    // With the cut at 1.55, boot loader 1.5 takes the old layout and 1.6 the new one.
    return double(bootLoaderVersion) > 1.55; // above 1.5: versions have one decimal
}

std::vector<uint8_t> buildKeyboardImage(float firmwareVersion, float bootLoaderVersion, size_t length)
{
    // Example: a request of 49150 bytes survives the clamp and drops to 49148 below; the minimum
    // 48900 is already a multiple of four.
    length = std::clamp(length, kMinKeyboardImageBytes, kMaxKeyboardImageBytes);
    length -= length % 4; // the boot loader takes whole words
    if (length < kMinKeyboardImageBytes)
        length += 4;
    std::vector<uint8_t> image(length, 0);
    int fwMajor = 0, fwMinor = 0, blMajor = 0, blMinor = 0;
    // The results go unchecked, so a version outside 0.0-9.9 keeps digits 0.
    versionDigits(firmwareVersion, fwMajor, fwMinor);
    versionDigits(bootLoaderVersion, blMajor, blMinor);
    // The seed uses the firmware digits only, and bytes 0-3 are skipped because the first word is
    // written next.
    fill(image, 4, uint32_t(fwMajor * 10 + fwMinor) * 2654435761u);

    // First word: the initial stack pointer in RAM, as the boot loader expects it.
    const uint32_t first = kFirstWordValue | 0x2000u;
    // Stored little-endian; bit 0x2000 lies outside kFirstWordMask, so the masked word still
    // equals kFirstWordValue.
    for (int i = 0; i < 4; ++i)
        image[size_t(i)] = uint8_t(first >> (8 * i));

    uint8_t* marker = image.data() + kVersionMarkerOffset;
    // Firmware 1.2 on boot loader 1.6 gives '2','1','6','1'; the old layout gives 0,'2','.','1'.
    if (bootLoaderReadsNewMarker(bootLoaderVersion))
    {
        marker[0] = digit(fwMinor);
        marker[1] = digit(fwMajor);
        marker[2] = digit(blMinor);
        marker[3] = digit(blMajor);
    }
    else
    {
        marker[0] = 0;
        marker[1] = digit(fwMinor);
        marker[2] = '.';
        marker[3] = digit(fwMajor);
    }
    return image;
}

std::vector<uint8_t> buildBluetoothImage(float version, size_t length)
{
    length = std::clamp(length, kMinBluetoothImageBytes, kMaxBluetoothImageBytes);
    std::vector<uint8_t> image(length, 0);
    int major = 0, minor = 0;
    versionDigits(version, major, minor);
    // Two BCD digits: version 1.2 gives 0x12.
    const uint8_t v = uint8_t((major << 4) | minor);
    fill(image, 4, uint32_t(v) * 40503u + 7u);
    // The fill must not form a marker of its own before the real one.
    for (size_t i = 0; i < image.size(); ++i)
        if (image[i] == '|')
            image[i] = '}';
    // Read little-endian, these bytes put kBtFirstWordTopByte at the first word's top.
    image[0] = 0x00;
    image[1] = 0x50;
    image[2] = 0x00;
    image[3] = kBtFirstWordTopByte;
    const uint8_t marker[kBtMarkerBytes] = {'|', '=', v, 0x00, '=', '|'};
    // The six marker bytes at offset 64 always fit, because the length is at least 256.
    std::copy(std::begin(marker), std::end(marker), image.begin() + long(kBtMarkerOffset));
    return image;
}

int imageChecksum(const std::vector<uint8_t>& image)
{
    return tova::imageChecksum(image.data(), image.size());
}

namespace
{
juce::MemoryBlock asBlock(const std::vector<uint8_t>& bytes)
{
    return juce::MemoryBlock(bytes.data(), bytes.size());
}
} // namespace

juce::MemoryBlock makeKeyboardImage(float firmwareVersion, float bootLoaderVersion, size_t length)
{
    return asBlock(buildKeyboardImage(firmwareVersion, bootLoaderVersion, length));
}

juce::MemoryBlock makeBluetoothImage(float version, size_t length)
{
    return asBlock(buildBluetoothImage(version, length));
}

} // namespace tova::firmware
