#pragma once

#include "core/CurveStore.h"
#include "core/KeyboardFeatures.h"
#include "core/RegisterMap.h"

#include <vector>

namespace tova
{

// The curves panel's rules by firmware generation: up to 1.1 one global curve register; from 1.2
// the curve of each key is in its assignment and the on/off value has a register; from 2.1 the
// aftertouch user curve and the aftertouch-follows-curve bit.

// Only user curves are drawn: key slots 0-3 and the aftertouch user curve.
bool curveEditable(CurveMode mode, int slot);

// The register holding a drawable slot's curve, or kAbsent (linear, on/off, or not on this
// keyboard).
int curveRegister(const RegisterMap& map, const KeyboardFeatures& features, CurveMode mode, int slot);
// The key slot (0-3) of a user curve register, or -1.
int userCurveSlotOfRegister(const RegisterMap& map, int registerIndex);

// What the hint line says under the curve, and whether the on/off cursor is shown at its value
// (otherwise it is hidden and parked at 127).
struct CurveHint
{
    const char* text;
    bool cursorShown;
};
constexpr const char* kHintDrawVelocity = "Swipe your finger to draw the velocity curve";
constexpr const char* kHintDrawAftertouch = "Swipe your finger to draw the aftertouch curve";
constexpr const char* kHintDragOnOff = "Drag the cursor to set ON/OFF value";
constexpr const char* kHintNotEditable = "This curve is not editable";
CurveHint curveHint(const KeyboardFeatures& features, CurveMode mode, int slot);

// "Read all from Tova": the global curve register (up to 1.1), the four user curves, the on/off
// value (from 1.2), the MIDI options word and the aftertouch curve (from 2.1).
std::vector<int> curveReadList(const RegisterMap& map, const KeyboardFeatures& features);

// "Reset all to default": the same registers, with the assignments of the keys whose curve the
// global curve changed (from 1.2, given in assignRegisters) after the on/off value.
std::vector<int> curveResetList(const RegisterMap& map, const KeyboardFeatures& features,
                                const std::vector<int>& assignRegisters);

} // namespace tova
