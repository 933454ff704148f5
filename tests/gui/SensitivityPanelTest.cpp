// The Sensitivity panel against simulated keyboards: gain selection and writes, the combo boxes
// and sliders, what a failed write shows, the live display of played controls (only while the
// tab shows) and the expression pedal calibration.

#include "PanelTestSupport.h"
#include "core/GainRules.h"
#include "panels/SensitivityClass.h"
#include "panels/SensitivityGraphics.h"

namespace tova::test
{

namespace
{

using Kind = sim::RegisterKind;
using Calibration = SensitivityGraphics::Calibration;

// A 37-key keyboard whose keys have the plain factory gain (930, 110 %, no key offset).
constexpr const char* kPlain37 = "Tova37,bl=2.1";

// Looks the Sensitivity panel up in the window's content. A window without one is recorded as a
// test failure instead of passing quietly.
SensitivityClass& sensitivity(Window& w)
{
    auto* panel = w.content->getSensitivityPanel();
    EXPECT_NE(panel, nullptr);
    return *panel;
}

// The gain register of a control in the keyboard's own numbering (keys by index, pads and pedal
// by their fixed codes).
int keyboardGainRegister(const sim::KeyboardSimulator& keyboard, int controlCode)
{
    // Works like keyboardRegister in the support header, but matches the element as well as the
    // kind. A control's gain is either a Gain or an ExprPedalGain entry, and its position in the
    // layout built from the model is the keyboard's own register number. The first match wins.
    // When nothing matches, the test is failed and -1 comes back.
    const auto layout = sim::buildBankLayout(keyboard.model());
    for (size_t r = 0; r < layout.size(); ++r)
        if ((layout[r].kind == Kind::Gain || layout[r].kind == Kind::ExprPedalGain) &&
            layout[r].element == controlCode)
            return int(r);
    ADD_FAILURE() << "no gain register for control " << controlCode;
    return -1;
}

uint32_t keyboardGain(const sim::KeyboardSimulator& keyboard, int controlCode)
{
    // The gain is the register's first word. For the plain 37-key model the word and the shown
    // percentage multiply to about 102300 in these tests: 930 shows 110 % and 682 shows 150 %.
    return keyboard.registerWords(keyboardGainRegister(keyboard, controlCode)).at(0);
}

juce::String labelText(SensitivityClass& panel, int control)
{
    // A control without a label gives "(none)", so a wrong control shows up as a readable mismatch
    // in the failure message.
    auto* label = panel.picture().labelFor(control);
    return label != nullptr ? label->getText() : juce::String("(none)");
}

juce::Colour labelColour(SensitivityClass& panel, int control)
{
    // Unlike labelText, this has no fallback, so it is only for controls whose label exists.
    return panel.picture().labelFor(control)->findColour(juce::Label::textColourId);
}

void clickControl(SensitivityClass& panel, int control)
{
    auto* button = panel.picture().buttonFor(control);
    // On a missing button the ASSERT leaves this helper early. The calling test then goes on
    // without the click.
    ASSERT_NE(button, nullptr) << control;
    click(*button);
}

// The window on the Sensitivity tab with the keyboard identified and read.
struct Shown
{
    // Connecting reads the keyboard, and showing the tab turns the live display on. Any boxes
    // opened by connecting are cleared, so each test starts with none.
    explicit Shown(const char* simulated) : w{simulated}
    {
        w.connect();
        w.main().showTab(Tab::Sensitivity);
        w.boxes.clear();
    }
    SensitivityClass& panel() { return sensitivity(w); }
    void play(int code, int value)
    {
        // Keyboard 0 of the simulators sends the control's value. settle() then delivers it to the
        // panel before the test checks the labels.
        w.sims->play(0, code, value);
        w.settle();
    }
    Window w;
};

} // namespace

TEST(SensitivityPanel, ReadShowsTheKeyboardsGainsAndSettings)
{
    Window w{kPlain37};
    // Key 3 gets 682, which is 150 %. Because that differs from the factory 930, its label turns
    // orange.
    w.keyboard().setRegisterWords(keyboardGainRegister(w.keyboard(), 3), {682}); // 150 %
    // The noise floor sits in the low six bits and the offset above them. 7 + (20 << 6) shows as
    // noise floor 7 and offset 20.
    setKeyboardValue(w.keyboard(), Kind::NoiseFloor, 7 + (20 << 6));
    // The filter sits in the low two bits and the speed above them. In these tests the speed field
    // reads as the combo index plus four: 7 shows index 3, and Slow at index 2 is written as 6.
    setKeyboardValue(w.keyboard(), Kind::AdcFilter, 3 + (7 << 2));
    w.connect();
    auto& panel = sensitivity(w);

    EXPECT_EQ(labelText(panel, 3), "150%");
    EXPECT_EQ(labelColour(panel, 3), juce::Colour(palette::kOrange));
    EXPECT_EQ(labelText(panel, 0), "110%"); // the factory 930
    EXPECT_EQ(labelColour(panel, 0), juce::Colours::white);
    EXPECT_EQ(labelText(panel, w.controller.map().ctlMod), "115%");
    EXPECT_EQ(labelText(panel, w.controller.map().ctlExprPedal), "105%");
    EXPECT_EQ(panel.noiseFloorSlider().getValue(), 7.0);
    EXPECT_EQ(panel.picture().offsetSlider().getValue(), 20.0);
    EXPECT_EQ(panel.filterCombo().getSelectedItemIndex(), 3);
    EXPECT_EQ(panel.speedCombo().getSelectedItemIndex(), 3);
    // Reading the bank and filling the panel sends no write request.
    EXPECT_TRUE(writesSince(w.keyboard(), 0).empty());
    EXPECT_TRUE(w.boxes.empty());
}

// Per model: which controls the picture has, the pedal group, the slider's end and the 100 % of
// the hotter 37-key gains.
TEST(SensitivityPanel, ModelsShapeThePicture)
{
    struct Case
    {
        const char* simulated;
        int keys;
        bool pedal;
        double sliderEnd;
        const char* keyLabel;
        int width;
    };
    // Widths are the picture's pixel widths. Both Air models have no pedal. On the bl=1.9 37-key
    // model the slider ends at 275, and the factory key gain shows as 100 %.
    const Case cases[] = {
        {kPlain37, 37, true, 300, "110%", 1610},
        {"Tova25", 25, true, 300, "110%", 1230},
        {"Tova Air 37 BLE,bl=1.6,fw=2.0", 37, false, 300, "110%", 1250},
        {"Tova Air 25 BLE,bl=1.6,fw=2.0", 25, false, 300, "110%", 888},
        {"Tova37,bl=1.9,fw=2.0", 37, true, 275, "100%", 1610}, // 818 with K = 25
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.simulated);
        Window w{c.simulated};
        w.connect();
        auto& panel = sensitivity(w);
        auto& picture = panel.picture();
        EXPECT_EQ(picture.getWidth(), c.width);
        EXPECT_EQ(picture.getHeight(), 336);
        // Every picture holds all 37 key buttons. Only as many as the model has keys are visible.
        for (int k = 0; k < 37; ++k)
            EXPECT_EQ(picture.findChildWithID("keyButton" + juce::String(k))->isVisible(), k < c.keys) << k;
        EXPECT_EQ(picture.calibrateButton().isVisible(), c.pedal);
        EXPECT_EQ(picture.offsetSlider().isVisible(), c.pedal);
        EXPECT_EQ(panel.pedalControl() >= 0, c.pedal);
        EXPECT_EQ(panel.gainSlider().getMaximum(), c.sliderEnd);
        EXPECT_EQ(labelText(panel, 0), c.keyLabel);
        EXPECT_EQ(labelColour(panel, 0), juce::Colours::white);
        // The motion button exists in every picture here, but no model shows it.
        auto* motion = picture.findChildWithID("keyButtonMotionX");
        ASSERT_NE(motion, nullptr);
        EXPECT_FALSE(motion->isVisible());
    }
}

