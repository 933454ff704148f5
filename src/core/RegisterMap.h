#pragma once

#include "core/DeviceIdentity.h"

#include <array>
#include <cstdint>

namespace tova
{

constexpr uint8_t kAbsent = 255;      // an index field of a control or register that does not exist
constexpr int kMaxRegisters = 103;    // the largest map: a 37-key USB keyboard with pedals and fw >= 2.1
constexpr int kMaxRegisterWords = 32; // user curves and the aftertouch curve
constexpr uint32_t kRegisterBankBase = 0x08080000u;
constexpr uint32_t kRegisterBankEnd = 0x080804BCu; // base + 4 * 303 words

// Which registers a keyboard has, at which index, and what the panels derive from its versions.
// Rebuilt from the DeviceIdentity after every identification; panels never use literal indices.
struct RegisterMap
{
    juce::String modelName{"Tova37"}; // "Tova", "Tova25", "Tova37", "Tova Air 25" or "Tova Air 37"
    int modelKeyCount = 37;           // what the pictures draw: 25 or 37
    int keyCount = 37;                // N, from the identity: keys are controls 0 .. N-1

    // Control index space (kAbsent = not on this model).
    uint8_t ctlPitchMinus = kAbsent, ctlPitchPlus = kAbsent, ctlMod = kAbsent, ctlExprPedal = kAbsent;
    uint8_t ctlOctUp = kAbsent, ctlOctDown = kAbsent, ctlSustain = kAbsent, ctlSustainPedal = kAbsent;
    int padControlCount = 0; // keys plus the three pressure pads
    int controlCount = 0;    // every control index in use

    // Register index fields (kAbsent = not on this keyboard).
    uint8_t regUserCurve1 = kAbsent, regUserCurve2 = kAbsent, regUserCurve3 = kAbsent,
            regUserCurve4 = kAbsent;
    uint8_t regGain = kAbsent; // gain of control c is regGain + c (keys, pads, expression pedal)
    uint8_t regExprPedalGain = kAbsent;
    uint8_t regMidiConfig = kAbsent;
    uint8_t regVelocityCurveIndex = kAbsent;
    uint8_t regNoteToNoteLockTime = kAbsent, regNoteToAftertouchLockTime = kAbsent;
    uint8_t regAftertouchPeriodTime = kAbsent, regModPitchPeriodTime = kAbsent;
    uint8_t regSmoothNoteTriggerTime = kAbsent, regNoteOnToNoteOffTime = kAbsent;
    uint8_t regNoiseFloor = kAbsent, regAdcFilter = kAbsent, regOnOffCurveValue = kAbsent;
    uint8_t regAssign = kAbsent; // assignment of control c is regAssign + c
    uint8_t regMiscOptions = kAbsent;
    uint8_t regAftertouchCurve = kAbsent;

    std::array<uint8_t, kMaxRegisters + 1> registerLength{}; // words per register index
    int registerCount = 0;

    // Derived for the panels.
    int timeStep = 2; // ms
    int keyGainOffset = 0;
    int defaultKeyGain = 930;
    int defaultCurveIndex = 4;
    int defaultAftertouchFollowsCurve = 0;
    int defaultAdcFilter = 1;

    // The versions the map was built for (validation depends on them).
    float firmwareVersion = 0.0f;
    float bootLoaderVersion = 100.0f;
    bool isAir = true;

    uint8_t gainRegister(int control) const { return uint8_t(regGain + control); }
    uint8_t assignRegister(int control) const { return uint8_t(regAssign + control); }
    bool isPresent(int index) const { return index >= 0 && index < registerCount; }
};

// Model name and picture key count from the identity reply. A boot loader below 1.5 is the
// original "Tova", which is never an Air model: isAir is cleared in the identity.
void applyModelName(DeviceIdentity& identity, RegisterMap& map);

// Rebuilds every field of the map for this identity (model name included).
RegisterMap buildRegisterMap(const DeviceIdentity& identity);

// Name of a register as tovactl shows it: "regGain.12", "regAssign.40", "regMidiConfig", ...
// Empty for an index outside the map.
juce::String registerName(const RegisterMap& map, int index);

// Index of a register given by name (as registerName gives it) or by decimal index; -1 if unknown.
int registerIndexFromName(const RegisterMap& map, const juce::String& name);

// Byte address of a register for the read request.
struct AddressResult
{
    int code = 0; // 0, 14 (length) or 15 (past the bank)
    uint32_t address = 0;
};
AddressResult registerAddress(const RegisterMap& map, int index, int words);

// Checks a value before it is written. code 0 = valid; 13-15 with the message the user sees
// (some refusals carry no message).
struct ValidationResult
{
    int code = 0;
    juce::String message;
};
ValidationResult validateRegister(const RegisterMap& map, int index, int words, const uint32_t* values);

} // namespace tova
