#pragma once

#include <juce_core/juce_core.h>

namespace tova
{

// Images that pass the checks, for the reference server's demo releases and for tests: a valid
// first word, the version marker and filler bytes that are the same for the same arguments.
constexpr int kDemoKeyboardImageSize = 49148; // a whole number of words below the limit
constexpr int kDemoBluetoothImageSize = 4096;
constexpr int kBluetoothMarkerOffset = 0x100;

juce::MemoryBlock makeKeyboardImage(float version, float bootLoaderVersion,
                                    int size = kDemoKeyboardImageSize);
juce::MemoryBlock makeBluetoothImage(float version, int size = kDemoBluetoothImageSize);

// Writes the keyboard's version marker at its place (the image must reach past it).
void writeKeyboardMarker(juce::MemoryBlock& image, float version, float bootLoaderVersion);

} // namespace tova
