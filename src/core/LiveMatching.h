#pragma once

#include "core/AssignmentTable.h"
#include "core/RegisterMap.h"

#include <cstdint>

namespace tova
{

// What the live matching remembers between messages: the kind of the last pitch movement, so
// that the pitch wheel's return to the centre (which says no direction) goes to the control that
// moved it. Starts over at every identification.
struct LiveMatchState
{
    static constexpr uint8_t kNoPitch = 255;
    uint8_t lastPitchKind = kNoPitch;
};

// The control that sent a message, and how hard it was played.
struct LiveMatch
{
    int control = -1; // control index, -1 when no control sends this message
    int percent = 0;  // 0-100
};

// Which controls a keyboard offers to the matching: the pedal inputs take part only on a model
// that has them (not an Air model).
struct LiveMatchControls
{
    int padControlCount = 0; // keys, then Pitch -, Pitch +, Mod
    uint8_t ctlExprPedal = kAbsent, ctlSustainPedal = kAbsent, ctlSustain = kAbsent;
    bool isAir = true;
};
LiveMatchControls liveMatchControls(const RegisterMap& map);

// Finds the control whose assignment sends this message (the status byte and up to two data
// bytes; `size` is how many of them there are). Note on and controller messages give their value
// as a percentage of 127; the pitch wheel gives its distance from the centre. Note off, pressure
// and program change match nothing (a program change forgets the last pitch movement). The first
// control in search order wins: keys and pads by index, the expression pedal, the sustain pedal,
// the SUSTAIN button.
LiveMatch matchEvent(const AssignmentTable& table, const LiveMatchControls& controls, LiveMatchState& state,
                     const uint8_t* bytes, int size);

} // namespace tova
