// The Velocity Curves and Assignments tabs kept in step by the window: the curve shown after a
// full read, the global curve choice reaching every key, aftertouch following the user curve
// through the MIDI options word, and curve changes refreshing the Assignments tab.

#include "PanelTestSupport.h"
#include "core/AssignmentRecord.h"
#include "panels/AssignmentsClass.h"
#include "panels/VelocityCurvesClass.h"

namespace tova::test
{

namespace
{

using Kind = sim::RegisterKind;

int keyboardAssignRegister(const sim::KeyboardSimulator& keyboard, int code)
{
    const auto layout = sim::buildBankLayout(keyboard.model());
    for (size_t r = 0; r < layout.size(); ++r)
        if (layout[r].kind == Kind::Assign && layout[r].element == code)
            return int(r);
    ADD_FAILURE() << "the keyboard has no assignment register for code " << code;
    return -1;
}

AssignmentRecord keyboardRecord(const sim::KeyboardSimulator& keyboard, int code)
{
    const auto words = keyboard.registerWords(keyboardAssignRegister(keyboard, code));
    return unpackAssignment(words.data(), int(words.size()));
}

void setKeyCurves(sim::KeyboardSimulator& keyboard, int keys, int curve, int oddKey = -1, int oddCurve = 0)
{
    for (int k = 0; k < keys; ++k)
    {
        auto r = defaultAssignment(k);
        r.curve = uint8_t(k == oddKey ? oddCurve : curve);
        const auto words = packAssignment(r);
        keyboard.setRegisterWords(keyboardAssignRegister(keyboard, k), {words[0], words[1]});
    }
}

struct Tabs
{
    explicit Tabs(Window& w)
        : assignments(*w.content->getAssignmentsPanel()), curves(*w.content->getCurvesPanel())
    {
    }
    AssignmentsClass& assignments;
    VelocityCurvesClass& curves;
};

} // namespace

// After a full read the curves tab shows the curve every key shares, or the model's default
// curve when they differ; the Assignments tab's option says which.
TEST(CurveLink, FullReadShowsTheSharedCurve)
{
    struct Case
    {
        int oddKey; // -1: every key on curve 2
        bool global;
    };
    for (const auto& c : {Case{-1, true}, Case{7, false}})
    {
        SCOPED_TRACE(c.oddKey);
        Window w{"Tova37"};
        setKeyCurves(w.keyboard(), 37, 2, c.oddKey, 3);
        w.connect();
        Tabs t{w};
        EXPECT_EQ(t.assignments.globalCurveToggle().getToggleState(), c.global);
        EXPECT_EQ(t.curves.selectedSlot(), c.global ? 2 : w.controller.map().defaultCurveIndex);
    }
}

// Choosing a curve on the curves tab with "Global velocity curves" on rewrites every key on the
// keyboard and shows the choice in the Assignments tab; with the option off no key changes.
TEST(CurveLink, CurveChoiceReachesEveryKey)
{
    Window w{"Tova37"};
    w.connect();
    Tabs t{w};
    ASSERT_TRUE(t.assignments.globalCurveToggle().getToggleState());

    t.curves.curveCombo().setSelectedItemIndex(1, juce::sendNotificationSync);
    w.settle();
    for (int k = 0; k < 37; ++k)
        EXPECT_EQ(keyboardRecord(w.keyboard(), k).curve, 1) << k;
    EXPECT_EQ(t.assignments.curveList().getSelectedItemIndex(), 1);
    EXPECT_EQ(t.assignments.sharedKeyCurve(), std::optional<int>(1));
    EXPECT_FALSE(t.assignments.isModified(0)) << "the written keys are what the keyboard holds";
    EXPECT_TRUE(w.boxes.empty());

    t.assignments.globalCurveToggle().setToggleState(false, juce::sendNotificationSync);
    w.settle();
    const size_t before = w.keyboard().requestLog.size();
    t.curves.curveCombo().setSelectedItemIndex(3, juce::sendNotificationSync);
    w.settle();
    EXPECT_TRUE(writesSince(w.keyboard(), before).empty());
    EXPECT_EQ(keyboardRecord(w.keyboard(), 0).curve, 1);
}

// The other way: the Assignments tab's global curve list moves the curves tab's selection, and
// "AT follows" moves it while the aftertouch curves are shown.
TEST(CurveLink, AssignmentsMoveTheCurvesSelection)
{
    Window w{"Tova37,fw=2.1"};
    w.connect();
    Tabs t{w};
    t.assignments.curveList().setSelectedItemIndex(3, juce::sendNotificationSync);
    w.settle();
    EXPECT_EQ(t.curves.selectedSlot(), 3);
    EXPECT_EQ(keyboardRecord(w.keyboard(), 5).curve, 3);

    t.curves.modeCombo().setSelectedItemIndex(1, juce::sendNotificationSync);
    ASSERT_EQ(t.curves.mode(), CurveMode::Aftertouch);
    for (bool follows : {true, false})
    {
        auto& option = t.assignments.aftertouchFollowsToggle();
        if (option.getToggleState() != follows)
            option.setToggleState(follows, juce::sendNotificationSync);
        w.settle();
        EXPECT_EQ(t.curves.selectedSlot(), follows ? kAftertouchUserSlot : kAftertouchLinearSlot) << follows;
    }
}

// On firmware 2.1 the aftertouch curve choice and "Reset all" write the MIDI options word, which
// the Assignments tab composes: the keyboard gets bit 10 and nothing is reported.
TEST(CurveLink, AftertouchChoiceAndResetWriteTheMidiOptions)
{
    Window w{"Tova37,fw=2.1"};
    w.connect();
    Tabs t{w};
    t.curves.modeCombo().setSelectedItemIndex(1, juce::sendNotificationSync);
    const bool initially = t.assignments.aftertouchFollowsToggle().getToggleState();

    const int choice = initially ? kAftertouchLinearSlot : kAftertouchUserSlot;
    t.curves.curveCombo().setSelectedItemIndex(choice, juce::sendNotificationSync);
    w.settle();
    EXPECT_TRUE(w.boxes.empty()) << (w.boxes.empty() ? juce::String()
                                                     : w.boxes[0].title + ": " + w.boxes[0].text);
    EXPECT_EQ(t.assignments.aftertouchFollowsToggle().getToggleState(), !initially);
    EXPECT_EQ((keyboardValue(w.keyboard(), Kind::MidiConfig) >> 10) & 1u, initially ? 0u : 1u);

    const size_t before = w.keyboard().requestLog.size();
    click(t.curves.resetAllButton());
    w.settle();
    EXPECT_TRUE(w.boxes.empty()) << (w.boxes.empty() ? juce::String()
                                                     : w.boxes[0].title + ": " + w.boxes[0].text);
    const auto writes = writesSince(w.keyboard(), before);
    const int midiConfig = keyboardRegister(w.keyboard(), Kind::MidiConfig);
    EXPECT_TRUE(std::any_of(writes.begin(), writes.end(),
                            [&](const KeyboardWrite& x) { return x.index == midiConfig; }));
    const bool byDefault = w.controller.map().defaultAftertouchFollowsCurve != 0;
    EXPECT_EQ(t.assignments.aftertouchFollowsToggle().getToggleState(), byDefault);
    EXPECT_EQ((keyboardValue(w.keyboard(), Kind::MidiConfig) >> 10) & 1u, byDefault ? 1u : 0u);
}

// A user curve read from the keyboard reaches the Assignments tab: with nothing selected and the
// global curve on that user curve, the range slider follows the curve's lowest and highest value.
TEST(CurveLink, CurveChangesRefreshTheAssignments)
{
    Window w{"Tova37"};
    setKeyCurves(w.keyboard(), 37, 0);
    w.connect();
    Tabs t{w};
    ASSERT_EQ(t.assignments.curveList().getSelectedItemIndex(), 0);
    const double before = t.assignments.rangeSlider().getMaxValue();

    Curve flat = linearCurve();
    for (auto& v : flat)
        v = uint8_t(std::min<int>(v, 60));
    const auto packed = packCurve(flat);
    const auto layout = sim::buildBankLayout(w.keyboard().model());
    for (size_t r = 0; r < layout.size(); ++r)
        if (layout[r].kind == Kind::UserCurve && layout[r].element == 0)
            w.keyboard().setRegisterWords(int(r), {packed.begin(), packed.end()});
    click(t.curves.readAllButton());
    w.settle();
    EXPECT_NE(t.assignments.rangeSlider().getMaxValue(), before);
    EXPECT_EQ(t.assignments.rangeSlider().getMaxValue(), 60.0);
}

} // namespace tova::test
