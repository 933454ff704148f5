/*
 * Keeps the editor's six key curves and two aftertouch curves, refills them from factory tables on
 * reset, and guards every slot access with validSlot. Invalid reads return the linear fallback
 * member by reference, so the reference stays valid for the store's lifetime.
 */
#include "core/CurveStore.h"

namespace tova
{

void CurveStore::reset(uint8_t onOffValue)
{
    // Slots 4 and 5 both start linear here. Slot 5 is then overwritten with the on/off curve.
    for (int slot = 0; slot < kKeyCurveSlots; ++slot)
        keyCurves[size_t(slot)] = slot < kUserCurveSlots ? defaultUserCurve(slot) : linearCurve();
    keyCurves[kOnOffSlot] = onOffCurve(onOffValue);
    aftertouchCurves[kAftertouchLinearSlot] = linearCurve();
    aftertouchCurves[kAftertouchUserSlot] = defaultAftertouchUserCurve();
}

const Curve& CurveStore::curve(CurveMode mode, int slot) const
{
    if (!validSlot(mode, slot))
        return fallback;
    return mode == CurveMode::Keys ? keyCurves[size_t(slot)] : aftertouchCurves[size_t(slot)];
}

void CurveStore::setCurve(CurveMode mode, int slot, const Curve& c)
{
    if (!validSlot(mode, slot))
        return;
    (mode == CurveMode::Keys ? keyCurves[size_t(slot)] : aftertouchCurves[size_t(slot)]) = c;
}

// Out-of-range slots give linear rather than being refused. The on/off slot returns a copy of the
// current on/off curve, so it follows setOnOffValue.
Curve CurveStore::defaultCurve(CurveMode mode, int slot) const
{
    if (mode == CurveMode::Aftertouch)
        return slot == kAftertouchUserSlot ? defaultAftertouchUserCurve() : linearCurve();
    if (slot >= 0 && slot < kUserCurveSlots)
        return defaultUserCurve(slot);
    if (slot == kOnOffSlot)
        return keyCurves[kOnOffSlot];
    return linearCurve();
}

} // namespace tova
