#include "core/FullReadList.h"
#include "core/KeyboardFeatures.h"

#include <algorithm>

namespace tova
{

std::vector<int> fullRegisterList(const RegisterMap& m, const DeviceIdentity& identity)
{
    const auto f = features(identity);
    // The map's key count, not the identity's: the map only ever holds 25 or 37 keys.
    const int padCount = m.keyCount + 3;

    std::vector<int> list{m.regNoiseFloor, m.regAdcFilter};
    for (int c = 0; c < padCount; ++c)
        list.push_back(m.gainRegister(c));
    if (f.pedals)
        list.push_back(m.regExprPedalGain);
    if (f.miscOptions)
        list.push_back(m.regMiscOptions);
    for (auto r :
         {m.regNoteToNoteLockTime, m.regNoteOnToNoteOffTime, m.regNoteToAftertouchLockTime,
          m.regAftertouchPeriodTime, m.regModPitchPeriodTime, m.regSmoothNoteTriggerTime, m.regMidiConfig})
        list.push_back(r);
    if (f.assignmentsReadable)
    {
        for (int c = 0; c < padCount; ++c)
            list.push_back(m.assignRegister(c));
        for (auto c : {m.ctlOctUp, m.ctlOctDown, m.ctlSustain})
            list.push_back(m.assignRegister(c));
        // The sustain pedal is read before the expression pedal, unlike their index order.
        if (f.pedals)
            for (auto c : {m.ctlSustainPedal, m.ctlExprPedal})
                if (c != kAbsent)
                    list.push_back(m.assignRegister(c));
    }
    if (f.curveIndexRegister)
        list.push_back(m.regVelocityCurveIndex);
    for (auto r : {m.regUserCurve1, m.regUserCurve2, m.regUserCurve3, m.regUserCurve4})
        list.push_back(r);
    if (f.onOffCurveValue)
        list.push_back(m.regOnOffCurveValue);
    if (f.aftertouchCurve)
        list.push_back(m.regAftertouchCurve);

    // A register the map does not have (kAbsent) cannot be read.
    list.erase(std::remove_if(list.begin(), list.end(), [&](int r) { return !m.isPresent(r); }), list.end());
    return list;
}

} // namespace tova
