// The Misc panel against simulated keyboards: MIDI Out routing on USB keyboards, auto shutdown on
// Air keyboards, the keyboards without the register, and failed writes.

#include "PanelTestSupport.h"
#include "panels/MiscClass.h"

namespace tova::test
{

namespace
{

using Kind = sim::RegisterKind;

MiscClass& misc(Window& w)
{
    auto* panel = w.content->getMiscPanel();
    EXPECT_NE(panel, nullptr);
    return *panel;
}

juce::Component* child(juce::Component& panel, const juce::String& name)
{
    for (auto* c : panel.getChildren())
        if (c->getName() == name)
            return c;
    ADD_FAILURE() << "no child named " << name;
    return nullptr;
}

bool shown(juce::Component& panel, const juce::String& name)
{
    auto* c = child(panel, name);
    return c != nullptr && c->isVisible();
}

// A user's choice in the combo box.
void choose(juce::ComboBox& combo, int itemIndex)
{
    combo.setSelectedItemIndex(itemIndex, juce::sendNotificationSync);
}

// A user's click on a check box.
void toggle(juce::ToggleButton& box)
{
    box.setToggleState(!box.getToggleState(), juce::sendNotificationSync);
}

} // namespace

// Which controls each kind of keyboard gets.
TEST(MiscPanel, ControlsFollowTheModelAndBootLoader)
{
    struct Case
    {
        const char* simulated;
        bool routing, powerSaving, notAvailable, enabled;
    };
    const Case cases[] = {
        {"Tova25", true, false, false, true},
        {"Tova37,bl=2.1,fw=2.1", true, false, false, true},
        {"Tova Air 25 BLE,bl=1.6,fw=2.0", false, true, false, true},
        {"Tova Air 37 USB,bl=1.6,fw=2.1", false, true, false, true},
        {"Tova,bl=1.4,fw=1.6", true, false, true, false},
        // The register exists but the keyboard takes no write of it: no control offers one.
        {"Tova25,bl=1.5,fw=1.2", true, false, true, false},
        // An Air keyboard at 1.5 keeps its own group, greyed, under the note.
        {"Tova Air 37 USB,bl=1.5,fw=1.7", false, true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.simulated);
        Window w{c.simulated};
        w.connect();
        auto& panel = misc(w);

        EXPECT_EQ(shown(panel, "groupComponentMidiRouting"), c.routing);
        EXPECT_EQ(shown(panel, "enableMergerKeyboard"), c.routing);
        EXPECT_EQ(shown(panel, "enableMergerHost"), c.routing);
        EXPECT_EQ(shown(panel, "groupComponentPowerSaving"), c.powerSaving);
        EXPECT_EQ(shown(panel, "labelPowerSaving"), c.powerSaving);
        EXPECT_EQ(shown(panel, "autoShutdownComboBox"), c.powerSaving);
        EXPECT_EQ(shown(panel, "new label"), c.notAvailable);
        EXPECT_FALSE(shown(panel, "groupComponentMotionSensor"));
        EXPECT_FALSE(shown(panel, "enableMotionSensor"));
        EXPECT_FALSE(shown(panel, "calibrateMotionSensor"));
        EXPECT_FALSE(child(panel, "calibrateMotionSensor")->isEnabled());

        // The group frames grey with their controls.
        EXPECT_EQ(child(panel, "groupComponentMidiRouting")->isEnabled(), c.enabled);
        EXPECT_EQ(child(panel, "groupComponentPowerSaving")->isEnabled(), c.enabled);
        EXPECT_EQ(panel.autoShutdownCombo().isEnabled(), c.enabled);
        EXPECT_EQ(panel.forwardKeyboardToggle().isEnabled(), c.enabled);
        EXPECT_EQ(panel.forwardComputerToggle().isEnabled(), c.enabled);
        EXPECT_EQ(panel.resetButton().isEnabled(), c.enabled);
        EXPECT_EQ(panel.readButton().isEnabled(), c.enabled);
        EXPECT_TRUE(w.boxes.empty());
    }
}

TEST(MiscPanel, FullReadShowsTheKeyboardsOptions)
{
    {
        Window w{"Tova37"};
        setKeyboardValue(w.keyboard(), Kind::MiscOptions, 0x2); // computer messages only
        w.connect();
        EXPECT_TRUE(misc(w).forwardComputerToggle().getToggleState());
        EXPECT_FALSE(misc(w).forwardKeyboardToggle().getToggleState());
    }
    {
        Window w{"Tova Air 25 BLE,bl=1.6,fw=2.0"};
        setKeyboardValue(w.keyboard(), Kind::MiscOptions, 5u << 3);
        w.connect();
        EXPECT_EQ(misc(w).autoShutdownCombo().getSelectedItemIndex(), 5);
        EXPECT_EQ(misc(w).autoShutdownCombo().getText(), "1 Hour");
    }
    {
        // A value no choice names shows no choice.
        Window w{"Tova Air 37 USB,bl=1.6,fw=2.1"};
        setKeyboardValue(w.keyboard(), Kind::MiscOptions, 12u << 3);
        w.connect();
        EXPECT_EQ(misc(w).autoShutdownCombo().getSelectedItemIndex(), -1);
        EXPECT_EQ(misc(w).autoShutdownCombo().getText(), "");
    }
}

TEST(MiscPanel, UsbToggleWritesTheRoutingBitsAtOnce)
{
    Window w{"Tova25"};
    setKeyboardValue(w.keyboard(), Kind::MiscOptions, 0x6);
    w.connect();
    auto& panel = misc(w);
    const size_t before = w.keyboard().requestLog.size();

    toggle(panel.forwardKeyboardToggle()); // off
    w.settle();
    auto writes = writesSince(w.keyboard(), before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, keyboardRegister(w.keyboard(), Kind::MiscOptions));
    EXPECT_EQ(writes[0].value, 0x2u) << "bit 2 clear, bit 1 as the computer toggle";

    toggle(panel.forwardComputerToggle()); // off
    w.settle();
    writes = writesSince(w.keyboard(), before);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].value, 0x0u);
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::MiscOptions), 0x0u);
    EXPECT_TRUE(w.boxes.empty());
}

