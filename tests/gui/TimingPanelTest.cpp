// The Timings panel against simulated keyboards: what a read shows, what slider moves write and
// when, and what the panel shows after a write fails.

#include "PanelTestSupport.h"
#include "panels/MiscClass.h"
#include "panels/PanelBackdrop.h"
#include "panels/TimingClass.h"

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

TimingClass& timings(Window& w)
{
    auto* panel = w.content->getTimingPanel();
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
    for (const char* simulated : {"Tova37", "Tova Air 25 BLE,bl=1.6,fw=2.0"})
    {
        SCOPED_TRACE(simulated);
        Window w{simulated};
        for (int row = 0; row < kTimingRowCount; ++row)
            setKeyboardValue(w.keyboard(), kRowKinds[row], kKeyboardValues[row]);
        w.connect();

        auto& panel = timings(w);
        EXPECT_TRUE(panel.isEnabled());
        EXPECT_EQ(panel.getAlpha(), 1.0f);
        for (int row = 0; row < kTimingRowCount; ++row)
            EXPECT_EQ(panel.sliderForRow(row).getValue(), double(kKeyboardValues[row])) << "row " << row;
        EXPECT_TRUE(w.boxes.empty());
        // Showing the values wrote nothing back.
        EXPECT_TRUE(writesSince(w.keyboard(), 0).empty());
    }
}

TEST(TimingPanel, WithoutKeyboardThePanelIsGreyedAtItsDefaults)
{
    Window w{"Tova37"};
    auto& panel = timings(w);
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

// A keyboard value off a slider's range or step is shown limited and snapped, and nothing is
// written back; the register image keeps what the keyboard holds.
TEST(TimingPanel, ValueOffTheSliderIsShownSnappedAndKeptAsRead)
{
    Window w{"Tova37"};
    setKeyboardValue(w.keyboard(), Kind::NoteToAftertouchLockTime, 450); // above 400
    setKeyboardValue(w.keyboard(), Kind::NoteToNoteLockTime, 4);         // below 10
    setKeyboardValue(w.keyboard(), Kind::NoteOnToNoteOffTime, 33);       // off the 2 ms step
    w.connect();
    auto& panel = timings(w);
    const auto& map = w.controller.map();

    EXPECT_EQ(panel.sliderForRow(1).getValue(), 400.0);
    EXPECT_EQ(panel.sliderForRow(0).getValue(), 10.0);
    const double snapped = panel.sliderForRow(2).getValue();
    EXPECT_TRUE(snapped == 32.0 || snapped == 34.0) << snapped;
    EXPECT_EQ(w.controller.registerImage[size_t(map.regNoteToAftertouchLockTime)][0], 450u);
    EXPECT_EQ(w.controller.registerImage[size_t(map.regNoteToNoteLockTime)][0], 4u);
    EXPECT_EQ(w.controller.registerImage[size_t(map.regNoteOnToNoteOffTime)][0], 33u);
    EXPECT_FALSE(panel.isDebounceRunning());
    EXPECT_TRUE(writesSince(w.keyboard(), 0).empty());
}

// The rows are 51 px apart and the buttons below them stay clear of the emblem at the size the
// window gives the page.
TEST(TimingPanel, RowsAndButtonsStayClearOfTheEmblem)
{
    Window w{"Tova37"};
    w.connect();
    auto& panel = timings(w);
    for (int row = 1; row < kTimingRowCount; ++row)
        EXPECT_EQ(panel.sliderForRow(row).getY() - panel.sliderForRow(row - 1).getY(), 51) << "row " << row;
    const auto emblem = backdrop::emblemBounds(panel.getWidth(), panel.getHeight());
    for (auto* button : {&panel.resetButton(), &panel.readButton()})
    {
        EXPECT_GT(button->getY(), panel.sliderForRow(kTimingRowCount - 1).getBottom());
        EXPECT_FALSE(button->getBounds().intersects(emblem));
    }
}

TEST(TimingPanel, DragWritesOnceAfterTheDelayWithTheLastValue)
{
    Window w{"Tova37"};
    w.connect();
    auto& panel = timings(w);
    const size_t before = w.keyboard().requestLog.size();

    drag(panel.sliderForRow(2), {32, 36, 40, 44, 48});
    w.settle();
    EXPECT_TRUE(writesSince(w.keyboard(), before).empty()) << "nothing is sent while the slider moves";
    EXPECT_TRUE(panel.isDebounceRunning());

    panel.debounceExpired();
    w.settle();
    const auto writes = writesSince(w.keyboard(), before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, keyboardRegister(w.keyboard(), Kind::NoteOnToNoteOffTime));
    EXPECT_EQ(writes[0].value, 48u);
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::NoteOnToNoteOffTime), 48u);
    EXPECT_EQ(w.controller.registerImage[size_t(w.controller.map().regNoteOnToNoteOffTime)][0], 48u);
    EXPECT_TRUE(w.boxes.empty());
    EXPECT_FALSE(panel.isDebounceRunning());

    // The delay ending again sends nothing more.
    panel.debounceExpired();
    w.settle();
    EXPECT_EQ(writesSince(w.keyboard(), before).size(), 1u);
}

