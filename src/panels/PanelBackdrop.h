#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tova
{

// What every parameter panel draws behind its controls: the common background stretched over
// the whole panel, and the 160 x 196 emblem centred at 50.5 % of the width with its bottom edge
// at 96.75 % of the height.
namespace backdrop
{
constexpr int kEmblemWidth = 160;
constexpr int kEmblemHeight = 196;

// Each call draws a new image: a panel draws them once and keeps them.
juce::Image makeBackground(); // "background2x_png": twice the panel size, stretched over it
juce::Image makeEmblem();

juce::Rectangle<int> emblemBounds(int panelWidth, int panelHeight);

// Background over the whole of panel, emblem at its place.
void paint(juce::Graphics& g, juce::Rectangle<int> panel, const juce::Image& background,
           const juce::Image& emblem);
} // namespace backdrop

} // namespace tova
