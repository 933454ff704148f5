#pragma once

#include "core/AssignmentRecord.h"
#include "core/CurveMath.h"

namespace tova
{

// The state of the per-control editors that the rules decide. The rules also rewrite fields of
// the record being edited (forcing a number, a mode, a curve, a minimum) so that it only holds
// what its message kind can send.
struct EditorState
{
    bool modeEnabled = true;
    bool channelEnabled = true;
    bool numberEnabled = true;
    bool curveListEnabled = true;
    bool sliderEnabled = true;
    bool initialValueEnabled = true;
    bool onOffItemEnabled = true; // the On/Off entry of the curve list
    int sliderLowest = 0;         // the slider runs from 0 or 1 to 127
    juce::String groupLabel{"Min & Max Values"};
};

// keyLike: a key or one of the three pads (control index below N + 3); the OCT and SUSTAIN
// buttons and the pedals are not.

// What the message kind allows, and the fields it forces.
void applyKindRules(AssignmentRecord& record, bool keyLike, EditorState& state);
// The initial-value list, and the minimum a note needs.
void applyInitialValueRules(AssignmentRecord& record, bool keyLike, EditorState& state);
// The slider range: notes start at velocity 1; a continuous control needs a real range.
void applyRangeRules(AssignmentRecord& record, bool keyLike, EditorState& state);
// The On/Off curve needs single events: with mode 1 it is not offered and a record using it falls
// back to the linear curve.
void applyOnOffItemRule(AssignmentRecord& record, int mode, EditorState& state);

// The rule sequences of the panel's operations, in the order each one applies them.
EditorState refreshedEditorState(AssignmentRecord& record, bool keyLike); // a control was selected
void messageKindEdited(AssignmentRecord& record, int kind, bool keyLike, EditorState& state);
void modeEdited(AssignmentRecord& record, int mode, bool keyLike, EditorState& state);
// Releasing the slider of a note on a button or pedal: a single velocity has no minimum.
void sliderDragEnded(AssignmentRecord& record, bool keyLike, EditorState& state);

// The two mode entries and whether the Pitch messages are offered, by control category.
struct ModeItems
{
    juce::String off, on;
    bool pitchMessagesEnabled = true;
};
ModeItems modeItems(int category);

// What the min/max slider shows for the record's curve (firmware 1.15 on): the record's range
// for the linear curve, the on/off threshold as maximum for the on/off curve, a user curve's
// lowest and highest point otherwise. Only the linear curve of a selected control can be moved,
// other curves only while "Global velocity curves" is on.
struct SliderThumbs
{
    int minimum = 0, maximum = 127;
    bool enabled = false;
};
SliderThumbs curveSliderThumbs(const AssignmentRecord& record, bool controlSelected, int onOffValue,
                               const Curve* userCurves, bool globalCurves);

} // namespace tova