// A second slider moved within the delay must not drop the first one's edit: both go out once,
// in the order moved, each with its last value.
TEST(TimingPanel, TwoSlidersWithinTheDelayAreBothWrittenOnce)
{
    Window w{"Tova37"};
    w.connect();
    auto& panel = timings(w);
    const size_t before = w.keyboard().requestLog.size();

    drag(panel.sliderForRow(0), {70, 80});
    drag(panel.sliderForRow(4), {40, 50});
    drag(panel.sliderForRow(0), {90});
    panel.debounceExpired();
    w.settle();

    const auto writes = writesSince(w.keyboard(), before);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].index, keyboardRegister(w.keyboard(), Kind::NoteToNoteLockTime));
    EXPECT_EQ(writes[0].value, 90u);
    EXPECT_EQ(writes[1].index, keyboardRegister(w.keyboard(), Kind::AftertouchPeriodTime));
    EXPECT_EQ(writes[1].value, 50u);
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::NoteToNoteLockTime), 90u);
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::AftertouchPeriodTime), 50u);
    EXPECT_TRUE(w.boxes.empty());
}

// The delay may end while another transfer runs: the edit waits instead of replacing that
// transfer's queue, and goes out once the keyboard is free.
TEST(TimingPanel, DelayEndingDuringATransferWaitsForIt)
{
    Window w{{"Tova37"}, Window::Delivery::Manual};
    w.connect();
    auto& panel = timings(w);
    const size_t before = w.keyboard().requestLog.size();

    drag(panel.sliderForRow(3), {24});
    w.content->getMiscPanel()->readAll(); // its reply is held back
    ASSERT_TRUE(w.controller.isBusy());
    panel.debounceExpired();
    EXPECT_TRUE(writesSince(w.keyboard(), before).empty());
    EXPECT_TRUE(panel.isDebounceRunning());

    w.settle(); // the read ends
    EXPECT_FALSE(w.controller.isBusy());
    panel.debounceExpired();
    w.settle();
    const auto writes = writesSince(w.keyboard(), before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, keyboardRegister(w.keyboard(), Kind::SmoothNoteTriggerTime));
    EXPECT_EQ(writes[0].value, 24u);
    EXPECT_TRUE(w.boxes.empty());
}

