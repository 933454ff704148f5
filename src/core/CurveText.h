#pragma once

#include "core/CurveMath.h"

#include <juce_core/juce_core.h>

namespace tova
{

// A curve as text: 128 values 0-127, 16 to a line. Parsing takes values separated by spaces,
// tabs, commas or new lines, so the printed form reads back. Anything else (a value that is not a
// whole number, above 127, or a count other than 128) is refused with the reason, and the curve
// is left as it was.
juce::String curveToText(const Curve& curve);
bool curveFromText(const juce::String& text, Curve& curve, juce::String& error);
bool curveFromWords(const juce::StringArray& values, Curve& curve, juce::String& error);

} // namespace tova
