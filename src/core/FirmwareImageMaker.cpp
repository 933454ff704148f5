/*
 * Makes demo and test firmware images directly as juce memory blocks. Each maker fills the whole
 * block from a juce::Random seeded by the versions, then writes the little-endian first word and
 * the version marker over the fill, so this order must be kept. Digits come from the version
 * printed with one decimal, so a major version above 9 would shift them.
 */
#include "core/FirmwareImageMaker.h"

#include "core/FirmwareImage.h"

namespace tova
{
namespace
{
// Filler that never holds a bar, so no Bluetooth marker can appear by chance before the real one.
void fill(juce::MemoryBlock& image, juce::int64 seed)
{
    juce::Random random(seed);
    auto* p = static_cast<juce::uint8*>(image.getData());
    for (size_t i = 0; i < image.getSize(); ++i)
    {
        const auto byte = juce::uint8(random.nextInt(256));
        // A replacement rather than a skip keeps the stream's byte positions the same.
        p[i] = byte == '|' ? juce::uint8('{') : byte;
    }
}

void putWord(juce::MemoryBlock& image, size_t offset, juce::uint32 word)
{
    auto* p = static_cast<juce::uint8*>(image.getData()) + offset;
    for (int i = 0; i < 4; ++i)
        p[i] = juce::uint8(word >> (8 * i));
}

juce::String chars(float version)
{
    // For 1.2 this gives "1.2": character 0 is the major digit and character 2 the minor digit.
    return juce::String::formatted("%.1f", double(version));
}

juce::int64 seedFor(float version, float bootLoaderVersion)
{
    // Version 1.2 on boot loader 1.6 gives the seed 12 * 1000 + 16 = 12016.
    return juce::int64(std::lround(version * 10.0f)) * 1000 + std::lround(bootLoaderVersion * 10.0f);
}
} // namespace

void writeKeyboardMarker(juce::MemoryBlock& image, float version, float bootLoaderVersion)
{
    jassert(image.getSize() >= size_t(kKeyboardMarkerOffset + 4));
    auto* marker = static_cast<juce::uint8*>(image.getData()) + kKeyboardMarkerOffset;
    const auto v = chars(version);
    // Here boot loader 1.5 takes the old layout and 1.6 the new one.
    if (double(bootLoaderVersion) > 1.5)
    {
        const auto b = chars(bootLoaderVersion);
        marker[0] = juce::uint8(v[2]);
        marker[1] = juce::uint8(v[0]);
        marker[2] = juce::uint8(b[2]);
        marker[3] = juce::uint8(b[0]);
    }
    else
    {
        marker[0] = 0;
        marker[1] = juce::uint8(v[2]);
        marker[2] = '.';
        marker[3] = juce::uint8(v[0]);
    }
}

juce::MemoryBlock makeKeyboardImage(float version, float bootLoaderVersion, int size)
{
    // A smaller size is raised to 0xBF00 + 4 so that the marker fits.
    juce::MemoryBlock image(size_t(std::max(size, kKeyboardMarkerOffset + 4)));
    fill(image, seedFor(version, bootLoaderVersion));
    putWord(image, 0, 0x20002000); // the initial stack pointer, in the chip's RAM
    writeKeyboardMarker(image, version, bootLoaderVersion);
    return image;
}

juce::MemoryBlock makeBluetoothImage(float version, int size)
{
    // The marker at 0x100 needs at least 262 bytes.
    juce::MemoryBlock image(size_t(std::max(size, kBluetoothMarkerOffset + 6)));
    fill(image, seedFor(version, 0.0f) + 77);
    // Read little-endian, these bytes put 0x02 at byte 3.
    putWord(image, 0, 0x02000100);
    const auto v = chars(version);
    // Version 1.2 gives the byte 0x12.
    const juce::uint8 marker[] = {'|', '=', juce::uint8((v[0] - '0') << 4 | (v[2] - '0')), 0, '=', '|'};
    image.copyFrom(marker, kBluetoothMarkerOffset, sizeof(marker));
    return image;
}

} // namespace tova
