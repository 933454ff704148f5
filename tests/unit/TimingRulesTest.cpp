#include "core/TimingRules.h"
#include "TestMaps.h"

#include <gtest/gtest.h>

using namespace tova;

namespace
{

using test::mapFor;

uint32_t validationCode(const RegisterMap& map, int index, uint32_t value)
{
    return uint32_t(validateRegister(map, index, 1, &value).code);
}

struct Keyboard
{
    const char* label;
    int keys;
    bool air;
    float bl, fw;
    int timeStep;
};

// Old boot loaders with old firmware count in 1 ms; everything else in 2 ms.
const Keyboard kKeyboards[] = {
    {"37 USB bl 1.6 fw 2.1", 37, false, 1.6f, 2.1f, 2},
    {"25 Air bl 1.6 fw 2.0", 25, true, 1.6f, 2.0f, 2},
    {"25 bl 1.4 fw 1.6", 25, false, 1.4f, 1.6f, 1},
    {"37 bl 1.4 fw 1.7", 37, false, 1.4f, 1.7f, 2},
};

} // namespace

// Every position a slider can reach is a value the keyboard's validation accepts, and one step
// beyond either end is refused as out of range: the panel's table and the register rules agree.
TEST(TimingRules, SliderPositionsAreExactlyTheValidValues)
{
    for (const auto& kb : kKeyboards)
    {
        SCOPED_TRACE(kb.label);
        const auto map = mapFor(kb.keys, kb.air, kb.bl, kb.fw);
        for (int row = 0; row < kTimingRowCount; ++row)
        {
            SCOPED_TRACE(row);
            const auto range = timingRange(map, row);
            const int reg = timingRegister(map, row);
            ASSERT_NE(reg, kAbsent);
            EXPECT_EQ(range.step, kb.timeStep);
            EXPECT_EQ(range.minimum, 10);

            for (int ms = range.minimum; ms <= range.maximum; ms += range.step)
                ASSERT_EQ(validationCode(map, reg, uint32_t(ms)), 0u) << ms << " ms";
            EXPECT_EQ((range.maximum - range.minimum) % range.step, 0) << "the maximum is reachable";

            const auto below = validateRegister(
                map, reg, 1, std::vector<uint32_t>{uint32_t(range.minimum - range.step)}.data());
            EXPECT_EQ(below.code, 13);
            EXPECT_TRUE(below.message.endsWith("is out of range")) << below.message;
            const auto above = validateRegister(
                map, reg, 1, std::vector<uint32_t>{uint32_t(range.maximum + range.step)}.data());
            EXPECT_EQ(above.code, 13);
            EXPECT_TRUE(above.message.endsWith("is out of range")) << above.message;

            const int defaultMs = kTimingRows[size_t(row)].defaultMs;
            EXPECT_EQ(validationCode(map, reg, uint32_t(defaultMs)), 0u) << "default " << defaultMs;
        }
    }
}

// An odd value is a valid timing on a 1 ms keyboard and refused with the step in the message on
// a 2 ms one (the situation of a slider still set up for the other keyboard).
TEST(TimingRules, OffStepValueNamesTheStep)
{
    const auto fine = mapFor(25, false, 1.4f, 1.6f);
    const auto coarse = mapFor(37, false, 1.6f, 2.1f);
    for (int row = 0; row < kTimingRowCount; ++row)
    {
        EXPECT_EQ(validationCode(fine, timingRegister(fine, row), 11), 0u);
        uint32_t eleven = 11;
        const auto refused = validateRegister(coarse, timingRegister(coarse, row), 1, &eleven);
        EXPECT_EQ(refused.code, 13);
        EXPECT_TRUE(refused.message.endsWith("must be multiple of 2 ms")) << refused.message;
    }
}

// Reading and resetting visit the registers in the full read's order: note interval, note on to
// off, aftertouch delay, aftertouch period, modulation/pitch period, smooth trigger.
TEST(TimingRules, TransferOrderAndDefaults)
{
    const auto map = mapFor(37, false, 1.6f, 2.1f);
    const std::vector<int> expected{map.regNoteToNoteLockTime,       map.regNoteOnToNoteOffTime,
                                    map.regNoteToAftertouchLockTime, map.regAftertouchPeriodTime,
                                    map.regModPitchPeriodTime,       map.regSmoothNoteTriggerTime};
    EXPECT_EQ(timingRegisterList(map), expected);

    std::vector<int> defaults;
    for (int reg : timingRegisterList(map))
        defaults.push_back(kTimingRows[size_t(timingRowOfRegister(map, reg))].defaultMs);
    EXPECT_EQ(defaults, (std::vector<int>{60, 30, 120, 16, 16, 16}));
}

TEST(TimingRules, RowLookupIgnoresOtherRegisters)
{
    const auto map = mapFor(25, true, 1.6f, 2.0f);
    for (int reg = 0; reg < map.registerCount; ++reg)
    {
        const int row = timingRowOfRegister(map, reg);
        if (row >= 0)
        {
            EXPECT_EQ(timingRegister(map, row), reg);
        }
    }
    EXPECT_EQ(timingRowOfRegister(map, map.regMidiConfig), -1);
    EXPECT_EQ(timingRowOfRegister(map, map.regMiscOptions), -1);
    EXPECT_EQ(timingRowOfRegister(map, kAbsent), -1);
    EXPECT_EQ(timingRowOfRegister(map, -1), -1);
    EXPECT_EQ(timingRegister(map, 6), kAbsent);
}

TEST(TimingRules, SliderValueIsTruncatedToWholeMilliseconds)
{
    EXPECT_EQ(timingWordFromSlider(16.0), 16u);
    EXPECT_EQ(timingWordFromSlider(16.99), 16u);
    EXPECT_EQ(timingWordFromSlider(400.0), 400u);
    EXPECT_EQ(timingWordFromSlider(-3.0), 0u);
}
