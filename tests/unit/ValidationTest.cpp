/*
 * Table-driven tests for validateRegister. Each case builds a RegisterMap with mapFor for one
 * keyboard, described by key count, Air flag, boot loader and firmware version. A selector
 * function picks the register index from that map. The test then validates a copy of the words and
 * checks the returned code and message, and that the words were left unchanged. Separate tests
 * sweep the six timing registers with boundary probes, pin down the order in which rules are
 * tried, and check that a default-constructed map rejects every address.
 */
#include "TestMaps.h"
#include "core/RegisterMap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

using namespace tova;

namespace
{

using test::mapFor;

using Selector = int (*)(const RegisterMap&);

// One write as the editor would attempt it: on which keyboard, to which register, with which
// words, and what validation must answer.
struct ValidationCase
{
    // Printed by PrintTo and turned into the gtest case name, so each label should stay unique
    // once non-alphanumerics become underscores.
    const char* label;
    // keys, air, bl and fw go straight to mapFor, and they decide which registers exist and which
    // version-dependent rules apply.
    int keys;
    bool air;
    float bl, fw;
    // Resolved against the built map, because register numbers differ between keyboards.
    Selector reg;
    std::vector<uint32_t> values;
    // The cases use 0 for accepted, 13 for a bad value, 14 for a bad length and 15 for a bad
    // request. For some 13 cases the expected message is empty, and the test still compares it
    // exactly.
    int code;
    const char* message;
};

// Selectors are functions rather than fixed indices because each index is read from the map built
// for that case. If a selector names a register the keyboard lacks, the kAbsent assertion stops
// the case.
int gainKey0(const RegisterMap& m)
{
    return m.gainRegister(0);
}
int gainMod(const RegisterMap& m)
{
    return m.gainRegister(m.ctlMod);
}
int exprGain(const RegisterMap& m)
{
    return m.regExprPedalGain;
}
int curve1(const RegisterMap& m)
{
    return m.regUserCurve1;
}
int curve4(const RegisterMap& m)
{
    return m.regUserCurve4;
}
int atCurve(const RegisterMap& m)
{
    return m.regAftertouchCurve;
}
int assignKey0(const RegisterMap& m)
{
    return m.assignRegister(0);
}
int assignPitchMinus(const RegisterMap& m)
{
    return m.assignRegister(m.ctlPitchMinus);
}
int assignSustain(const RegisterMap& m)
{
    return m.assignRegister(m.ctlSustain);
}
int assignExpr(const RegisterMap& m)
{
    return m.assignRegister(m.ctlExprPedal);
}
int assignSustainPedal(const RegisterMap& m)
{
    return m.assignRegister(m.ctlSustainPedal);
}
int midiConfig(const RegisterMap& m)
{
    return m.regMidiConfig;
}
int adcFilter(const RegisterMap& m)
{
    return m.regAdcFilter;
}
int velocity(const RegisterMap& m)
{
    return m.regVelocityCurveIndex;
}
int noteToNote(const RegisterMap& m)
{
    return m.regNoteToNoteLockTime;
}
int noiseFloor(const RegisterMap& m)
{
    return m.regNoiseFloor;
}
int onOff(const RegisterMap& m)
{
    return m.regOnOffCurveValue;
}
int misc(const RegisterMap& m)
{
    return m.regMiscOptions;
}
// registerCount is the first index past the end of the map, so it must be refused as out of range.
int pastEnd(const RegisterMap& m)
{
    return m.registerCount;
}
// Ignores the map and always yields -1 to exercise the negative-index branch.
int negative(const RegisterMap&)
{
    return -1;
}

// Fills a 32-word curve with 0x7F7F7F7F, every byte at the 127 limit, and varies only the last
// word. One out-of-range byte can then be placed at either end of a word, as in 0x807F7F7F (high
// byte 128) or 0x7F7F7F80 (low byte 128).
std::vector<uint32_t> curveWith(uint32_t lastWord)
{
    std::vector<uint32_t> words(32, 0x7F7F7F7Fu);
    words.back() = lastWord;
    return words;
}

// Places an AD speed code from bit 2 upward. The cases OR 2 or 3 into the low two bits, as in
// kSpeed(4) | 3 = 19, to show those bits do not change the speed verdict.
constexpr uint32_t kSpeed(uint32_t code)
{
    return code << 2;
}
// Places the expression pedal offset from bit 6 upward. The word 5 has offset 0 and fails on
// fw1.7, while kPedalOffset(1) | 63 = 127 passes, so the low six bits are not part of the offset.
constexpr uint32_t kPedalOffset(uint32_t offset)
{
    return offset << 6;
}

// clang-format off
const ValidationCase kCases[] = {
    // 2-3: the request itself (1, missing values, below).
    {"index past the map", 37, false, 1.6f, 2.1f, pastEnd, {0}, 15, "Wrong parameter address (out of range)"},
    {"negative index", 37, false, 1.6f, 2.1f, negative, {0}, 15, "Wrong parameter address (out of range)"},
    {"one word to a two-word register", 37, false, 1.6f, 2.1f, assignKey0, {0}, 14, "Wrong parameter length (should be 2)"},
    {"two words to a gain", 37, false, 1.6f, 2.1f, gainKey0, {500, 500}, 14, "Wrong parameter length (should be 1)"},
    {"one word to a curve", 37, false, 1.6f, 2.1f, curve1, {0}, 14, "Wrong parameter length (should be 32)"},
    // 4. Gains.
    {"gain 340", 37, false, 1.6f, 2.1f, gainKey0, {340}, 13, "Key gain is out of range"},
    {"gain 341", 37, false, 1.6f, 2.1f, gainKey0, {341}, 0, ""},
    {"gain 1023", 37, false, 1.6f, 2.1f, gainKey0, {1023}, 0, ""},
    {"gain 1024", 37, false, 1.6f, 2.1f, gainKey0, {1024}, 13, "Key gain is out of range"},
    {"pad gain 340", 25, true, 1.6f, 2.0f, gainMod, {340}, 13, "Key gain is out of range"},
    {"pad gain 0x10000155", 25, true, 1.6f, 2.0f, gainMod, {0x10000155u}, 13, "Key gain is out of range"},
    {"pedal gain 340", 37, false, 1.6f, 2.1f, exprGain, {340}, 13, "Key gain is out of range"},
    {"pedal gain 500", 37, false, 1.6f, 2.1f, exprGain, {500}, 0, ""},
    {"pedal gain bl1.5", 37, false, 1.5f, 2.1f, exprGain, {500}, 13, ""},
    // 5. Curves.
    {"curve all 127", 37, false, 1.6f, 2.1f, curve4, curveWith(0x7F7F7F7Fu), 0, ""},
    {"curve point 128 high byte", 37, false, 1.6f, 2.1f, curve1, curveWith(0x807F7F7Fu), 13, "User curve value is out of range (must be 0-127)"},
    {"curve point 128 low byte", 37, false, 1.6f, 2.1f, curve4, curveWith(0x7F7F7F80u), 13, "User curve value is out of range (must be 0-127)"},
    {"aftertouch curve fw2.1 ok", 37, false, 1.6f, 2.1f, atCurve, curveWith(0), 0, ""},
    {"aftertouch curve fw2.1 bad", 37, false, 1.6f, 2.1f, atCurve, curveWith(0x00FF0000u), 13, "User curve value is out of range (must be 0-127)"},
    // 6. Assignments pass untouched.
    {"key assignment", 37, false, 1.6f, 2.1f, assignKey0, {0xFFFFFFFFu, 0xFFFFFFFFu}, 0, ""},
    {"pad assignment", 25, true, 1.6f, 2.0f, assignPitchMinus, {0xFFFFFFFFu, 0xFFFFFFFFu}, 0, ""},
    {"SUSTAIN assignment", 25, true, 1.6f, 2.0f, assignSustain, {0xFFFFFFFFu, 0xFFFFFFFFu}, 0, ""},
    {"SUSTAIN assignment bl1.4", 25, false, 1.4f, 1.1f, assignSustain, {0xFFFFFFFFu, 0}, 0, ""},
    {"expression pedal assignment", 37, false, 1.6f, 2.1f, assignExpr, {1, 2}, 0, ""},
    {"sustain pedal assignment", 25, false, 2.1f, 2.1f, assignSustainPedal, {1, 2}, 0, ""},
    {"pedal assignment bl1.5", 37, false, 1.5f, 2.1f, assignSustainPedal, {1, 2}, 13, ""},
    // 7. Aftertouch message type.
    {"aftertouch type fw1.1 unchecked", 37, false, 1.6f, 1.1f, midiConfig, {0xF0}, 0, ""},
    {"aftertouch type 3 fw1.2", 37, false, 1.6f, 1.2f, midiConfig, {0xE3F}, 0, ""},
    {"aftertouch type 4 fw1.2", 37, false, 1.6f, 1.2f, midiConfig, {0x40}, 13, "Selected After touch message is out of range"},
    // 8. AD speed.
    {"AD speed fw1.5 unchecked", 37, false, 1.6f, 1.5f, adcFilter, {0}, 0, ""},
    {"AD speed 4 fw1.6", 37, false, 1.6f, 1.6f, adcFilter, {kSpeed(4) | 3}, 0, ""},
    {"AD speed 7 fw1.6", 37, false, 1.6f, 1.6f, adcFilter, {kSpeed(7)}, 0, ""},
    {"AD speed 3 fw1.6", 37, false, 1.6f, 1.6f, adcFilter, {kSpeed(3) | 2}, 13, "AD speed is out of range"},
    {"AD speed 8 fw1.6", 37, false, 1.6f, 1.6f, adcFilter, {kSpeed(8)}, 13, "AD speed is out of range"},
    // 9.
    {"velocity curve 5", 37, false, 1.6f, 2.1f, velocity, {5}, 0, ""},
    {"velocity curve 6", 37, false, 1.6f, 2.1f, velocity, {6}, 13, "Velocity curve index is out of range"},
    // 10. Note to Note lock time; time step 2, or 1 on an old keyboard.
    {"note to note 11 step 2", 37, false, 1.6f, 2.1f, noteToNote, {11}, 13, "Note to Note lock time must be multiple of 2 ms"},
    {"note to note 9", 37, false, 1.6f, 2.1f, noteToNote, {9}, 13, "Note to Note lock time is out of range"},
    {"note to note 201 step 1", 25, false, 1.4f, 1.6f, noteToNote, {201}, 13, "Note to Note lock time is out of range"},
    {"note to note 11 step 1", 25, false, 1.4f, 1.6f, noteToNote, {11}, 0, ""},
    {"note to note 11 bl1.4 fw1.7", 25, false, 1.4f, 1.7f, noteToNote, {11}, 13, "Note to Note lock time must be multiple of 2 ms"},
    // 11. Expression pedal offset in the noise floor register.
    {"pedal offset 0 fw1.7", 37, false, 1.6f, 1.7f, noiseFloor, {5}, 13, "Expression pedal offset value is out of range"},
    {"pedal offset 1 fw1.7", 37, false, 1.6f, 1.7f, noiseFloor, {kPedalOffset(1) | 63}, 0, ""},
    {"pedal offset 63 fw1.7", 37, false, 1.6f, 1.7f, noiseFloor, {kPedalOffset(63)}, 0, ""},
    {"pedal offset 0 fw1.6", 37, false, 1.6f, 1.6f, noiseFloor, {0}, 0, ""},
    {"pedal offset 0 bl1.5", 37, false, 1.5f, 2.1f, noiseFloor, {0}, 0, ""},
    {"pedal offset 0 Air", 37, true, 1.6f, 2.1f, noiseFloor, {0}, 0, ""},
    // 17.
    {"on/off 127", 37, false, 1.6f, 2.1f, onOff, {127}, 0, ""},
    {"on/off 128", 37, false, 1.6f, 2.1f, onOff, {128}, 13, "On/Off curve value is out of range"},
    // 18-19. Misc options need a boot loader above 1.5; at exactly 1.5 nothing covers them.
    {"misc bl1.6", 25, true, 1.6f, 2.0f, misc, {0xFFFFFFFFu}, 0, ""},
    {"misc bl1.5", 25, true, 1.5f, 2.0f, misc, {0}, 13, ""},
};
// clang-format on

void PrintTo(const ValidationCase& c, std::ostream* os)
{
    *os << c.label;
}

// Empty fixture that only exists to bind ValidationCase as the parameter type for TEST_P.
class ValidationCases : public ::testing::TestWithParam<ValidationCase>
{
};

TEST_P(ValidationCases, CodeAndMessage)
{
    const ValidationCase& c = GetParam();
    // A fresh map per case, so version-gated rules follow that case's bl and fw values alone.
    const RegisterMap map = mapFor(c.keys, c.air, c.bl, c.fw);
    const int index = c.reg(map);
    // ASSERT rather than EXPECT, so an absent register ends the case before kAbsent could be
    // passed as an index.
    ASSERT_NE(index, kAbsent) << "register absent on this keyboard";

    // The table entry is const, and validateRegister receives values.data(). A local copy is
    // therefore passed, and the untouched original is kept in before for the final comparison.
    std::vector<uint32_t> values = c.values;
    const std::vector<uint32_t> before = values;

    // The length comes from the vector itself, so the length cases depend only on how many words
    // the table lists.
    const ValidationResult r = validateRegister(map, index, int(values.size()), values.data());
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(values, before); // validation only reads
}

// gtest accepts only letters, digits and underscores in parameter names. Each other character of
// the label becomes '_', so "pedal gain bl1.5" becomes "pedal_gain_bl1_5".
INSTANTIATE_TEST_SUITE_P(Rules, ValidationCases, ::testing::ValuesIn(kCases),
                         [](const auto& testInfo)
                         {
                             std::string name;
                             // The cast to unsigned char keeps std::isalnum defined for bytes
                             // above 127.
                             for (const char* c = testInfo.param.label; *c != 0; ++c)
                                 name += std::isalnum((unsigned char)*c) ? *c : '_';
                             return name;
                         });

// The five other timing registers share the Note to Note rule with their own range and texts.
TEST(Validation, TimingRegisters)
{
    // field is a pointer to a RegisterMap data member holding that register's index. maxMs is the
    // largest accepted time, and what is the message prefix.
    struct Timing
    {
        uint8_t RegisterMap::*field;
        uint32_t maxMs;
        const char* what;
    };
    const Timing timings[] = {
        {&RegisterMap::regNoteToNoteLockTime, 200, "Note to Note lock time"},
        {&RegisterMap::regNoteOnToNoteOffTime, 300, "Note On to Note Off time"},
        {&RegisterMap::regNoteToAftertouchLockTime, 400, "Note to After touch lock time"},
        {&RegisterMap::regAftertouchPeriodTime, 200, "After touch period time"},
        {&RegisterMap::regModPitchPeriodTime, 200, "Modulation/Pitch period time"},
        {&RegisterMap::regSmoothNoteTriggerTime, 200, "Smooth note trigger time"},
    };
    const RegisterMap map = mapFor(37, false, 1.6f, 2.1f);
    for (const auto& t : timings)
    {
        const juce::String what(t.what);
        // Reads the chosen index member from this map through the member pointer.
        const int index = map.*t.field;
        struct Probe
        {
            uint32_t value;
            int code;
            juce::String message;
        };
        // The probes bracket each range. 10 is the smallest time accepted, and 8 is below it. 9 is
        // both odd and below range, and its expected message shows the range check is reported
        // before the even check. maxMs - 1 is odd but in range, so for Note to Note 199 gets the
        // multiple-of-2 text. 0xFFFFFFFE is even yet far too large.
        const Probe probes[] = {
            {10, 0, ""},
            {t.maxMs, 0, ""},
            {8, 13, what + " is out of range"},
            {9, 13, what + " is out of range"},
            {t.maxMs + 2, 13, what + " is out of range"},
            {t.maxMs - 1, 13, what + " must be multiple of 2 ms"},
            {11, 13, what + " must be multiple of 2 ms"},
            {0xFFFFFFFEu, 13, what + " is out of range"},
        };
        for (const auto& p : probes)
        {
            // One word passed by address, with length 1 matching the single-word register.
            const ValidationResult r = validateRegister(map, index, 1, &p.value);
            EXPECT_EQ(r.code, p.code) << t.what << " " << p.value;
            EXPECT_EQ(r.message, p.message) << t.what << " " << p.value;
        }
    }
}

// Rules are tried in order: missing values are reported before a bad index, a bad index before
// a bad length, and the length before any value rule.
TEST(Validation, FirstMatchWins)
{
    const RegisterMap map = mapFor(37, false, 1.6f, 2.1f);
    const uint32_t gain = 100;
    // Index 200 and length 5 are both wrong too, yet the null pointer is what gets reported, with
    // code 15.
    const ValidationResult missing = validateRegister(map, 200, 5, nullptr);
    EXPECT_EQ(missing.code, 15);
    EXPECT_EQ(missing.message, "Missing parameter value !");
    // Even a valid index and correct length do not get past a null pointer.
    EXPECT_EQ(validateRegister(map, map.gainRegister(0), 1, nullptr).message, "Missing parameter value !");
    // With values present, index 200 fails on the address before its length of 5 is looked at.
    EXPECT_EQ(validateRegister(map, 200, 5, &gain).message, "Wrong parameter address (out of range)");
    // Length 0 with a valid pointer is not treated as missing values but as a wrong length.
    EXPECT_EQ(validateRegister(map, map.gainRegister(0), 0, &gain).message,
              "Wrong parameter length (should be 1)");
    // All request checks pass here, so 100 reaches the gain rule and is refused, being below the
    // 341 minimum seen in the table.
    EXPECT_EQ(validateRegister(map, map.gainRegister(0), 1, &gain).message, "Key gain is out of range");
}

// Before any keyboard answered the map has the default identity; an empty map refuses all.
TEST(Validation, EmptyMapRefusesEverything)
{
    // Default-constructed map, and even index 0 is reported as out of range, so it admits no
    // address at all.
    const RegisterMap empty;
    const uint32_t v = 0;
    const ValidationResult r = validateRegister(empty, 0, 1, &v);
    EXPECT_EQ(r.code, 15);
    EXPECT_EQ(r.message, "Wrong parameter address (out of range)");
}

} // namespace
