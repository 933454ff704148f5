#pragma once

#include "core/KeyboardFeatures.h"

#include <cstdint>

namespace tova
{

// The global MIDI options word (regMidiConfig):
//   bits 0-3 MIDI channel, 4-7 aftertouch type, 8 transpose, 9 first aftertouch value,
//   10 aftertouch follows curve, 11 Pitch functions.
// Each field above the channel exists from a firmware generation on (see KeyboardFeatures).
struct MidiConfig
{
    int globalChannel = 0;  // the global channel list (old firmware's only MIDI setting)
    int controlChannel = 0; // the selected control's channel list
    int aftertouchType = 1; // 0 None, 1 Poly. key pressure, 2 Channel pressure
    bool transpose = false;
    int firstAftertouchValue = 1; // 0 Zero, 1 Note velocity
    bool aftertouchFollowsCurve = false;
    bool pitchFunctions = false;
};

// The word written to the keyboard: only the fields its firmware knows. From firmware 1.2 on the
// channel comes from the per-control list (the global channel applies to every control there).
uint32_t composeMidiConfig(const MidiConfig& config, const KeyboardFeatures& features);

// The word kept in the register image after a successful write: the global channel and every
// field, whatever the firmware.
uint32_t midiConfigImageWord(const MidiConfig& config);

// A word read from the keyboard: the fields its firmware knows replace those of current; the
// others keep their values. The word's channel goes to the global channel list.
MidiConfig decomposeMidiConfig(uint32_t word, const KeyboardFeatures& features, const MidiConfig& current);

} // namespace tova
