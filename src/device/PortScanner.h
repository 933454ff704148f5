#pragma once

#include "core/DeviceIdentity.h"
#include "device/MidiPortBackend.h"

#include <vector>

namespace tova
{

// Finds keyboards among the port names: one scan for inputs and one for outputs, by the same name
// rules; the input scan also reads the model's flags from each name. Entry n of the inputs pairs
// with entry n of the outputs.
class PortScanner
{
public:
    // Requested names: "Tova" and two blanks stands for any keyboard; the boot loader's port.
    static const juce::String kAnyKeyboard;
    static const juce::String kBootLoaderPort;
    static const juce::String kVexlinkPort;

    struct Entry
    {
        int inputIndex = -1;
        juce::String name;
        DeviceIdentity identity; // seed, with the flags the name tells
    };

    enum class Found
    {
        Ports,            // the count is that of the matching ports (0: none)
        BootLoaderInStead // a keyboard scan met the boot loader's port: the boot-loader tick takes it
    };

    // Lists the matching ports of one direction; returns how many. seed: the identity copied into
    // each input entry before its name's flags are applied.
    int scan(MidiPortBackend* ports, const juce::String& requested, bool inputs, const DeviceIdentity& seed,
             Found& found);

    int inputCount() const { return int(inputs.size()); }
    int outputCount() const { return int(outputs.size()); }
    bool has(int entry) const { return entry >= 0 && entry < inputCount() && entry < outputCount(); }
    const Entry& input(int entry) const { return inputs[size_t(entry)]; }
    int output(int entry) const { return outputs[size_t(entry)]; }
    juce::StringArray inputNames() const;

    // Linux (ALSA) calls a USB port "product MIDI n" or "product jack-name".
    static bool portNameIs(const juce::String& name, const juce::String& exact);

private:
    std::vector<Entry> inputs;
    std::vector<int> outputs;
};

} // namespace tova
