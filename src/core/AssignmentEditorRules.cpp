/*
 * Decides which per-control editor widgets are enabled, and rewrites the assignment record being
 * edited so that it only holds what its message kind can send. The kind, initial-value and range
 * rules each write into the same EditorState and record, so a later rule can overwrite an earlier
 * one's sliderLowest or initialValueEnabled. That is why the order of calls matters.
 * refreshedEditorState, messageKindEdited and modeEdited each run their own sequence of rules. The
 * remaining helpers pick the mode labels and the positions of the curve slider's thumbs.
 */
#include "core/AssignmentEditorRules.h"

#include <algorithm>

namespace tova
{

namespace
{

// 127, the highest 7-bit MIDI value, is the top of every range here.
constexpr uint8_t kTop = 127;

void fullRange(AssignmentRecord& r)
{
    r.minValue = 0;
    r.maxValue = kTop;
}

void raiseMinimumToOne(AssignmentRecord& r, EditorState& s)
{
    // Raises the slider and the minimum to 1; the maximum is left unchanged.
    s.sliderLowest = 1;
    if (r.minValue < 1)
        r.minValue = 1;
}

} // namespace

void applyOnOffItemRule(AssignmentRecord& r, int mode, EditorState& s)
{
    // Mode 0 offers On/Off. Any other mode removes it, and a record already on On/Off switches to
    // the linear curve and gets its slider back.
    s.onOffItemEnabled = mode == 0;
    if (mode != 0 && r.curve == kCurveOnOff)
    {
        r.curve = kCurveLinear;
        s.sliderEnabled = true;
    }
}

void applyKindRules(AssignmentRecord& r, bool keyLike, EditorState& s)
{
    // Every enable is reset first, so each kind only has to switch off what it does not allow.
    s.groupLabel = "Min & Max Values";
    s.modeEnabled = s.channelEnabled = s.numberEnabled = s.curveListEnabled = true;
    s.sliderEnabled = s.initialValueEnabled = true;
    // Stays 0 except for a key-like control change, so every other kind keeps On/Off offered.
    int onOffMode = 0;

    switch (r.kind())
    {
    case MessageKind::None:
        s.modeEnabled = s.channelEnabled = s.numberEnabled = s.curveListEnabled = false;
        s.sliderEnabled = s.initialValueEnabled = false;
        s.sliderLowest = 0;
        r.number = 0;
        fullRange(r);
        break;
    case MessageKind::Note:
        if (keyLike)
        {
            s.modeEnabled = false;
            r.mode = 0;
            raiseMinimumToOne(r, s);
            s.sliderEnabled = r.curve == kCurveLinear;
            s.initialValueEnabled = r.curve != kCurveOnOff;
            s.groupLabel = "Velocity range";
        }
        else
        {
            s.curveListEnabled = false;
            r.curve = kCurveLinear;
            s.sliderLowest = 0;
            r.minValue = 0;
            s.initialValueEnabled = false;
            s.groupLabel = "Note velocity";
        }
        break;
    case MessageKind::ControlChange:
        if (keyLike)
        {
            s.sliderEnabled = r.curve == kCurveLinear;
            s.initialValueEnabled = r.curve != kCurveOnOff;
            onOffMode = r.mode;
        }
        else
        {
            s.curveListEnabled = false;
            r.curve = kCurveLinear;
            s.initialValueEnabled = true;
        }
        break;
    case MessageKind::ProgramChange:
        s.modeEnabled = false;
        r.mode = 0;
        s.curveListEnabled = false;
        r.curve = kCurveLinear;
        s.initialValueEnabled = false;
        break;
    case MessageKind::PitchPlus:
    case MessageKind::PitchMinus:
        s.modeEnabled = false;
        // Pitch messages are forced to mode 1, number 0, the linear curve and the full 0 to 127
        // range.
        r.mode = 1;
        s.numberEnabled = false;
        r.number = 0;
        s.curveListEnabled = false;
        r.curve = kCurveLinear;
        s.sliderEnabled = false;
        s.sliderLowest = 0;
        fullRange(r);
        s.initialValueEnabled = false;
        break;
    default:
        // A kind no list offers (from a keyboard's register): nothing but the message list
        // makes sense until a real kind is chosen, and the record is left as it came.
        s.modeEnabled = s.channelEnabled = s.numberEnabled = s.curveListEnabled = false;
        s.sliderEnabled = s.initialValueEnabled = false;
        // Returns before the On/Off rule, so onOffItemEnabled keeps the value it had.
        return;
    }
    applyOnOffItemRule(r, onOffMode, s);
}

void applyInitialValueRules(AssignmentRecord& r, bool keyLike, EditorState& s)
{
    // Kinds past the lists are left to the default case of applyKindRules.
    if (r.messageKind > kLastMessageKind)
        return;
    const auto kind = r.kind();
    if (!keyLike)
    {
        switch (kind)
        {
        case MessageKind::None:
            s.initialValueEnabled = false;
            break;
        case MessageKind::Note:
            s.sliderLowest = 0;
            r.minValue = 0;
            s.initialValueEnabled = false;
            r.initialValue = 0;
            break;
        case MessageKind::ProgramChange:
            s.initialValueEnabled = false;
            r.initialValue = 0;
            break;
        default:
            s.initialValueEnabled = true;
            break;
        }
        return;
    }
    if (kind == MessageKind::Note)
    {
        s.initialValueEnabled = r.curve != kCurveOnOff;
        raiseMinimumToOne(r, s);
    }
    else if (kind == MessageKind::ControlChange)
    {
        s.initialValueEnabled = r.curve != kCurveOnOff;
        s.sliderLowest = 0;
    }
    else
    {
        s.initialValueEnabled = false;
        r.initialValue = 0;
        s.sliderLowest = 0;
    }
}

void applyRangeRules(AssignmentRecord& r, bool keyLike, EditorState& s)
{
    if (r.messageKind > kLastMessageKind)
        return;
    if (r.kind() == MessageKind::Note)
    {
        raiseMinimumToOne(r, s);
        return;
    }
    s.sliderLowest = 0;
    // A key-like continuous control with equal minimum and maximum is widened: 64 to 64 becomes 0
    // to 64, and 0 to 0 becomes 0 to 127.
    if (r.mode == 1 && keyLike && r.minValue == r.maxValue)
    {
        if (r.minValue > 0)
            r.minValue = 0;
        else
            r.maxValue = kTop;
    }
}

EditorState refreshedEditorState(AssignmentRecord& r, bool keyLike)
{
    EditorState s;
    // The initial-value rules run before the range rules; both can set sliderLowest, so the range
    // rules decide it.
    applyKindRules(r, keyLike, s);
    applyInitialValueRules(r, keyLike, s);
    applyRangeRules(r, keyLike, s);
    return s;
}

void messageKindEdited(AssignmentRecord& r, int kind, bool keyLike, EditorState& s)
{
    r.messageKind = uint8_t(kind);
    // The range rules run before the initial-value rules here, the reverse of
    // refreshedEditorState.
    applyKindRules(r, keyLike, s);
    applyRangeRules(r, keyLike, s);
    applyInitialValueRules(r, keyLike, s);
}

void modeEdited(AssignmentRecord& r, int mode, bool keyLike, EditorState& s)
{
    r.mode = uint8_t(mode);
    // The initial-value rules are not rerun after a mode change.
    applyKindRules(r, keyLike, s);
    applyRangeRules(r, keyLike, s);
}

void sliderDragEnded(AssignmentRecord& r, bool keyLike, EditorState& s)
{
    // Only a note on a control that is not key-like drops its minimum to 0.
    if (keyLike || r.kind() != MessageKind::Note)
        return;
    s.sliderLowest = 0;
    r.minValue = 0;
}

ModeItems modeItems(int category)
{
    constexpr int kSwitchControl = 3;
    // Category 3 gets the Switch and Push labels and no Pitch messages; every other category gets
    // Single and Continuous.
    if (category == kSwitchControl)
        return {"Switch", "Push", false};
    return {"Single", "Continuous", true};
}

SliderThumbs curveSliderThumbs(const AssignmentRecord& r, bool controlSelected, int onOffValue,
                               const Curve* userCurves, bool globalCurves)
{
    SliderThumbs t;
    // The linear curve shows the record's range, movable only for a selected control; unselected,
    // the thumbs stay at 0 to 127 and disabled.
    if (r.curve == kCurveLinear)
    {
        if (controlSelected)
            t = {r.minValue, r.maxValue, true};
        return t;
    }
    // Any other curve can be moved only while global curves are on.
    t.enabled = globalCurves;
    if (r.curve == kCurveOnOff)
    {
        t.minimum = r.minValue;
        t.maximum = onOffValue;
    }
    else if (r.curve < kCurveLinear && userCurves != nullptr)
    {
        const auto& curve = userCurves[r.curve];
        const auto [lowest, highest] = std::minmax_element(curve.begin(), curve.end());
        t.minimum = *lowest;
        t.maximum = *highest;
    }
    return t;
}

} // namespace tova