TEST(SensitivityPanel, SelectionDrivesTheGainSlider)
{
    Window w{kPlain37};
    // Key 4 differs from the other keys (150 % against 110 %). This lets a selection of both show
    // the mixed value.
    w.keyboard().setRegisterWords(keyboardGainRegister(w.keyboard(), 4), {682});
    w.connect();
    auto& panel = sensitivity(w);

    EXPECT_TRUE(panel.noKeySelectedLabel().isVisible());
    EXPECT_FALSE(panel.gainSlider().isVisible());

    clickControl(panel, 2);
    EXPECT_TRUE(panel.isSelected(2));
    EXPECT_TRUE(panel.picture().buttonFor(2)->selected);
    EXPECT_FALSE(panel.noKeySelectedLabel().isVisible());
    EXPECT_TRUE(panel.gainSlider().isVisible());
    EXPECT_EQ(panel.gainSlider().getValue(), 110.0);

    // With keys 2 and 4 selected, their gains differ, and the slider falls back to 100.
    clickControl(panel, 4); // a different gain: mixed
    EXPECT_EQ(panel.gainSlider().getValue(), 100.0);
    // Clicking a selected control deselects it. Only key 4 is left, so the slider shows its 150.
    clickControl(panel, 2);
    EXPECT_EQ(panel.gainSlider().getValue(), 150.0);
    // With nothing selected, the slider hides and the "no key" label comes back.
    clickControl(panel, 4);
    EXPECT_FALSE(panel.picture().buttonFor(4)->selected);
    EXPECT_TRUE(panel.noKeySelectedLabel().isVisible());

    // Select all: keys and pads, never the pedal; again: nothing.
    const auto& map = w.controller.map();
    // The button toggles. Its first press selects every control below padControlCount and changes
    // its text. The second press clears every control up to controlCount, the pedal included.
    click(panel.selectAllButton());
    EXPECT_EQ(panel.selectAllButton().getButtonText(), "Deselect all keys & buttons");
    for (int c = 0; c < map.padControlCount; ++c)
        EXPECT_TRUE(panel.isSelected(c)) << c;
    EXPECT_FALSE(panel.isSelected(map.ctlExprPedal));
    click(panel.selectAllButton());
    EXPECT_EQ(panel.selectAllButton().getButtonText(), "Select all keys & buttons");
    for (int c = 0; c < map.controlCount; ++c)
        EXPECT_FALSE(panel.isSelected(c)) << c;
    // Selecting and deselecting only change the panel; none of it reaches the keyboard.
    EXPECT_TRUE(writesSince(w.keyboard(), 0).empty());
}

