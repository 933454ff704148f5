/*
 * Builds and drives the device panel. It holds an identity group with the keyboard's model,
 * serial, versions and connection mode, firmware check and factory reset buttons, a preset group,
 * a status line with a progress bar, a chooser for when several keyboards are present and, on
 * Windows XP only, manual MIDI port selectors. State is read from the MidiController reached
 * through the PanelContext owner, and clicks are routed to the firmware update, factory reset,
 * preset and reconnect paths. The preset group and the progress area share one rectangle, so
 * showProgressArea and hideProgressArea swap them. updateButtonStates and disableButtons keep the
 * controls in step with the connection.
 */
#include "maintenance/TovaClass.h"

#include "core/AppVersion.h"
#include "core/Palette.h"
#include "device/MidiController.h"
#include "maintenance/DevicePictures.h"
#include "maintenance/KeyboardChooserItems.h"
#include "online/ServerAddress.h"
#include "ui/PanelContext.h"
#include "ui/PanelStyle.h"

namespace tova
{

namespace
{
// Colours are ARGB words. kNotConnectedTitle is also the initial colour of both group titles.
constexpr juce::uint32 kGroupOutline = 0xFFFF6E00;
using palette::kOrange;
constexpr juce::uint32 kBlue = 0xFF0000FF;
constexpr juce::uint32 kWhite = 0xFFFFFFFF;
constexpr juce::uint32 kNotConnectedTitle = 0xFFF2F2F2;

// Layout of the 980 x 680 panel.
constexpr int kGroupX = 60, kGroupY = 40, kGroupW = 496, kGroupH = 160;
// The four identity rows start at kFirstRowY and are kRowH apart, so the last row sits at 71 + 3 *
// 24 = 143.
constexpr int kCaptionX = 82, kValueX = 218, kFirstRowY = 71, kRowH = 24;
constexpr int kRightX = 616, kRightW = 200;
// Top of the status line. The preset group starts 16 above it, so the two occupy the same area.
constexpr int kStatusY = 256;

// Compares JUCE's operating-system name against the two spellings checked. Any other name counts
// as not XP.
bool systemIsWindowsXP()
{
    const auto os = juce::SystemStats::getOperatingSystemName();
    return os == "WinXP" || os == "Windows XP";
}

void setUpGroup(juce::GroupComponent& group, const juce::String& name, const juce::String& title)
{
    group.setName(name);
    group.setText(title);
    group.setColour(juce::GroupComponent::outlineColourId, juce::Colour(kGroupOutline));
    // Titles start in the not-connected colour. showDeviceInfo switches the identity group to
    // kOrange when a keyboard is identified.
    group.setColour(juce::GroupComponent::textColourId, juce::Colour(kNotConnectedTitle));
}

void setUpButton(juce::TextButton& button, const juce::String& name, const juce::String& text,
                 const juce::String& tooltip)
{
    button.setName(name);
    button.setButtonText(text);
    button.setTooltip(tooltip);
}
} // namespace

// isWindowsXP is fixed once, here. It decides whether the port selectors and rescan button are
// shown and how resized lays out the right column.
TovaClass::TovaClass(PanelContext* o) : isWindowsXP(systemIsWindowsXP()), owner(o)
{
    setName("tovaClass");

    setUpGroup(identityGroup, "new group", "Connected Tova");
    addAndMakeVisible(identityGroup);

    const juce::String serialTip = "The serial number of the connected keyboard";
    const juce::String firmwareTip = "The firmware version of the connected keyboard\n\nClick on 'Check new "
                                     "firmware' button to check if a new "
                                     "firmware is available for your keyboard";
    const juce::String bootLoaderTip =
        "The bootloader corresponds to the hardware version of your keyboard.\n\n"
        "Please mention this parameter value when communicating with ZAN support";
    const juce::String modeTip = "The connection mode of the connected Tova\n\nBootloader: This mode is used "
                                 "to upgrade the firmware only";
    // Each caption shares its tooltip with the value label beside it.
    panelstyle::styleDarkPageLabel(serialLabel, "new label", "Serial number:", serialTip);
    panelstyle::styleDarkPageLabel(firmwareLabel, "new label", "Firmware version:", firmwareTip);
    panelstyle::styleDarkPageLabel(bootLoaderLabel, "new label", "Boot loader version:", bootLoaderTip);
    panelstyle::styleDarkPageLabel(connectionModeLabel, "new label", "Connection mode:", modeTip);
    panelstyle::styleDarkPageLabel(serialValue, "new label", "-", serialTip);
    panelstyle::styleDarkPageLabel(firmwareValue, "new label", "-", firmwareTip);
    panelstyle::styleDarkPageLabel(bootLoaderValue, "new label", "-", bootLoaderTip);
    panelstyle::styleDarkPageLabel(connectionModeValue, "new label", "-", modeTip);
    for (auto* label : {&serialLabel, &firmwareLabel, &bootLoaderLabel, &connectionModeLabel, &serialValue,
                        &firmwareValue, &bootLoaderValue, &connectionModeValue})
        addAndMakeVisible(*label);
    // Values are drawn in white to set them apart from their captions.
    for (auto* value : {&serialValue, &firmwareValue, &bootLoaderValue, &connectionModeValue})
        value->setColour(juce::Label::textColourId, juce::Colour(kWhite));

    setUpButton(checkFirmwareButton, "new button", "Check new firmware",
                "Click to check if a new firmware is available");
    setUpButton(
        resetButton, "new button", "Reset to factory",
        "Click to reset the keyboard to factory defaults\n\nAll parameters will be reseted to their default "
        "value");
    for (auto* b : {&checkFirmwareButton, &resetButton})
    {
        b->setColour(juce::TextButton::buttonColourId, juce::Colour(0xFFFF7C07));
        b->setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFFFF9D44));
        // Both buttons report to buttonClicked, which tells them apart by address.
        b->addListener(this);
        addAndMakeVisible(*b);
    }

    panelstyle::styleDarkPageLabel(statusLabel, "new label", "-", {}, juce::Justification::centred);
    panelstyle::styleDarkPageLabel(doNotDisconnectLabel, "new label", "DO NOT DISCONNECT USB CABLE", {},
                                   juce::Justification::centred);
    // Added hidden. Only showProgressArea makes the status line and progress bar visible.
    addChildComponent(statusLabel);
    addChildComponent(doNotDisconnectLabel);
    progressBar.setColour(juce::ProgressBar::foregroundColourId, juce::Colour(kOrange));
    addChildComponent(progressBar);

    changesLink.setButtonText("Firmware changes list");
    // The link's address is built from the firmware server base for the keyboard target.
    changesLink.setURL(changeLogAddress(firmwareServerBase(), FirmwareTarget::Keyboard));
    changesLink.setFont(juce::Font("Arial", 13.0f, juce::Font::plain), false,
                        juce::Justification::centredLeft);
    changesLink.setTooltip("Click to see all firmware changes list");
    changesLink.setColour(juce::HyperlinkButton::textColourId, juce::Colour(kOrange));
    addAndMakeVisible(changesLink);

    midiInCombo.setName("midiInComboBoxXp");
    midiInCombo.setTextWhenNothingSelected("Select Tova MIDI In");
    midiInCombo.setTooltip("Select the MIDI input device that corresponds to the Tova");
    midiOutCombo.setName("midiOutComboBoxXp");
    midiOutCombo.setTextWhenNothingSelected("Select Tova MIDI Out");
    midiOutCombo.setTooltip("Select the MIDI output device that corresponds to the Tova");
    panelstyle::styleDarkPageLabel(midiInLabel, "midiInLabelXp", "MIDI In",
                                   "Select the MIDI device that corresponds to the Tova");
    panelstyle::styleDarkPageLabel(midiOutLabel, "midiOutLabelXp", "MIDI Out",
                                   "Select the MIDI output device that corresponds to the Tova");
    setUpButton(rescanButton, "rescanMidiDevicesButtonXp", "Rescan MIDI Devices",
                "Click to rescan the available MIDI devices");
    rescanButton.addListener(this);

    keyboardChooser.setName("multipleTovaComboBox");
    keyboardChooser.setTooltip(
        "There are multiple Tova's connected to Tova Rizi\n\nSelect here which keyboard "
        "should be connected to Tova Rizi");
    for (auto* combo : {&midiInCombo, &midiOutCombo, &keyboardChooser})
    {
        combo->setEditableText(false);
        combo->setTextWhenNoChoicesAvailable("(no choices)");
        // All three combos report to comboBoxChanged, which tells them apart by address.
        combo->addListener(this);
    }
    // Stays hidden until fillKeyboardChooser sees at least two keyboards.
    addChildComponent(keyboardChooser);

    // The port selectors exist on Windows XP only, where port names do not tell the keyboard.
    for (juce::Component* c :
         {static_cast<juce::Component*>(&midiInCombo), static_cast<juce::Component*>(&midiOutCombo),
          static_cast<juce::Component*>(&midiInLabel), static_cast<juce::Component*>(&midiOutLabel),
          static_cast<juce::Component*>(&rescanButton)})
        if (isWindowsXP)
            addAndMakeVisible(*c);

    panelstyle::styleDarkPageLabel(appVersionLabel, "appVersionLabel", "Version", {},
                                   juce::Justification::centred);
    appVersionLabel.setColour(juce::Label::textColourId, juce::Colour(0xFFC0C0C0));
    addAndMakeVisible(appVersionLabel);

    setUpGroup(presetsGroup, "presetsGroup", "Presets");
    addAndMakeVisible(presetsGroup);
    setUpButton(loadPresetButton, "loadPresetButton", "Load preset",
                "Click this button to load a preset file and update your Tova");
    setUpButton(savePresetButton, "savePresetButton", "Save preset",
                "Click this button to save the current Tova parameters into a preset file");
    for (auto* b : {&loadPresetButton, &savePresetButton})
    {
        b->addListener(this);
        addAndMakeVisible(*b);
    }
    panelstyle::styleDarkPageLabel(presetFileNameLabel, "presetFileNameLabel", "No preset file",
                                   "This is the preset file name that is currenty used",
                                   juce::Justification::centred);
    addAndMakeVisible(presetFileNameLabel);

    wirelessGlow.setGlowProperties(6.0f, juce::Colours::white);
    badge = makeMakerBadge();
    logo = makeKeyboardLogo();

    // Factory reset writes its progress through the same status line the firmware update uses.
    factoryReset.steps.setStatus = [this](const juce::String& text, juce::Colour colour)
    { setStatusText(text, colour); };

    // The panel starts in the not-connected state with every button off and the progress area
    // hidden, whatever the controller currently holds. Later calls to showDeviceInfo and
    // updateButtonStates bring it up to date.
    setSize(980, 680);
    showNotConnected();
    disableButtons();
    statusLabel.setVisible(false);
    doNotDisconnectLabel.setVisible(false);
    progressBar.setVisible(false);
    progress = 0.0;
    appVersionLabel.setText(juce::String("Version ") + kApplicationVersion, juce::dontSendNotification);
}

