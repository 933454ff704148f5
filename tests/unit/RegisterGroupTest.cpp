/*
 * Checks registerGroup, which assigns each register index of a map to a panel group (curves,
 * sensitivity, timings, assignments, misc) or to None. Cases cover three maps so that moved and
 * missing registers are seen: on boot loader 1.5, the pedal gain index 44 and the misc index give
 * None. Indices outside the map give None on each map tried. The second test walks the full 37-key
 * map and requires a group for every index.
 */
#include "core/RegisterGroup.h"

#include <gtest/gtest.h>

using namespace tova;

namespace
{

DeviceIdentity identityOf(int keys, bool air, float bl, float fw)
{
    DeviceIdentity id;
    id.keyCount = keys;
    id.isAir = air;
    id.bootLoaderVersion = bl;
    id.firmwareVersion = fw;
    return id;
}

} // namespace

TEST(RegisterGroup, GroupOfEveryKindOfRegister)
{
    using G = RegisterGroup;
    // In the 37-key USB map, gains run 4 to 43 (40 pad controls), the pedal gain is 44, MIDI
    // config is 45, and assignments run 56 to 100 (45 controls). The 25-key Air map ends its gains
    // at 31 and runs assignments 43 to 73. MIDI config is grouped with Assignments, while the
    // velocity curve index and the on/off value are grouped with Curves.
    struct Case
    {
        const char* what;
        int keys;
        bool air;
        float bl, fw;
        int index;
        RegisterGroup group;
    };
    // Indices from the register lists of the three maps: 37 USB bl 1.6 fw 2.1 (103 registers),
    // 37 USB bl 1.5 fw 2.0 (102) and 25 Air bl 1.6 fw 2.0 (75).
    const Case cases[] = {
        {"user curve 1", 37, false, 1.6f, 2.1f, 0, G::Curves},
        {"user curve 4", 37, false, 1.6f, 2.1f, 3, G::Curves},
        {"gain of key 0", 37, false, 1.6f, 2.1f, 4, G::Sensitivity},
        {"gain of Mod", 37, false, 1.6f, 2.1f, 43, G::Sensitivity},
        {"expression pedal gain", 37, false, 1.6f, 2.1f, 44, G::Sensitivity},
        {"MIDI config", 37, false, 1.6f, 2.1f, 45, G::Assignments},
        {"velocity curve index", 37, false, 1.6f, 2.1f, 46, G::Curves},
        {"note to note lock", 37, false, 1.6f, 2.1f, 47, G::Timings},
        {"note on to note off", 37, false, 1.6f, 2.1f, 52, G::Timings},
        {"noise floor", 37, false, 1.6f, 2.1f, 53, G::Sensitivity},
        {"AD filter", 37, false, 1.6f, 2.1f, 54, G::Sensitivity},
        {"on/off value", 37, false, 1.6f, 2.1f, 55, G::Curves},
        {"assignment of key 0", 37, false, 1.6f, 2.1f, 56, G::Assignments},
        {"assignment of sustain pedal", 37, false, 1.6f, 2.1f, 100, G::Assignments},
        {"misc options", 37, false, 1.6f, 2.1f, 101, G::Misc},
        {"aftertouch curve", 37, false, 1.6f, 2.1f, 102, G::Curves},
        {"past the map", 37, false, 1.6f, 2.1f, 103, G::None},
        {"negative", 37, false, 1.6f, 2.1f, -1, G::None},
        {"expression pedal gain at bl 1.5", 37, false, 1.5f, 2.0f, 44, G::None},
        {"expression pedal assignment at bl 1.5", 37, false, 1.5f, 2.0f, 96, G::Assignments},
        {"misc options at bl 1.5", 37, false, 1.5f, 2.0f, 101, G::None},
        {"gain of Mod, Air", 25, true, 1.6f, 2.0f, 31, G::Sensitivity},
        {"MIDI config, Air", 25, true, 1.6f, 2.0f, 32, G::Assignments},
        {"assignment of SUSTAIN, Air", 25, true, 1.6f, 2.0f, 73, G::Assignments},
        {"misc options, Air", 25, true, 1.6f, 2.0f, 74, G::Misc},
        {"past the Air map", 25, true, 1.6f, 2.0f, 75, G::None},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto id = identityOf(c.keys, c.air, c.bl, c.fw);
        // Each case builds its own map, so the same index is judged against that identity's
        // layout.
        EXPECT_EQ(registerGroup(buildRegisterMap(id), id, c.index), c.group);
    }
}

// Every present register of a full map has an owner: nothing the full read visits is dropped.
TEST(RegisterGroup, EveryRegisterOfAFullMapHasAGroup)
{
    const auto id = identityOf(37, false, 1.6f, 2.1f);
    const auto map = buildRegisterMap(id);
    // For this identity registerCount is 103, so indices 0 to 102 are checked.
    for (int index = 0; index < map.registerCount; ++index)
        EXPECT_NE(registerGroup(map, id, index), RegisterGroup::None) << index;
}
