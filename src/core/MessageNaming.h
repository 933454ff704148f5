#pragma once

#include "core/AssignmentRecord.h"

#include <vector>

namespace tova
{

// Note n as a two-character pitch and a two-character octave: 60 is " C5 ", 61 "C#5 ", 127 " G10".
// Middle C is in octave 5.
juce::String noteName(int note);

// The controller's name, "Undefined" where the MIDI table names none.
juce::String controllerName(int controller);

// The number list of a message kind: "Note 60 [ C5 ]", "CC7: Volume coarse", "Program 0" for the
// 128 numbers of notes, controllers and programs; the single entry "None" for the other kinds.
std::vector<juce::String> numberListEntries(int messageKind);

// The bytes a control sends, as the panel shows them: "90 3C vv (vv=value)" for a note on
// channel 1 and so on; "No message" for kind None.
juce::String messagePattern(int messageKind, int channel, int number);

// Aftertouch types of the global list (regMidiConfig bits 4-7).
enum class AftertouchType
{
    None = 0,
    PolyKeyPressure = 1,
    ChannelPressure = 2,
};

// The aftertouch bytes that follow the control's message; "No message" for kind None or no
// aftertouch.
juce::String aftertouchPattern(int messageKind, int aftertouchType, int channel, int number);

// The texts under the min/max slider, and what the texts' rule disables.
struct RangeTexts
{
    bool apply = true; // false: leave the labels as they are
    juce::String first, second;
    bool sliderDisabled = false;
    bool curveListDisabled = false;
};

// messageKind -1 = no kind selected. switchLike: a control at index N + 3 or above (OCT+, OCT-,
// SUSTAIN, pedals), whose Note sends a single velocity.
RangeTexts rangeTexts(int messageKind, int curve, bool controlSelected, bool switchLike, int minValue,
                      int maxValue);

} // namespace tova
