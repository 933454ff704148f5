#pragma once

#include "device/ControllerHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tova
{

class MidiController;

// What a tab page needs of the window that holds it: the keyboard link and the message boxes.
// Pages know nothing else of the shell, so the shell can change without touching them.
class PanelContext
{
public:
    virtual ~PanelContext() = default;

    virtual MidiController& controller() const = 0;
    virtual void showMessageBox(MessageIcon icon, const juce::String& title, const juce::String& text) = 0;
};

// Enables or disables a whole parameter panel and shows it at full or 70% opacity, so that a
// panel without a keyboard to edit reads as unavailable.
void setPanelEnabledLook(juce::Component& panel, bool enabled);

} // namespace tova
