#pragma once

#include "sim/BankLayout.h"

#include <array>

namespace tova::sim
{

// The words a register holds when the keyboard leaves the factory (and after a factory reset).
std::vector<uint32_t> factoryWords(const KeyboardModel& model, const RegisterSlot& slot);

// The shipped user curves 1-4 (0-3); the aftertouch user curve ships as user curve 4.
const std::array<uint8_t, 128>& factoryUserCurve(int curve);

// A curve as 32 words: word i holds points 4i .. 4i+3, point 4i in the top byte.
std::vector<uint32_t> packCurve(const std::array<uint8_t, 128>& points);

// The five-byte default assignment of a control code, packed into the register's two words.
std::vector<uint32_t> factoryAssignment(int controlCode);

// Factory timings in ms, by register kind; 0 for a kind that is not a timing.
uint32_t factoryTiming(RegisterKind kind);

} // namespace tova::sim
