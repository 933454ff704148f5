#pragma once

#include <cstdint>

namespace tova
{

// The keyboard's sensing registers as the Sensitivity page shows them: gain divisors as
// percentages, the AD filter word and the noise floor word, and the expression pedal calibration.
namespace gain
{
// A gain register holds a divisor: 341 is 300 %, 1023 is 100 %.
constexpr uint32_t kMinRegister = 341;
constexpr uint32_t kMaxRegister = 1023;
constexpr uint32_t kButtonDefault = 889;
constexpr uint32_t kPedalDefault = 974;
constexpr uint32_t kCalibrationGain = 1023; // the pedal reports its unscaled range meanwhile
constexpr int kMinPercent = 100;
constexpr int kMaxPercent = 300;

constexpr int kNoiseFloorDefault = 4;
constexpr int kPedalOffsetDefault = 10;
constexpr int kCalibrationOffset = 1;
constexpr int kSixBits = 63;
constexpr int kOffsetShift = 6;

constexpr int kAdSpeedDefault = 1; // "Normal"
constexpr int kAdSpeedBase = 4;    // the register's code of the first speed item
constexpr int kFilterItems = 4, kSpeedItems = 4;

// floor(102300 / g), less the keyboard's key offset for keys; 0 for a register holding 0.
int rawPercent(uint32_t gainRegister);
int percentOf(uint32_t gainRegister, int offset);
// The register for a percentage: floor(102300 / (p + offset)), kept within 341-1023.
uint32_t registerFor(int percent, int offset);

// regAdcFilter: filter type in bits 0-1, AD speed code (item + 4) in bits 2-5 where the firmware
// has it. Decoded item positions are kept within the combo boxes' items.
struct AdcChoice
{
    int filter = 0;
    int speed = kAdSpeedDefault;
};
AdcChoice decodeAdcFilter(uint32_t word, bool adSpeed);
uint32_t encodeAdcFilter(const AdcChoice& choice, bool adSpeed);

// regNoiseFloor: noise floor level in bits 0-5, the expression pedal offset in bits 6-11 where
// the keyboard has one.
struct NoiseFloor
{
    int level = kNoiseFloorDefault;
    int pedalOffset = kPedalOffsetDefault;
};
NoiseFloor decodeNoiseFloor(uint32_t word);
uint32_t encodeNoiseFloor(const NoiseFloor& value, bool pedalOffset);

// Expression pedal calibration: 120 pedal values, the first one only wakes it up.
constexpr int kCalibrationSamples = 120;
constexpr int kStartLowest = 49, kStartHighest = 51;

struct PedalCalibration
{
    int offset = kPedalOffsetDefault;
    uint32_t gain = kPedalDefault;
};
// The offset and gain that stretch the lowest..highest percentages the pedal sent onto the
// whole range.
PedalCalibration finishCalibration(int lowestPercent, int highestPercent);
} // namespace gain

} // namespace tova
