#pragma once

#include "core/RegisterMap.h"

#include <array>

namespace tova
{

// The miscellaneous options register: MIDI Out routing on USB keyboards, auto shutdown on Air
// keyboards. Bit 0 and bits 7-31 are always written 0.
constexpr uint32_t kForwardComputerBit = 1u << 1; // computer messages repeated on MIDI Out
constexpr uint32_t kForwardKeyboardBit = 1u << 2; // keyboard messages repeated on MIDI Out
constexpr int kAutoShutdownShift = 3;
constexpr uint32_t kAutoShutdownMask = 0x0Fu; // bits 3-6

// Auto shutdown choices: the value of bits 3-6 is the item's position.
constexpr std::array<const char*, 8> kAutoShutdownChoices{
    "5 Minutes", "10 Minutes", "15 Minutes", "30 Minutes", "45 Minutes", "1 Hour", "2 Hours", "Never"};
constexpr int kAutoShutdownDefault = 2; // 15 minutes
constexpr int kAutoShutdownNever = 7;

// What the Misc panel can edit on a keyboard.
enum class MiscLevel
{
    Unavailable,  // no usable register: the controls are shown disabled
    MidiRouting,  // USB keyboards: the two forward toggles
    AutoShutdown, // Air keyboards: the shutdown delay
};

// The register exists from boot loader 1.5 on, but the keyboard accepts writes to it (and the
// full read visits it) only above 1.5: a 1.5 boot loader gets the "not available" state too,
// so that no control can start a write the keyboard would refuse.
MiscLevel miscLevel(const RegisterMap& map);

struct MiscOptions
{
    bool forwardComputer = false;
    bool forwardKeyboard = true;
    int autoShutdown = kAutoShutdownDefault; // 0-15; 0-7 name a choice
};

// Factory state of the panel's controls.
inline MiscOptions defaultMiscOptions()
{
    return {};
}

// The word to write: only the fields of the model's kind, every other bit 0.
uint32_t composeMiscWord(const MiscOptions& options, bool isAir);

// Every field the word carries; the caller uses those of the model's kind.
MiscOptions decomposeMiscWord(uint32_t word);

} // namespace tova
