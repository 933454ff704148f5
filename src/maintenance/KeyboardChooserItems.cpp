#include "maintenance/KeyboardChooserItems.h"

namespace tova
{

namespace
{
struct ModelText
{
    const char* portName;
    const char* text;
};

// Exact port names and what the chooser calls them; any other name is shown as it is.
constexpr ModelText kModelTexts[] = {
    {"Tova  ", "Tova First generation"},    {"Tova", "Tova First generation"},
    {"Tova25", "Tova25 Second generation"}, {"Tova37", "Tova37"},
    {"Tova Air 25", "Tova Air 25"},         {"Tova Air 37", "Tova Air 37"},
};

juce::String chooserText(const juce::String& portName)
{
    for (const auto& m : kModelTexts)
        if (portName == m.portName)
            return m.text;
    return portName;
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