TovaClass::~TovaClass() = default;

MidiController& TovaClass::controller() const
{
    return owner->controller();
}

//==============================================================================
void TovaClass::showDeviceInfo()
{
    const auto& id = controller().identity();
    juce::String model;
    // Boot loader versions below 1.55 are named plain "Tova", whatever isAir or keyCount say.
    // Otherwise isAir and keyCount pick the name, and any count other than 37 gives the 25-key
    // name.
    if (id.bootLoaderVersion < 1.55f)
        model = "Tova";
    else if (id.isAir)
        model = id.keyCount == 37 ? "Tova Air 37" : "Tova Air 25";
    else
        model = id.keyCount == 37 ? "Tova37" : "Tova25";
    identityGroup.setText(model + " connected");
    identityGroup.setColour(juce::GroupComponent::textColourId, juce::Colour(kOrange));

    // Both versions are floats shown with exactly one decimal.
    firmwareValue.setText(juce::String::formatted("%.1f", double(id.firmwareVersion)),
                          juce::dontSendNotification);
    bootLoaderValue.setText(juce::String::formatted("%.1f", double(id.bootLoaderVersion)),
                            juce::dontSendNotification);
    serialValue.setText(id.serial, juce::dontSendNotification);

    juce::String mode = "USB Normal";
    juce::uint32 colour = kWhite;
    // Boot loader mode takes precedence over the wireless flags, and Vexlink is named only when
    // BLE is also set. "USB Normal" in white is the fallback.
    if (id.bootLoaderMode)
        mode = "USB Boot Loader", colour = kOrange;
    else if (id.viaBle && id.viaVexlink)
        mode = "Wireless Bluetooth (Vexlink)", colour = kBlue;
    else if (id.viaBle)
        mode = "Wireless Bluetooth", colour = kBlue;
    connectionModeValue.setText(mode, juce::dontSendNotification);
    connectionModeValue.setColour(juce::Label::textColourId, juce::Colour(colour));
    // The glow is applied exactly when the colour is kBlue, that is for both Bluetooth modes, and
    // removed otherwise.
    connectionModeValue.setComponentEffect(colour == kBlue ? &wirelessGlow : nullptr);
}

