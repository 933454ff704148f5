#pragma once

#include "core/AssignmentRecord.h"

namespace tova
{

// The items of the Assignments panel's per-control lists, by field value (the item index).
// An out-of-range value, as a keyboard's register may hold, gives an empty text.
juce::String messageItem(int messageKind);       // "None", "Note", "Control Change", ... "Pitch -"
juce::String initialValueItem(int initialValue); // "Min", "Max"
juce::String curveItem(int curve);               // "User 1" ... "User 4", "Linear", "On/Off"
// The mode list of a control category (see controlCategory): "Switch"/"Push" for the switch
// controls, "Single"/"Continuous" for the others.
juce::String modeItem(int category, int mode);

constexpr int kMessageItemCount = 6;
constexpr int kCurveItemCount = 6;

} // namespace tova
