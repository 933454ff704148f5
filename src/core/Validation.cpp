/*
 * Decides whether a value may be written to a register of a given map, returning code 0 with no
 * message or a refusal code with a message. validateRegister first checks the request itself:
 * values present, index inside the map, and word count equal to the register's length. It then
 * tries register families in a fixed order, and the first family the index matches decides the
 * result, so an index in two families is judged by the earlier one. Many rules only apply above
 * given firmware or boot loader versions and pass anything otherwise. An index that no rule
 * accepts is refused with 13.
 */
#include "core/RegisterMap.h"

#include <iterator>

namespace tova
{

namespace
{

// Refusal codes: 13 for a value the rules reject, 14 for a wrong word count, 15 for missing values
// or an index outside the map.
constexpr int kWrongIndex = 13;
constexpr int kWrongLength = 14;
constexpr int kWrongAddress = 15;

// Version thresholds the rules below pass to versionAbove.
constexpr double kPedalBootLoader = 1.5;
constexpr double kAftertouchTypeFirmware = 1.15;
constexpr double kAdSpeedFirmware = 1.55;
constexpr double kPedalOffsetFirmware = 1.65;
constexpr double kAftertouchCurveFirmware = 2.05;

constexpr uint32_t kMinGain = 341, kMaxGain = 1023;
constexpr uint32_t kMaxCurvePoint = 127;

// The timing registers: a range in ms, and a value that must sit on the keyboard's time step.
struct TimingRule
{
    uint8_t RegisterMap::*field;
    uint32_t maxMs;
    const char* rangeMessage;
    const char* stepMessage; // %d = the time step
};
constexpr uint32_t kMinTimeMs = 10;

// Note to Note lock time first (checked before the noise floor), then the other five.
constexpr TimingRule kTimings[] = {
    {&RegisterMap::regNoteToNoteLockTime, 200, "Note to Note lock time is out of range",
     "Note to Note lock time must be multiple of %d ms"},
    {&RegisterMap::regNoteOnToNoteOffTime, 300, "Note On to Note Off time is out of range",
     "Note On to Note Off time must be multiple of %d ms"},
    {&RegisterMap::regNoteToAftertouchLockTime, 400, "Note to After touch lock time is out of range",
     "Note to After touch lock time must be multiple of %d ms"},
    {&RegisterMap::regAftertouchPeriodTime, 200, "After touch period time is out of range",
     "After touch period time must be multiple of %d ms"},
    {&RegisterMap::regModPitchPeriodTime, 200, "Modulation/Pitch period time is out of range",
     "Modulation/Pitch period time must be multiple of %d ms"},
    {&RegisterMap::regSmoothNoteTriggerTime, 200, "Smooth note trigger time is out of range",
     "Smooth note trigger time must be multiple of %d ms"},
};

ValidationResult refuse(int code, const juce::String& message = {})
{
    return {code, message};
}

ValidationResult checkTiming(const RegisterMap& map, const TimingRule& rule, uint32_t value)
{
    // The range is checked before the step; a time step of zero or less skips the step check.
    // Example with step 4: 8 fails the range, 62 fails the step, 60 passes.
    if (value < kMinTimeMs || value > rule.maxMs)
        return refuse(kWrongIndex, rule.rangeMessage);
    if (map.timeStep > 0 && value % uint32_t(map.timeStep) != 0)
        return refuse(kWrongIndex, juce::String(rule.stepMessage).replace("%d", juce::String(map.timeStep)));
    return {};
}

bool pedalsChecked(const RegisterMap& map)
{
    // Pedal registers count only on boot loaders above 1.5 and never on a map with isAir set.
    return versionAbove(map.bootLoaderVersion, kPedalBootLoader) && !map.isAir;
}

bool inRange(int index, uint8_t base, int count)
{
    // An absent base never matches, so a family missing from this map is skipped. Example: base
    // 20, count 4 covers indices 20 to 23.
    return base != kAbsent && index >= base && index < base + count;
}

bool isCheckedAssignment(const RegisterMap& map, int index)
{
    // Assignments are offsets from regAssign: the first padControlCount registers, then the
    // octave, sustain and, where pedalsChecked, pedal controls at regAssign plus their control
    // number.
    if (map.regAssign == kAbsent)
        return false;
    if (inRange(index, map.regAssign, map.padControlCount))
        return true;
    for (uint8_t control : {map.ctlOctUp, map.ctlOctDown, map.ctlSustain})
        if (control != kAbsent && index == map.regAssign + control)
            return true;
    if (pedalsChecked(map))
        for (uint8_t control : {map.ctlExprPedal, map.ctlSustainPedal})
            if (control != kAbsent && index == map.regAssign + control)
                return true;
    return false;
}

} // namespace

ValidationResult validateRegister(const RegisterMap& map, int index, int words, const uint32_t* values)
{
    // 1-3: the request itself.
    if (values == nullptr)
        return refuse(kWrongAddress, "Missing parameter value !");
    if (index < 0 || index >= map.registerCount)
        return refuse(kWrongAddress, "Wrong parameter address (out of range)");
    // registerLength is read only after the index is known to be inside the map.
    const int expectedWords = map.registerLength[size_t(index)];
    if (words != expectedWords)
        return refuse(kWrongLength, "Wrong parameter length (should be " + juce::String(expectedWords) + ")");

    // Most rules judge only the first word; the curve rule alone checks every word.
    const uint32_t value = values[0];
    const float fw = map.firmwareVersion;
    const float bl = map.bootLoaderVersion;

    // 4. Sensor gains of keys, pads and the expression pedal.
    if (inRange(index, map.regGain, map.padControlCount) ||
        (index == map.regExprPedalGain && pedalsChecked(map)))
    {
        if (value >= kMinGain && value <= kMaxGain)
            return {};
        return refuse(kWrongIndex, "Key gain is out of range");
    }

    // 5. Curves: four 7-bit points per word.
    if (inRange(index, map.regUserCurve1, 4) ||
        (index == map.regAftertouchCurve && versionAbove(fw, kAftertouchCurveFirmware)))
    {
        // Each byte of each word is one point; 0x7F007F80 is refused for its low byte 0x80.
        for (int w = 0; w < words; ++w)
            for (int shift = 0; shift < 32; shift += 8)
                if (((values[w] >> shift) & 0xFFu) > kMaxCurvePoint)
                    return refuse(kWrongIndex, "User curve value is out of range (must be 0-127)");
        return {};
    }

    // 6. Assignments are checked where they are edited.
    if (isCheckedAssignment(map, index))
        return {};

    // 7. Aftertouch message type, bits 4-7.
    if (index == map.regMidiConfig)
    {
        // From firmware above 1.15, bits 4-7 may be at most 0x30: 0x35 passes, 0x45 is refused.
        if (!versionAbove(fw, kAftertouchTypeFirmware) || (value & 0xF0u) <= 0x30u)
            return {};
        return refuse(kWrongIndex, "Selected After touch message is out of range");
    }

    // 8. AD speed code, bits 2-5.
    if (index == map.regAdcFilter)
    {
        // Example: 0x14 gives speed 5 and passes; 0x0C gives 3 and is refused above firmware 1.55.
        const uint32_t speed = (value >> 2) & 0x0Fu;
        if (!versionAbove(fw, kAdSpeedFirmware) || (speed >= 4 && speed <= 7))
            return {};
        return refuse(kWrongIndex, "AD speed is out of range");
    }

    // 9.
    if (index == map.regVelocityCurveIndex)
    {
        if (value <= 5)
            return {};
        return refuse(kWrongIndex, "Velocity curve index is out of range");
    }

    // 10.
    if (index == map.regNoteToNoteLockTime)
        return checkTiming(map, kTimings[0], value);

    // 11. Expression pedal offset, bits 6-11, only where the pedal input has one.
    if (index == map.regNoiseFloor)
    {
        if (!versionAbove(fw, kPedalOffsetFirmware) || !versionAbove(bl, kPedalBootLoader) || map.isAir)
            return {};
        // The six-bit mask keeps the offset at most 63, so only an offset of 0 is refused; 0x40
        // gives offset 1.
        const uint32_t offset = (value >> 6) & 0x3Fu;
        if (offset >= 1 && offset <= 63)
            return {};
        return refuse(kWrongIndex, "Expression pedal offset value is out of range");
    }

    // 12-16. The other timings.
    for (size_t i = 1; i < std::size(kTimings); ++i)
        if (index == map.*kTimings[i].field)
            return checkTiming(map, kTimings[i], value);

    // 17.
    if (index == map.regOnOffCurveValue)
    {
        // A single curve point, 0 to 127.
        if (value <= kMaxCurvePoint)
            return {};
        return refuse(kWrongIndex, "On/Off curve value is out of range");
    }

    // 18.
    if (index == map.regMiscOptions && versionAbove(bl, kPedalBootLoader))
        return {};

    // 19. A register the rules above do not cover for these versions.
    return refuse(kWrongIndex);
}

} // namespace tova
