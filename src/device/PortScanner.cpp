/*
 * Builds the list of matching ports for one direction on each call: it clears that list, walks the
 * backend's names in order and keeps those that match the requested name. Inputs record the port
 * index, name and identity flags, while outputs keep only the index, so pairing by entry position
 * relies on both scans matching in the same order.
 */
#include "device/PortScanner.h"

namespace tova
{

const juce::String PortScanner::kAnyKeyboard{"Tova  "};
const juce::String PortScanner::kBootLoaderPort{"ZAN BL"};
const juce::String PortScanner::kVexlinkPort{"Vexlink"};

bool PortScanner::portNameIs(const juce::String& name, const juce::String& exact)
{
    // An exact match counts on every platform; on Linux a name that continues after a blank also
    // matches, so a requested "Vexlink" matches "Vexlink MIDI 1".
    if (name == exact)
        return true;
#if JUCE_LINUX
    return name.startsWith(exact + " ");
#else
    return false;
#endif
}

int PortScanner::scan(MidiPortBackend* ports, const juce::String& requested, bool scanInputs,
                      const DeviceIdentity& seed, Found& found)
{
    found = Found::Ports;
    auto clearList = [&]
    {
        if (scanInputs)
            inputs.clear();
        else
            outputs.clear();
    };
    clearList();
    if (ports == nullptr)
        return 0;

    const auto names = scanInputs ? ports->inputNames() : ports->outputNames();
    for (int i = 0; i < names.size(); ++i)
    {
        const auto& name = names[i];
        DeviceIdentity flags = seed;
        if (requested == kAnyKeyboard)
        {
            // This check runs before the keyboard tests and discards entries already found, so one
            // boot-loader port makes the whole keyboard scan return 0.
            if (portNameIs(name, kBootLoaderPort))
            {
                clearList();
                found = Found::BootLoaderInStead;
                return 0;
            }
            if (name.contains("Tova"))
            {
                // Flags come from substrings: any name without "37" counts 25 keys, and a name
                // containing "USB" is never marked BLE even if it also says "BLE".
                flags.keyCount = name.contains("37") ? 37 : 25;
                flags.isAir = name.contains("Air");
                flags.viaBle = flags.isAir && !name.contains("USB") && name.contains("BLE");
            }
            else if (portNameIs(name, kVexlinkPort))
                flags.isAir = flags.viaBle = flags.viaVexlink = true;
            else
                continue;
        }
        else if (!portNameIs(name, requested))
            continue;

        // Under any other requested name, entries keep the seed identity unchanged.
        if (scanInputs)
            inputs.push_back({i, name, flags});
        else
            outputs.push_back(i);
    }
    return scanInputs ? inputCount() : outputCount();
}

juce::StringArray PortScanner::inputNames() const
{
    juce::StringArray names;
    for (const auto& entry : inputs)
        names.add(entry.name);
    return names;
}

} // namespace tova
