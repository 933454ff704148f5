// The Misc panel against simulated keyboards: MIDI Out routing on USB keyboards, auto shutdown on
// Air keyboards, the keyboards without the register, and failed writes.

#include "MiscClass.h"
#include "PanelTestRig.h"

namespace tova::test
{

namespace
{

using Kind = sim::RegisterKind;

MiscClass& misc(PanelRig& rig)
{
    auto* panel = rig.content->getMiscPanel();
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
        const char* spec;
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
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.spec);
        PanelRig rig{c.spec};
        rig.identify();
        auto& panel = misc(rig);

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

        EXPECT_EQ(panel.forwardKeyboardToggle().isEnabled(), c.enabled);
        EXPECT_EQ(panel.forwardComputerToggle().isEnabled(), c.enabled);
        EXPECT_EQ(panel.resetButton().isEnabled(), c.enabled);
        EXPECT_EQ(panel.readButton().isEnabled(), c.enabled);
        EXPECT_TRUE(rig.boxes.empty());
    }
}

TEST(MiscPanel, FullReadShowsTheKeyboardsOptions)
{
    {
        PanelRig rig{"Tova37"};
        rig.setKeyboardValue(Kind::MiscOptions, 0x2); // computer messages only
        rig.identify();
        EXPECT_TRUE(misc(rig).forwardComputerToggle().getToggleState());
        EXPECT_FALSE(misc(rig).forwardKeyboardToggle().getToggleState());
    }
    {
        PanelRig rig{"Tova Air 25 BLE,bl=1.6,fw=2.0"};
        rig.setKeyboardValue(Kind::MiscOptions, 5u << 3);
        rig.identify();
        EXPECT_EQ(misc(rig).autoShutdownCombo().getSelectedItemIndex(), 5);
        EXPECT_EQ(misc(rig).autoShutdownCombo().getText(), "1 Hour");
    }
    {
        // A value no choice names shows no choice.
        PanelRig rig{"Tova Air 37 USB,bl=1.6,fw=2.1"};
        rig.setKeyboardValue(Kind::MiscOptions, 12u << 3);
        rig.identify();
        EXPECT_EQ(misc(rig).autoShutdownCombo().getSelectedItemIndex(), -1);
        EXPECT_EQ(misc(rig).autoShutdownCombo().getText(), "");
    }
}

TEST(MiscPanel, UsbToggleWritesTheRoutingBitsAtOnce)
{
    PanelRig rig{"Tova25"};
    rig.setKeyboardValue(Kind::MiscOptions, 0x6);
    rig.identify();
    auto& panel = misc(rig);
    const size_t before = rig.requestsSoFar();

    toggle(panel.forwardKeyboardToggle()); // off
    rig.settle();
    auto writes = rig.writesSince(before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, rig.keyboardRegister(Kind::MiscOptions));
    EXPECT_EQ(writes[0].value, 0x2u) << "bit 2 clear, bit 1 as the computer toggle";

    toggle(panel.forwardComputerToggle()); // off
    rig.settle();
    writes = rig.writesSince(before);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].value, 0x0u);
    EXPECT_EQ(rig.keyboardValue(Kind::MiscOptions), 0x0u);
    EXPECT_TRUE(rig.boxes.empty());
}

TEST(MiscPanel, AirChoiceWritesTheShutdownBitsAtOnce)
{
    PanelRig rig{"Tova Air 25 BLE,bl=1.6,fw=2.0"};
    rig.identify();
    auto& panel = misc(rig);
    const size_t before = rig.requestsSoFar();

    choose(panel.autoShutdownCombo(), 7);
    rig.settle();
    const auto writes = rig.writesSince(before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(panel.autoShutdownCombo().getText(), "Never");
    EXPECT_EQ(writes[0].index, rig.keyboardRegister(Kind::MiscOptions));
    EXPECT_EQ(writes[0].value, 0x38u);
    EXPECT_EQ(rig.keyboardValue(Kind::MiscOptions), 0x38u);
    EXPECT_TRUE(rig.boxes.empty());
}

TEST(MiscPanel, ResetAllWritesTheModelsDefault)
{
    struct Case
    {
        const char* spec;
        uint32_t start, written;
    };
    const Case cases[] = {
        {"Tova Air 25 BLE,bl=1.6,fw=2.0", 7u << 3, 0x10}, // 15 minutes
        {"Tova37", 0x2, 0x4},                             // keyboard messages forwarded, computer's not
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.spec);
        PanelRig rig{c.spec};
        rig.setKeyboardValue(Kind::MiscOptions, c.start);
        rig.identify();
        auto& panel = misc(rig);
        const size_t before = rig.requestsSoFar();

        PanelRig::click(panel.resetButton());
        rig.settle();
        const auto writes = rig.writesSince(before);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].value, c.written);
        EXPECT_EQ(rig.keyboardValue(Kind::MiscOptions), c.written);
        EXPECT_TRUE(rig.boxes.empty());
    }
}