// A press and release selects; a sideways drag scrolls and selects nothing; keys a 25-key
// keyboard lacks ignore clicks even when reached.
TEST(SensitivityPanel, DragScrollsClickSelectsAndMissingKeysIgnoreClicks)
{
    Window w{kPlain37};
    w.connect();
    auto& panel = sensitivity(w);
    // The view starts scrolled, so a leftward drag has room to move it further.
    panel.pictureView().setViewPosition(200, 0);
    auto* key5 = panel.picture().buttonFor(5);
    // Dragging 120 pixels to the left moves the view position the other way, from 200 to 320. The
    // press that began on key 5 does not select it.
    pressDragRelease(*key5, -120);
    EXPECT_FALSE(panel.isSelected(5));
    EXPECT_EQ(panel.pictureView().getViewPositionX(), 320);
    pressDragRelease(*key5, 0);
    EXPECT_TRUE(panel.isSelected(5));
    EXPECT_TRUE(key5->selected);

    Window small{"Tova25"};
    small.connect();
    auto& panel25 = sensitivity(small);
    // The 25-key picture still holds keyButton30, only hidden. triggerClick reaches it anyway, so
    // the panel itself must ignore it.
    auto* hidden = dynamic_cast<juce::Button*>(panel25.picture().findChildWithID("keyButton30"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    click(*hidden);
    for (int c = 0; c < SensitivityClass::kMaxControls; ++c)
        EXPECT_FALSE(panel25.isSelected(c)) << c;
}

TEST(SensitivityPanel, GainSliderWritesTheSelectionOnceAfterTheDelay)
{
    Window w{kPlain37};
    w.connect();
    auto& panel = sensitivity(w);
    const auto& map = w.controller.map();
    // The selection is made before any slider move. click hands over every posted message, which
    // is only fine while no debounce timer is running.
    clickControl(panel, 5);
    clickControl(panel, map.ctlMod);
    clickControl(panel, map.ctlExprPedal);
    const size_t before = w.keyboard().requestLog.size();

    // Three moves within one delay: only the last value, 150 %, should reach the keyboard.
    for (double p : {120.0, 140.0, 150.0})
        panel.gainSlider().setValue(p, juce::sendNotificationSync);
    w.settle();
    // Until the delay ends, nothing is written. The label already previews the pending 150 % in
    // orange.
    EXPECT_TRUE(writesSince(w.keyboard(), before).empty());
    EXPECT_EQ(labelText(panel, 5), "150%");
    EXPECT_EQ(labelColour(panel, 5), juce::Colour(palette::kOrange));

    // Ends the delay directly instead of waiting on a clock. This gives one write per selected
    // control: key 5, mod and pedal, each with 682.
    panel.debounceExpired();
    w.settle();
    EXPECT_EQ(writesSince(w.keyboard(), before).size(), 3u);
    EXPECT_EQ(keyboardGain(w.keyboard(), 5), 682u);
    EXPECT_EQ(keyboardGain(w.keyboard(), sim::control::kMod), 682u);
    EXPECT_EQ(keyboardGain(w.keyboard(), sim::control::kExprPedal), 682u);
    EXPECT_EQ(panel.deviceGain(5), 682u);
    EXPECT_EQ(labelText(panel, 5), "150%");
    // Key 6 keeps the factory 930, showing that only selected controls are written.
    EXPECT_EQ(keyboardGain(w.keyboard(), 6), 930u) << "an unselected key is left alone";
}

// The gain edit and a noise floor move within the delay are both written: neither replaces the
// other.
TEST(SensitivityPanel, GainAndNoiseFloorWithinTheDelayAreBothWritten)
{
    Window w{kPlain37};
    w.connect();
    auto& panel = sensitivity(w);
    clickControl(panel, 1);
    const size_t before = w.keyboard().requestLog.size();
    panel.gainSlider().setValue(200.0, juce::sendNotificationSync);
    // Both edits fall inside the same delay. Each must still produce its own write, to its own
    // register.
    panel.noiseFloorSlider().setValue(9.0, juce::sendNotificationSync);
    panel.debounceExpired();
    w.settle();
    EXPECT_EQ(writesSince(w.keyboard(), before).size(), 2u);
    EXPECT_EQ(keyboardGain(w.keyboard(), 1), gain::registerFor(200, 0));
    // Only the noise floor bits change to 9. The offset above them keeps the factory 10.
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::NoiseFloor), 9u + (10u << 6));
}

