#pragma once

#include <juce_core/juce_core.h>

namespace tova::palette
{

// The program's three signal colours (ARGB), shared by the window and the controller's status
// lines.
constexpr juce::uint32 kOrange = 0xFFFF7300;       // accent
constexpr juce::uint32 kSuccessGreen = 0xFF009E37; // an operation succeeded
constexpr juce::uint32 kFailureRed = 0xFFDE0000;   // an operation failed
constexpr juce::uint32 kWhite = 0xFFFFFFFF;        // an operation under way

} // namespace tova::palette