TEST(MiscPanel, AirChoiceWritesTheShutdownBitsAtOnce)
{
    Window w{"Tova Air 25 BLE,bl=1.6,fw=2.0"};
    w.connect();
    auto& panel = misc(w);
    const size_t before = w.keyboard().requestLog.size();

    choose(panel.autoShutdownCombo(), 7);
    w.settle();
    const auto writes = writesSince(w.keyboard(), before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(panel.autoShutdownCombo().getText(), "Never");
    EXPECT_EQ(writes[0].index, keyboardRegister(w.keyboard(), Kind::MiscOptions));
    EXPECT_EQ(writes[0].value, 0x38u);
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::MiscOptions), 0x38u);
    EXPECT_TRUE(w.boxes.empty());
}

TEST(MiscPanel, ResetAllWritesTheModelsDefault)
{
    struct Case
    {
        const char* simulated;
        uint32_t start, written;
    };
    const Case cases[] = {
        {"Tova Air 25 BLE,bl=1.6,fw=2.0", 7u << 3, 0x10}, // 15 minutes
        {"Tova37", 0x2, 0x4},                             // keyboard messages forwarded, computer's not
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.simulated);
        Window w{c.simulated};
        setKeyboardValue(w.keyboard(), Kind::MiscOptions, c.start);
        w.connect();
        auto& panel = misc(w);
        const size_t before = w.keyboard().requestLog.size();

        click(panel.resetButton());
        w.settle();
        const auto writes = writesSince(w.keyboard(), before);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].value, c.written);
        EXPECT_EQ(keyboardValue(w.keyboard(), Kind::MiscOptions), c.written);
        EXPECT_TRUE(w.boxes.empty());
    }
}

TEST(MiscPanel, ReadAllShowsWhatTheKeyboardHoldsNow)
{
    Window w{"Tova Air 37 USB,bl=1.6,fw=2.1"};
    w.connect();
    auto& panel = misc(w);
    setKeyboardValue(w.keyboard(), Kind::MiscOptions, 3u << 3);

    click(panel.readButton());
    w.settle();
    EXPECT_EQ(panel.autoShutdownCombo().getText(), "30 Minutes");
    EXPECT_TRUE(writesSince(w.keyboard(), 0).empty());
}

