#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tova
{

class PanelContext;

// The keyboard erases and rewrites its whole register bank before it answers a reset, which
// takes longer than any other request: its reply gets twice the usual ticks.
constexpr int kFactoryResetReplyTicks = 6;

// What the factory reset needs of the window around the device panel. Unset steps are skipped.
struct FactoryResetSteps
{
    std::function<void(const juce::String& text, juce::Colour colour)> setStatus; // the device status line
    std::function<void()> disablePanels; // the device and Bluetooth panels' buttons
    std::function<void()> enablePanels;  // the same buttons back, by their rules
    // After a successful reset, before the read-back: the panels' own view state to its defaults,
    // in this order: Assignments global options, Sensitivity gain editing, the picture's
    // selected control, the Assignments selectors, the curves tab's selection.
    std::function<void()> resetPanelViews;
};

// "Reset to factory": the keyboard restores every register to its default, the panels reset
// their view, and every register is read back. Also started by the controller at the first normal
// connection of a keyboard whose firmware was just upgraded.
class FactoryReset
{
public:
    explicit FactoryReset(PanelContext& panel) : owner(panel) {}

    FactoryResetSteps steps;

    // Sends the reset. 0, 17 when no keyboard is connected, or the send's code (nothing else
    // happens then).
    int start();
    // The keyboard's answer (0) or the exchange's error code.
    void done(int code);

private:
    PanelContext& owner;
};

} // namespace tova
