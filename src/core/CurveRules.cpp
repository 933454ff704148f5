/*
 * Decides, from the register map and the keyboard's features, which curve slots can be drawn,
 * which register holds each slot, what hint the panel shows, and which registers a full read or
 * reset touches. curveList builds the register order shared by reading and resetting. Only
 * registers the map reports present are listed, so older keyboards simply get shorter lists.
 */
#include "core/CurveRules.h"

namespace tova
{

namespace
{

void addIfPresent(const RegisterMap& map, std::vector<int>& list, int index)
{
    if (map.isPresent(index))
        list.push_back(index);
}

// The order is: the global curve index, the four user curves, the on/off value followed by any
// assignment registers, then the MIDI options word and the aftertouch curve. Assignments are added
// only with the on/off feature, and duplicates are kept.
std::vector<int> curveList(const RegisterMap& map, const KeyboardFeatures& f, const std::vector<int>* assigns)
{
    std::vector<int> list;
    if (f.curveIndexRegister)
        addIfPresent(map, list, map.regVelocityCurveIndex);
    for (int reg : {map.regUserCurve1, map.regUserCurve2, map.regUserCurve3, map.regUserCurve4})
        addIfPresent(map, list, reg);
    if (f.onOffCurveValue)
    {
        addIfPresent(map, list, map.regOnOffCurveValue);
        if (assigns != nullptr)
            for (int reg : *assigns)
                addIfPresent(map, list, reg);
    }
    if (f.aftertouchCurve)
    {
        addIfPresent(map, list, map.regMidiConfig);
        addIfPresent(map, list, map.regAftertouchCurve);
    }
    return list;
}

} // namespace

// In aftertouch mode only slot 1 is drawable. In key mode, slots 0-3 are drawable, and linear (4),
// on/off (5) and out-of-range slots are not.
bool curveEditable(CurveMode mode, int slot)
{
    if (mode == CurveMode::Aftertouch)
        return slot == kAftertouchUserSlot;
    return slot >= 0 && slot < kUserCurveSlots;
}

int curveRegister(const RegisterMap& map, const KeyboardFeatures& features, CurveMode mode, int slot)
{
    if (!curveEditable(mode, slot))
        return kAbsent;
    if (mode == CurveMode::Aftertouch)
        return features.aftertouchCurve && map.isPresent(map.regAftertouchCurve) ? map.regAftertouchCurve
                                                                                 : kAbsent;
    // Indexing is within range here, because curveEditable has already limited a key slot to 0-3.
    const uint8_t regs[kUserCurveSlots] = {map.regUserCurve1, map.regUserCurve2, map.regUserCurve3,
                                           map.regUserCurve4};
    return map.isPresent(regs[slot]) ? regs[slot] : kAbsent;
}

int userCurveSlotOfRegister(const RegisterMap& map, int registerIndex)
{
    const uint8_t regs[kUserCurveSlots] = {map.regUserCurve1, map.regUserCurve2, map.regUserCurve3,
                                           map.regUserCurve4};
    // Absent entries are skipped, so asking for kAbsent never matches a missing user curve. The
    // first matching slot wins.
    for (int slot = 0; slot < kUserCurveSlots; ++slot)
        if (regs[slot] != kAbsent && regs[slot] == registerIndex)
            return slot;
    return -1;
}

// The cursor is shown only for the on/off slot in key mode, and only when the keyboard has the
// on/off value feature. Every other case hides it.
CurveHint curveHint(const KeyboardFeatures& features, CurveMode mode, int slot)
{
    if (mode == CurveMode::Aftertouch)
        return {slot == kAftertouchUserSlot ? kHintDrawAftertouch : kHintNotEditable, false};
    if (curveEditable(mode, slot))
        return {kHintDrawVelocity, false};
    if (slot == kOnOffSlot && features.onOffCurveValue)
        return {kHintDragOnOff, true};
    return {kHintNotEditable, false};
}

// A null assignment list means a read never includes key assignments.
std::vector<int> curveReadList(const RegisterMap& map, const KeyboardFeatures& features)
{
    return curveList(map, features, nullptr);
}

std::vector<int> curveResetList(const RegisterMap& map, const KeyboardFeatures& features,
                                const std::vector<int>& assignRegisters)
{
    return curveList(map, features, &assignRegisters);
}

} // namespace tova
