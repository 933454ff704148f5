#pragma once

#include <juce_core/juce_core.h>

namespace tova
{

// The port names of the keyboards a scan finds, in port order: names containing "Tova" and the
// Vexlink adapter. A boot loader port hides them all (the boot-loader scan takes over).
juce::StringArray keyboardPortNames(const juce::StringArray& inputNames);

// The texts of the keyboard chooser for those ports. Each model reads as the user knows it
// ("Tova25 Second generation"); keyboards of the same model listed one after another are told
// apart by " #" and their 1-based position in the list.
juce::StringArray keyboardChooserItems(const juce::StringArray& portNames);

} // namespace tova
