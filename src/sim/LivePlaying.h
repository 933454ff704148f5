#pragma once

#include "sim/RegisterBank.h"
#include "sim/SimFrames.h"

namespace tova::sim
{

// What the keyboard sends when a control is played, by the assignment in its own register bank.
// Controls are named by the keyboard's codes: keys 0 .. N-1, then control::kPitchMinus ..
// control::kSustainPedal. value is the strength 0-127 the control's sensor reports; the
// assignment's range maps it onto minimum .. maximum (reversed when the record starts at Max).
//   note:            value > 0 -> note on with that velocity (at least 1); 0 -> note off
//   controller:      the mapped value
//   program change:  the program number on press (value > 0)
//   pitch up / down: bend away from the centre by the value; 0 -> back to the centre (8192)
// An absent control or an empty assignment sends nothing.
Messages playControl(const RegisterBank& bank, int controlCode, int value);

// Letting go of the control: note off, the controller's resting value, the pitch centre.
Messages releaseControl(const RegisterBank& bank, int controlCode);

// "5", "pitch-", "pitch+", "mod", "expr", "oct+", "oct-", "sustain", "pedal" -> a control code,
// or -1 for a name the keyboard has no control for.
int controlCodeFromName(const juce::String& name, int keyCount);

// One played step of a --play script: "5:100" plays control 5 at 100, "5:0" or "5:off" releases.
struct PlayStep
{
    int controlCode = -1;
    int value = 0;
    bool release = false;
};

// Parses "5:100,5:0,sustain:127,sustain:off". False with the reason in error when malformed.
bool parsePlayScript(const juce::String& script, int keyCount, std::vector<PlayStep>& out,
                     juce::String& error);

// A short phrase that touches every kind of control of a default keyboard: three keys, the
// pitch wheel both ways, the modulation, the sustain button.
std::vector<PlayStep> demoPhrase();

} // namespace tova::sim