void TovaClass::showNotConnected()
{
    identityGroup.setText("Tova not connected");
    identityGroup.setColour(juce::GroupComponent::textColourId, juce::Colour(kNotConnectedTitle));
    for (auto* value : {&serialValue, &firmwareValue, &bootLoaderValue, &connectionModeValue})
        value->setText("-", juce::dontSendNotification);
    connectionModeValue.setColour(juce::Label::textColourId, juce::Colour(kWhite));
    connectionModeValue.setComponentEffect(nullptr);
    // Only the progress bar is hidden here; the status line and warning keep their visibility.
    progressBar.setVisible(false);
}

void TovaClass::updateButtonStates()
{
    const auto& midi = controller();
    // usable needs some connection and no firmware programming in progress. normalMode also
    // excludes a boot-loader-only connection, so reset and presets stay off in the boot loader.
    const bool connected = midi.isKeyboardConnected() || midi.isBootLoaderConnected();
    const bool usable = connected && !midi.fwProgrammingInProgress;
    const bool normalMode = usable && midi.isKeyboardConnected();

    // Over Bluetooth the button explains that an update needs the USB cable.
    checkFirmwareButton.setEnabled(usable);
    changesLink.setEnabled(usable);
    keyboardChooser.setEnabled(usable);
    // The rescan button is shown only on XP, so its state is only kept there.
    if (isWindowsXP)
        rescanButton.setEnabled(usable);
    resetButton.setEnabled(normalMode);
    loadPresetButton.setEnabled(normalMode);
    savePresetButton.setEnabled(normalMode);
}

