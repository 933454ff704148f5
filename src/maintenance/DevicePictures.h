#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tova
{

// The device panel's pictures, drawn by the program.
void drawDevicePanelBackground(juce::Graphics& g, juce::Rectangle<int> area);
juce::Image makeMakerBadge();   // 142 x 52, the maker's mark, lower right corner
juce::Image makeKeyboardLogo(); // 160 x 196, a Tova seen from above, near the bottom

} // namespace tova