TEST(TimingPanel, ResetAllWritesTheSixDefaultsInOrder)
{
    Window w{"Tova25"};
    for (int row = 0; row < kTimingRowCount; ++row)
        setKeyboardValue(w.keyboard(), kRowKinds[row], kKeyboardValues[row]);
    w.connect();
    auto& panel = timings(w);
    const size_t before = w.keyboard().requestLog.size();

    click(panel.resetButton());
    w.settle();

    const std::pair<Kind, uint32_t> expected[] = {
        {Kind::NoteToNoteLockTime, 60},        {Kind::NoteOnToNoteOffTime, 30},
        {Kind::NoteToAftertouchLockTime, 120}, {Kind::AftertouchPeriodTime, 16},
        {Kind::ModPitchPeriodTime, 16},        {Kind::SmoothNoteTriggerTime, 16}};
    const auto writes = writesSince(w.keyboard(), before);
    ASSERT_EQ(writes.size(), 6u);
    for (size_t i = 0; i < writes.size(); ++i)
    {
        EXPECT_EQ(writes[i].index, keyboardRegister(w.keyboard(), expected[i].first)) << "write " << i;
        EXPECT_EQ(writes[i].value, expected[i].second) << "write " << i;
        EXPECT_EQ(keyboardValue(w.keyboard(), expected[i].first), expected[i].second);
    }
    const double defaults[] = {60, 120, 30, 16, 16, 16};
    for (int row = 0; row < kTimingRowCount; ++row)
        EXPECT_EQ(panel.sliderForRow(row).getValue(), defaults[row]);
    EXPECT_TRUE(w.boxes.empty());

    // Defaults already shown are written all the same.
    const size_t again = w.keyboard().requestLog.size();
    click(panel.resetButton());
    w.settle();
    EXPECT_EQ(writesSince(w.keyboard(), again).size(), 6u);
}

TEST(TimingPanel, ReadAllShowsWhatTheKeyboardHoldsNow)
{
    Window w{"Tova37"};
    w.connect();
    auto& panel = timings(w);
    for (int row = 0; row < kTimingRowCount; ++row)
        setKeyboardValue(w.keyboard(), kRowKinds[row], kKeyboardValues[row]);

    click(panel.readButton());
    w.settle();
    for (int row = 0; row < kTimingRowCount; ++row)
        EXPECT_EQ(panel.sliderForRow(row).getValue(), double(kKeyboardValues[row])) << "row " << row;
    EXPECT_TRUE(writesSince(w.keyboard(), 0).empty());
}

// A slider set up for a 1 ms keyboard offers odd values that a 2 ms keyboard refuses: the
// refusal shows its reason and the update error, nothing is sent, and the slider and the
// register image show what the keyboard still holds.
TEST(TimingPanel, RefusedValueShowsBothBoxesAndTheKeyboardsValue)
{
    Window w{"Tova,bl=1.4,fw=1.6", "Tova37"};
    setKeyboardValue(w.keyboard(1), Kind::NoteToNoteLockTime, 80);
    w.connect();
    ASSERT_EQ(w.controller.map().timeStep, 1);
    auto& panel = timings(w);
    // Identification alone leaves the step the sliders were built with.
    ASSERT_EQ(panel.sliderForRow(0).getInterval(), 2.0);
    click(panel.resetButton()); // the sliders now move in 1 ms steps
    w.settle();
    ASSERT_EQ(panel.sliderForRow(0).getInterval(), 1.0);

    // The old keyboard goes, the 2 ms one is found and read.
    w.sims->unplug(0);
    for (int tick = 0; tick < 4 && w.controller.modelName() != "Tova37"; ++tick)
    {
        w.controller.tick();
        w.settle();
    }
    ASSERT_TRUE(w.controller.isKeyboardConnected());
    ASSERT_EQ(w.controller.map().timeStep, 2);
    ASSERT_EQ(panel.sliderForRow(0).getValue(), 80.0);
    w.boxes.clear();
    const size_t before = w.keyboard(1).requestLog.size();

    drag(panel.sliderForRow(0), {85, 91});
    panel.debounceExpired();
    w.settle();
    w.controller.dispatchIncoming(); // hands over the controller's deferred report

    EXPECT_TRUE(writesSince(w.keyboard(1), before).empty());
    const int reg = w.controller.map().regNoteToNoteLockTime;
    ASSERT_EQ(w.boxes.size(), 2u);
    bool sawReason = false, sawUpdateError = false;
    for (const auto& box : w.boxes)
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
    EXPECT_EQ(w.controller.registerImage[size_t(reg)][0], 80u);
    EXPECT_EQ(keyboardValue(w.keyboard(1), Kind::NoteToNoteLockTime), 80u);
    EXPECT_FALSE(w.controller.isBusy());
    EXPECT_FALSE(w.content->isBusyOverlayShown());
}

