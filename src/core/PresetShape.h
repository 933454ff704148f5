#pragma once

#include <juce_core/juce_core.h>

namespace tova
{

// Checks, without building anything, that a text is an XML document of the plain shape a preset
// has: an optional declaration, comments, elements with quoted attributes and text, no DTD, no
// CDATA, at most maxBytes of UTF-8 and at most maxDepth nested elements. Only such a text is given
// to the recursive XML parser, whose structure then agrees with what was counted here. Empty
// when the shape is right; otherwise why not.
juce::String checkPresetShape(const juce::String& text, int64_t maxBytes, int maxDepth);

} // namespace tova
