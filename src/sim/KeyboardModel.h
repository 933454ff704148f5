#pragma once

#include "sim/SimConfig.h"

#include <array>
#include <cstdint>

namespace tova::sim
{

// The simulated keyboard's hardware and versions, as the keyboard itself knows them. Everything
// that depends on the model is decided here, from the keyboard's side, without the editor's
// register map.
struct KeyboardModel
{
    int keyCount = 37;
    bool isAir = false;
    float bootLoaderVersion = 1.6f;
    float firmwareVersion = 2.1f;
    uint8_t deviceByte = 2;
    juce::String serial;                   // 24 upper-case hexadecimal digits
    std::array<uint32_t, 3> serialWords{}; // the same, as the identity reply carries it

    static KeyboardModel fromConfig(const SimConfig& config);

    // The pedal inputs came with boot loader 1.5, on USB-only keyboards.
    bool hasPedals() const { return bootLoaderVersion >= 1.5f && !isAir; }
    bool hasMiscOptions() const { return bootLoaderVersion >= 1.5f; }
    bool hasAftertouchCurve() const { return double(firmwareVersion) >= 2.05; }
    bool hasPedalOffset() const
    {
        return double(firmwareVersion) > 1.65 && bootLoaderVersion > 1.5f && !isAir;
    }
    // Firmware above 1.2 resets by sub-code (everything or the assignments only).
    bool resetTakesSubCode() const { return double(firmwareVersion) > 1.25; }
    // The 37-key USB boards of boot loaders 1.5 to 2.0 left the factory with their own tuning.
    bool isEarly37() const
    {
        return bootLoaderVersion >= 1.5f && double(bootLoaderVersion) < 2.05 && keyCount == 37 && !isAir;
    }
};

// Device byte by model; the original keyboard (boot loader below 1.5) predates it and sends 0.
uint8_t deviceByteFor(int keyCount, bool isAir, float bootLoaderVersion);

// A stable serial for a keyboard given only its port name.
juce::String serialFromName(const juce::String& portName);

} // namespace tova::sim
