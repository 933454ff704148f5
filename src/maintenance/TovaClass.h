#pragma once

#include "device/HostRoles.h"
#include "maintenance/FactoryReset.h"
#include "maintenance/FirmwareUpdate.h"
#include "maintenance/PresetFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tova
{

class PanelContext;
class MidiController;

// The device tab: which keyboard is connected and how, its serial number and versions, the
// chooser shown when several keyboards are attached, the buttons of the firmware update, the
// factory reset and the preset files, and (Windows XP only) the MIDI port selectors. It owns
// no device state: everything it shows is read from the controller. It is the controller's
// chooser: the keyboard chooser and the Windows XP port selectors are its own.
class TovaClass : public juce::Component,
                  public juce::Button::Listener,
                  public juce::ComboBox::Listener,
                  public ChooserRole
{
public:
    explicit TovaClass(PanelContext* owner);
    ~TovaClass() override;

    // Connection display.
    void showDeviceInfo();
    void showNotConnected();
    void updateButtonStates();
    void disableButtons();
    void showProgressArea();
    void hideProgressArea();
    void setStatusText(const juce::String& text, juce::Colour colour);
    void hideDoNotDisconnect() { doNotDisconnectLabel.setVisible(false); }

    // Keyboard chooser: filled after each port scan with the number of keyboards found.
    void fillKeyboardChooser(int count) override;
    int selectedKeyboard() const override;

    // Windows XP port selectors.
    juce::StringArray midiInputNames() const;
    juce::StringArray midiOutputNames() const;
    void fillPortSelectors(const juce::StringArray& inputs, const juce::StringArray& outputs);
    int selectedInputPort() const;
    int selectedOutputPort() const;
    void clearPortSelectors();
    void enableRescan();

    // The same selectors as the controller asks for them.
    bool xpPortListsEmpty() override { return midiInputNames().isEmpty() || midiOutputNames().isEmpty(); }
    void xpFillPortSelectors(const juce::StringArray& inputs, const juce::StringArray& outputs) override
    {
        fillPortSelectors(inputs, outputs);
    }
    int xpSelectedInput() override { return selectedInputPort(); }
    int xpSelectedOutput() override { return selectedOutputPort(); }
    void xpClearPortSelectors() override { clearPortSelectors(); }
    void xpOfferRescan() override
    {
        showNotConnected();
        enableRescan();
    }

    // Factory reset: the button, and the controller's automatic one after a firmware upgrade.
    int resetToFactory() { return factoryReset.start(); }
    void resetDone(int code) { factoryReset.done(code); }

    // The firmware update and what it needs of the panel.
    FirmwareUpdate& firmwareUpdate() { return *update; }
    // "Check new firmware" as if clicked (a keyboard found in its old boot loader).
    void pressCheckFirmware();
    MidiController& controllerForWorkflows() const { return controller(); }
    juce::String firmwareModelName() const;
    void showWorkflowMessage(MessageIcon icon, const juce::String& title, const juce::String& text);

    const bool isWindowsXP;
    juce::MemoryBlock firmwareImage; // the last downloaded firmware image
    double progress = 0.0;           // the firmware progress bar's value

    void paint(juce::Graphics&) override;
    void resized() override;
    void buttonClicked(juce::Button*) override;
    void comboBoxChanged(juce::ComboBox*) override;

    // Children, by their role; tests and the workflows reach them here.
    juce::GroupComponent identityGroup, presetsGroup;
    juce::Label serialLabel, firmwareLabel, bootLoaderLabel, connectionModeLabel;
    juce::Label serialValue, firmwareValue, bootLoaderValue, connectionModeValue;
    juce::TextButton checkFirmwareButton, resetButton, rescanButton, loadPresetButton, savePresetButton;
    juce::Label statusLabel, doNotDisconnectLabel, appVersionLabel, presetFileNameLabel;
    juce::Label midiInLabel, midiOutLabel;
    juce::ComboBox midiInCombo, midiOutCombo, keyboardChooser;
    juce::HyperlinkButton changesLink;
    juce::ProgressBar progressBar{progress};

private:
    MidiController& controller() const;
    void reconnect(); // detection starts over with the chosen keyboard or ports

    PanelContext* owner;
    std::unique_ptr<FirmwareUpdate> update = std::make_unique<FirmwareUpdate>(*this);
    juce::Image badge, logo;
    juce::GlowEffect wirelessGlow; // keeps the blue wireless mode legible on the dark panel

public:
    // The preset buttons and file-name line, and the factory reset (the shell fills its steps);
    // after owner, which they use.
    PresetFiles presets{*owner, presetFileNameLabel};
    FactoryReset factoryReset{*owner};
};

} // namespace tova
