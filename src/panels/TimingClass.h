#pragma once

#include "core/TimingRules.h"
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

// The "Timings" tab: one slider per timing register of the keyboard's key scanning, in ms.
// Slider moves are written 500 ms after the last one; the buttons read the six registers back
// or write the factory defaults.
class TimingClass : public juce::Component,
                    public RegisterOwner,
                    private RegisterView,
                    private juce::Slider::Listener,
                    private juce::Button::Listener
{
public:
    explicit TimingClass(PanelContext* owner);
    ~TimingClass() override;

    static constexpr int kDebounceMs = RegisterEdits::kDebounceMs;

    // Slider ranges at the keyboard's current time step, every slider at its factory default.
    void applyDefaults();
    void readAll();  // "Read all from Tova"
    void resetAll(); // "Reset all to default": defaults, then written at once

    // RegisterOwner
    void parameterReceived(int registerIndex, const uint32_t* values, int words, int code) override;
    void parameterWritten(int registerIndex, int code) override;
    int valueForRegister(int registerIndex, uint32_t* values) override;

    // The end of the debounce delay: writes the registers moved since the last write. The timer
    // calls it in the program; tests call it directly.
    void debounceExpired() { edits.debounceExpired(); }
    bool isDebounceRunning() const { return edits.isWaiting(); }
    const std::vector<int>& pendingWrites() const { return edits.pendingWrites(); }

    juce::Slider& sliderForRow(int row) { return *rows[size_t(row)].slider; }
    juce::Label& labelForRow(int row) { return *rows[size_t(row)].name; }
    juce::TextButton& resetButton() { return resetAllButton; }
    juce::TextButton& readButton() { return readAllButton; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void enablementChanged() override { edits.keyboardMayHaveChanged(); }

private:
    struct Row
    {
        std::unique_ptr<juce::Slider> slider;
        std::unique_ptr<juce::Label> name;
        std::unique_ptr<juce::Label> unit;
    };

    void sliderValueChanged(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;

    MidiController& controller() const;
    void applyDefaultsFor(const RegisterMap& map);
    int rowOfSlider(const juce::Slider* slider) const;
    void showRow(int row, uint32_t value);

    // RegisterView
    void showRegister(int registerIndex, const std::vector<uint32_t>& words) override;
    std::vector<uint32_t> factoryWords(int registerIndex) const override;

    PanelContext* owner;
    std::array<Row, kTimingRowCount> rows;
    juce::Label warningLabel;
    juce::TextButton resetAllButton, readAllButton;
    juce::Image background, emblem;

    // Every register moved within the delay is written once with its last value, so moving a
    // second slider never drops the first edit; a failed write shows what the keyboard holds.
    RegisterEdits edits{*owner, *this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TimingClass)
};

} // namespace tova
