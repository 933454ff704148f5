#pragma once

#include "core/KeyboardGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tova::keyboarddrawing
{

juce::Rectangle<int> toRect(const PictureRect& r);

// The keyboard's body and its keys, white first and the black ones over them, as both keyboard
// pictures draw them. keyTops: a lighter band near the front of each black key.
void drawBodyAndKeys(juce::Graphics& g, const KeyboardGeometry& geometry, bool keyTops);

} // namespace tova::keyboarddrawing
