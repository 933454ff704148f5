#pragma once

#include <juce_core/juce_core.h>

namespace tova
{

// What the keyboard told us about itself (identity reply) and what its port name implied.
struct DeviceIdentity
{
    juce::String serial{"000000000000000000000000"}; // 24 upper-case hexadecimal digits
    float firmwareVersion = 0.0f;                    // one decimal, e.g. 2.1
    float bootLoaderVersion = 100.0f;                // one decimal, e.g. 1.6
    bool bootLoaderMode = false;                     // answered from its boot loader
    int keyCount = 37;                               // 25 or 37
    bool isAir = true;                               // Bluetooth LE model, no pedal inputs
    bool viaBle = false;                             // connected over a Bluetooth LE MIDI port
    bool viaVexlink = false;                         // connected through the Vexlink adapter
    uint8_t reservedByte = 0;                        // byte 28 of the identity reply, unused

    bool operator==(const DeviceIdentity& o) const
    {
        return serial == o.serial && firmwareVersion == o.firmwareVersion &&
               bootLoaderVersion == o.bootLoaderVersion && bootLoaderMode == o.bootLoaderMode &&
               keyCount == o.keyCount && isAir == o.isAir && viaBle == o.viaBle && viaVexlink == o.viaVexlink;
    }
};

// Versions are single-precision one-decimal numbers compared with double constants halfway
// between two versions, so 1.2 > 1.15 holds and 1.1 > 1.15 does not.
inline bool versionAbove(float version, double threshold)
{
    return double(version) > threshold;
}
inline bool versionAtLeast(float version, double threshold)
{
    return double(version) >= threshold;
}

} // namespace tova
