#pragma once

#include "core/RegisterMap.h"

#include <vector>

namespace tova
{

// Every register the keyboard's settings consist of, in the order a full read visits them:
// sensitivity, misc options, timings, MIDI configuration, assignments, curves. Presets save and
// load exactly these registers. Registers the map does not have are never listed.
std::vector<int> fullRegisterList(const RegisterMap& map, const DeviceIdentity& identity);

} // namespace tova