void TovaClass::pressCheckFirmware()
{
    auto& midi = controller();
    const bool connected = midi.isKeyboardConnected() || midi.isBootLoaderConnected();
    // Refuses while disconnected, during programming, or while the update question is open, so
    // repeated clicks cannot start a second check.
    if (!connected || midi.fwProgrammingInProgress || update->questionOpen())
        return;
    // Every button goes off before the check starts, so nothing else can be pressed while it runs.
    disableButtons();
    update->checkNewFirmware();
}

// Comes from the controller, not from the model text built in showDeviceInfo.
juce::String TovaClass::firmwareModelName() const
{
    return controller().modelName();
}

void TovaClass::showWorkflowMessage(MessageIcon icon, const juce::String& title, const juce::String& text)
{
    // Without an owner the message is dropped.
    if (owner != nullptr)
        owner->showMessageBox(icon, title, text);
}

// Unlike updateButtonStates, this turns every control off regardless of the connection.
void TovaClass::disableButtons()
{
    for (juce::Component* c :
         {static_cast<juce::Component*>(&checkFirmwareButton), static_cast<juce::Component*>(&resetButton),
          static_cast<juce::Component*>(&keyboardChooser), static_cast<juce::Component*>(&loadPresetButton),
          static_cast<juce::Component*>(&savePresetButton), static_cast<juce::Component*>(&changesLink)})
        c->setEnabled(false);
    if (isWindowsXP)
        rescanButton.setEnabled(false);
}

// The preset controls are hidden because they occupy the progress area's rectangle (see resized).
// The do-not-disconnect warning stays hidden here.
void TovaClass::showProgressArea()
{
    for (juce::Component* c :
         {static_cast<juce::Component*>(&loadPresetButton), static_cast<juce::Component*>(&savePresetButton),
          static_cast<juce::Component*>(&presetsGroup), static_cast<juce::Component*>(&presetFileNameLabel)})
        c->setVisible(false);
    statusLabel.setVisible(true);
    doNotDisconnectLabel.setVisible(false);
    progressBar.setVisible(true);
}

// Reverses showProgressArea, hiding the progress area and restoring the preset controls.
void TovaClass::hideProgressArea()
{
    statusLabel.setVisible(false);
    doNotDisconnectLabel.setVisible(false);
    progressBar.setVisible(false);
    for (juce::Component* c :
         {static_cast<juce::Component*>(&loadPresetButton), static_cast<juce::Component*>(&savePresetButton),
          static_cast<juce::Component*>(&presetsGroup), static_cast<juce::Component*>(&presetFileNameLabel)})
        c->setVisible(true);
}

// Changes only text and colour. Visibility is left to the progress area methods.
void TovaClass::setStatusText(const juce::String& text, juce::Colour colour)
{
    statusLabel.setText(text, juce::dontSendNotification);
    statusLabel.setColour(juce::Label::textColourId, colour);
}

