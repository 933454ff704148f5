/*
 * Checks the rules the assignment editor applies when one setting changes. The edit functions
 * rewrite an AssignmentRecord in place and fill an EditorState with the enabled editors, the
 * slider's lowest value and the group label; refreshedEditorState, modeItems and curveSliderThumbs
 * only read. Each case starts from a known record and applies one edit, with the control taken as
 * a key (kKey) or a button (kButton). It then compares every forced field and editor flag, and the
 * message-kind cases also require validateAssignment to return 0.
 */
#include "core/AssignmentEditorRules.h"

#include <gtest/gtest.h>

using namespace tova;

namespace
{

// Names for the keyLike argument of the rule functions, so each call reads as a key edit or a
// button edit.
constexpr bool kKey = true, kButton = false;

// Starts from the factory record of code 12, whose note number is 60; that is why the Note and
// Program Change rows expect 60. Only the fields the rules react to are overwritten.
AssignmentRecord keyWith(MessageKind kind, uint8_t mode, uint8_t curve, uint8_t min, uint8_t max)
{
    auto r = defaultAssignment(12);
    r.messageKind = uint8_t(kind);
    r.mode = mode;
    r.curve = curve;
    r.minValue = min;
    r.maxValue = max;
    return r;
}

} // namespace

// Choosing a message kind: the fields it forces and the editors it leaves.
TEST(AssignmentEditorRules, MessageKindEdits)
{
    struct Case
    {
        const char* label;
        AssignmentRecord start;
        bool keyLike;
        MessageKind kind;
        // expected record fields
        uint8_t number, mode, curve, min, max, initial;
        // expected editors
        bool modeOn, numberOn, curveOn, sliderOn, initialOn;
        int lowest;
        const char* group;
    };
    // OCT+ gets a raised minimum, a user curve, initial value 1 and number 30, so its Note row
    // shows what a button keeps: number 30 stays, while minimum, curve and initial value return to
    // 0, 4 and 0.
    auto octUp = defaultAssignment(controlCode::kOctUp);
    octUp.minValue = 5, octUp.curve = 2, octUp.initialValue = 1, octUp.number = 30;
    // A key Note with minimum 0 rises to 1 with sliderLowest 1, but a minimum of 3 stays. Curve 2
    // turns the slider off where curve 4 leaves it on. Pitch + and None clear the number and set
    // 0..127 with every editor off. Program Change keeps the number and the 10..90 range but
    // resets the curve to 4.
    const Case cases[] = {
        {"Note on a key raises a minimum of 0", keyWith(MessageKind::ControlChange, 1, 4, 0, 127), kKey,
         MessageKind::Note, 60, 0, 4, 1, 127, 0, false, true, true, true, true, 1, "Velocity range"},
        {"Note on a key with a user curve", keyWith(MessageKind::ControlChange, 0, 2, 3, 90), kKey,
         MessageKind::Note, 60, 0, 2, 3, 90, 0, false, true, true, false, true, 1, "Velocity range"},
        {"Note on OCT+", octUp, kButton, MessageKind::Note, 30, 1, 4, 0, 127, 0, true, true, false, true,
         false, 0, "Note velocity"},
        {"Pitch + on a key", keyWith(MessageKind::Note, 0, 2, 10, 90), kKey, MessageKind::PitchPlus, 0, 1, 4,
         0, 127, 0, false, false, false, false, false, 0, "Min & Max Values"},
        {"None", keyWith(MessageKind::Note, 0, 4, 10, 90), kKey, MessageKind::None, 0, 0, 4, 0, 127, 0, false,
         false, false, false, false, 0, "Min & Max Values"},
        {"Program Change", keyWith(MessageKind::Note, 1, 2, 10, 90), kKey, MessageKind::ProgramChange, 60, 0,
         4, 10, 90, 0, false, true, false, true, false, 0, "Min & Max Values"},
        {"Control Change on SUSTAIN", defaultAssignment(controlCode::kSustain), kButton,
         MessageKind::ControlChange, 64, 1, 4, 0, 127, 0, true, true, false, true, true, 0,
         "Min & Max Values"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        auto r = c.start;
        EditorState s;
        messageKindEdited(r, int(c.kind), c.keyLike, s);
        EXPECT_EQ(r.kind(), c.kind);
        EXPECT_EQ(r.number, c.number);
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.curve, c.curve);
        EXPECT_EQ(r.minValue, c.min);
        EXPECT_EQ(r.maxValue, c.max);
        EXPECT_EQ(r.initialValue, c.initial);
        EXPECT_EQ(s.modeEnabled, c.modeOn);
        EXPECT_EQ(s.numberEnabled, c.numberOn);
        EXPECT_EQ(s.curveListEnabled, c.curveOn);
        EXPECT_EQ(s.sliderEnabled, c.sliderOn);
        EXPECT_EQ(s.initialValueEnabled, c.initialOn);
        EXPECT_EQ(s.sliderLowest, c.lowest);
        EXPECT_EQ(s.groupLabel, juce::String(c.group));
        EXPECT_EQ(validateAssignment(r), 0);
    }
}

