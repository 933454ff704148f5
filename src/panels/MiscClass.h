#pragma once

#include "core/MiscOptions.h"
#include "device/ControllerHost.h"
#include "ui/RegisterEdits.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tova
{

class PanelContext;
class MidiController;

// The "Misc." tab: the miscellaneous options register. USB keyboards choose what their MIDI Out
// cable repeats, Air keyboards after how long they switch themselves off. Every change is
// written at once. Keyboards that cannot take the register see the controls disabled and a note
// saying so. The motion-sensor controls exist for the keyboards that have one but stay hidden.
class MiscClass : public juce::Component,
                  public RegisterOwner,
                  private RegisterView,
                  private juce::Button::Listener,
                  private juce::ComboBox::Listener
{
public:
    explicit MiscClass(PanelContext* owner);
    ~MiscClass() override;

    // Shows the controls the connected keyboard has (called by the shell after identification).
    void applyFirmwareLevel();
    // Factory state of the controls, without writing anything.
    void applyDefaults();
    void readAll();  // "Read all from Tova"
    void resetAll(); // "Reset all to default": defaults, then written at once

    // RegisterOwner
    void parameterReceived(int registerIndex, const uint32_t* values, int words, int code) override;
    void parameterWritten(int registerIndex, int code) override;
    int valueForRegister(int registerIndex, uint32_t* values) override;

    juce::ToggleButton& forwardKeyboardToggle() { return enableMergerKeyboard; }
    juce::ToggleButton& forwardComputerToggle() { return enableMergerHost; }
    juce::ComboBox& autoShutdownCombo() { return autoShutdownComboBox; }
    juce::TextButton& resetButton() { return resetAllButton; }
    juce::TextButton& readButton() { return readAllButton; }
    juce::Label& notAvailableNote() { return notAvailableLabel; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void enablementChanged() override { edits.keyboardMayHaveChanged(); }

    // A change that found the keyboard busy waits for it; the wait's end (tests call it).
    void retryExpired() { edits.debounceExpired(); }
    bool isWriteWaiting() const { return edits.isWaiting(); }

private:
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* combo) override;

    MidiController& controller() const;
    void applyLevel(const RegisterMap& map);
    bool isAirLayout() const;
    MiscOptions optionsFromControls() const;
    void showOptions(const MiscOptions& options);
    void showKeyboardWord(uint32_t word);
    void writeOptions();

    // RegisterView
    void showRegister(int registerIndex, const std::vector<uint32_t>& words) override;
    std::vector<uint32_t> factoryWords(int registerIndex) const override;

    PanelContext* owner;

    juce::GroupComponent groupComponentMidiRouting;
    juce::ToggleButton enableMergerKeyboard, enableMergerHost;
    juce::GroupComponent groupComponentPowerSaving;
    juce::Label labelPowerSaving;
    juce::ComboBox autoShutdownComboBox;
    juce::Label notAvailableLabel;
    juce::TextButton resetAllButton, readAllButton;
    juce::GroupComponent groupComponentMotionSensor;
    juce::ToggleButton enableMotionSensor;
    juce::TextButton calibrateMotionSensor;
    juce::Image background, emblem;

    // Writes wait while another transfer runs; a failed one shows what the keyboard holds.
    RegisterEdits edits{*owner, *this};

    // The shutdown value of that word, kept when no choice names it so that writing the
    // routing bits of another field never invents one.
    int keyboardAutoShutdown = kAutoShutdownDefault;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MiscClass)
};

} // namespace tova
