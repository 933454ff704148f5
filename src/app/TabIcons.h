#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tova
{

constexpr int kTabIconCount = 9;
constexpr int kTabIconSize = 44;

// The icon of a tab (device, curves, assignments, sensitivity, timings, misc, Bluetooth, help,
// web site), drawn in white with accents of the given colour on a transparent 44 x 44 image.
juce::Image drawTabIcon(int tabIndex, juce::Colour accent);

} // namespace tova