TEST(SensitivityPanel, CombosWriteAtOnce)
{
    struct Case
    {
        const char* simulated;
        uint32_t expected; // after filter "Hard" and speed "Slow"
        bool speedEnabled, hardEnabled;
    };
    const Case cases[] = {
        {"Tova37", 3 + (6 << 2), true, true},
        {"Tova37,bl=1.6,fw=1.5", 3, false, true},
        {"Tova37,bl=1.6,fw=1.3", 2, false, false}, // "Hard" is not offered: "Medium" is chosen instead
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.simulated);
        Window w{c.simulated};
        w.connect();
        auto& panel = sensitivity(w);
        EXPECT_EQ(panel.speedCombo().isEnabled(), c.speedEnabled);
        // isItemEnabled takes a JUCE item ID, which is one above the index. ID 4 is therefore
        // index 3, the "Hard" entry selected below.
        EXPECT_EQ(panel.filterCombo().isItemEnabled(4), c.hardEnabled);
        const size_t before = w.keyboard().requestLog.size();
        if (c.speedEnabled)
            panel.speedCombo().setSelectedItemIndex(2, juce::dontSendNotification);
        panel.filterCombo().setSelectedItemIndex(c.hardEnabled ? 3 : 2, juce::sendNotificationSync);
        w.settle();
        const auto writes = writesSince(w.keyboard(), before);
        // Combos skip the debounce: one write after settle, with no delay to end.
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].index, keyboardRegister(w.keyboard(), Kind::AdcFilter));
        EXPECT_EQ(writes[0].value, c.expected);
    }
}

