#pragma once

#include "core/RegisterMap.h"

namespace tova
{

// The panel that turns a register into controls and back.
enum class RegisterGroup
{
    None, // no owner: reading it only advances the queue, writing it is refused
    Timings,
    Misc,
    Sensitivity,
    Assignments,
    Curves,
};

// A register's group on this keyboard. The misc options register and the expression pedal
// gain have an owner only above boot loader 1.5 (the versions whose keyboards accept them).
RegisterGroup registerGroup(const RegisterMap& map, const DeviceIdentity& identity, int index);

} // namespace tova
