#pragma once

#include "core/TimingRules.h"
#include "device/ControllerHost.h"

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
                    private juce::Timer,
                    private juce::Slider::Listener,
                    private juce::Button::Listener
{
public:
    explicit TimingClass(PanelContext* owner);
    ~TimingClass() override;

    static constexpr int kDebounceMs = 500;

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
    void debounceExpired();
    bool isDebounceRunning() const { return isTimerRunning(); }
    const std::vector<int>& pendingWrites() const { return pendingRegisters; }

    juce::Slider& sliderForRow(int row) { return *rows[size_t(row)].slider; }
    juce::Label& labelForRow(int row) { return *rows[size_t(row)].name; }
    juce::TextButton& resetButton() { return resetAllButton; }
    juce::TextButton& readButton() { return readAllButton; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    struct Row
    {
        std::unique_ptr<juce::Slider> slider;
        std::unique_ptr<juce::Label> name;
        std::unique_ptr<juce::Label> unit;
    };

    void timerCallback() override { debounceExpired(); }
    void sliderValueChanged(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;

    MidiController& controller() const;
    void applyDefaultsFor(const RegisterMap& map);
    int rowOfSlider(const juce::Slider* slider) const;
    void showRow(int row, uint32_t value);
    void restoreAfterFailedWrite(int failedRegister);
    void forgetPending(int registerIndex);

    PanelContext* owner;
    std::array<Row, kTimingRowCount> rows;
    juce::Label warningLabel;
    juce::TextButton resetAllButton, readAllButton;
    juce::Image background, emblem;

    // Registers moved since the last write, in the order first moved. Every one is written when
    // the delay ends, so moving a second slider within the delay never drops the first edit.
    std::vector<int> pendingRegisters;

    // What the keyboard holds for each row as far as the panel knows (last read or confirmed
    // write; the factory defaults until then): a failed write shows these again.
    std::array<uint32_t, kTimingRowCount> keyboardValues{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TimingClass)
};

} // namespace tova