// A refused write: the labels, the slider and the combos show what the keyboard holds.
TEST(SensitivityPanel, FailedWritesShowTheKeyboardsValues)
{
    Window w{kPlain37};
    w.keyboard().setRegisterWords(keyboardGainRegister(w.keyboard(), 7), {682});
    w.connect();
    auto& panel = sensitivity(w);
    clickControl(panel, 7);

    // Makes the keyboard answer the following write with an error status, so the panel must fall
    // back.
    w.keyboard().faults.errorStatus = 5;
    panel.gainSlider().setValue(250.0, juce::sendNotificationSync);
    panel.debounceExpired();
    w.settle();
    ASSERT_FALSE(w.boxes.empty());
    EXPECT_EQ(keyboardGain(w.keyboard(), 7), 682u);
    EXPECT_EQ(panel.deviceGain(7), 682u);
    // The pending gain is also reset to what the keyboard holds. A later write therefore cannot
    // resend the refused 250 %.
    EXPECT_EQ(panel.pendingGain(7), 682u);
    EXPECT_EQ(labelText(panel, 7), "150%");

    w.boxes.clear();
    const auto filterBefore = panel.filterCombo().getSelectedItemIndex();
    // The fault is set again before each of the three refused writes.
    w.keyboard().faults.errorStatus = 5;
    panel.filterCombo().setSelectedItemIndex(0, juce::sendNotificationSync);
    w.settle();
    ASSERT_FALSE(w.boxes.empty());
    EXPECT_EQ(panel.filterCombo().getSelectedItemIndex(), filterBefore);

    w.boxes.clear();
    w.keyboard().faults.errorStatus = 5;
    panel.noiseFloorSlider().setValue(30.0, juce::sendNotificationSync);
    panel.debounceExpired();
    w.settle();
    ASSERT_FALSE(w.boxes.empty());
    // The slider returns to the keyboard's factory noise floor, 4. The controller's copy of the
    // register keeps 4 with offset 10.
    EXPECT_EQ(panel.noiseFloorSlider().getValue(), 4.0);
    EXPECT_EQ(w.controller.registerImage[size_t(w.controller.map().regNoiseFloor)][0], 4u + (10u << 6));
}

TEST(SensitivityPanel, ResetWritesEveryDefault)
{
    Window w{kPlain37};
    // The key gain and the noise floor start away from their defaults, so the reset has something
    // to write back.
    w.keyboard().setRegisterWords(keyboardGainRegister(w.keyboard(), 0), {500});
    setKeyboardValue(w.keyboard(), Kind::NoiseFloor, 20 + (30 << 6));
    w.connect();
    auto& panel = sensitivity(w);
    clickControl(panel, 0);
    const size_t before = w.keyboard().requestLog.size();
    click(panel.resetButton());
    w.settle();
    const auto& map = w.controller.map();
    // One gain write for each control below padControlCount, plus the pedal's gain, plus the noise
    // floor and filter registers. That makes 2 + padControlCount + 1.
    EXPECT_EQ(int(writesSince(w.keyboard(), before).size()), 2 + map.padControlCount + 1);
    EXPECT_EQ(keyboardGain(w.keyboard(), 0), 930u);
    // The pedal's default gain, 974, differs from the keys' 930.
    EXPECT_EQ(keyboardGain(w.keyboard(), sim::control::kExprPedal), 974u);
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::NoiseFloor), 4u + (10u << 6));
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::AdcFilter), 1u + (5u << 2));
    // A reset also clears the selection.
    EXPECT_FALSE(panel.isSelected(0));
    EXPECT_EQ(labelText(panel, 0), "110%");
}