//==============================================================================
void TovaClass::fillKeyboardChooser(int count)
{
    // With fewer than two keyboards the chooser is hidden. If a later entry was selected, the
    // selection goes back to the first one and the connection is reset, so it follows the first
    // keyboard.
    if (count < 2)
    {
        if (keyboardChooser.getSelectedItemIndex() > 0)
        {
            keyboardChooser.setSelectedItemIndex(0, juce::dontSendNotification);
            reconnect();
        }
        keyboardChooser.setVisible(false);
        return;
    }

    // Rebuilt from the controller's port names each time. Item IDs are index + 1 because JUCE
    // combo IDs must be non-zero, and the first keyboard is reselected without notification.
    keyboardChooser.clear(juce::dontSendNotification);
    // The keyboards of the controller's scan, in the order it opens them by chooser index.
    const auto items = keyboardChooserItems(controller().keyboardPortNames());
    for (int i = 0; i < items.size(); ++i)
        keyboardChooser.addItem(items[i], i + 1);
    keyboardChooser.setSelectedItemIndex(0, juce::dontSendNotification);
    keyboardChooser.setVisible(true);
}

int TovaClass::selectedKeyboard() const
{
    // getSelectedItemIndex returns -1 when nothing is selected. jmax turns that into 0, the first
    // keyboard.
    return juce::jmax(0, keyboardChooser.getSelectedItemIndex());
}

void TovaClass::reconnect()
{
    controller().resetConnection(false);
}

//==============================================================================
juce::StringArray TovaClass::midiInputNames() const
{
    juce::StringArray names;
    // Reads the combo's items back in item order, as the port names the user can pick from.
    for (int i = 0; i < midiInCombo.getNumItems(); ++i)
        names.add(midiInCombo.getItemText(i));
    return names;
}

juce::StringArray TovaClass::midiOutputNames() const
{
    juce::StringArray names;
    for (int i = 0; i < midiOutCombo.getNumItems(); ++i)
        names.add(midiOutCombo.getItemText(i));
    return names;
}

void TovaClass::fillPortSelectors(const juce::StringArray& inputs, const juce::StringArray& outputs)
{
    auto fill = [](juce::ComboBox& combo, const juce::StringArray& names)
    {
        combo.clear(juce::dontSendNotification);
        combo.addItemList(names, 1);
        // The first port is preselected without notifying, so filling the lists does not trigger
        // comboBoxChanged and a reconnect.
        combo.setSelectedItemIndex(0, juce::dontSendNotification);
    };
    fill(midiInCombo, inputs);
    fill(midiOutCombo, outputs);
}

int TovaClass::selectedInputPort() const
{
    // -1 for an empty list. Otherwise the selected index, which is itself -1 when nothing is
    // selected.
    return midiInCombo.getNumItems() > 0 ? midiInCombo.getSelectedItemIndex() : -1;
}

int TovaClass::selectedOutputPort() const
{
    return midiOutCombo.getNumItems() > 0 ? midiOutCombo.getSelectedItemIndex() : -1;
}

void TovaClass::clearPortSelectors()
{
    midiInCombo.clear(juce::dontSendNotification);
    midiOutCombo.clear(juce::dontSendNotification);
}

void TovaClass::enableRescan()
{
    rescanButton.setEnabled(true);
}

//==============================================================================
void TovaClass::buttonClicked(juce::Button* button)
{
    auto& midi = controller();
    const bool connected = midi.isKeyboardConnected() || midi.isBootLoaderConnected();
    if (button == &checkFirmwareButton)
    {
        // Over Bluetooth the check is refused with an explanation before any server request is
        // made.
        if (connected && midi.identity().viaBle)
        {
            owner->showMessageBox(MessageIcon::Info, "Firmware update",
                                  "The keyboard must be connected to USB to allow firmware update\n\nPlease "
                                  "disconnect the device from Bluetooth and connect USB cable");
            return;
        }
        pressCheckFirmware();
    }
    else if (button == &resetButton)
        resetToFactory();
    else if (button == &loadPresetButton)
        presets.load();
    else if (button == &savePresetButton)
        presets.save();
    else if (button == &rescanButton && isWindowsXP)
    {
        // A rescan drops any current connection before re-reading the port lists.
        // fillPortSelectors then selects the first port of each list, and nothing is refilled when
        // no port backend is available.
        if (midi.isConnected())
            reconnect();
        if (auto* ports = midi.portBackend())
            fillPortSelectors(ports->inputNames(), ports->outputNames());
    }
}

