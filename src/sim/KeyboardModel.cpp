/*
 * Derives a simulated keyboard's model from its configuration. Explicit settings win, and the port
 * name fills in the key count, the Air flag and the serial when they are unset. The boot loader
 * version can override the Air flag. The device byte and the serial words are computed last, from
 * the settled fields.
 */
#include "sim/KeyboardModel.h"

namespace tova::sim
{

uint8_t deviceByteFor(int keyCount, bool isAir, float bootLoaderVersion)
{
    if (bootLoaderVersion < 1.5f)
        return 0;
    // Rows: 25 keys, 37 keys; columns: USB only, Air.
    constexpr uint8_t kDeviceBytes[2][2] = {{1, 3}, {2, 4}};
    // Any key count other than 37 uses the 25-key row; for example, 37 keys, Air and boot loader
    // 1.6 give 4.
    return kDeviceBytes[keyCount == 37 ? 1 : 0][isAir ? 1 : 0];
}

juce::String serialFromName(const juce::String& portName)
{
    // FNV-1a over the name, three times with different seeds: 96 bits that differ by name.
    juce::String serial;
    constexpr uint32_t kSeeds[3] = {0x811C9DC5u, 0x01000193u, 0x5EED1234u};
    for (uint32_t seed : kSeeds)
    {
        uint32_t hash = seed;
        // Each byte is taken as unsigned. Padding each hash to 8 digits makes every name-derived
        // serial 24 digits long.
        for (auto* p = portName.toRawUTF8(); *p != 0; ++p)
            hash = (hash ^ uint8_t(*p)) * 0x01000193u;
        serial << juce::String::toHexString(int(hash)).paddedLeft('0', 8).toUpperCase();
    }
    return serial;
}

KeyboardModel KeyboardModel::fromConfig(const SimConfig& config)
{
    KeyboardModel model;
    const auto& name = config.portName;
    // A keyCount of 0 means unset, and air below 0 means unset.
    model.keyCount = config.keyCount != 0 ? config.keyCount : (name.contains("37") ? 37 : 25);
    model.isAir = config.air >= 0 ? config.air != 0 : (name.contains("Air") || name == "Vexlink");
    model.bootLoaderVersion = config.bootLoaderVersion;
    model.firmwareVersion = config.firmwareVersion;
    // The original keyboard had no Bluetooth chip.
    if (model.bootLoaderVersion < 1.5f)
        model.isAir = false;
    model.deviceByte = deviceByteFor(model.keyCount, model.isAir, model.bootLoaderVersion);
    model.serial = config.serial.isNotEmpty() ? config.serial.toUpperCase() : serialFromName(name);
    // Serial digits 0-7, 8-15 and 16-23 become words 0, 1 and 2, each masked to 32 bits.
    for (int i = 0; i < 3; ++i)
        model.serialWords[size_t(i)] =
            uint32_t(model.serial.substring(i * 8, i * 8 + 8).getHexValue64() & 0xFFFFFFFFu);
    return model;
}

} // namespace tova::sim