TEST(SensitivityPanel, PlayedControlsAreEchoedWhileTheTabShows)
{
    Shown s{kPlain37};
    auto& panel = s.panel();
    const auto& map = s.w.controller.map();
    ASSERT_TRUE(panel.isListeningToLivePlaying());

    // A played value shows as value × 100 / 127, cut to an integer and padded to three digits. 127
    // gives "100%", shown in orange.
    s.play(5, 127);
    EXPECT_EQ(labelText(panel, 5), "100%");
    EXPECT_EQ(labelColour(panel, 5), juce::Colour(palette::kOrange));
    EXPECT_TRUE(panel.picture().isLiveDisplayRunning());

    // Another control: the first shows its gain again at once.
    s.play(7, 64);
    EXPECT_EQ(labelText(panel, 7), "050%");
    EXPECT_EQ(labelText(panel, 5), "110%");
    EXPECT_EQ(labelColour(panel, 5), juce::Colours::white);

    s.play(sim::control::kMod, 127);
    EXPECT_EQ(labelText(panel, map.ctlMod), "100%");
    s.play(sim::control::kPitchPlus, 127);
    EXPECT_EQ(labelText(panel, map.ctlPitchPlus), "100%");
    // The pitch control's release returns it to the centre, which shows as 0 % on the same label.
    s.w.sims->release(0, sim::control::kPitchPlus); // back to the centre: the same control, 0 %
    s.w.settle();
    EXPECT_EQ(labelText(panel, map.ctlPitchPlus), "000%");

    // Ends the live display directly. The label shows the control's gain again, and the timer
    // stops.
    panel.picture().liveDisplayExpired();
    EXPECT_EQ(labelText(panel, map.ctlPitchPlus), "115%");
    EXPECT_FALSE(panel.picture().isLiveDisplayRunning());
    EXPECT_TRUE(writesSince(s.w.keyboard(), 0).empty());
}

TEST(SensitivityPanel, NothingIsMatchedOnAnotherTab)
{
    Shown s{kPlain37};
    auto& panel = s.panel();
    // Another tab stops the matching, so a played control leaves the labels and the live display
    // untouched.
    s.w.main().showTab(Tab::Timings);
    EXPECT_FALSE(panel.isListeningToLivePlaying());
    s.play(5, 127);
    EXPECT_EQ(labelText(panel, 5), "110%");
    EXPECT_FALSE(panel.picture().isLiveDisplayRunning());

    s.w.main().showTab(Tab::Sensitivity);
    s.play(5, 127);
    EXPECT_EQ(labelText(panel, 5), "100%");
}

namespace
{

// The calibration's boxes, closed when the test says.
struct Boxes
{
    explicit Boxes(SensitivityClass& panel)
    {
        // Replaces the picture's message box. The title and text are recorded, and the closing
        // callback is held, so the calibration only goes on when the test calls close().
        panel.picture().messageBox =
            [this](const juce::String& title, const juce::String& text, std::function<void()> closed)
        {
            titles.add(title);
            texts.add(text);
            onClose = std::move(closed);
        };
    }
    void close()
    {
        // The callback is moved out and cleared before it runs. A box opened from inside it then
        // keeps its own callback instead of having it wiped.
        auto f = std::move(onClose);
        onClose = nullptr;
        if (f)
            f();
    }
    juce::StringArray titles, texts;
    std::function<void()> onClose;
};

// The pedal at a percentage: the controller value that the matching shows as it.
int pedalValueFor(int percent)
{
    // Returns the first value whose truncated percentage matches. 20 gives 26 (25 would show 19),
    // 90 gives 115 and 50 gives 64. Percentages outside 0 to 100 give 127.
    for (int v = 0; v <= 127; ++v)
        if (v * 100 / 127 == percent)
            return v;
    return 127;
}

} // namespace

