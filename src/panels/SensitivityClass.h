#pragma once

#include "core/GainRules.h"
#include "core/KeyboardFeatures.h"
#include "core/LiveMatching.h"
#include "device/ControllerHost.h"
#include "ui/RegisterEdits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace tova
{

class PanelContext;
class MidiController;
class SensitivityGraphics;

// The "Sensitivity" tab: noise floor, AD filter and AD speed, and the gain of every key, pad
// and the expression pedal, edited on the gain picture: the user selects controls and moves the
// "Selected key(s) gain" slider. Slider moves are written 500 ms after the last one, the combo
// boxes at once; a failed write shows what the keyboard holds again. While the tab shows, what
// the keyboard plays is echoed on the picture.
class SensitivityClass : public juce::Component,
                         public RegisterOwner,
                         private RegisterView,
                         private juce::ComboBox::Listener,
                         private juce::Slider::Listener,
                         private juce::Button::Listener
{
public:
    explicit SensitivityClass(PanelContext* owner);
    ~SensitivityClass() override;

    static constexpr int kDebounceMs = RegisterEdits::kDebounceMs;
    static constexpr int kMaxControls = 41; // 37 keys, 3 pads, the expression pedal

    // The shell, after an identification or a disconnection: picture, combo items, gain slider.
    void layoutForModel();
    // The shell's calibration overlay went up: the panel's controls are locked meanwhile.
    void startPedalCalibrationView() { setCalibrationLock(true); }
    // After a factory reset: slider at 100, nothing selected.
    void factoryResetDone();

    void applyDefaults();
    void readAll();  // "Read all from Tova"
    void resetAll(); // "Reset all to default": defaults, written at once
    void toggleSelectAll();
    void updateGainSlider();
    void setCalibrationLock(bool locked);

    // RegisterOwner
    void parameterReceived(int registerIndex, const uint32_t* values, int words, int code) override;
    void parameterWritten(int registerIndex, int code) override;
    int valueForRegister(int registerIndex, uint32_t* values) override;

    // Live playing (the controller's listener while the tab shows; tests and benchmarks call it).
    void liveMessage(const uint8_t* bytes, int size);
    bool isListeningToLivePlaying() const { return listening; }

    // What the picture reads and asks.
    bool isSelected(int control) const;
    void toggleSelection(int control);
    uint32_t deviceGain(int control) const;
    uint32_t pendingGain(int control) const;
    bool isKey(int control) const { return control >= 0 && control < map.keyCount; }
    int keyGainOffset() const { return map.keyGainOffset; }
    int pedalControl() const; // -1 when the pedal's gain is not on this keyboard
    bool pedalPresent() const { return feats.pedals; }
    bool pedalOffsetPresent() const { return feats.pedalOffset; }
    bool isAirModel() const { return feats.isAir; }
    bool keyboardConnected() const;
    PanelContext& context() const { return *owner; }
    void pedalOffsetMoved();
    // The calibration's result (or what it restores): the pedal's gain and offset, written at once.
    void writePedal(uint32_t gainRegister, int pedalOffset);
    // What the keyboard holds for the pedal, as last read or confirmed.
    gain::PedalCalibration keyboardPedal() const;

    // The end of the debounce delay (the timer in the program; tests call it directly).
    void debounceExpired() { edits.debounceExpired(); }
    bool isDebounceRunning() const { return edits.isWaiting(); }
    const std::vector<int>& pendingWrites() const { return edits.pendingWrites(); }

    SensitivityGraphics& picture() const { return *graphics; }
    juce::Viewport& pictureView() { return viewport; }
    juce::Slider& gainSlider() { return selectedGain; }
    juce::Slider& noiseFloorSlider() { return noiseFloor; }
    juce::ComboBox& filterCombo() { return adcFilter; }
    juce::ComboBox& speedCombo() { return adcSpeed; }
    juce::Label& noKeySelectedLabel() { return noKeyLabel; }
    juce::TextButton& selectAllButton() { return selectAll; }
    juce::TextButton& resetButton() { return resetAllButton; }
    juce::TextButton& readButton() { return readAllButton; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override { updateLiveListening(); }
    void enablementChanged() override { edits.keyboardMayHaveChanged(); }

private:
    void comboBoxChanged(juce::ComboBox* combo) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;

    // RegisterView
    void showRegister(int registerIndex, const std::vector<uint32_t>& words) override;
    std::vector<uint32_t> factoryWords(int registerIndex) const override;

    MidiController& controller() const;
    void gainChanged(int percent);
    void deselectAll();
    void setSelected(int control, bool on);
    int controlOfRegister(int registerIndex) const;
    int gainRegisterOf(int control) const;
    uint32_t defaultGain(int control) const;
    bool isPending(int registerIndex) const;
    std::vector<int> registerList() const;
    void setImageWord(int registerIndex, uint32_t word);
    void applyModelEnabling();
    void updateLiveListening();

    PanelContext* owner;
    bool linked = false; // the shell has linked its controller (layoutForModel ran)
    RegisterMap map;
    KeyboardFeatures feats;
    LiveMatchState liveState;
    bool listening = false;
    bool listenerInstalled = false;
    std::shared_ptr<SensitivityClass*> liveToken = std::make_shared<SensitivityClass*>(this);
    bool locked = false;

    std::array<uint8_t, kMaxControls> selectionFlags{};
    std::array<uint32_t, kMaxControls> deviceGains{};
    std::array<uint32_t, kMaxControls> pendingGains{};
    bool selectAllNext = true;

    juce::GroupComponent globalGroup;
    juce::Label warningLabel, noiseFloorLabel, filterLabel, speedLabel, gainsTitle, gainsHint;
    juce::Slider noiseFloor, selectedGain;
    juce::ComboBox adcFilter, adcSpeed;
    juce::Viewport viewport;
    SensitivityGraphics* graphics = nullptr; // owned by the viewport
    juce::Label gainLabel, percentLabel, noKeyLabel;
    juce::TextButton resetAllButton, readAllButton, selectAll;
    juce::Image background;

    RegisterEdits edits{*owner, *this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SensitivityClass)
};

} // namespace tova
