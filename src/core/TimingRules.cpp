/*
 * Reads the Timings panel's register indices out of a map through the member pointers in
 * kTimingRows, finds the row of a register, lists the registers in transfer order and builds
 * slider ranges and register words.
 */
#include "core/TimingRules.h"

namespace tova
{

int timingRegister(const RegisterMap& map, int row)
{
    if (row < 0 || row >= kTimingRowCount)
        return kAbsent;
    return map.*kTimingRows[size_t(row)].field;
}

int timingRowOfRegister(const RegisterMap& map, int registerIndex)
{
    // kAbsent is refused first so that rows absent from this map never match it.
    if (registerIndex < 0 || registerIndex == kAbsent)
        return -1;
    for (int row = 0; row < kTimingRowCount; ++row)
        if (timingRegister(map, row) == registerIndex)
            return row;
    return -1;
}

std::vector<int> timingRegisterList(const RegisterMap& map)
{
    std::vector<int> list;
    for (int row : kTimingTransferRows)
        list.push_back(timingRegister(map, row));
    return list;
}

TimingRange timingRange(const RegisterMap& map, int row)
{
    TimingRange range;
    if (row >= 0 && row < kTimingRowCount)
        range.maximum = kTimingRows[size_t(row)].maximumMs;
    // A map with no positive time step gets step 1, never 0.
    range.step = map.timeStep > 0 ? map.timeStep : 1;
    return range;
}

uint32_t timingWordFromSlider(double sliderValue)
{
    if (!(sliderValue > 0.0)) // negative or NaN
        return 0;
    return uint32_t(sliderValue);
}

} // namespace tova
