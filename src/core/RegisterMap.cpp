#include "core/RegisterMap.h"

namespace tova
{

namespace
{

// Boot loaders from 1.5 on number their controls with the pedal inputs; the original boot
// loader and the Air models have none.
constexpr double kPedalBootLoader = 1.5;
constexpr double kKeyGainOffsetBootLoaderEnd = 2.05; // 37-key boards below this run hotter key gains
constexpr double kFineTimeStepFirmware = 1.65;       // 1 ms timing steps end here (old boot loaders)
constexpr double kAftertouchCurveFirmware = 2.05;

// When a row of the register list exists.
enum class Presence
{
    Always,
    Pedals,         // bl >= 1.5 and not Air: the expression and sustain pedal inputs
    MiscOptions,    // bl >= 1.5
    AftertouchCurve // fw >= 2.05
};

// How many consecutive registers a row stands for.
enum class Span
{
    One,
    KeysAndPads, // one per key plus Pitch -, Pitch + and Mod
    Three        // OCT+, OCT-, SUSTAIN
};

struct RegisterRow
{
    const char* name;            // the index field's name; per-control rows append ".<control>"
    uint8_t RegisterMap::*field; // takes the row's first index; nullptr continues the assignment block
    Span span;
    uint8_t words;
    Presence presence;
};

// The keyboard's register bank in index order. Absent rows take no index.
constexpr RegisterRow kRegisterList[] = {
    {"regUserCurve1", &RegisterMap::regUserCurve1, Span::One, 32, Presence::Always},
    {"regUserCurve2", &RegisterMap::regUserCurve2, Span::One, 32, Presence::Always},
    {"regUserCurve3", &RegisterMap::regUserCurve3, Span::One, 32, Presence::Always},
    {"regUserCurve4", &RegisterMap::regUserCurve4, Span::One, 32, Presence::Always},
    {"regGain", &RegisterMap::regGain, Span::KeysAndPads, 1, Presence::Always},
    {"regExprPedalGain", &RegisterMap::regExprPedalGain, Span::One, 1, Presence::Pedals},
    {"regMidiConfig", &RegisterMap::regMidiConfig, Span::One, 1, Presence::Always},
    {"regVelocityCurveIndex", &RegisterMap::regVelocityCurveIndex, Span::One, 1, Presence::Always},
    {"regNoteToNoteLockTime", &RegisterMap::regNoteToNoteLockTime, Span::One, 1, Presence::Always},
    {"regNoteToAftertouchLockTime", &RegisterMap::regNoteToAftertouchLockTime, Span::One, 1,
     Presence::Always},
    {"regAftertouchPeriodTime", &RegisterMap::regAftertouchPeriodTime, Span::One, 1, Presence::Always},
    {"regModPitchPeriodTime", &RegisterMap::regModPitchPeriodTime, Span::One, 1, Presence::Always},
    {"regSmoothNoteTriggerTime", &RegisterMap::regSmoothNoteTriggerTime, Span::One, 1, Presence::Always},
    {"regNoteOnToNoteOffTime", &RegisterMap::regNoteOnToNoteOffTime, Span::One, 1, Presence::Always},
    {"regNoiseFloor", &RegisterMap::regNoiseFloor, Span::One, 1, Presence::Always},
    {"regAdcFilter", &RegisterMap::regAdcFilter, Span::One, 1, Presence::Always},
    {"regOnOffCurveValue", &RegisterMap::regOnOffCurveValue, Span::One, 1, Presence::Always},
    {"regAssign", &RegisterMap::regAssign, Span::KeysAndPads, 2, Presence::Always},
    {"regAssign", nullptr, Span::One, 2, Presence::Pedals}, // expression pedal
    {"regAssign", nullptr, Span::Three, 2, Presence::Always},
    {"regAssign", nullptr, Span::One, 2, Presence::Pedals}, // sustain pedal
    {"regMiscOptions", &RegisterMap::regMiscOptions, Span::One, 1, Presence::MiscOptions},
    {"regAftertouchCurve", &RegisterMap::regAftertouchCurve, Span::One, 32, Presence::AftertouchCurve},
};

bool isPresent(Presence presence, const DeviceIdentity& identity)
{
    const bool modernBootLoader = versionAtLeast(identity.bootLoaderVersion, kPedalBootLoader);
    switch (presence)
    {
    case Presence::Always:
        return true;
    case Presence::Pedals:
        return modernBootLoader && !identity.isAir;
    case Presence::MiscOptions:
        return modernBootLoader;
    case Presence::AftertouchCurve:
        return versionAtLeast(identity.firmwareVersion, kAftertouchCurveFirmware);
    }
    return false;
}

int spanCount(Span span, int keyCount)
{
    switch (span)
    {
    case Span::One:
        return 1;
    case Span::KeysAndPads:
        return keyCount + 3;
    case Span::Three:
        return 3;
    }
    return 0;
}

} // namespace

void applyModelName(DeviceIdentity& identity, RegisterMap& map)
{
    const float bl = identity.bootLoaderVersion;
    if (!versionAtLeast(bl, kPedalBootLoader))
    {
        map.modelName = "Tova";
        identity.isAir = false;
        map.modelKeyCount = 25;
    }
    else if (identity.keyCount == 37)
    {
        map.modelKeyCount = 37;
        map.modelName = identity.isAir ? "Tova Air 37" : "Tova37";
    }
    else
    {
        map.modelKeyCount = 25;
        if (double(bl) == kPedalBootLoader)
            map.modelName = "Tova";
        else
            map.modelName = identity.isAir ? "Tova Air 25" : "Tova25";
    }
}

RegisterMap buildRegisterMap(const DeviceIdentity& source)
{
    RegisterMap map;
    DeviceIdentity identity = source;

    // 1. Model name and the key count the pictures draw.
    applyModelName(identity, map);

    // Port names only ever say 25 or 37 keys; anything else is treated as the 25-key board so
    // that the indices always fit the register image.
    const int n = identity.keyCount == 37 ? 37 : 25;
    const float bl = identity.bootLoaderVersion;
    const float fw = identity.firmwareVersion;
    const bool oldBootLoader = !versionAtLeast(bl, kPedalBootLoader);
    map.keyCount = n;
    map.firmwareVersion = fw;
    map.bootLoaderVersion = bl;
    map.isAir = identity.isAir;

    // 2. The three pads follow the keys; old keyboards time in 1 ms steps.
    map.timeStep = 2;
    map.ctlPitchMinus = uint8_t(n);
    map.ctlPitchPlus = uint8_t(n + 1);
    map.ctlMod = uint8_t(n + 2);
    map.padControlCount = n + 3;
    if (oldBootLoader && !versionAtLeast(fw, kFineTimeStepFirmware))
        map.timeStep = 1;

    // 3. Gain defaults, and the expression pedal's control index.
    int nextControl = n + 3;
    map.keyGainOffset = 0;
    map.defaultKeyGain = 930;
    map.defaultCurveIndex = 4;
    map.defaultAftertouchFollowsCurve = 0;
    if (oldBootLoader)
    {
        map.defaultKeyGain = 1023;
        map.defaultAdcFilter = 2;
    }
    else
    {
        if (!versionAtLeast(bl, kKeyGainOffsetBootLoaderEnd) && n == 37 && !identity.isAir)
        {
            map.keyGainOffset = 25;
            map.defaultKeyGain = 818;
            map.defaultCurveIndex = 1;
            map.defaultAftertouchFollowsCurve = 1;
        }
        if (identity.isAir)
        {
            map.keyGainOffset = 0;
            map.defaultKeyGain = 930;
        }
        else
        {
            map.ctlExprPedal = uint8_t(nextControl++);
        }
        map.defaultAdcFilter = 1;
    }

    // 4. The buttons, then the sustain pedal.
    map.ctlOctUp = uint8_t(nextControl++);
    map.ctlOctDown = uint8_t(nextControl++);
    map.ctlSustain = uint8_t(nextControl++);
    if (!oldBootLoader && !identity.isAir)
        map.ctlSustainPedal = uint8_t(nextControl++);
    map.controlCount = nextControl;

    // 5. Consecutive indices for the present rows.
    int next = 0;
    for (const auto& row : kRegisterList)
    {
        if (!isPresent(row.presence, identity))
            continue;
        if (row.field != nullptr)
            map.*row.field = uint8_t(next);
        for (int i = spanCount(row.span, n); i > 0; --i)
            map.registerLength[size_t(next++)] = row.words;
    }

    // 6.
    map.registerCount = next;
    return map;
}

juce::String registerName(const RegisterMap& map, int index)
{
    if (!map.isPresent(index))
        return {};
    if (map.regGain != kAbsent && index >= map.regGain && index < map.regGain + map.padControlCount)
        return "regGain." + juce::String(index - map.regGain);
    if (map.regAssign != kAbsent && index >= map.regAssign && index < map.regAssign + map.controlCount)
        return "regAssign." + juce::String(index - map.regAssign);
    for (const auto& row : kRegisterList)
        if (row.field != nullptr && row.span == Span::One && map.*row.field == index)
            return row.name;
    return {};
}

int registerIndexFromName(const RegisterMap& map, const juce::String& name)
{
    if (name.isNotEmpty() && name.length() <= 3 && name.containsOnly("0123456789"))
    {
        const int index = name.getIntValue();
        return map.isPresent(index) ? index : -1;
    }
    for (int index = 0; index < map.registerCount; ++index)
        if (registerName(map, index) == name)
            return index;
    return -1;
}

AddressResult registerAddress(const RegisterMap& map, int index, int words)
{
    AddressResult result;
    // An index outside the map has no address; without this a zero-word read of a missing
    // register would pass the length check.
    if (!map.isPresent(index))
    {
        result.code = 15;
        return result;
    }
    if (map.registerLength[size_t(index)] != words)
    {
        result.code = 14;
        return result;
    }
    uint32_t offsetWords = 0;
    for (int i = 0; i < index; ++i)
        offsetWords += map.registerLength[size_t(i)];
    result.address = kRegisterBankBase + 4u * offsetWords;
    if (uint64_t(result.address) + 4u * uint64_t(words) > kRegisterBankEnd)
        result.code = 15;
    return result;
}

} // namespace tova