TEST(SensitivityPanel, CalibrationCollectsAndWritesTheRange)
{
    Shown s{kPlain37};
    auto& panel = s.panel();
    auto& picture = panel.picture();
    Boxes boxes(panel);
    const size_t before = s.w.keyboard().requestLog.size();

    // Starting writes pedal gain 1023 and offset 1 before the box appears, while the noise floor
    // stays 4. The state stays Idle until the box is closed.
    click(picture.calibrateButton());
    s.w.settle();
    ASSERT_EQ(boxes.titles.size(), 1);
    EXPECT_EQ(boxes.titles[0], "Expression pedal calibration");
    EXPECT_TRUE(boxes.texts[0].endsWith("until the progress bar goes to 100%"));
    EXPECT_EQ(keyboardGain(s.w.keyboard(), sim::control::kExprPedal), 1023u);
    EXPECT_EQ(keyboardValue(s.w.keyboard(), Kind::NoiseFloor), 4u + (1u << 6));
    EXPECT_EQ(picture.calibrationState(), Calibration::Idle);

    // Closing the box starts the wait. The buttons, sliders and key buttons that could change the
    // keyboard are disabled meanwhile.
    boxes.close();
    EXPECT_EQ(picture.calibrationState(), Calibration::Waiting);
    EXPECT_EQ(picture.calibrateButton().getButtonText(), "Abort");
    EXPECT_EQ(s.w.main().busyText(), "Waiting for pedal data ...");
    EXPECT_FALSE(panel.resetButton().isEnabled());
    EXPECT_FALSE(panel.gainSlider().isEnabled());
    EXPECT_FALSE(picture.buttonFor(0)->isEnabled());
    EXPECT_FALSE(picture.offsetSlider().isEnabled());

    // 120 values counting the first, which only wakes the calibration; 20 % to 90 %.
    s.play(sim::control::kExprPedal, 127);
    EXPECT_EQ(picture.calibrationState(), Calibration::Collecting);
    // 118 values alternating between 20 % and 90 % bring the count to 119, and the busy progress
    // to 119/120.
    for (int i = 1; i < 119; ++i)
        s.play(sim::control::kExprPedal, pedalValueFor(i % 2 == 0 ? 20 : 90));
    EXPECT_EQ(picture.calibrationSamples(), 119);
    EXPECT_NEAR(s.w.main().getBusyProgress(), 119 / 120.0, 1e-9);
    // The 120th value ends the collection. The range is written as pedal gain 716 and offset 25,
    // the controls come back, and no further box opens.
    s.play(sim::control::kExprPedal, pedalValueFor(50));

    EXPECT_EQ(picture.calibrationState(), Calibration::Idle);
    EXPECT_EQ(keyboardGain(s.w.keyboard(), sim::control::kExprPedal), 716u);
    EXPECT_EQ(keyboardValue(s.w.keyboard(), Kind::NoiseFloor), 4u + (25u << 6));
    EXPECT_EQ(picture.offsetSlider().getValue(), 25.0);
    EXPECT_FALSE(s.w.main().isBusyOverlayShown());
    EXPECT_TRUE(panel.resetButton().isEnabled());
    EXPECT_TRUE(picture.buttonFor(0)->isEnabled());
    EXPECT_TRUE(picture.offsetSlider().isEnabled());
    EXPECT_EQ(picture.calibrateButton().getButtonText(), "Calibrate");
    EXPECT_EQ(boxes.titles.size(), 1);
    // At least the gain and noise floor written at the start and at the end.
    EXPECT_GE(writesSince(s.w.keyboard(), before).size(), 4u);
}

