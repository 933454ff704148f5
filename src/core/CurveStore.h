#pragma once

#include "core/CurveMath.h"

#include <array>

namespace tova
{

// Which curves the curves panel edits: the key velocity curves or the aftertouch curves.
enum class CurveMode
{
    Keys = 0,
    Aftertouch = 1,
};

// Key curve slots: user curves 1-4 in slots 0-3, then these. The slot number is also the value
// of the global curve register and of an assignment's curve field.
constexpr int kKeyCurveSlots = 6;
constexpr int kUserCurveSlots = 4;
constexpr int kLinearSlot = 4;
constexpr int kOnOffSlot = 5;
// Aftertouch curve slots.
constexpr int kAftertouchCurveSlots = 2;
constexpr int kAftertouchLinearSlot = 0;
constexpr int kAftertouchUserSlot = 1;

constexpr uint8_t kDefaultOnOffValue = 127;
constexpr uint8_t kLowestOnOffValue = 1; // the cursor never reaches 0

// The curves of a keyboard as the editor knows them: six key curves and two aftertouch curves.
// Slot indices outside their range are ignored by the setters and give the linear curve.
class CurveStore
{
public:
    CurveStore() { reset(kDefaultOnOffValue); }

    // Factory curves: user curves from their tables, linear, on/off at onOffValue; aftertouch
    // linear and the aftertouch user curve's table.
    void reset(uint8_t onOffValue);

    const Curve& curve(CurveMode mode, int slot) const;
    void setCurve(CurveMode mode, int slot, const Curve& curve);
    // The factory curve of a slot (the on/off slot at the on/off value held now).
    Curve defaultCurve(CurveMode mode, int slot) const;

    // The on/off slot is every entry at one value.
    void setOnOffValue(uint8_t value) { keyCurves[kOnOffSlot] = onOffCurve(value); }

    static int slotCount(CurveMode mode)
    {
        return mode == CurveMode::Keys ? kKeyCurveSlots : kAftertouchCurveSlots;
    }
    static bool validSlot(CurveMode mode, int slot) { return slot >= 0 && slot < slotCount(mode); }

private:
    std::array<Curve, kKeyCurveSlots> keyCurves;
    std::array<Curve, kAftertouchCurveSlots> aftertouchCurves;
    Curve fallback = linearCurve();
};

} // namespace tova
