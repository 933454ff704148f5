#pragma once

#include "core/RegisterMap.h"

#include <array>
#include <vector>

namespace tova
{

// One row of the Timings panel: the register it edits, its range and its factory default, in ms.
// Every row starts at kTimingMinimumMs and moves in steps of the keyboard's time step.
struct TimingRow
{
    uint8_t RegisterMap::*field;
    int maximumMs;
    int defaultMs;
};

constexpr int kTimingMinimumMs = 10;
constexpr int kTimingRowCount = 6;

// The rows as the panel shows them, top to bottom.
constexpr std::array<TimingRow, kTimingRowCount> kTimingRows{{
    {&RegisterMap::regNoteToNoteLockTime, 200, 60},
    {&RegisterMap::regNoteToAftertouchLockTime, 400, 120},
    {&RegisterMap::regNoteOnToNoteOffTime, 300, 30},
    {&RegisterMap::regSmoothNoteTriggerTime, 200, 16},
    {&RegisterMap::regAftertouchPeriodTime, 200, 16},
    {&RegisterMap::regModPitchPeriodTime, 200, 16},
}};

// The rows in the order the keyboard's full read visits the six registers; "Read all" and
// "Reset all to default" use the same order.
constexpr std::array<int, kTimingRowCount> kTimingTransferRows{0, 2, 1, 4, 5, 3};

// The register index of a row in this map.
int timingRegister(const RegisterMap& map, int row);

// The row that edits this register, or -1 when it is not a timing register.
int timingRowOfRegister(const RegisterMap& map, int registerIndex);

// The six register indices in transfer order.
std::vector<int> timingRegisterList(const RegisterMap& map);

// Slider range of a row: minimum, maximum and the step the keyboard accepts.
struct TimingRange
{
    int minimum = kTimingMinimumMs;
    int maximum = 0;
    int step = 2;
};
TimingRange timingRange(const RegisterMap& map, int row);

// The register word for a slider position: whole milliseconds, truncated (never negative).
uint32_t timingWordFromSlider(double sliderValue);

} // namespace tova
