#pragma once

#include "cli/KeyboardSession.h"

#include <juce_core/juce_core.h>

namespace tova::cli
{

// tovactl ble info [--json] | ble update [--yes] [--file IMAGE --version X.Y]: the Bluetooth chip
// of an Air keyboard.
struct BleRequest
{
    enum class Action
    {
        Info,
        Update,
    };
    Action action = Action::Info;
    bool yes = false;        // update without asking
    juce::MemoryBlock image; // --file: the image to program instead of the server's
    float version = 0.0f;    // --version: the version the image must carry
    juce::String server;     // --server: the firmware server; empty = the local reference server
    bool fromFile = false;
};

// Checks the operands (and reads --file) before any keyboard is looked for. False with the reason.
bool parseBleRequest(const juce::StringArray& operands, bool yes, const juce::String& file,
                     const juce::String& version, BleRequest& request, juce::String& error);

// Runs a checked request on a connected keyboard; returns the exit code: 0, 1 the chip or the link
// failed, 2 refused (no Bluetooth chip, connected over Bluetooth, a bad image), 3 no keyboard.
int runBleRequest(KeyboardSession& session, const BleRequest& request);

} // namespace tova::cli
