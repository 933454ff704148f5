/*
 * Checks buildRegisterMap against index tables for fifteen identities, then the layout rules the
 * panels rely on, register names and their reverse lookup, the firmware thresholds, model naming
 * and registerAddress. The parameterised suite runs three tests per MapCase row: exact indices and
 * defaults, layout rules computed from the map itself, and a name round trip. registerAddress
 * turns an index and word count into a bank address, or into code 14 for a wrong word count or 15
 * for an index outside the map or past the bank.
 */
#include "core/RegisterMap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

using namespace tova;

namespace
{

DeviceIdentity makeIdentity(int keys, bool air, float bl, float fw)
{
    DeviceIdentity id;
    id.keyCount = keys;
    id.isAir = air;
    id.bootLoaderVersion = bl;
    id.firmwareVersion = fw;
    return id;
}

// Short alias so absent indices keep the table's columns aligned.
constexpr uint8_t A = kAbsent;

// One identity and everything the map derives from it. Indices worked out by hand from the
// keyboard's register list, not from the code.
struct MapCase
{
    const char* label;
    int keys;
    bool air;
    float bl, fw;

    const char* modelName;
    int modelKeyCount;
    bool mapIsAir;
    // padControlCount is the key count plus pitch minus, pitch plus and Mod (37 gives 40);
    // controlCount adds the remaining buttons and pedals (45 on 37 USB, 43 on 37 Air).
    int registerCount, padControlCount, controlCount;
    uint8_t ctlExprPedal, ctlOctUp, ctlSustain, ctlSustainPedal;
    uint8_t regExprPedalGain, regMidiConfig, regNoiseFloor, regAssign, regMiscOptions, regAftertouchCurve;
    int timeStep, keyGainOffset, defaultKeyGain, defaultCurveIndex, defaultAftertouchFollowsCurve,
        defaultAdcFilter;
};

// First row worked: gains 4-43, pedal gain 44, MIDI config 45, curve index 46, timings 47-52,
// noise floor 53, filter 54, on/off 55, assignments 56-100, misc 101, aftertouch curve 102, so the
// count is 103.
const MapCase kMapCases[] = {
    // clang-format off
    {"37 USB bl1.6 fw2.1", 37, false, 1.6f, 2.1f, "Tova37", 37, false, 103, 40, 45,
     40, 41, 43, 44,   44, 45, 53, 56, 101, 102,   2, 25, 818, 1, 1, 1},
    {"25 USB bl1.6 fw2.1", 25, false, 1.6f, 2.1f, "Tova25", 25, false, 79, 28, 33,
     28, 29, 31, 32,   32, 33, 41, 44, 77, 78,     2, 0, 930, 4, 0, 1},
    {"25 Air bl1.6 fw2.0", 25, true, 1.6f, 2.0f, "Tova Air 25", 25, true, 75, 28, 31,
     A, 28, 30, A,     A, 32, 40, 43, 74, A,       2, 0, 930, 4, 0, 1},
    {"25 Air bl1.6 fw2.1", 25, true, 1.6f, 2.1f, "Tova Air 25", 25, true, 76, 28, 31,
     A, 28, 30, A,     A, 32, 40, 43, 74, 75,      2, 0, 930, 4, 0, 1},
    {"37 Air bl1.6 fw2.1", 37, true, 1.6f, 2.1f, "Tova Air 37", 37, true, 100, 40, 43,
     A, 40, 42, A,     A, 44, 52, 55, 98, 99,      2, 0, 930, 4, 0, 1},
    {"37 USB bl2.0 fw2.1", 37, false, 2.0f, 2.1f, "Tova37", 37, false, 103, 40, 45,
     40, 41, 43, 44,   44, 45, 53, 56, 101, 102,   2, 25, 818, 1, 1, 1},
    {"37 USB bl2.1 fw2.1", 37, false, 2.1f, 2.1f, "Tova37", 37, false, 103, 40, 45,
     40, 41, 43, 44,   44, 45, 53, 56, 101, 102,   2, 0, 930, 4, 0, 1},
    // A boot loader of exactly 1.5 has the pedal registers; a 25-key one is the plain "Tova".
    {"37 USB bl1.5 fw2.1", 37, false, 1.5f, 2.1f, "Tova37", 37, false, 103, 40, 45,
     40, 41, 43, 44,   44, 45, 53, 56, 101, 102,   2, 25, 818, 1, 1, 1},
    {"25 USB bl1.5 fw2.0", 25, false, 1.5f, 2.0f, "Tova", 25, false, 78, 28, 33,
     28, 29, 31, 32,   32, 33, 41, 44, 77, A,      2, 0, 930, 4, 0, 1},
    {"25 Air bl1.5 fw2.1", 25, true, 1.5f, 2.1f, "Tova", 25, true, 76, 28, 31,
     A, 28, 30, A,     A, 32, 40, 43, 74, 75,      2, 0, 930, 4, 0, 1},
    // Below 1.5: the original keyboard, never Air, no pedals, no misc options, 1 ms steps on old firmware.
    {"25 bl1.4 fw1.6", 25, false, 1.4f, 1.6f, "Tova", 25, false, 74, 28, 31,
     A, 28, 30, A,     A, 32, 40, 43, A, A,        1, 0, 1023, 4, 0, 2},
    {"25 Air bl1.4 fw1.7", 25, true, 1.4f, 1.7f, "Tova", 25, false, 74, 28, 31,
     A, 28, 30, A,     A, 32, 40, 43, A, A,        2, 0, 1023, 4, 0, 2},
    {"25 bl1.4 fw2.1", 25, false, 1.4f, 2.1f, "Tova", 25, false, 75, 28, 31,
     A, 28, 30, A,     A, 32, 40, 43, A, 74,       2, 0, 1023, 4, 0, 2},
    {"37 bl1.4 fw1.1", 37, false, 1.4f, 1.1f, "Tova", 25, false, 98, 40, 43,
     A, 40, 42, A,     A, 44, 52, 55, A, A,        1, 0, 1023, 4, 0, 2},
    // The default identity, before any keyboard answered.
    {"default", 37, true, 100.0f, 0.0f, "Tova Air 37", 37, true, 99, 40, 43,
     A, 40, 42, A,     A, 44, 52, 55, 98, A,       2, 0, 930, 4, 0, 1},
    // clang-format on
};

// Lets gtest print a failing parameter by its label alone.
void PrintTo(const MapCase& c, std::ostream* os)
{
    *os << c.label;
}

class RegisterMapCases : public ::testing::TestWithParam<MapCase>
{
};

TEST_P(RegisterMapCases, IndicesAndDerivedValues)
{
    const MapCase& c = GetParam();
    const RegisterMap map = buildRegisterMap(makeIdentity(c.keys, c.air, c.bl, c.fw));

    EXPECT_EQ(map.modelName, c.modelName);
    EXPECT_EQ(map.modelKeyCount, c.modelKeyCount);
    EXPECT_EQ(map.isAir, c.mapIsAir);
    EXPECT_EQ(map.keyCount, c.keys);
    EXPECT_EQ(map.registerCount, c.registerCount);
    EXPECT_EQ(map.padControlCount, c.padControlCount);
    EXPECT_EQ(map.controlCount, c.controlCount);

    // Pitch minus, pitch plus and Mod follow the keys, so a 37-key map puts them at 37, 38 and 39.
    EXPECT_EQ(map.ctlPitchMinus, c.keys);
    EXPECT_EQ(map.ctlPitchPlus, c.keys + 1);
    EXPECT_EQ(map.ctlMod, c.keys + 2);
    EXPECT_EQ(map.ctlExprPedal, c.ctlExprPedal);
    EXPECT_EQ(map.ctlOctUp, c.ctlOctUp);
    EXPECT_EQ(map.ctlOctDown, c.ctlOctUp + 1);
    EXPECT_EQ(map.ctlSustain, c.ctlSustain);
    EXPECT_EQ(map.ctlSustainPedal, c.ctlSustainPedal);

    EXPECT_EQ(map.regUserCurve1, 0);
    EXPECT_EQ(map.regUserCurve4, 3);
    EXPECT_EQ(map.regGain, 4);
    EXPECT_EQ(map.regExprPedalGain, c.regExprPedalGain);
    EXPECT_EQ(map.regMidiConfig, c.regMidiConfig);
    // The six timing registers run from regMidiConfig + 2 to regMidiConfig + 7.
    EXPECT_EQ(map.regVelocityCurveIndex, c.regMidiConfig + 1);
    EXPECT_EQ(map.regNoteToNoteLockTime, c.regMidiConfig + 2);
    EXPECT_EQ(map.regNoteOnToNoteOffTime, c.regMidiConfig + 7);
    EXPECT_EQ(map.regNoiseFloor, c.regNoiseFloor);
    EXPECT_EQ(map.regAdcFilter, c.regNoiseFloor + 1);
    EXPECT_EQ(map.regOnOffCurveValue, c.regNoiseFloor + 2);
    EXPECT_EQ(map.regAssign, c.regAssign);
    EXPECT_EQ(map.regMiscOptions, c.regMiscOptions);
    EXPECT_EQ(map.regAftertouchCurve, c.regAftertouchCurve);

    EXPECT_EQ(map.timeStep, c.timeStep);
    EXPECT_EQ(map.keyGainOffset, c.keyGainOffset);
    EXPECT_EQ(map.defaultKeyGain, c.defaultKeyGain);
    EXPECT_EQ(map.defaultCurveIndex, c.defaultCurveIndex);
    EXPECT_EQ(map.defaultAftertouchFollowsCurve, c.defaultAftertouchFollowsCurve);
    EXPECT_EQ(map.defaultAdcFilter, c.defaultAdcFilter);
}

// What the panels rely on: gains at 4 + c, assignments at base + c, the lengths of every row,
// and the last present register closing the map.
TEST_P(RegisterMapCases, LayoutConsequences)
{
    const MapCase& c = GetParam();
    const RegisterMap map = buildRegisterMap(makeIdentity(c.keys, c.air, c.bl, c.fw));

    // Pad control c's gain is at 4 + c because the four curve registers come first.
    for (int ctl = 0; ctl < map.padControlCount; ++ctl)
        EXPECT_EQ(map.gainRegister(ctl), 4 + ctl);
    if (map.ctlExprPedal != kAbsent)
    {
        EXPECT_EQ(map.gainRegister(map.ctlExprPedal), map.regExprPedalGain);
    }
    // Assignments end where misc options begin, or failing that the aftertouch curve, or else the
    // end of the map.
    EXPECT_EQ(map.regAssign + map.controlCount, map.regMiscOptions != kAbsent       ? map.regMiscOptions
                                                : map.regAftertouchCurve != kAbsent ? map.regAftertouchCurve
                                                                                    : map.registerCount);

    int words = 0;
    for (int i = 0; i < map.registerCount; ++i)
    {
        // Curves hold 32 words each, assignments 2, and every other register 1.
        const int expected = (i < 4 || i == map.regAftertouchCurve)                         ? 32
                             : (i >= map.regAssign && i < map.regAssign + map.controlCount) ? 2
                                                                                            : 1;
        EXPECT_EQ(map.registerLength[size_t(i)], expected) << "register " << i;
        words += map.registerLength[size_t(i)];
    }
    // Entries past registerCount must stay 0.
    for (size_t i = size_t(map.registerCount); i < map.registerLength.size(); ++i)
        EXPECT_EQ(map.registerLength[i], 0) << "register " << i;
    // 303 words is the bank size, and the full 37-key map reaches it exactly: 4 * 32 + 52 + 45 * 2
    // + 1 + 32.
    EXPECT_LE(words, 303);
}

TEST_P(RegisterMapCases, NamesRoundTrip)
{
    const MapCase& c = GetParam();
    const RegisterMap map = buildRegisterMap(makeIdentity(c.keys, c.air, c.bl, c.fw));

    std::set<juce::String> seen;
    for (int i = 0; i < map.registerCount; ++i)
    {
        // Names must start with reg, be unique and resolve back to the index; the decimal index
        // string resolves too.
        const juce::String name = registerName(map, i);
        ASSERT_TRUE(name.startsWith("reg")) << "register " << i;
        EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name;
        EXPECT_EQ(registerIndexFromName(map, name), i);
        EXPECT_EQ(registerIndexFromName(map, juce::String(i)), i);
    }
    // Out-of-range indices give an empty name.
    EXPECT_EQ(registerName(map, map.registerCount), "");
    EXPECT_EQ(registerName(map, -1), "");
}

// Test names may only hold letters, digits and underscores, so every other label character becomes
// an underscore.
INSTANTIATE_TEST_SUITE_P(Identities, RegisterMapCases, ::testing::ValuesIn(kMapCases),
                         [](const auto& testInfo)
                         {
                             std::string name;
                             for (const char* c = testInfo.param.label; *c != 0; ++c)
                                 name += std::isalnum((unsigned char)*c) ? *c : '_';
                             return name;
                         });

// Only two firmware thresholds shape the map: 1.65 (time step, old boot loaders) and 2.05
// (aftertouch curve). The others must leave it alone.
TEST(RegisterMap, FirmwareThresholds)
{
    struct Case
    {
        float fw;
        int countOld, stepOld; // bl 1.4, 25 keys
        int countNew;          // bl 1.6, 37 keys USB
    };
    const Case cases[] = {
        {1.1f, 74, 1, 102}, {1.2f, 74, 1, 102}, {1.3f, 74, 1, 102}, {1.5f, 74, 1, 102}, {1.6f, 74, 1, 102},
        {1.7f, 74, 2, 102}, {1.9f, 74, 2, 102}, {2.0f, 74, 2, 102}, {2.1f, 75, 2, 103}, {2.2f, 75, 2, 103},
    };
    for (const auto& c : cases)
    {
        // Boot loader 1.4 with 25 keys shows the time-step change; the 1.6 37-key USB map keeps a
        // step of 2 throughout.
        const RegisterMap old = buildRegisterMap(makeIdentity(25, false, 1.4f, c.fw));
        const RegisterMap recent = buildRegisterMap(makeIdentity(37, false, 1.6f, c.fw));
        EXPECT_EQ(old.registerCount, c.countOld) << "fw " << c.fw;
        EXPECT_EQ(old.timeStep, c.stepOld) << "fw " << c.fw;
        EXPECT_EQ(recent.registerCount, c.countNew) << "fw " << c.fw;
        EXPECT_EQ(recent.timeStep, 2) << "fw " << c.fw;
    }
}

TEST(RegisterMap, NamesOfTheFullMap)
{
    const RegisterMap map = buildRegisterMap(makeIdentity(37, false, 1.6f, 2.1f));
    const std::pair<int, const char*> names[] = {
        {0, "regUserCurve1"},
        {3, "regUserCurve4"},
        {4, "regGain.0"},
        {40, "regGain.36"},
        {43, "regGain.39"},
        {44, "regExprPedalGain"},
        {45, "regMidiConfig"},
        {46, "regVelocityCurveIndex"},
        {47, "regNoteToNoteLockTime"},
        {48, "regNoteToAftertouchLockTime"},
        {49, "regAftertouchPeriodTime"},
        {50, "regModPitchPeriodTime"},
        {51, "regSmoothNoteTriggerTime"},
        {52, "regNoteOnToNoteOffTime"},
        {53, "regNoiseFloor"},
        {54, "regAdcFilter"},
        {55, "regOnOffCurveValue"},
        {56, "regAssign.0"},
        {93, "regAssign.37"},
        {96, "regAssign.40"},
        {97, "regAssign.41"},
        {100, "regAssign.44"},
        {101, "regMiscOptions"},
        {102, "regAftertouchCurve"},
    };
    for (const auto& [index, name] : names)
        EXPECT_EQ(registerName(map, index), name) << "register " << index;
}

TEST(RegisterMap, UnknownNamesAndIndices)
{
    // 25 Air at firmware 2.0: 75 registers, 28 pad controls, 31 controls, and no pedal gain or
    // aftertouch curve.
    const RegisterMap map = buildRegisterMap(makeIdentity(25, true, 1.6f, 2.0f));
    // regGain.28 and regAssign.31 are each one past the last control, names are case sensitive,
    // and only plain decimal indices inside the map are accepted.
    for (const char* name : {"", "regGain.28", "regAssign.31", "regExprPedalGain", "regAftertouchCurve",
                             "regMidiconfig", "75", "103", "-1", "1.5", "0x10", "regGain."})
        EXPECT_EQ(registerIndexFromName(map, name), -1) << name;
    EXPECT_EQ(registerIndexFromName(map, "74"), 74);
    // The assignments start at 43, so control 30's assignment is register 73.
    EXPECT_EQ(registerIndexFromName(map, "regAssign.30"), 73);
}

TEST(RegisterMap, ApplyModelNameClearsAirOnTheOriginalBootLoader)
{
    // Boot loader 1.4 clears isAir and gives the plain model name with 25 model keys, while
    // keyCount stays 37.
    DeviceIdentity id = makeIdentity(37, true, 1.4f, 1.6f);
    RegisterMap map;
    applyModelName(id, map);
    EXPECT_EQ(map.modelName, "Tova");
    EXPECT_EQ(map.modelKeyCount, 25);
    EXPECT_FALSE(id.isAir);
    EXPECT_EQ(id.keyCount, 37);

    id = makeIdentity(37, true, 1.5f, 1.6f);
    applyModelName(id, map);
    EXPECT_EQ(map.modelName, "Tova Air 37");
    EXPECT_TRUE(id.isAir);
}

// A key count the port names never give still yields a map that fits the register image.
TEST(RegisterMap, OddKeyCountStaysInsideTheImage)
{
    // Any count other than 25 or 37 falls back to 25.
    for (int keys : {0, 49, 61, 88, -5})
    {
        const RegisterMap map = buildRegisterMap(makeIdentity(keys, false, 1.6f, 2.1f));
        EXPECT_LE(map.registerCount, kMaxRegisters) << keys;
        EXPECT_EQ(map.keyCount, 25) << keys;
    }
}

TEST(RegisterAddress, Cases)
{
    const RegisterMap full = buildRegisterMap(makeIdentity(37, false, 1.6f, 2.1f));
    struct Case
    {
        int index, words, code;
        uint32_t address;
    };
    // Register 1 is 0x80 bytes (32 words) past the base, and register 4 is 0x200 (128 words) past
    // it. Register 56 is 52 words past register 4: 41 gains, MIDI config, curve index, six timings
    // and three more. 0x080804BC is the base plus 303 words. Register 103's length entry is 0, so
    // code 15 with 0 words shows the index is refused on its own.
    const Case cases[] = {
        {0, 32, 0, 0x08080000u},
        {1, 32, 0, 0x08080080u},
        {4, 1, 0, 0x08080200u},           // after four 32-word curves
        {45, 1, 0, 0x08080200u + 41 * 4}, // 40 gains and the pedal gain
        {56, 2, 0, 0x08080200u + 52 * 4},
        {57, 2, 0, 0x08080200u + 54 * 4},
        {102, 32, 0, 0x080804BCu - 128}, // ends exactly at the end of the bank
        {45, 2, 14, 0},
        {102, 1, 14, 0},
        {0, 0, 14, 0},
        {103, 0, 15, 0}, // past the map, whatever the word count
        {103, 1, 15, 0},
        {-1, 1, 15, 0},
        {255, 1, 15, 0},
    };
    for (const auto& c : cases)
    {
        const AddressResult r = registerAddress(full, c.index, c.words);
        EXPECT_EQ(r.code, c.code) << "register " << c.index << " words " << c.words;
        if (c.code == 0)
        {
            EXPECT_EQ(r.address, c.address) << "register " << c.index;
        }
    }
    const AddressResult last = registerAddress(full, 102, 32);
    // The last register ends exactly at kRegisterBankEnd.
    EXPECT_EQ(last.address + 4u * 32u, kRegisterBankEnd);
}

// The bank holds 303 words; a map laid out past its end is refused rather than read.
TEST(RegisterAddress, PastTheEndOfTheBank)
{
    // Hand-made map of eleven 32-word registers, 352 words in all, more than the bank holds.
    RegisterMap map;
    map.registerCount = 11;
    for (int i = 0; i < map.registerCount; ++i)
        map.registerLength[size_t(i)] = 32;
    EXPECT_EQ(registerAddress(map, 8, 32).code, 0);  // words 256..287
    EXPECT_EQ(registerAddress(map, 9, 32).code, 15); // words 288..319
    // Even when refused, the address is still computed from the preceding lengths: 9 * 32 = 288
    // words.
    EXPECT_EQ(registerAddress(map, 9, 32).address, kRegisterBankBase + 4u * 288u);
}

} // namespace
