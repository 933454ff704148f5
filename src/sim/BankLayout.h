#pragma once

#include "sim/KeyboardModel.h"

#include <vector>

namespace tova::sim
{

// The keyboard's own view of its parameter bank: what each register holds and where it sits in
// flash. Kept apart from the editor's register map on purpose, so that a fault in either shows up
// as a disagreement.
enum class RegisterKind : uint8_t
{
    UserCurve,
    Gain,
    ExprPedalGain,
    MidiConfig,
    VelocityCurveIndex,
    NoteToNoteLockTime,
    NoteToAftertouchLockTime,
    AftertouchPeriodTime,
    ModPitchPeriodTime,
    SmoothNoteTriggerTime,
    NoteOnToNoteOffTime,
    NoiseFloor,
    AdcFilter,
    OnOffCurveValue,
    Assign,
    MiscOptions,
    AftertouchCurve,
};

// Fixed codes of the controls other than keys (keys are 0 .. N-1). Assignment and gain registers
// carry the control's code, which does not move with the model.
namespace control
{
constexpr int kPitchMinus = 37, kPitchPlus = 38, kMod = 39, kExprPedal = 40;
constexpr int kOctUp = 41, kOctDown = 42, kSustain = 43, kSustainPedal = 44;
} // namespace control

struct RegisterSlot
{
    RegisterKind kind;
    int element; // user curve 0-3, or the control code of a gain or an assignment
    int words;
    uint32_t address; // byte address in the keyboard's flash
};

constexpr uint32_t kBankBase = 0x08080000u;
constexpr int kBankCapacityWords = 303; // the largest bank: a 37-key USB keyboard with firmware 2.1

// The registers of this keyboard in index order.
std::vector<RegisterSlot> buildBankLayout(const KeyboardModel& model);

} // namespace tova::sim
