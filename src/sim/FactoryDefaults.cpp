/*
 * Computes the words each register holds from the factory or after a factory reset. factoryWords
 * chooses by register kind and, for some kinds, by the keyboard model's versions, key count and
 * Air flag. The answer comes from fixed tables of user curves, default button assignments and
 * timings, or from single constants. Curves are packed four points to a word, and assignments five
 * bytes into two words.
 */
#include "sim/FactoryDefaults.h"

namespace tova::sim
{

namespace
{

// Four shipped curves of 128 points each, reached only through factoryUserCurve, which clamps the
// index.
const std::array<std::array<uint8_t, 128>, 4> kUserCurves = {{
    {{0,   2,   4,   6,   8,   10,  12,  14,  15,  17,  19,  21,  23,  25,  26,  28,  30,  32,  33,
      35,  37,  38,  40,  42,  43,  45,  47,  48,  50,  51,  53,  54,  56,  57,  59,  60,  62,  63,
      64,  66,  67,  69,  70,  71,  73,  74,  75,  76,  78,  79,  80,  81,  82,  84,  85,  86,  87,
      88,  89,  90,  91,  92,  93,  95,  96,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 105,
      106, 107, 108, 109, 109, 110, 111, 112, 112, 113, 114, 114, 115, 115, 116, 117, 117, 118, 118,
      119, 119, 120, 120, 121, 121, 122, 122, 122, 123, 123, 123, 124, 124, 124, 125, 125, 125, 125,
      126, 126, 126, 126, 126, 126, 127, 127, 127, 127, 127, 127, 127, 127}},
    {{0,  1,  2,  2,  3,  4,   4,   5,   5,   5,   6,   6,   7,   8,   9,   9,   10,  10, 10, 10, 11, 12,
      13, 13, 14, 15, 15, 15,  16,  17,  18,  18,  19,  20,  20,  21,  21,  22,  22,  23, 24, 25, 25, 26,
      26, 27, 29, 29, 30, 30,  30,  32,  32,  33,  34,  34,  35,  36,  37,  37,  38,  40, 40, 41, 42, 43,
      44, 45, 46, 46, 47, 49,  49,  50,  51,  51,  53,  54,  55,  56,  56,  58,  59,  61, 61, 62, 63, 64,
      65, 66, 67, 68, 69, 71,  71,  72,  73,  75,  76,  76,  77,  78,  80,  81,  82,  83, 84, 87, 88, 90,
      92, 93, 96, 97, 98, 100, 102, 105, 107, 108, 111, 112, 117, 118, 120, 122, 126, 127}},
    {{0,   12,  20,  27,  30,  37,  40,  44,  46,  49,  54,  57,  59,  61,  64,  68,  70,  72,  73,
      75,  78,  80,  81,  82,  83,  86,  87,  89,  90,  91,  93,  95,  96,  97,  97,  99,  100, 101,
      102, 102, 104, 105, 105, 106, 107, 107, 108, 108, 109, 109, 110, 111, 112, 112, 112, 112, 113,
      114, 114, 114, 114, 115, 116, 116, 116, 117, 117, 117, 117, 117, 118, 118, 119, 119, 119, 119,
      120, 120, 120, 121, 121, 121, 121, 121, 121, 122, 122, 122, 122, 122, 122, 122, 122, 122, 123,
      123, 123, 123, 123, 123, 123, 123, 124, 124, 124, 124, 124, 124, 125, 125, 125, 125, 125, 125,
      125, 126, 126, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127}},
    {{0,  0,  0,  0,  0,  1,  1,  1,  1,  2,  2,   2,   2,   3,   3,   3,   3,   4,  4,  4,  4,  5,
      5,  5,  5,  5,  6,  6,  6,  6,  7,  7,  7,   8,   8,   8,   9,   9,   9,   9,  10, 10, 10, 10,
      11, 11, 11, 12, 12, 12, 13, 14, 14, 15, 15,  15,  16,  16,  17,  17,  18,  19, 19, 20, 20, 21,
      22, 22, 23, 23, 24, 25, 25, 26, 27, 27, 29,  30,  30,  31,  32,  33,  34,  35, 36, 37, 38, 40,
      40, 42, 42, 44, 46, 47, 48, 49, 51, 53, 54,  56,  57,  58,  61,  63,  64,  66, 67, 71, 73, 75,
      76, 78, 82, 84, 86, 88, 91, 95, 97, 99, 102, 105, 109, 113, 116, 118, 122, 127}},
}};

// Default assignment bytes per control code: number|mode, min, kind|channel, max|initial, curve.
struct AssignmentDefault
{
    int code;
    uint8_t bytes[5];
};
// Searched by control code; a code not listed here keeps the key default that factoryAssignment
// starts from.
constexpr AssignmentDefault kButtonAssignments[] = {
    {control::kPitchMinus, {0x80, 0x00, 0x05, 0x7F, 0x04}},   // Pitch -, Push
    {control::kPitchPlus, {0x80, 0x00, 0x04, 0x7F, 0x04}},    // Pitch +, Push
    {control::kMod, {0x81, 0x00, 0x02, 0x7F, 0x04}},          // Control Change 1, Push
    {control::kExprPedal, {0x8B, 0x00, 0x02, 0x7F, 0x04}},    // Control Change 11, Push
    {control::kOctUp, {0x80, 0x00, 0x00, 0x7F, 0x04}},        // None, Push
    {control::kOctDown, {0x80, 0x00, 0x00, 0x7F, 0x04}},      // None, Push
    {control::kSustain, {0xC0, 0x00, 0x02, 0x7F, 0x04}},      // Control Change 64, Push
    {control::kSustainPedal, {0xC0, 0x00, 0x02, 0xFF, 0x04}}, // Control Change 64, Push, reversed
};

struct TimingDefault
{
    RegisterKind kind;
    uint32_t ms;
};
// Timing kinds not listed here get 0 from factoryTiming.
constexpr TimingDefault kTimings[] = {
    {RegisterKind::NoteToNoteLockTime, 60},    {RegisterKind::NoteToAftertouchLockTime, 120},
    {RegisterKind::AftertouchPeriodTime, 16},  {RegisterKind::ModPitchPeriodTime, 16},
    {RegisterKind::SmoothNoteTriggerTime, 16}, {RegisterKind::NoteOnToNoteOffTime, 30},
};

constexpr uint32_t kButtonGain = 889;
constexpr uint32_t kExprPedalGain = 974;
constexpr uint32_t kMidiConfig = 0x10; // channel 1, polyphonic aftertouch
constexpr uint32_t kNoiseFloor = 4;
constexpr uint32_t kPedalOffset = 10;   // bits 6-11 of the noise floor register
constexpr uint32_t kAdcSpeedNormal = 5; // bits 2-5 of the AD filter register
constexpr uint32_t kOnOffValue = 127;
constexpr uint32_t kMergeKeyboardToMidiOut = 1u << 2;
constexpr uint32_t kAutoShutdown15Minutes = 2u << 3;

// For example, boot loader 1.4 gives 1023; boot loader 1.6 on a 37-key USB board counts as early
// and gives 818; boot loader 2.1 gives 930.
uint32_t keyGain(const KeyboardModel& model)
{
    if (model.bootLoaderVersion < 1.5f)
        return 1023;
    return model.isEarly37() ? 818 : 930;
}

} // namespace

// Out-of-range indices clamp to the ends: curve 7 reads curve 3 and curve -1 reads curve 0.
const std::array<uint8_t, 128>& factoryUserCurve(int curve)
{
    return kUserCurves[size_t(juce::jlimit(0, 3, curve))];
}

// Word i takes points 4i to 4i+3, with the first of them in the top byte. For example, points 1,
// 2, 3, 4 pack to 0x01020304. The 128 points always fill exactly 32 words.
std::vector<uint32_t> packCurve(const std::array<uint8_t, 128>& points)
{
    std::vector<uint32_t> words(32);
    for (size_t i = 0; i < 32; ++i)
        words[i] = uint32_t(points[4 * i]) << 24 | uint32_t(points[4 * i + 1]) << 16 |
                   uint32_t(points[4 * i + 2]) << 8 | uint32_t(points[4 * i + 3]);
    return words;
}

std::vector<uint32_t> factoryAssignment(int controlCode)
{
    // The note number wraps to 7 bits: code 5 gives 53, and code 90 gives 138 & 0x7F = 10.
    uint8_t bytes[5] = {uint8_t((48 + controlCode) & 0x7F), 0x01, 0x01, 0x7F, 0x04}; // a key: Note 48+k
    // The loop does not stop at a match, so a later entry for the same code would override an
    // earlier one.
    for (const auto& d : kButtonAssignments)
        if (d.code == controlCode)
            std::copy(std::begin(d.bytes), std::end(d.bytes), bytes);
    // Unlike packCurve, byte 0 goes into the lowest byte of word 0 and bytes 1 to 3 go above it;
    // byte 4 is the whole of word 1.
    return {uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                uint32_t(bytes[3]) << 24,
            uint32_t(bytes[4])};
}

// A linear search through kTimings; the first entry of the matching kind wins.
uint32_t factoryTiming(RegisterKind kind)
{
    for (const auto& t : kTimings)
        if (t.kind == kind)
            return t.ms;
    return 0;
}

// Each case returns a word count of its own choosing: 32 for curves, 2 for an assignment, 1 for
// the rest. Only the fallback at the end sizes its result from slot.words.
std::vector<uint32_t> factoryWords(const KeyboardModel& model, const RegisterSlot& slot)
{
    switch (slot.kind)
    {
    case RegisterKind::UserCurve:
        // slot.element picks the curve, clamped to 0-3 by factoryUserCurve.
        return packCurve(factoryUserCurve(slot.element));
    case RegisterKind::AftertouchCurve:
        return packCurve(factoryUserCurve(3));
    case RegisterKind::Gain:
        // Elements below kPitchMinus are keys and get the model's key gain; the rest are buttons.
        return {slot.element < control::kPitchMinus ? keyGain(model) : kButtonGain};
    case RegisterKind::ExprPedalGain:
        return {kExprPedalGain};
    case RegisterKind::MidiConfig:
        return {kMidiConfig};
    case RegisterKind::VelocityCurveIndex:
        return {model.isEarly37() ? 1u : 4u}; // user curve 2 on the early 37-key boards, else linear
    case RegisterKind::NoiseFloor:
        // With the pedal offset, the value is 4 | 10 << 6 = 644; without it, 4.
        return {kNoiseFloor | (model.hasPedalOffset() ? kPedalOffset << 6 : 0u)};
    case RegisterKind::AdcFilter:
        // Medium filter on the original keyboard, soft from boot loader 1.5; normal speed.
        return {(model.bootLoaderVersion < 1.5f ? 2u : 1u) | kAdcSpeedNormal << 2};
    case RegisterKind::OnOffCurveValue:
        return {kOnOffValue};
    case RegisterKind::Assign:
        return factoryAssignment(slot.element);
    case RegisterKind::MiscOptions:
        // An Air model gets 2 << 3 = 16; any other model gets 1 << 2 = 4.
        return {model.isAir ? kAutoShutdown15Minutes : kMergeKeyboardToMidiOut};
    case RegisterKind::NoteToNoteLockTime:
    case RegisterKind::NoteToAftertouchLockTime:
    case RegisterKind::AftertouchPeriodTime:
    case RegisterKind::ModPitchPeriodTime:
    case RegisterKind::SmoothNoteTriggerTime:
    case RegisterKind::NoteOnToNoteOffTime:
        return {factoryTiming(slot.kind)};
    }
    // Reached by any kind without a case above: it returns slot.words zero words.
    return std::vector<uint32_t>(size_t(slot.words), 0u);
}

} // namespace tova::sim