// The keyboard refuses a write with an error status: the update error names the register and the
// status, and the panel shows the keyboard's values again, including the rows a stopped reset
// never reached.
TEST(TimingPanel, DeviceErrorRestoresTheKeyboardsValues)
{
    Window w{"Tova37"};
    for (int row = 0; row < kTimingRowCount; ++row)
        setKeyboardValue(w.keyboard(), kRowKinds[row], kKeyboardValues[row]);
    w.connect();
    auto& panel = timings(w);
    const auto& map = w.controller.map();

    // One slider.
    w.keyboard().faults.errorStatus = 5;
    drag(panel.sliderForRow(1), {300, 310});
    panel.debounceExpired();
    w.settle();
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0].title,
              "Tova37 Param " + juce::String(map.regNoteToAftertouchLockTime) + " update error");
    EXPECT_EQ(w.boxes[0].text, sysex::errorText(5));
    EXPECT_EQ(panel.sliderForRow(1).getValue(), double(kKeyboardValues[1]));
    EXPECT_EQ(w.controller.registerImage[size_t(map.regNoteToAftertouchLockTime)][0], kKeyboardValues[1]);
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::NoteToAftertouchLockTime), kKeyboardValues[1]);
}

// A reset stops at its first refused write: the rows written before it show the defaults, the
// refused one and those the reset never reached show the keyboard's values again.
TEST(TimingPanel, FailedResetShowsWhatTheKeyboardHolds)
{
    Window w{{"Tova37"}, Window::Delivery::Manual};
    for (int row = 0; row < kTimingRowCount; ++row)
        setKeyboardValue(w.keyboard(), kRowKinds[row], kKeyboardValues[row]);
    w.connect();
    auto& panel = timings(w);
    const size_t before = w.keyboard().requestLog.size();

    click(panel.resetButton());          // the first write is answered, its reply held
    w.keyboard().faults.errorStatus = 5; // the second one is refused
    w.settle();

    const auto writes = writesSince(w.keyboard(), before);
    ASSERT_EQ(writes.size(), 2u) << "the reset stops at the refused write";
    EXPECT_EQ(writes[1].index, keyboardRegister(w.keyboard(), Kind::NoteOnToNoteOffTime));
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0].title,
              "Tova37 Param " + juce::String(w.controller.map().regNoteOnToNoteOffTime) + " update error");

    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::NoteToNoteLockTime), 60u);
    EXPECT_EQ(panel.sliderForRow(0).getValue(), 60.0);
    for (int row = 1; row < kTimingRowCount; ++row)
    {
        EXPECT_EQ(keyboardValue(w.keyboard(), kRowKinds[row]), kKeyboardValues[row]) << "row " << row;
        EXPECT_EQ(panel.sliderForRow(row).getValue(), double(kKeyboardValues[row])) << "row " << row;
    }
    EXPECT_EQ(w.controller.registerImage[size_t(w.controller.map().regNoteOnToNoteOffTime)][0],
              kKeyboardValues[2]);
    EXPECT_FALSE(w.content->isBusyOverlayShown());
}

