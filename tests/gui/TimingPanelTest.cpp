// The Timings panel against simulated keyboards: what a read shows, what slider moves write and
// when, and what the panel shows after a write fails.

#include "MiscClass.h"
#include "PanelTestRig.h"
#include "TimingClass.h"

namespace tova::test
{

namespace
{

using Kind = sim::RegisterKind;

// The panel's rows, top to bottom, as the keyboard names their registers.
constexpr Kind kRowKinds[kTimingRowCount] = {Kind::NoteToNoteLockTime,   Kind::NoteToAftertouchLockTime,
                                             Kind::NoteOnToNoteOffTime,  Kind::SmoothNoteTriggerTime,
                                             Kind::AftertouchPeriodTime, Kind::ModPitchPeriodTime};

// Values no row starts with, each within its row's range and even.
constexpr uint32_t kKeyboardValues[kTimingRowCount] = {100, 250, 42, 20, 30, 64};

TimingClass& timings(PanelRig& rig)
{
    auto* panel = rig.content->getTimingPanel();
    EXPECT_NE(panel, nullptr);
    return *panel;
}

// A user dragging a slider: every position reaches the listener.
void drag(juce::Slider& slider, std::initializer_list<double> positions)
{
    for (double ms : positions)
        slider.setValue(ms, juce::sendNotificationSync);
}

} // namespace

TEST(TimingPanel, FullReadShowsTheKeyboardsValues)
{
    for (const char* spec : {"Tova37", "Tova Air 25 BLE,bl=1.6,fw=2.0"})
    {
        SCOPED_TRACE(spec);
        PanelRig rig{spec};
        for (int row = 0; row < kTimingRowCount; ++row)
            rig.setKeyboardValue(kRowKinds[row], kKeyboardValues[row]);
        rig.identify();

        auto& panel = timings(rig);
        EXPECT_TRUE(panel.isEnabled());
        EXPECT_EQ(panel.getAlpha(), 1.0f);
        for (int row = 0; row < kTimingRowCount; ++row)
            EXPECT_EQ(panel.sliderForRow(row).getValue(), double(kKeyboardValues[row])) << "row " << row;
        EXPECT_TRUE(rig.boxes.empty());
        // Showing the values wrote nothing back.
        EXPECT_TRUE(rig.writesSince(0).empty());
    }
}

TEST(TimingPanel, WithoutKeyboardThePanelIsGreyedAtItsDefaults)
{
    PanelRig rig{"Tova37"};
    auto& panel = timings(rig);
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_NEAR(panel.getAlpha(), 0.7f, 0.005f);
    const double defaults[] = {60, 120, 30, 16, 16, 16};
    const double maxima[] = {200, 400, 300, 200, 200, 200};
    for (int row = 0; row < kTimingRowCount; ++row)
    {
        auto& slider = panel.sliderForRow(row);
        EXPECT_EQ(slider.getValue(), defaults[row]);
        EXPECT_EQ(slider.getMinimum(), 10.0);
        EXPECT_EQ(slider.getMaximum(), maxima[row]);
        EXPECT_EQ(slider.getInterval(), 2.0);
        EXPECT_EQ(panel.labelForRow(row).getTooltip(), slider.getTooltip());
    }
    EXPECT_EQ(panel.labelForRow(0).getText(), "Note interval time");
    EXPECT_EQ(panel.labelForRow(5).getText(), "Modulation/Pitch period");
    EXPECT_TRUE(panel.labelForRow(1).getTooltip().contains("the fisrt After touch value"));
}

TEST(TimingPanel, DragWritesOnceAfterTheDelayWithTheLastValue)
{
    PanelRig rig{"Tova37"};
    rig.identify();
    auto& panel = timings(rig);
    const size_t before = rig.requestsSoFar();

    drag(panel.sliderForRow(2), {32, 36, 40, 44, 48});
    rig.settle();
    EXPECT_TRUE(rig.writesSince(before).empty()) << "nothing is sent while the slider moves";
    EXPECT_TRUE(panel.isDebounceRunning());

    panel.debounceExpired();
    rig.settle();
    const auto writes = rig.writesSince(before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, rig.keyboardRegister(Kind::NoteOnToNoteOffTime));
    EXPECT_EQ(writes[0].value, 48u);
    EXPECT_EQ(rig.keyboardValue(Kind::NoteOnToNoteOffTime), 48u);
    EXPECT_EQ(rig.controller.registerImage[size_t(rig.controller.map().regNoteOnToNoteOffTime)][0], 48u);
    EXPECT_TRUE(rig.boxes.empty());
    EXPECT_FALSE(panel.isDebounceRunning());

    // The delay ending again sends nothing more.
    panel.debounceExpired();
    rig.settle();
    EXPECT_EQ(rig.writesSince(before).size(), 1u);
}

// A second slider moved within the delay must not drop the first one's edit: both go out once,
// in the order moved, each with its last value.
TEST(TimingPanel, TwoSlidersWithinTheDelayAreBothWrittenOnce)
{
    PanelRig rig{"Tova37"};
    rig.identify();
    auto& panel = timings(rig);
    const size_t before = rig.requestsSoFar();

    drag(panel.sliderForRow(0), {70, 80});
    drag(panel.sliderForRow(4), {40, 50});
    drag(panel.sliderForRow(0), {90});
    panel.debounceExpired();
    rig.settle();

    const auto writes = rig.writesSince(before);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].index, rig.keyboardRegister(Kind::NoteToNoteLockTime));
    EXPECT_EQ(writes[0].value, 90u);
    EXPECT_EQ(writes[1].index, rig.keyboardRegister(Kind::AftertouchPeriodTime));
    EXPECT_EQ(writes[1].value, 50u);
    EXPECT_EQ(rig.keyboardValue(Kind::NoteToNoteLockTime), 90u);
    EXPECT_EQ(rig.keyboardValue(Kind::AftertouchPeriodTime), 50u);
    EXPECT_TRUE(rig.boxes.empty());
}

