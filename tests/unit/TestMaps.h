#pragma once

#include "core/RegisterMap.h"

namespace tova::test
{

// The register map of a keyboard described in one line.
inline RegisterMap mapFor(int keys, bool air, float bl, float fw)
{
    DeviceIdentity id;
    id.keyCount = keys;
    id.isAir = air;
    id.bootLoaderVersion = bl;
    id.firmwareVersion = fw;
    return buildRegisterMap(id);
}

} // namespace tova::test