// Edits belong to the keyboard they were made on. Here the new keyboard's full read stops before
// the timing registers, so only the panel can keep the old keyboard's edit from reaching it.
TEST(TimingPanel, AnotherKeyboardDropsTheEditsMadeOnTheFirst)
{
    Window w{"Tova25", "Tova37"};
    w.connect();
    ASSERT_EQ(w.controller.modelName(), "Tova25");
    auto& panel = timings(w);

    drag(panel.sliderForRow(0), {150});
    ASSERT_TRUE(panel.isDebounceRunning());

    w.keyboard(1).faults.badChecksumReplies = 1; // the full read ends at its first register
    w.sims->unplug(0);
    for (int tick = 0; tick < 6 && w.controller.modelName() != "Tova37"; ++tick)
        w.ticks(1);
    ASSERT_TRUE(w.controller.isKeyboardConnected());
    ASSERT_EQ(w.controller.modelName(), "Tova37");
    w.ticks(4); // the stopped read's time-out, if it has one, frees the keyboard
    ASSERT_FALSE(w.controller.isBusy());
    const size_t before = w.keyboard(1).requestLog.size();
    w.boxes.clear();

    panel.debounceExpired();
    w.settle();
    EXPECT_TRUE(writesSince(w.keyboard(1), before).empty());
    EXPECT_TRUE(w.boxes.empty()) << "no write was tried: " << w.boxes.front().title;
    EXPECT_TRUE(panel.pendingWrites().empty());
    EXPECT_FALSE(panel.isDebounceRunning());
}

// Unplugged while an edit waits: the edit is gone, even when the same keyboard comes back.
TEST(TimingPanel, UnpluggingDropsTheWaitingEdit)
{
    Window w{"Tova37"};
    w.connect();
    auto& panel = timings(w);

    drag(panel.sliderForRow(2), {50});
    w.sims->unplug(0);
    for (int tick = 0; tick < 4 && w.controller.isKeyboardConnected(); ++tick)
        w.ticks(1);
    ASSERT_FALSE(w.controller.isKeyboardConnected());
    EXPECT_TRUE(panel.pendingWrites().empty());
    EXPECT_FALSE(panel.isDebounceRunning());

    w.keyboard().faults.badChecksumReplies = 1; // its full read stops early again
    w.sims->replug(0);
    w.connect();
    const size_t before = w.keyboard().requestLog.size();
    panel.debounceExpired();
    w.settle();
    EXPECT_TRUE(writesSince(w.keyboard(), before).empty());
}

// The keyboard takes a value but its acknowledge is lost: the read of the register that follows
// (the controller's after the time-out, or the user's) is what the keyboard holds, whatever the
// write's end reported. A later refused write then shows that value, not the one before.
TEST(TimingPanel, ReadAfterALostAcknowledgeIsTheConfirmedValue)
{
    Window w{"Tova37"};
    setKeyboardValue(w.keyboard(), Kind::NoteOnToNoteOffTime, 40);
    w.connect();
    auto& panel = timings(w);
    const int reg = w.controller.map().regNoteOnToNoteOffTime;

    w.keyboard().faults.dropReplies = 1;
    drag(panel.sliderForRow(2), {70});
    panel.debounceExpired();
    w.settle();
    ASSERT_EQ(keyboardValue(w.keyboard(), Kind::NoteOnToNoteOffTime), 70u);
    w.ticks(4); // the reply time-out
    ASSERT_FALSE(w.controller.isBusy());

    w.controller.startReadQueue({reg});
    w.settle();
    EXPECT_EQ(panel.sliderForRow(2).getValue(), 70.0);
    EXPECT_EQ(w.controller.registerImage[size_t(reg)][0], 70u);

    w.keyboard().faults.errorStatus = 5;
    drag(panel.sliderForRow(2), {90});
    panel.debounceExpired();
    w.settle();
    EXPECT_EQ(panel.sliderForRow(2).getValue(), 70.0);
    EXPECT_EQ(w.controller.registerImage[size_t(reg)][0], 70u);
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::NoteOnToNoteOffTime), 70u);
}

} // namespace tova::test
