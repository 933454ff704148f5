/*
 * Converts the sensing registers to the editor's values and back. Gain registers are divisors of
 * 102300, so a larger register means a smaller percentage. The AD filter and noise floor words are
 * split into bit fields, and a field the firmware lacks is neither decoded nor encoded.
 */
#include "core/GainRules.h"

#include <algorithm>

namespace tova::gain
{

namespace
{
constexpr int kScale = 102300;
constexpr int kMidiMax = 127;
} // namespace

int rawPercent(uint32_t gainRegister)
{
    // A register read as 0 is no divisor: shown as 0 rather than dividing by it.
    return gainRegister == 0 ? 0 : int(uint32_t(kScale) / gainRegister);
}

int percentOf(uint32_t gainRegister, int offset)
{
    // Without this check a zero register would show as -offset.
    return gainRegister == 0 ? 0 : rawPercent(gainRegister) - offset;
}

uint32_t registerFor(int percent, int offset)
{
    // Examples: 150 % with offset 0 gives 102300 / 150 = 682, and a sum of 0 or less is divided by
    // 1 and then clamped to 1023.
    const int divisor = std::max(1, percent + offset);
    return std::clamp(uint32_t(kScale / divisor), kMinRegister, kMaxRegister);
}

AdcChoice decodeAdcFilter(uint32_t word, bool adSpeed)
{
    AdcChoice c;
    c.filter = int(word & 3u);
    if (adSpeed)
        c.speed = std::clamp(int((word >> 2) & 15u) - kAdSpeedBase, 0, kSpeedItems - 1);
    return c;
}

uint32_t encodeAdcFilter(const AdcChoice& choice, bool adSpeed)
{
    uint32_t word = uint32_t(choice.filter) & 3u;
    if (adSpeed)
        word |= (uint32_t(choice.speed + kAdSpeedBase) & 15u) << 2;
    return word;
}

NoiseFloor decodeNoiseFloor(uint32_t word)
{
    return {int(word & uint32_t(kSixBits)), int((word >> kOffsetShift) & uint32_t(kSixBits))};
}

uint32_t encodeNoiseFloor(const NoiseFloor& value, bool pedalOffset)
{
    uint32_t word = uint32_t(value.level) & uint32_t(kSixBits);
    if (pedalOffset)
        word |= (uint32_t(value.pedalOffset) & uint32_t(kSixBits)) << kOffsetShift;
    return word;
}

PedalCalibration finishCalibration(int lowestPercent, int highestPercent)
{
    PedalCalibration c;
    // Example: 10 % to 90 % gives offset 12 and a highest value of 114, then gain (114 - 12) / 127
    // * 1023 ≈ 821.6, which is stored as 821.
    c.offset = std::clamp(lowestPercent * kMidiMax / 100, 1, kSixBits);
    const int highest = highestPercent * kMidiMax / 100;
    const float gain = float(double(highest - c.offset) / double(kMidiMax) * double(kMaxRegister));
    c.gain = uint32_t(std::clamp(gain, float(kMinRegister), float(kMaxRegister)));
    return c;
}

} // namespace tova::gain
