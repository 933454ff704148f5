// Test images for the keyboard and its Bluetooth chip: the bytes their formats fix.
#include "core/FirmwareImageBuilder.h"

#include <gtest/gtest.h>

namespace tova::firmware
{
namespace
{

TEST(FirmwareImageBuilder, KeyboardMarkerFollowsTheBootLoadersLayout)
{
    struct Row
    {
        float firmware, bootLoader;
        uint8_t marker[4];
    };
    // Each row gives the four bytes expected at kVersionMarkerOffset for a firmware and boot
    // loader pair. The rows for boot loaders 1.4 and 1.5 share one layout, which starts with a
    // zero byte, and the rows for 1.6 and 2.1 share the other.
    const Row rows[] = {
        {2.3f, 1.6f, {0x33, 0x32, 0x36, 0x31}},
        {1.4f, 1.4f, {0x00, 0x34, 0x2E, 0x31}},
        {1.9f, 1.5f, {0x00, 0x39, 0x2E, 0x31}},
        {2.0f, 2.1f, {0x30, 0x32, 0x31, 0x32}},
    };
    for (const auto& row : rows)
    {
        const auto image = buildKeyboardImage(row.firmware, row.bootLoader);
        ASSERT_EQ(image.size(), kMinKeyboardImageBytes);
        EXPECT_TRUE(
            std::equal(std::begin(row.marker), std::end(row.marker), image.begin() + kVersionMarkerOffset))
            << row.firmware << " for " << row.bootLoader;
        // The first word is read little-endian from bytes 0-3, and only the bits in kFirstWordMask
        // are fixed.
        const uint32_t first = uint32_t(image[0]) | uint32_t(image[1]) << 8 | uint32_t(image[2]) << 16 |
                               uint32_t(image[3]) << 24;
        EXPECT_EQ(first & kFirstWordMask, kFirstWordValue);
    }
}

TEST(FirmwareImageBuilder, LengthsStayWithinWhatTheKeyboardTakes)
{
    // Requested lengths are bounded: 10 rises to the minimum, 0xBF81 drops to the multiple of 4
    // below it, and a huge request stays within the maximum and a multiple of 4.
    EXPECT_EQ(buildKeyboardImage(2.1f, 1.6f, 10).size(), kMinKeyboardImageBytes);
    EXPECT_EQ(buildKeyboardImage(2.1f, 1.6f, 0xBF81).size(), 0xBF80u);
    EXPECT_EQ(buildKeyboardImage(2.1f, 1.6f, 1000000).size() % 4, 0u);
    EXPECT_LE(buildKeyboardImage(2.1f, 1.6f, 1000000).size(), kMaxKeyboardImageBytes);
    // The contents depend on the firmware version and are identical for identical arguments.
    EXPECT_NE(buildKeyboardImage(2.1f, 1.6f), buildKeyboardImage(2.2f, 1.6f));
    EXPECT_EQ(buildKeyboardImage(2.1f, 1.6f), buildKeyboardImage(2.1f, 1.6f));
}

TEST(FirmwareImageBuilder, BluetoothImageCarriesOneMarker)
{
    const auto image = buildBluetoothImage(1.3f, 5000);
    ASSERT_EQ(image.size(), 5000u);
    EXPECT_EQ(image[3], kBtFirstWordTopByte);
    int markers = 0;
    // A marker is six bytes, '|', '=', version, one more byte, '=', '|', and for version 1.3 the
    // version byte must be 0x13.
    for (size_t i = 0; i + 6 <= image.size(); ++i)
        if (image[i] == '|' && image[i + 1] == '=' && image[i + 4] == '=' && image[i + 5] == '|')
        {
            ++markers;
            EXPECT_EQ(image[i + 2], 0x13);
        }
    EXPECT_EQ(markers, 1);
}

TEST(FirmwareImageBuilder, ChecksumIsTheByteSumModulo256)
{
    // 0xFF + 0x02 = 0x101, which is 1 modulo 256.
    EXPECT_EQ(imageChecksum({0xFF, 0x02}), 1);
    EXPECT_EQ(imageChecksum({}), 0);
}

} // namespace
} // namespace tova::firmware