// The delay may end while another transfer runs: the edit waits instead of replacing that
// transfer's queue, and goes out once the keyboard is free.
TEST(TimingPanel, DelayEndingDuringATransferWaitsForIt)
{
    PanelRig rig{{"Tova37"}, PanelRig::Delivery::Manual};
    rig.identify();
    auto& panel = timings(rig);
    const size_t before = rig.requestsSoFar();

    drag(panel.sliderForRow(3), {24});
    rig.content->getMiscPanel()->readAll(); // its reply is held back
    ASSERT_TRUE(rig.controller.isBusy());
    panel.debounceExpired();
    EXPECT_TRUE(rig.writesSince(before).empty());
    EXPECT_TRUE(panel.isDebounceRunning());

    rig.settle(); // the read ends
    EXPECT_FALSE(rig.controller.isBusy());
    panel.debounceExpired();
    rig.settle();
    const auto writes = rig.writesSince(before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, rig.keyboardRegister(Kind::SmoothNoteTriggerTime));
    EXPECT_EQ(writes[0].value, 24u);
    EXPECT_TRUE(rig.boxes.empty());
}

TEST(TimingPanel, ResetAllWritesTheSixDefaultsInOrder)
{
    PanelRig rig{"Tova25"};
    for (int row = 0; row < kTimingRowCount; ++row)
        rig.setKeyboardValue(kRowKinds[row], kKeyboardValues[row]);
    rig.identify();
    auto& panel = timings(rig);
    const size_t before = rig.requestsSoFar();

    PanelRig::click(panel.resetButton());
    rig.settle();

    const std::pair<Kind, uint32_t> expected[] = {
        {Kind::NoteToNoteLockTime, 60},        {Kind::NoteOnToNoteOffTime, 30},
        {Kind::NoteToAftertouchLockTime, 120}, {Kind::AftertouchPeriodTime, 16},
        {Kind::ModPitchPeriodTime, 16},        {Kind::SmoothNoteTriggerTime, 16}};
    const auto writes = rig.writesSince(before);
    ASSERT_EQ(writes.size(), 6u);
    for (size_t i = 0; i < writes.size(); ++i)
    {
        EXPECT_EQ(writes[i].index, rig.keyboardRegister(expected[i].first)) << "write " << i;
        EXPECT_EQ(writes[i].value, expected[i].second) << "write " << i;
        EXPECT_EQ(rig.keyboardValue(expected[i].first), expected[i].second);
    }
    const double defaults[] = {60, 120, 30, 16, 16, 16};
    for (int row = 0; row < kTimingRowCount; ++row)
        EXPECT_EQ(panel.sliderForRow(row).getValue(), defaults[row]);
    EXPECT_TRUE(rig.boxes.empty());

    // Defaults already shown are written all the same.
    const size_t again = rig.requestsSoFar();
    PanelRig::click(panel.resetButton());
    rig.settle();
    EXPECT_EQ(rig.writesSince(again).size(), 6u);
}

