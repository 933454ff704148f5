#pragma once

#include <juce_core/juce_core.h>

namespace tova::server
{

// Writes a demo release for every product into root: the simulated keyboard's firmware version
// plus 0.1, an image per boot loader, a Bluetooth chip release for the Air models, the change
// logs and a serial list. Returns an error text, empty on success.
juce::String writeDemoReleases(const juce::File& root);

// The version the demo offers for the keyboard, and for the Air models' Bluetooth chip.
float demoFirmwareVersion();
float demoBluetoothVersion();

} // namespace tova::server
