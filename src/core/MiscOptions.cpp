/*
 * Decides what the Misc panel may edit and packs or unpacks the miscellaneous options word for USB
 * and Air models.
 */
#include "core/MiscOptions.h"

namespace tova
{

namespace
{
constexpr double kMiscWritableBootLoader = 1.5; // writes are accepted above this version
}

MiscLevel miscLevel(const RegisterMap& map)
{
    // A missing register and a boot loader that is not above 1.5 both give Unavailable.
    if (map.regMiscOptions == kAbsent || !versionAbove(map.bootLoaderVersion, kMiscWritableBootLoader))
        return MiscLevel::Unavailable;
    return map.isAir ? MiscLevel::AutoShutdown : MiscLevel::MidiRouting;
}

uint32_t composeMiscWord(const MiscOptions& options, bool isAir)
{
    // Example: autoShutdown 2 gives 2 << 3 = 0x10; values above 15 are masked to 4 bits first.
    if (isAir)
        return (uint32_t(options.autoShutdown) & kAutoShutdownMask) << kAutoShutdownShift;
    uint32_t word = 0;
    if (options.forwardComputer)
        word |= kForwardComputerBit;
    if (options.forwardKeyboard)
        word |= kForwardKeyboardBit;
    return word;
}

MiscOptions decomposeMiscWord(uint32_t word)
{
    MiscOptions options;
    options.forwardComputer = (word & kForwardComputerBit) != 0;
    options.forwardKeyboard = (word & kForwardKeyboardBit) != 0;
    options.autoShutdown = int((word >> kAutoShutdownShift) & kAutoShutdownMask);
    return options;
}

} // namespace tova