TEST(TimingPanel, ReadAllShowsWhatTheKeyboardHoldsNow)
{
    PanelRig rig{"Tova37"};
    rig.identify();
    auto& panel = timings(rig);
    for (int row = 0; row < kTimingRowCount; ++row)
        rig.setKeyboardValue(kRowKinds[row], kKeyboardValues[row]);

    PanelRig::click(panel.readButton());
    rig.settle();
    for (int row = 0; row < kTimingRowCount; ++row)
        EXPECT_EQ(panel.sliderForRow(row).getValue(), double(kKeyboardValues[row])) << "row " << row;
    EXPECT_TRUE(rig.writesSince(0).empty());
}

// A slider set up for a 1 ms keyboard offers odd values that a 2 ms keyboard refuses: the
// refusal shows its reason and the update error, nothing is sent, and the slider and the
// register image show what the keyboard still holds.
TEST(TimingPanel, RefusedValueShowsBothBoxesAndTheKeyboardsValue)
{
    PanelRig rig{"Tova,bl=1.4,fw=1.6", "Tova37"};
    rig.setKeyboardValue(Kind::NoteToNoteLockTime, 80, 1);
    rig.identify();
    ASSERT_EQ(rig.controller.map().timeStep, 1);
    auto& panel = timings(rig);
    PanelRig::click(panel.resetButton()); // the sliders now move in 1 ms steps
    rig.settle();
    ASSERT_EQ(panel.sliderForRow(0).getInterval(), 1.0);

    // The old keyboard goes, the 2 ms one is found and read.
    rig.sims->unplug(0);
    for (int tick = 0; tick < 4 && rig.controller.modelName() != "Tova37"; ++tick)
    {
        rig.controller.tick();
        rig.settle();
    }
    ASSERT_TRUE(rig.controller.isKeyboardConnected());
    ASSERT_EQ(rig.controller.map().timeStep, 2);
    ASSERT_EQ(panel.sliderForRow(0).getValue(), 80.0);
    rig.boxes.clear();
    const size_t before = rig.requestsSoFar(1);

    drag(panel.sliderForRow(0), {85, 91});
    panel.debounceExpired();
    rig.settle();
    rig.controller.dispatchIncoming(); // hands over the controller's deferred report

    EXPECT_TRUE(rig.writesSince(before, 1).empty());
    const int reg = rig.controller.map().regNoteToNoteLockTime;
    ASSERT_EQ(rig.boxes.size(), 2u);
    bool sawReason = false, sawUpdateError = false;
    for (const auto& box : rig.boxes)
    {
        EXPECT_EQ(box.icon, MessageIcon::Warning);
        if (box.title == "Tova Info")
        {
            sawReason = true;
            EXPECT_EQ(box.text, "Note to Note lock time must be multiple of 2 ms");
        }
        else
        {
            sawUpdateError = true;
            EXPECT_EQ(box.title, "Tova37 Param " + juce::String(reg) + " update error");
            EXPECT_EQ(box.text, sysex::errorText(13));
        }
    }
    EXPECT_TRUE(sawReason);
    EXPECT_TRUE(sawUpdateError);
    EXPECT_EQ(panel.sliderForRow(0).getValue(), 80.0);
    EXPECT_EQ(rig.controller.registerImage[size_t(reg)][0], 80u);
    EXPECT_EQ(rig.keyboardValue(Kind::NoteToNoteLockTime, 1), 80u);
    EXPECT_FALSE(rig.controller.isBusy());
    EXPECT_FALSE(rig.content->isBusyOverlayShown());
}

