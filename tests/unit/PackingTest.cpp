/*
 * Checks the packing helpers that spread words, bytes and 14-bit values over bytes of at most
 * seven bits each. Also covers the modulo-128 checksum over such bytes and PackedWriter, which
 * appends packed values to a vector and keeps a running sum. A 32-bit word takes five bytes (4 + 7
 * + 7 + 7 + 7 bits), and every table entry is checked in both directions.
 */
#include "core/Packing.h"

#include <gtest/gtest.h>

using namespace tova::packing;

namespace
{

// One word and the five bytes it must pack into.
struct WordCase
{
    uint32_t word;
    uint8_t packed[kWordBytes];
};

// Least significant group first: bits 0-3, 4-10, 11-17, 18-24, 25-31.
const WordCase kWordCases[] = {
    {0x00000000u, {0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xFFFFFFFFu, {0x0F, 0x7F, 0x7F, 0x7F, 0x7F}},
    {0x0000000Fu, {0x0F, 0x00, 0x00, 0x00, 0x00}},
    {0x00000010u, {0x00, 0x01, 0x00, 0x00, 0x00}}, // bit 4 opens the second group
    {0x00000800u, {0x00, 0x00, 0x01, 0x00, 0x00}}, // bit 11
    {0x00040000u, {0x00, 0x00, 0x00, 0x01, 0x00}}, // bit 18
    {0x02000000u, {0x00, 0x00, 0x00, 0x00, 0x01}}, // bit 25
    {0x80000000u, {0x00, 0x00, 0x00, 0x00, 0x40}}, // bit 31
    {0x08080000u, {0x00, 0x00, 0x00, 0x02, 0x04}}, // the register bank's base address
    {0x12345678u, {0x08, 0x67, 0x0A, 0x0D, 0x09}},
};

} // namespace

// Worked case 0x12345678: bits 0-3 are 8, (w >> 4) & 0x7F is 0x67, (w >> 11) & 0x7F is 0x0A, (w >>
// 18) & 0x7F is 0x0D, and w >> 25 is 9.
TEST(Packing, WordPacksLeastSignificantGroupFirstAndUnpacksBack)
{
    for (const auto& c : kWordCases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        uint8_t packed[kWordBytes] = {};
        packWord(c.word, packed);
        for (int i = 0; i < kWordBytes; ++i)
        {
            EXPECT_EQ(packed[i], c.packed[i]) << "byte " << i;
            // No packed byte may have its high bit set.
            EXPECT_LE(packed[i], 0x7F);
        }
        EXPECT_EQ(unpackWord(c.packed), c.word);
    }
}

// Unpacking masks each byte to its group's width: four bits for the first byte and seven for the
// rest.
TEST(Packing, UnpackingIgnoresHighBitsThatAreNotPartOfAGroup)
{
    // A corrupted first byte must not spill into bits 4-6 of the word.
    const uint8_t packed[kWordBytes] = {0x7F, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(unpackWord(packed), 0x0000000Fu);
    const uint8_t allHigh[kWordBytes] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // With every byte at 0xFF, the masks keep 4 + 4 * 7 = 32 one bits and nothing spills past bit
    // 31.
    EXPECT_EQ(unpackWord(allHigh), 0xFFFFFFFFu);
}

TEST(Packing, NibblesLowThenHigh)
{
    const struct
    {
        uint8_t byte, low, high;
    } cases[] = {{0x00, 0x00, 0x00}, {0x21, 0x01, 0x02}, {0xFF, 0x0F, 0x0F}, {0xA5, 0x05, 0x0A}};
    for (const auto& c : cases)
    {
        uint8_t packed[2] = {};
        packNibbles(c.byte, packed);
        EXPECT_EQ(packed[0], c.low);
        EXPECT_EQ(packed[1], c.high);
        EXPECT_EQ(unpackNibbles(packed), c.byte);
    }
    // Exhaustive check over all 256 byte values.
    for (int b = 0; b < 256; ++b)
    {
        uint8_t packed[2];
        packNibbles(uint8_t(b), packed);
        EXPECT_EQ(unpackNibbles(packed), b);
    }
}

// 1000 is 7 * 128 + 104, so the low byte is 104 (0x68) and the high byte is 7; 0x3FFF is the
// largest value that fits in two 7-bit bytes.
TEST(Packing, FourteenBitLowSevenBitsFirst)
{
    const struct
    {
        uint16_t value;
        uint8_t low, high;
    } cases[] = {{0, 0, 0}, {0x7F, 0x7F, 0x00}, {0x80, 0x00, 0x01}, {0x3FFF, 0x7F, 0x7F}, {1000, 0x68, 0x07}};
    for (const auto& c : cases)
    {
        uint8_t packed[2] = {};
        pack14(c.value, packed);
        EXPECT_EQ(packed[0], c.low) << c.value;
        EXPECT_EQ(packed[1], c.high) << c.value;
        EXPECT_EQ(unpack14(packed), c.value);
    }
}

TEST(Packing, ChecksumIsTheSumModulo128)
{
    const uint8_t ffWord[] = {0x0F, 0x7F, 0x7F, 0x7F, 0x7F};
    EXPECT_EQ(checksum(ffWord, sizeof ffWord), 11); // (15 + 4 * 127) mod 128
    // A length of zero sums nothing and gives 0; in the next case 127 + 1 wraps to 0.
    EXPECT_EQ(checksum(ffWord, 0), 0);
    const uint8_t wraps[] = {0x7F, 0x01};
    EXPECT_EQ(checksum(wraps, 2), 0);
    const uint8_t plain[] = {1, 2, 3};
    EXPECT_EQ(checksum(plain, 3), 6);
}

TEST(Packing, WriterAppendsAndKeepsTheRunningChecksum)
{
    std::vector<uint8_t> out{0xAA}; // appends after what is already there
    PackedWriter writer(out);
    writer.word(0xFFFFFFFFu);
    EXPECT_EQ(writer.sum(), 11);
    writer.nibbles(0x21);
    writer.raw(0x10);
    const std::vector<uint8_t> expected{0xAA, 0x0F, 0x7F, 0x7F, 0x7F, 0x7F, 0x01, 0x02, 0x10};
    EXPECT_EQ(out, expected);
    // The running sum covers only the bytes the writer appended, not the 0xAA already there: 11 +
    // 1 + 2 + 16 = 30.
    EXPECT_EQ(writer.sum(), checksum(out.data() + 1, out.size() - 1));
}