// The keyboard refuses the write: the controls and the register image go back to what the
// keyboard holds, and the update error names the register and the status.
TEST(MiscPanel, DeviceErrorRestoresTheControls)
{
    {
        Window w{"Tova25"};
        setKeyboardValue(w.keyboard(), Kind::MiscOptions, 0x4);
        w.connect();
        auto& panel = misc(w);
        const int reg = w.controller.map().regMiscOptions;

        w.keyboard().faults.errorStatus = 10;
        toggle(panel.forwardComputerToggle()); // on
        w.settle();
        ASSERT_EQ(w.boxes.size(), 1u);
        EXPECT_EQ(w.boxes[0].title, "Tova25 Param " + juce::String(reg) + " update error");
        EXPECT_EQ(w.boxes[0].text, sysex::errorText(10));
        EXPECT_FALSE(panel.forwardComputerToggle().getToggleState());
        EXPECT_TRUE(panel.forwardKeyboardToggle().getToggleState());
        EXPECT_EQ(w.controller.registerImage[size_t(reg)][0], 0x4u);
        EXPECT_EQ(keyboardValue(w.keyboard(), Kind::MiscOptions), 0x4u);

        // The next write starts from the keyboard's state, not the refused one.
        const size_t before = w.keyboard().requestLog.size();
        toggle(panel.forwardKeyboardToggle()); // off
        w.settle();
        const auto writes = writesSince(w.keyboard(), before);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].value, 0x0u);
    }
    {
        Window w{"Tova Air 25 BLE,bl=1.6,fw=2.0"};
        setKeyboardValue(w.keyboard(), Kind::MiscOptions, 1u << 3);
        w.connect();
        auto& panel = misc(w);

        w.keyboard().faults.errorStatus = 10;
        choose(panel.autoShutdownCombo(), 7);
        w.settle();
        ASSERT_EQ(w.boxes.size(), 1u);
        EXPECT_EQ(panel.autoShutdownCombo().getText(), "10 Minutes");
        EXPECT_EQ(w.controller.registerImage[size_t(w.controller.map().regMiscOptions)][0], 1u << 3);
        EXPECT_EQ(keyboardValue(w.keyboard(), Kind::MiscOptions), 1u << 3);
    }
}

// Choices made on the panel never carry the other kind's fields.
TEST(MiscPanel, WordCarriesOnlyTheModelsFields)
{
    Window w{"Tova Air 25 BLE,bl=1.6,fw=2.0"};
    setKeyboardValue(w.keyboard(), Kind::MiscOptions, 0x6); // routing bits an Air keyboard does not use
    w.connect();
    auto& panel = misc(w);
    EXPECT_EQ(panel.autoShutdownCombo().getSelectedItemIndex(), 0);
    const size_t before = w.keyboard().requestLog.size();
    choose(panel.autoShutdownCombo(), 4);
    w.settle();
    const auto writes = writesSince(w.keyboard(), before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].value, 4u << 3);
}

// A change made while another transfer runs must not replace that transfer's queue: it waits and
// goes out, with the controls' state at that moment, once the keyboard is free.
TEST(MiscPanel, ChangeDuringATransferWaitsForIt)
{
    Window w{{"Tova25"}, Window::Delivery::Manual};
    setKeyboardValue(w.keyboard(), Kind::MiscOptions, 0x4);
    w.connect();
    auto& panel = misc(w);
    const size_t before = w.keyboard().requestLog.size();

    w.content->getTimingPanel()->readAll(); // its replies are held back
    ASSERT_TRUE(w.controller.isBusy());
    toggle(panel.forwardComputerToggle()); // on
    EXPECT_TRUE(writesSince(w.keyboard(), before).empty());
    EXPECT_TRUE(panel.isWriteWaiting());

    w.settle(); // the read ends with all six registers
    EXPECT_FALSE(w.controller.isBusy());
    panel.retryExpired();
    w.settle();
    const auto writes = writesSince(w.keyboard(), before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, keyboardRegister(w.keyboard(), Kind::MiscOptions));
    EXPECT_EQ(writes[0].value, 0x6u);
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::MiscOptions), 0x6u);
    EXPECT_TRUE(w.boxes.empty());
}

} // namespace tova::test
