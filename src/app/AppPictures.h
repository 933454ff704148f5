#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tova
{

// The shell's pictures, drawn by the program: slider parts, tab backgrounds and tab icons. Each
// call draws a new image; the look and feel draws them once and keeps them.
namespace pictures
{
juce::Image makeSliderTrackTile();            // 4 x 13, repeated along a slider track
juce::Image makeSliderThumb();                // 23 x 41, ordinary linear sliders
juce::Image makeTwoValueThumbMin();           // 22 x 23, left thumb of a two-value slider
juce::Image makeTwoValueThumbMax();           // 22 x 23, right thumb of a two-value slider
juce::Image makeTabBackground(bool selected); // 1 x 44, stretched over a tab button
// 44 x 44; the tab in front is orange, so its icon's accents are dark.
juce::Image makeTabIcon(int tabIndex, bool selected);
} // namespace pictures

} // namespace tova