// Aborted with no pedal data, or with too little: the box says which, and the keyboard gets back
// the gain and offset it held before (not the factory ones).
TEST(SensitivityPanel, AbortedCalibrationRestoresWhatTheKeyboardHeld)
{
    // One round with no pedal value at all and one with ten values, which is fewer than the 120
    // needed.
    for (int values : {0, 10})
    {
        SCOPED_TRACE(values);
        Window w{kPlain37};
        // Non-factory values, so the restore can be told apart from a reset to 974 and 4 + (10 <<
        // 6).
        w.keyboard().setRegisterWords(keyboardGainRegister(w.keyboard(), sim::control::kExprPedal), {700});
        setKeyboardValue(w.keyboard(), Kind::NoiseFloor, 6 + (30 << 6));
        w.connect();
        w.main().showTab(Tab::Sensitivity);
        auto& panel = sensitivity(w);
        auto& picture = panel.picture();
        Boxes boxes(panel);

        click(picture.calibrateButton());
        w.settle();
        boxes.close();
        for (int i = 0; i < values; ++i)
        {
            w.sims->play(0, sim::control::kExprPedal, 60 + i);
            w.settle();
        }
        // A second press of the button, now showing "Abort", ends the calibration early.
        click(picture.calibrateButton());
        w.settle();
        ASSERT_EQ(boxes.titles.size(), 2);
        EXPECT_EQ(boxes.titles[1], "Expression pedal calibration aborted");
        EXPECT_EQ(boxes.texts[1],
                  values == 0 ? "No data received from pedal" : "Not enough data received from pedal");
        EXPECT_EQ(picture.calibrationState(), Calibration::Idle);
        EXPECT_EQ(keyboardGain(w.keyboard(), sim::control::kExprPedal), 700u);
        EXPECT_EQ(keyboardValue(w.keyboard(), Kind::NoiseFloor), 6u + (30u << 6));
        EXPECT_EQ(picture.offsetSlider().getValue(), 30.0);
        EXPECT_FALSE(w.main().isBusyOverlayShown());
        EXPECT_TRUE(panel.readButton().isEnabled());
        EXPECT_TRUE(panel.speedCombo().isEnabled());
    }
}

// Unplugged while waiting for the pedal: the calibration ends, the overlay goes, nothing more is
// sent; the next keyboard finds the panel usable.
TEST(SensitivityPanel, DisconnectionEndsTheCalibration)
{
    Shown s{kPlain37};
    auto& panel = s.panel();
    auto& picture = panel.picture();
    Boxes boxes(panel);
    click(picture.calibrateButton());
    s.w.settle();
    boxes.close();
    ASSERT_EQ(picture.calibrationState(), Calibration::Waiting);

    // The request log is measured after the unplug. Advancing two ticks must then add no request.
    s.w.sims->unplug(0);
    const size_t after = s.w.keyboard().requestLog.size();
    s.w.ticks(2);
    EXPECT_FALSE(s.w.controller.isKeyboardConnected());
    EXPECT_EQ(picture.calibrationState(), Calibration::Idle);
    EXPECT_FALSE(s.w.main().isBusyOverlayShown());
    EXPECT_EQ(picture.calibrateButton().getButtonText(), "Calibrate");
    EXPECT_EQ(s.w.keyboard().requestLog.size(), after);

    // Without a keyboard the button starts nothing.
    click(picture.calibrateButton());
    EXPECT_EQ(boxes.titles.size(), 1);
}

TEST(SensitivityPanel, AirModelsHaveNoPedalToSelectOrCalibrate)
{
    Window w{"Tova Air 37 BLE,bl=1.6,fw=2.0"};
    w.connect();
    auto& panel = sensitivity(w);
    auto& picture = panel.picture();
    Boxes boxes(panel);
    EXPECT_EQ(panel.pedalControl(), -1);
    const size_t before = w.keyboard().requestLog.size();
    // On Air models the calibrate button is hidden, so the handler is called directly. It must
    // neither open a box nor send anything.
    picture.calibrateClicked();
    EXPECT_TRUE(boxes.titles.isEmpty());
    EXPECT_EQ(w.keyboard().requestLog.size(), before);
    EXPECT_EQ(picture.calibrationState(), Calibration::Idle);
}

} // namespace tova::test