// A continuous Control Change cannot use the On/Off curve, and needs a range.
TEST(AssignmentEditorRules, ContinuousControlChange)
{
    struct Case
    {
        const char* label;
        AssignmentRecord start;
        uint8_t curve, min, max;
        bool onOffItem;
    };
    // Switching a Control Change key to mode 1 turns the On/Off curve into 4. Equal thumbs at 64
    // open to 0..64, thumbs both at 0 open to 0..127, and a real range of 20..30 is kept.
    const Case cases[] = {
        {"On/Off falls back to Linear", keyWith(MessageKind::ControlChange, 0, kCurveOnOff, 0, 127), 4, 0,
         127, false},
        {"equal thumbs above 0", keyWith(MessageKind::ControlChange, 0, 4, 64, 64), 4, 0, 64, false},
        {"both thumbs at 0", keyWith(MessageKind::ControlChange, 0, 4, 0, 0), 4, 0, 127, false},
        {"a real range stays", keyWith(MessageKind::ControlChange, 0, 4, 20, 30), 4, 20, 30, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        auto r = c.start;
        EditorState s;
        modeEdited(r, 1, kKey, s);
        EXPECT_EQ(r.curve, c.curve);
        EXPECT_EQ(r.minValue, c.min);
        EXPECT_EQ(r.maxValue, c.max);
        EXPECT_EQ(s.onOffItemEnabled, c.onOffItem);
        EXPECT_TRUE(s.sliderEnabled);
    }

    // Back to single events: the On/Off item returns.
    auto r = keyWith(MessageKind::ControlChange, 1, 4, 0, 127);
    EditorState s;
    modeEdited(r, 0, kKey, s);
    EXPECT_TRUE(s.onOffItemEnabled);
}

// After a SUSTAIN button becomes a Note, ending a drag puts a dragged minimum of 40 back to 0 and
// keeps sliderLowest at 0. A key with the same minimum keeps 40, so this reset applies to buttons
// only.
TEST(AssignmentEditorRules, SliderReleaseOnANoteButton)
{
    auto sustain = defaultAssignment(controlCode::kSustain);
    EditorState s;
    messageKindEdited(sustain, int(MessageKind::Note), kButton, s);
    sustain.minValue = 40; // dragged
    sliderDragEnded(sustain, kButton, s);
    EXPECT_EQ(sustain.minValue, 0);
    EXPECT_EQ(s.sliderLowest, 0);

    auto key = keyWith(MessageKind::Note, 0, 4, 40, 127);
    sliderDragEnded(key, kKey, s);
    EXPECT_EQ(key.minValue, 40);
}

// A kind no list offers leaves the record as the keyboard sent it, for validation to refuse.
TEST(AssignmentEditorRules, UnknownKindChangesNothing)
{
    // Kind 9 with initial value 1 is left exactly as it was, and the mode and slider editors are
    // disabled. Validation therefore still sees kind 9 and returns 4, the code whose text is
    // "Selected message is unknown".
    auto r = keyWith(MessageKind(9), 1, 2, 10, 90);
    r.initialValue = 1;
    const auto before = r;
    const auto s = refreshedEditorState(r, kKey);
    EXPECT_EQ(r, before);
    EXPECT_FALSE(s.modeEnabled);
    EXPECT_FALSE(s.sliderEnabled);
    EXPECT_EQ(validateAssignment(r), 4);
}

// Categories 0, 1, 2 and 5 name the two modes Single and Continuous and allow pitch messages;
// category 3 names them Switch and Push and disallows pitch messages.
TEST(AssignmentEditorRules, ModeItemsByCategory)
{
    for (int category : {0, 1, 2, 5})
    {
        const auto items = modeItems(category);
        EXPECT_EQ(items.off, juce::String("Single"));
        EXPECT_EQ(items.on, juce::String("Continuous"));
        EXPECT_TRUE(items.pitchMessagesEnabled);
    }
    const auto sw = modeItems(3);
    EXPECT_EQ(sw.off, juce::String("Switch"));
    EXPECT_EQ(sw.on, juce::String("Push"));
    EXPECT_FALSE(sw.pitchMessagesEnabled);
}

TEST(AssignmentEditorRules, CurveDrivenSlider)
{
    // Every case passes this same curve table and the value 100, so the results differ only by
    // curve number, selection and the global flag.
    const Curve curves[4] = {defaultUserCurve(0), defaultUserCurve(1), defaultUserCurve(2), onOffCurve(50)};
    struct Case
    {
        const char* label;
        uint8_t curve;
        bool selected, global;
        SliderThumbs thumbs;
    };
    // Every row starts from 10..90. Only the linear, selected row shows those thumbs, enabled.
    // With nothing selected the thumbs show 0..127 disabled; a user curve under the global option
    // shows 0..127 enabled.
    const Case cases[] = {
        {"linear, selected", 4, true, false, {10, 90, true}},
        {"linear, nothing selected", 4, false, true, {0, 127, false}},
        {"on/off shows the threshold", 5, true, false, {10, 100, false}},
        {"user curve, global off", 3, true, false, {50, 50, false}},
        {"user curve, global on", 1, true, true, {0, 127, true}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        auto r = keyWith(MessageKind::Note, 0, c.curve, 10, 90);
        const auto t = curveSliderThumbs(r, c.selected, 100, curves, c.global);
        EXPECT_EQ(t.minimum, c.thumbs.minimum);
        EXPECT_EQ(t.maximum, c.thumbs.maximum);
        EXPECT_EQ(t.enabled, c.thumbs.enabled);
    }
}
