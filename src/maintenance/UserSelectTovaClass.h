#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tova
{

// "The connected device is:": a keyboard found in its boot loader (from 1.5 on) does not say
// which model it is, so the user picks it, preselected from the server's product name for its
// serial. A choice tells onChoice the model (key count, Air); "Continue" is enabled once a model
// is chosen and calls onContinue.
class UserSelectTovaClass : public juce::Component, public juce::Button::Listener
{
public:
    UserSelectTovaClass();
    ~UserSelectTovaClass() override;

    // Chooses the model a product name names ("Tova37-BT"...); a text without "Tova" chooses
    // nothing.
    void preselect(const juce::String& productName);

    std::function<void(int keyCount, bool isAir)> onChoice;
    std::function<void()> onContinue;

    void paint(juce::Graphics&) override;
    void resized() override;
    void buttonClicked(juce::Button*) override;

    juce::Label titleLabel, selectLabel, connectedLabel, warningLabel;
    juce::ToggleButton tova25USBChoice, tova25BLEChoice, tova37USBChoice, tova37BLEChoice;
    juce::TextButton continueButton;

private:
    struct Choice
    {
        juce::ToggleButton* button;
        int keyCount;
        bool isAir;
    };
    Choice choices[4];
};

} // namespace tova