TEST(MiscPanel, ReadAllShowsWhatTheKeyboardHoldsNow)
{
    PanelRig rig{"Tova Air 37 USB,bl=1.6,fw=2.1"};
    rig.identify();
    auto& panel = misc(rig);
    rig.setKeyboardValue(Kind::MiscOptions, 3u << 3);

    PanelRig::click(panel.readButton());
    rig.settle();
    EXPECT_EQ(panel.autoShutdownCombo().getText(), "30 Minutes");
    EXPECT_TRUE(rig.writesSince(0).empty());
}

// The keyboard refuses the write: the controls and the register image go back to what the
// keyboard holds, and the update error names the register and the status.
TEST(MiscPanel, DeviceErrorRestoresTheControls)
{
    {
        PanelRig rig{"Tova25"};
        rig.setKeyboardValue(Kind::MiscOptions, 0x4);
        rig.identify();
        auto& panel = misc(rig);
        const int reg = rig.controller.map().regMiscOptions;

        rig.keyboard().faults.errorStatus = 10;
        toggle(panel.forwardComputerToggle()); // on
        rig.settle();
        ASSERT_EQ(rig.boxes.size(), 1u);
        EXPECT_EQ(rig.boxes[0].title, "Tova25 Param " + juce::String(reg) + " update error");
        EXPECT_EQ(rig.boxes[0].text, sysex::errorText(10));
        EXPECT_FALSE(panel.forwardComputerToggle().getToggleState());
        EXPECT_TRUE(panel.forwardKeyboardToggle().getToggleState());
        EXPECT_EQ(rig.controller.registerImage[size_t(reg)][0], 0x4u);
        EXPECT_EQ(rig.keyboardValue(Kind::MiscOptions), 0x4u);

        // The next write starts from the keyboard's state, not the refused one.
        const size_t before = rig.requestsSoFar();
        toggle(panel.forwardKeyboardToggle()); // off
        rig.settle();
        const auto writes = rig.writesSince(before);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].value, 0x0u);
    }
    {
        PanelRig rig{"Tova Air 25 BLE,bl=1.6,fw=2.0"};
        rig.setKeyboardValue(Kind::MiscOptions, 1u << 3);
        rig.identify();
        auto& panel = misc(rig);

        rig.keyboard().faults.errorStatus = 10;
        choose(panel.autoShutdownCombo(), 7);
        rig.settle();
        ASSERT_EQ(rig.boxes.size(), 1u);
        EXPECT_EQ(panel.autoShutdownCombo().getText(), "10 Minutes");
        EXPECT_EQ(rig.controller.registerImage[size_t(rig.controller.map().regMiscOptions)][0], 1u << 3);
        EXPECT_EQ(rig.keyboardValue(Kind::MiscOptions), 1u << 3);
    }
}

// Choices made on the panel never carry the other kind's fields.
TEST(MiscPanel, WordCarriesOnlyTheModelsFields)
{
    PanelRig rig{"Tova Air 25 BLE,bl=1.6,fw=2.0"};
    rig.setKeyboardValue(Kind::MiscOptions, 0x6); // routing bits an Air keyboard does not use
    rig.identify();
    auto& panel = misc(rig);
    EXPECT_EQ(panel.autoShutdownCombo().getSelectedItemIndex(), 0);
    const size_t before = rig.requestsSoFar();
    choose(panel.autoShutdownCombo(), 4);
    rig.settle();
    const auto writes = rig.writesSince(before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].value, 4u << 3);
}

} // namespace tova::test
