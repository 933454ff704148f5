/*
 * Tests the device panel of the editor window against simulated keyboards. Each test builds a
 * Window from port spec strings (a model name plus options such as serial=, air= or keys=), then
 * drives it with connect(), ticks() or clicks. It checks the panel's components: their names,
 * texts and tooltips, which of them show, and when they are enabled as the connection changes. It
 * also checks how the keyboard chooser names and switches the connected keyboards, through
 * keyboardChooserItems and keyboardPortNames. The support header supplies Window and click.
 */
#include "PanelTestSupport.h"

#include "maintenance/KeyboardChooserItems.h"

namespace tova::test
{

// Table-driven: each row pairs a component with the component name and the visible text it must
// carry.
TEST(DevicePanel, ControlsCarryTheirNamesTextsAndTooltips)
{
    Window w{};
    auto& d = w.device();
    struct Row
    {
        juce::Component* component;
        const char* name;
        juce::String text;
    };
    // Reads the caption of a label, button or group. Any other component, such as the combo boxes,
    // gives an empty string, which is why their rows expect "".
    auto text = [](juce::Component& c) -> juce::String
    {
        if (auto* label = dynamic_cast<juce::Label*>(&c))
            return label->getText();
        if (auto* button = dynamic_cast<juce::Button*>(&c))
            return button->getButtonText();
        if (auto* group = dynamic_cast<juce::GroupComponent*>(&c))
            return group->getText();
        return {};
    };
    const Row rows[] = {
        {&d.identityGroup, "new group", "Tova not connected"},
        {&d.serialLabel, "new label", "Serial number:"},
        {&d.firmwareLabel, "new label", "Firmware version:"},
        {&d.bootLoaderLabel, "new label", "Boot loader version:"},
        {&d.connectionModeLabel, "new label", "Connection mode:"},
        {&d.serialValue, "new label", "-"},
        {&d.checkFirmwareButton, "new button", "Check new firmware"},
        {&d.resetButton, "new button", "Reset to factory"},
        {&d.doNotDisconnectLabel, "new label", "DO NOT DISCONNECT USB CABLE"},
        {&d.keyboardChooser, "multipleTovaComboBox", ""},
        {&d.appVersionLabel, "appVersionLabel", "Version 2.5"},
        {&d.presetsGroup, "presetsGroup", "Presets"},
        {&d.loadPresetButton, "loadPresetButton", "Load preset"},
        {&d.savePresetButton, "savePresetButton", "Save preset"},
        {&d.presetFileNameLabel, "presetFileNameLabel", "No preset file"},
        {&d.midiInCombo, "midiInComboBoxXp", ""},
        {&d.midiOutCombo, "midiOutComboBoxXp", ""},
        {&d.midiInLabel, "midiInLabelXp", "MIDI In"},
        {&d.midiOutLabel, "midiOutLabelXp", "MIDI Out"},
        {&d.rescanButton, "rescanMidiDevicesButtonXp", "Rescan MIDI Devices"},
    };
    for (const auto& r : rows)
    {
        // Each expectation streams the row's other field, so a failure message identifies the row.
        EXPECT_EQ(r.component->getName(), r.name) << r.text;
        EXPECT_EQ(text(*r.component), r.text) << r.name;
    }
    EXPECT_EQ(d.changesLink.getButtonText(), "Firmware changes list");
    // toString(false) leaves out URL parameters, and only the end of the path is compared, so the
    // host part of the link may differ.
    EXPECT_TRUE(d.changesLink.getURL().toString(false).endsWith("fwUpgrader/FwAppChangesLog.txt"));
    // Compared with the label's tooltip rather than a literal, so the value's and the label's
    // tooltips must stay equal.
    EXPECT_EQ(d.firmwareValue.getTooltip(), d.firmwareLabel.getTooltip());
    EXPECT_EQ(d.connectionModeValue.getTooltip(), "The connection mode of the connected Tova\n\nBootloader: "
                                                  "This mode is used to upgrade the firmware only");
    EXPECT_EQ(d.resetButton.getTooltip(),
              "Click to reset the keyboard to factory defaults\n\nAll parameters will be "
              "reseted to their default value");
    EXPECT_EQ(d.keyboardChooser.getTooltip(),
              "There are multiple Tova's connected to Tova Rizi\n\nSelect here which "
              "keyboard should be connected to Tova Rizi");
    EXPECT_EQ(d.presetFileNameLabel.getTooltip(), "This is the preset file name that is currenty used");
    EXPECT_EQ(d.identityGroup.findColour(juce::GroupComponent::outlineColourId), juce::Colour(0xFFFF6E00));
}

// isShowing also needs every parent to be visible, so this tests whether the port selectors can be
// seen in the window. The assertion stops the test on a build where isWindowsXP is true.
TEST(DevicePanel, PortSelectorsExistOnWindowsXPOnly)
{
    Window w{"Tova37"};
    w.connect();
    auto& d = w.device();
    ASSERT_FALSE(d.isWindowsXP);
    for (juce::Component* c :
         {static_cast<juce::Component*>(&d.midiInCombo), static_cast<juce::Component*>(&d.midiOutCombo),
          static_cast<juce::Component*>(&d.midiInLabel), static_cast<juce::Component*>(&d.midiOutLabel),
          static_cast<juce::Component*>(&d.rescanButton)})
        EXPECT_FALSE(c->isShowing()) << c->getName();
    // With the XP-only selectors hidden, the layout puts the firmware button at y = 55.
    EXPECT_EQ(d.checkFirmwareButton.getY(), 55) << "the firmware button moves up into the right column";
}

// Reset, load and save follow the connection: enabled in normal mode, disabled without a
// keyboard, while the buttons are taken away and in boot-loader mode, where the keyboard chooser
// stays usable.
TEST(DevicePanel, MaintenanceButtonsFollowTheConnection)
{
    Window w{"Tova37"};
    auto& d = w.device();
    // Checks one connection state. The three maintenance buttons stay visible and are only enabled
    // when maintenance is true, while the chooser, the firmware button and the changes link follow
    // chooserEnabled. The states traced below are: not connected (false, false), connected (true,
    // true), after disableButtons (false, false) and after updateButtonStates (true, true).
    auto check = [&](const char* when, bool maintenance, bool chooserEnabled)
    {
        for (juce::Component* c : {static_cast<juce::Component*>(&d.resetButton),
                                   static_cast<juce::Component*>(&d.loadPresetButton),
                                   static_cast<juce::Component*>(&d.savePresetButton)})
        {
            EXPECT_TRUE(c->isVisible()) << when << " " << c->getName();
            EXPECT_EQ(c->isEnabled(), maintenance) << when << " " << c->getName();
        }
        EXPECT_EQ(d.keyboardChooser.isEnabled(), chooserEnabled) << when;
        // The firmware update is there for any connected keyboard.
        EXPECT_EQ(d.checkFirmwareButton.isEnabled(), chooserEnabled) << when;
        EXPECT_EQ(d.changesLink.isEnabled(), chooserEnabled) << when;
    };
    check("not connected", false, false);
    w.connect();
    check("connected", true, true);
    d.disableButtons();
    check("disabled", false, false);
    d.updateButtonStates();
    check("updated", true, true);

    // A second window whose only port is a boot loader. Ticking at most four times keeps the test
    // from looping forever, and the assertion after the loop reports the failure if the boot
    // loader is never found.
    Window b{"ZAN BL,keys=37"};
    for (int i = 0; i < 4 && !b.controller.isBootLoaderConnected(); ++i)
        b.ticks(1);
    ASSERT_TRUE(b.controller.isBootLoaderConnected());
    auto& bd = b.device();
    for (auto* button : {&bd.resetButton, &bd.loadPresetButton, &bd.savePresetButton})
        EXPECT_FALSE(button->isEnabled()) << "boot loader " << button->getName();
    EXPECT_TRUE(bd.keyboardChooser.isEnabled());
}

// The status text and its colour are set before the progress area is shown, and both reach the
// status label unchanged.
TEST(DevicePanel, ProgressAreaAndPresetsTakeTurns)
{
    Window w{};
    auto& d = w.device();
    // The colour passed here must come back as the label's textColourId, as checked below.
    d.setStatusText("Communication error\nPlease try again", juce::Colour(0xFFDE0000));
    d.showProgressArea();
    EXPECT_TRUE(d.statusLabel.isVisible());
    EXPECT_TRUE(d.progressBar.isVisible());
    EXPECT_FALSE(d.doNotDisconnectLabel.isVisible());
    for (juce::Component* c :
         {static_cast<juce::Component*>(&d.presetsGroup), static_cast<juce::Component*>(&d.loadPresetButton),
          static_cast<juce::Component*>(&d.savePresetButton),
          static_cast<juce::Component*>(&d.presetFileNameLabel)})
        EXPECT_FALSE(c->isVisible()) << c->getName();
    EXPECT_EQ(d.statusLabel.getText(), "Communication error\nPlease try again");
    EXPECT_EQ(d.statusLabel.findColour(juce::Label::textColourId), juce::Colour(0xFFDE0000));

    // Hiding the progress area reverses every visibility that showing it changed, and brings the
    // presets group and its three controls back.
    d.hideProgressArea();
    EXPECT_FALSE(d.statusLabel.isVisible());
    EXPECT_FALSE(d.progressBar.isVisible());
    for (juce::Component* c :
         {static_cast<juce::Component*>(&d.presetsGroup), static_cast<juce::Component*>(&d.loadPresetButton),
          static_cast<juce::Component*>(&d.savePresetButton),
          static_cast<juce::Component*>(&d.presetFileNameLabel)})
        EXPECT_TRUE(c->isVisible()) << c->getName();
}

// The cases cover several naming rules. A bare model name gets a generation suffix, and trailing
// blanks are ignored. Equal names that are next to each other are numbered from #1. Equal names
// split by another port are not numbered. Names the rules do not cover pass through unchanged.
TEST(DevicePanel, ChooserItemsNameModelsAndNumberNeighbours)
{
    struct Case
    {
        juce::StringArray ports, items;
    };
    const Case cases[] = {
        {{"Tova25", "Tova25"}, {"Tova25 Second generation #1", "Tova25 Second generation #2"}},
        {{"Tova  ", "Tova"}, {"Tova First generation #1", "Tova First generation #2"}},
        {{"Tova37", "Tova37", "Tova37"}, {"Tova37 #1", "Tova37 #2", "Tova37 #3"}},
        {{"Tova37", "Tova Air 37", "Tova Air 25"}, {"Tova37", "Tova Air 37", "Tova Air 25"}},
        {{"Tova25", "Tova37", "Tova25"},
         {"Tova25 Second generation", "Tova37", "Tova25 Second generation"}}, // not neighbours
        {{"Tova Air 25 BLE", "Vexlink"}, {"Tova Air 25 BLE", "Vexlink"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyboardChooserItems(c.ports), c.items) << c.ports.joinIntoString("|");
}

#if JUCE_LINUX
// ALSA adds the port's own name after the product's: the chooser still names the model.
TEST(DevicePanel, ChooserNamesModelsBehindLinuxPortSuffixes)
{
    struct Case
    {
        juce::StringArray ports, items;
    };
    // After the port suffix is dropped, equal neighbours are still numbered, as in the two-port
    // case.
    const Case cases[] = {
        {{"Tova25 MIDI 1"}, {"Tova25 Second generation"}},
        {{"Tova MIDI 1"}, {"Tova First generation"}},
        {{"Tova Air 37 MIDI 1"}, {"Tova Air 37"}},
        {{"Tova Air 25 BLE MIDI 1"}, {"Tova Air 25 BLE"}},
        {{"Tova37 MIDI 1", "Tova37 MIDI 1"}, {"Tova37 #1", "Tova37 #2"}},
        {{"Tova25X", "Tova37-2"}, {"Tova25X", "Tova37-2"}}, // no blank: another name
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyboardChooserItems(c.ports), c.items) << c.ports.joinIntoString("|");
}
#endif

// Only the recognised keyboard names are kept, in their input order. The system's through port and
// the second adapter name with a number are dropped.
TEST(DevicePanel, ChooserListsOnlyKeyboardPorts)
{
    EXPECT_EQ(keyboardPortNames({"Midi Through", "Tova37", "Vexlink", "Vexlink 2", "Tova Air 25 BLE"}),
              juce::StringArray({"Tova37", "Vexlink", "Tova Air 25 BLE"}));
    // Any boot-loader port empties the list, even when keyboard ports are present.
    EXPECT_TRUE(keyboardPortNames({"Tova37", "ZAN BL", "Tova25"}).isEmpty())
        << "a boot loader port leaves the keyboards to the boot-loader scan";
}

// Two keyboards of the same model, told apart only by their serials.
TEST(DevicePanel, TwoKeyboardsFillTheChooserAndSwitchingConnectsTheOther)
{
    Window w{"Tova25,serial=AAAAAAAAAAAAAAAAAAAAAAAA", "Tova25,serial=BBBBBBBBBBBBBBBBBBBBBBBB"};
    w.connect();
    auto& chooser = w.device().keyboardChooser;
    ASSERT_TRUE(chooser.isVisible());
    ASSERT_EQ(chooser.getNumItems(), 2);
    EXPECT_EQ(chooser.getItemText(0), "Tova25 Second generation #1");
    EXPECT_EQ(chooser.getItemText(1), "Tova25 Second generation #2");
    // Item IDs start at 1, so the item at index 1 has ID 2.
    EXPECT_EQ(chooser.getItemId(1), 2);
    EXPECT_EQ(chooser.getSelectedItemIndex(), 0);
    EXPECT_EQ(w.device().serialValue.getText(), "AAAAAAAAAAAAAAAAAAAAAAAA");

    // sendNotificationSync runs the chooser's change handler before the call returns, so the
    // disconnect can be checked at once. The next connect() then opens the chosen keyboard.
    chooser.setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_FALSE(w.controller.isKeyboardConnected());
    w.connect();
    EXPECT_EQ(w.controller.selectedDevice, 1);
    EXPECT_EQ(w.device().serialValue.getText(), "BBBBBBBBBBBBBBBBBBBBBBBB");

    // Choosing the keyboard already in use changes nothing.
    chooser.setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_TRUE(w.controller.isKeyboardConnected());
}

// The chooser's items are the keyboards of the controller's own scan, index for index, also
// where the system adds a port suffix to the adapter's name.
TEST(DevicePanel, ChooserListsTheKeyboardsTheControllerFound)
{
    // The second port carries a suffix after the adapter's name and the air option.
    Window w{"Tova37,serial=AAAAAAAAAAAAAAAAAAAAAAAA",
             "Vexlink MIDI 1,air=1,serial=BBBBBBBBBBBBBBBBBBBBBBBB"};
    w.connect();
    auto& chooser = w.device().keyboardChooser;
    // Both keyboards must be in the controller's scan and in the chooser before the texts are
    // compared index for index.
    ASSERT_EQ(w.controller.keyboardPortNames().size(), 2);
    ASSERT_EQ(chooser.getNumItems(), 2);
    EXPECT_EQ(chooser.getItemText(0), "Tova37");
    EXPECT_EQ(chooser.getItemText(1), "Vexlink MIDI 1");

    chooser.setSelectedItemIndex(1, juce::sendNotificationSync);
    w.connect();
    EXPECT_EQ(w.device().serialValue.getText(), "BBBBBBBBBBBBBBBBBBBBBBBB");
    // The air option shows up as the wireless connection mode once that port is connected.
    EXPECT_EQ(w.device().connectionModeValue.getText(), "Wireless Bluetooth (Vexlink)");
}

// Over Bluetooth the firmware button stays enabled so that a click can explain the limit.
TEST(DevicePanel, OverBluetoothCheckFirmwareOnlyAsksForTheUsbCable)
{
    Window w{"Vexlink"};
    w.connect();
    ASSERT_TRUE(w.controller.identity().viaBle);
    auto& d = w.device();
    ASSERT_TRUE(d.checkFirmwareButton.isEnabled()) << "clicking it explains why no update is possible";
    // The request count is taken before the click and compared after it, which shows the click
    // sends nothing.
    const int requests = w.controller.requestCount();
    click(d.checkFirmwareButton);
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0].icon, MessageIcon::Info);
    EXPECT_EQ(w.boxes[0].title, "Firmware update");
    EXPECT_EQ(w.boxes[0].text, "The keyboard must be connected to USB to allow firmware update\n\nPlease "
                               "disconnect the device from Bluetooth and connect USB cable");
    EXPECT_EQ(w.controller.requestCount(), requests) << "nothing is sent to the keyboard";
    EXPECT_TRUE(d.resetButton.isVisible());
    EXPECT_TRUE(d.checkFirmwareButton.isEnabled());

    // While the keyboard is busy the button waits like every other.
    d.disableButtons();
    EXPECT_FALSE(d.checkFirmwareButton.isEnabled());
}

// The second keyboard is chosen and connected first, so that unplugging it forces a fallback.
TEST(DevicePanel, UnpluggingTheChosenSecondKeyboardReturnsToTheFirst)
{
    Window w{"Tova25,serial=AAAAAAAAAAAAAAAAAAAAAAAA", "Tova37,serial=BBBBBBBBBBBBBBBBBBBBBBBB"};
    w.connect();
    w.device().keyboardChooser.setSelectedItemIndex(1, juce::sendNotificationSync);
    w.connect();
    ASSERT_EQ(w.device().serialValue.getText(), "BBBBBBBBBBBBBBBBBBBBBBBB");

    // Four ticks are enough here for the panel to see the lost port. With one keyboard left the
    // chooser hides, its selection returns to index 0, and the first keyboard is connected again.
    w.sims->unplug(1);
    w.ticks(4);
    EXPECT_FALSE(w.device().keyboardChooser.isVisible());
    EXPECT_EQ(w.device().keyboardChooser.getSelectedItemIndex(), 0);
    ASSERT_TRUE(w.controller.isKeyboardConnected());
    EXPECT_EQ(w.device().serialValue.getText(), "AAAAAAAAAAAAAAAAAAAAAAAA");
}

} // namespace tova::test
