/*
 * Decides which panel owns a register index on a given keyboard by testing the index against the
 * map's named register fields in a fixed order, where the first match wins. Indices absent from
 * the map, or matching no field, belong to None. Feature flags from the identity decide whether
 * the misc options and expression pedal gain registers get an owner.
 */
#include "core/RegisterGroup.h"
#include "core/KeyboardFeatures.h"

namespace tova
{

RegisterGroup registerGroup(const RegisterMap& map, const DeviceIdentity& identity, int index)
{
    if (!map.isPresent(index))
        return RegisterGroup::None;

    // kAbsent marks a register this keyboard lacks, so its block matches nothing; for example, a
    // block starting at 4 with count 28 covers indices 4 to 31.
    auto in = [index](uint8_t first, int count)
    { return first != kAbsent && index >= first && index < first + count; };
    auto is = [index](uint8_t reg) { return reg != kAbsent && index == reg; };
    const auto f = features(identity);

    for (auto reg : {map.regNoteToNoteLockTime, map.regNoteOnToNoteOffTime, map.regNoteToAftertouchLockTime,
                     map.regAftertouchPeriodTime, map.regModPitchPeriodTime, map.regSmoothNoteTriggerTime})
        if (is(reg))
            return RegisterGroup::Timings;
    if (is(map.regMiscOptions))
        return f.miscOptions ? RegisterGroup::Misc : RegisterGroup::None;
    // The expression pedal gain register is grouped only when the features report pedals;
    // otherwise it falls through to None.
    if (in(map.regGain, map.padControlCount) || (f.pedals && is(map.regExprPedalGain)) ||
        is(map.regNoiseFloor) || is(map.regAdcFilter))
        return RegisterGroup::Sensitivity;
    if (in(map.regAssign, map.controlCount) || is(map.regMidiConfig))
        return RegisterGroup::Assignments;
    for (auto reg : {map.regVelocityCurveIndex, map.regOnOffCurveValue, map.regUserCurve1, map.regUserCurve2,
                     map.regUserCurve3, map.regUserCurve4, map.regAftertouchCurve})
        if (is(reg))
            return RegisterGroup::Curves;
    return RegisterGroup::None;
}

} // namespace tova
