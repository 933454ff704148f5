#include "maintenance/KeyboardChooserItems.h"

#include <cstring>

namespace tova
{

namespace
{
struct ModelText
{
    const char* portName;
    const char* text;
};

// Port names and what the chooser calls them; any other name is shown as it is. The Air
// connection variants name themselves, so that the suffix rule below keeps "BLE" and "USB".
constexpr ModelText kModelTexts[] = {
    {"Tova  ", "Tova First generation"},    {"Tova", "Tova First generation"},
    {"Tova25", "Tova25 Second generation"}, {"Tova37", "Tova37"},
    {"Tova Air 25", "Tova Air 25"},         {"Tova Air 37", "Tova Air 37"},
    {"Tova Air 25 BLE", "Tova Air 25 BLE"}, {"Tova Air 37 BLE", "Tova Air 37 BLE"},
    {"Tova Air 25 USB", "Tova Air 25 USB"}, {"Tova Air 37 USB", "Tova Air 37 USB"},
};

// The same rule as the controller's port scan: on Linux ALSA names a USB port "product MIDI n"
// or "product jack-name", so a port is a model's when its name is the model's name or starts
// with it followed by a blank.
bool portNameIs(const juce::String& name, const juce::String& exact)
{
    if (name == exact)
        return true;
#if JUCE_LINUX
    return name.startsWith(exact + " ");
#else
    return false;
#endif
}

juce::String chooserText(const juce::String& portName)
{
    // The longest matching name wins: "Tova Air 25 MIDI 1" is a "Tova Air 25", not a "Tova".
    const ModelText* best = nullptr;
    for (const auto& m : kModelTexts)
        if (portNameIs(portName, m.portName) &&
            (best == nullptr || std::strlen(m.portName) > std::strlen(best->portName)))
            best = &m;
    return best != nullptr ? juce::String(best->text) : portName;
}
} // namespace

juce::StringArray keyboardPortNames(const juce::StringArray& inputNames)
{
    juce::StringArray names;
    for (const auto& name : inputNames)
    {
        if (name == "ZAN BL")
            return {};
        if (name.contains("Tova") || name == "Vexlink")
            names.add(name);
    }
    return names;
}

juce::StringArray keyboardChooserItems(const juce::StringArray& portNames)
{
    juce::StringArray items;
    juce::String previousBase;
    for (int i = 0; i < portNames.size(); ++i)
    {
        const auto base = chooserText(portNames[i]);
        auto text = base;
        // Compare the unnumbered texts, so that a third keyboard of the same model is numbered too.
        if (i > 0 && base == previousBase)
        {
            if (!items[i - 1].contains(" #"))
                items.set(i - 1, items[i - 1] + " #" + juce::String(i));
            text << " #" << (i + 1);
        }
        items.add(text);
        previousBase = base;
    }
    return items;
}

} // namespace tova