// The keyboard refuses a write with an error status: the update error names the register and the
// status, and the panel shows the keyboard's values again, including the rows a stopped reset
// never reached.
TEST(TimingPanel, DeviceErrorRestoresTheKeyboardsValues)
{
    PanelRig rig{"Tova37"};
    for (int row = 0; row < kTimingRowCount; ++row)
        rig.setKeyboardValue(kRowKinds[row], kKeyboardValues[row]);
    rig.identify();
    auto& panel = timings(rig);
    const auto& map = rig.controller.map();

    // One slider.
    rig.keyboard().faults.errorStatus = 5;
    drag(panel.sliderForRow(1), {300, 310});
    panel.debounceExpired();
    rig.settle();
    ASSERT_EQ(rig.boxes.size(), 1u);
    EXPECT_EQ(rig.boxes[0].title,
              "Tova37 Param " + juce::String(map.regNoteToAftertouchLockTime) + " update error");
    EXPECT_EQ(rig.boxes[0].text, sysex::errorText(5));
    EXPECT_EQ(panel.sliderForRow(1).getValue(), double(kKeyboardValues[1]));
    EXPECT_EQ(rig.controller.registerImage[size_t(map.regNoteToAftertouchLockTime)][0], kKeyboardValues[1]);
    EXPECT_EQ(rig.keyboardValue(Kind::NoteToAftertouchLockTime), kKeyboardValues[1]);
}

// A reset stops at its first refused write: the rows written before it show the defaults, the
// refused one and those the reset never reached show the keyboard's values again.
TEST(TimingPanel, FailedResetShowsWhatTheKeyboardHolds)
{
    PanelRig rig{{"Tova37"}, PanelRig::Delivery::Manual};
    for (int row = 0; row < kTimingRowCount; ++row)
        rig.setKeyboardValue(kRowKinds[row], kKeyboardValues[row]);
    rig.identify();
    auto& panel = timings(rig);
    const size_t before = rig.requestsSoFar();

    PanelRig::click(panel.resetButton());  // the first write is answered, its reply held
    rig.keyboard().faults.errorStatus = 5; // the second one is refused
    rig.settle();

    const auto writes = rig.writesSince(before);
    ASSERT_EQ(writes.size(), 2u) << "the reset stops at the refused write";
    EXPECT_EQ(writes[1].index, rig.keyboardRegister(Kind::NoteOnToNoteOffTime));
    ASSERT_EQ(rig.boxes.size(), 1u);
    EXPECT_EQ(rig.boxes[0].title,
              "Tova37 Param " + juce::String(rig.controller.map().regNoteOnToNoteOffTime) + " update error");

    EXPECT_EQ(rig.keyboardValue(Kind::NoteToNoteLockTime), 60u);
    EXPECT_EQ(panel.sliderForRow(0).getValue(), 60.0);
    for (int row = 1; row < kTimingRowCount; ++row)
    {
        EXPECT_EQ(rig.keyboardValue(kRowKinds[row]), kKeyboardValues[row]) << "row " << row;
        EXPECT_EQ(panel.sliderForRow(row).getValue(), double(kKeyboardValues[row])) << "row " << row;
    }
    EXPECT_EQ(rig.controller.registerImage[size_t(rig.controller.map().regNoteOnToNoteOffTime)][0],
              kKeyboardValues[2]);
    EXPECT_FALSE(rig.content->isBusyOverlayShown());
}

} // namespace tova::test
