#include "core/GainRules.h"

#include <gtest/gtest.h>

using namespace tova;

TEST(GainRules, PercentagesAndRegisters)
{
    struct Case
    {
        uint32_t reg;
        int offset, percent;
    };
    const Case cases[] = {
        {1023, 0, 100}, {930, 0, 110},  {889, 0, 115},
        {974, 0, 105},  {818, 25, 100},            // a 37-key keyboard with the hotter factory gains
        {341, 0, 300},  {341, 25, 275}, {0, 0, 0}, // a register read as 0 divides nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(gain::percentOf(c.reg, c.offset), c.percent) << c.reg;

    // Every percentage the slider offers gives a register the keyboard accepts, shown back as
    // that percentage.
    for (int offset : {0, 25})
        for (int p = gain::kMinPercent; p <= gain::kMaxPercent - offset; ++p)
        {
            const auto reg = gain::registerFor(p, offset);
            ASSERT_GE(reg, gain::kMinRegister) << p;
            ASSERT_LE(reg, gain::kMaxRegister) << p;
            EXPECT_EQ(gain::percentOf(reg, offset), p) << "offset " << offset;
        }
    EXPECT_EQ(gain::registerFor(0, 0), gain::kMaxRegister);
    EXPECT_EQ(gain::registerFor(1000, 0), gain::kMinRegister);
}

TEST(GainRules, FilterAndNoiseFloorWords)
{
    EXPECT_EQ(gain::encodeAdcFilter({2, 1}, true), 2u + (5u << 2));
    EXPECT_EQ(gain::encodeAdcFilter({3, 3}, false), 3u);
    const auto d = gain::decodeAdcFilter(1u + (7u << 2), true);
    EXPECT_EQ(d.filter, 1);
    EXPECT_EQ(d.speed, 3);
    // A speed code outside 4-7 is shown at the nearest item, never off the list.
    EXPECT_EQ(gain::decodeAdcFilter(0, true).speed, 0);
    EXPECT_EQ(gain::decodeAdcFilter(15u << 2, true).speed, 3);
    EXPECT_EQ(gain::decodeAdcFilter(15u << 2, false).speed, gain::kAdSpeedDefault);

    EXPECT_EQ(gain::encodeNoiseFloor({4, 10}, true), 644u);
    EXPECT_EQ(gain::encodeNoiseFloor({4, 10}, false), 4u);
    const auto n = gain::decodeNoiseFloor(644u | 0xF000u);
    EXPECT_EQ(n.level, 4);
    EXPECT_EQ(n.pedalOffset, 10);
}

TEST(GainRules, PedalCalibration)
{
    struct Case
    {
        int lowest, highest, offset;
        uint32_t gain;
    };
    const Case cases[] = {
        {20, 90, 25, 716},                  // (114 - 25) / 127 x 1023, truncated
        {0, 100, 1, 1014},                  // the offset is at least 1
        {49, 51, 62, 341},                  // a pedal that stays near the middle
        {60, 61, 63, 341},                  // offset limited to 63, gain to 341
        {0, 0, 1, 341},                     // nothing moved
        {gain::kStartLowest, 100, 62, 523}, // (127 - 62) / 127 x 1023
    };
    for (const auto& c : cases)
    {
        const auto r = gain::finishCalibration(c.lowest, c.highest);
        EXPECT_EQ(r.offset, c.offset) << c.lowest << ".." << c.highest;
        EXPECT_EQ(r.gain, c.gain) << c.lowest << ".." << c.highest;
    }
}
