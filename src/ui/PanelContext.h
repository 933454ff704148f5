#pragma once

#include "core/AssignmentTable.h"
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

    // The assignments the keyboard holds, as far as the Assignments page knows; nullptr when
    // there is no such page. Live playing is matched against them.
    virtual const AssignmentTable* keyboardAssignments() const { return nullptr; }

    // The busy overlay of the expression pedal calibration: its progress (count of 120 pedal
    // values), and its end (which also brings the other panels' buttons back).
    virtual void showPedalCalibrationProgress(int sampleCount) { juce::ignoreUnused(sampleCount); }
    virtual void hideBusyOverlay() {}
};

// Enables or disables a whole parameter panel and shows it at full or 70% opacity, so that a
// panel without a keyboard to edit reads as unavailable.
void setPanelEnabledLook(juce::Component& panel, bool enabled);

} // namespace tova