void TovaClass::comboBoxChanged(juce::ComboBox* combo)
{
    if (combo == &midiInCombo || combo == &midiOutCombo)
    {
        // Port changes reconnect only on XP, where these combos are shown.
        if (isWindowsXP)
            reconnect();
    }
    else if (combo == &keyboardChooser)
    {
        // Reconnects only when the chosen index differs from the controller's selectedDevice, so
        // choosing the current keyboard again does nothing.
        if (keyboardChooser.getSelectedItemIndex() != controller().selectedDevice)
            reconnect();
    }
}

//==============================================================================
void TovaClass::paint(juce::Graphics& g)
{
    drawDevicePanelBackground(g, getLocalBounds());
    // The logo is centred horizontally, 36 px above the bottom. The badge sits in the bottom-right
    // corner with 8 and 6 px margins.
    g.drawImageAt(logo, (getWidth() - logo.getWidth()) / 2, getHeight() - logo.getHeight() - 36);
    g.drawImageAt(badge, getWidth() - badge.getWidth() - 8, getHeight() - badge.getHeight() - 6);
}

void TovaClass::resized()
{
    const int w = getWidth(), h = getHeight();

    keyboardChooser.setBounds(kGroupX, 8, 250, 24);
    identityGroup.setBounds(kGroupX, kGroupY, kGroupW, kGroupH);
    juce::Label* captions[] = {&serialLabel, &firmwareLabel, &bootLoaderLabel, &connectionModeLabel};
    juce::Label* values[] = {&serialValue, &firmwareValue, &bootLoaderValue, &connectionModeValue};
    for (int row = 0; row < 4; ++row)
    {
        captions[row]->setBounds(kCaptionX, kFirstRowY + row * kRowH, kValueX - kCaptionX, kRowH);
        // Values end 12 px inside the group's right edge: 60 + 496 - 218 - 12 = 326 px wide.
        values[row]->setBounds(kValueX, kFirstRowY + row * kRowH, kGroupX + kGroupW - kValueX - 12, kRowH);
    }

    // On XP the right column stacks the port selectors and rescan button above the two action
    // buttons, placed side by side. Otherwise the two buttons stack alone, with the changes link
    // between them.
    if (isWindowsXP)
    {
        midiInLabel.setBounds(kRightX, 55, 74, 24);
        midiInCombo.setBounds(kRightX + 78, 55, 250, 24);
        midiOutLabel.setBounds(kRightX, 95, 74, 24);
        midiOutCombo.setBounds(kRightX + 78, 95, 250, 24);
        rescanButton.setBounds(kRightX, 135, kRightW, 28);
        checkFirmwareButton.setBounds(kRightX, 175, 160, 32);
        resetButton.setBounds(kRightX + 168, 175, 160, 32);
        changesLink.setBounds(kRightX, 211, kRightW, 24);
    }
    else
    {
        checkFirmwareButton.setBounds(kRightX, 55, kRightW, 32);
        changesLink.setBounds(kRightX, 91, kRightW, 24);
        resetButton.setBounds(kRightX, 135, kRightW, 32);
    }

    // Centred horizontally: at the panel's width of 980 the status line starts at x = 170.
    statusLabel.setBounds((w - 640) / 2, kStatusY, 640, 48);
    doNotDisconnectLabel.setBounds((w - 640) / 2, kStatusY + 50, 640, 24);
    progressBar.setBounds((w - 560) / 2, kStatusY + 80, 560, 16);

    // The presets share the space of the progress area: one is hidden while the other shows.
    const juce::Rectangle<int> presets((w - 400) / 2, kStatusY - 16, 400, 110);
    // At width 980 the group spans x 290 to 690 and y 240 to 350, overlapping the status, warning
    // and progress rows that start at 256.
    presetsGroup.setBounds(presets);
    loadPresetButton.setBounds(presets.getX() + 30, presets.getY() + 28, 160, 32);
    // Mirrors the load button: 30 px in from the right edge, so 690 - 190 = 500 at width 980.
    savePresetButton.setBounds(presets.getRight() - 190, presets.getY() + 28, 160, 32);
    presetFileNameLabel.setBounds(presets.getX() + 10, presets.getY() + 70, presets.getWidth() - 20, 24);

    // The version line runs the full width along the bottom 30 px.
    appVersionLabel.setBounds(0, h - 30, w, 24);
}

} // namespace tova
