#pragma once

#include "cli/KeyboardSession.h"

#include <juce_core/juce_core.h>

namespace tova::cli
{

// tovactl firmware check [--json] | firmware update [--yes] [--file IMAGE --version X.Y]
// [--model NAME], with --server URL for the firmware server.
struct FirmwareRequest
{
    bool update = false; // else check
    bool yes = false;    // update without asking
    bool json = false;
    juce::String file; // an image on disk instead of the server's
    float version = 0.0f;
    juce::String model;  // a keyboard in its boot loader does not say which model it is
    juce::String server; // empty: the local reference server
};

// Checks the operands and options before any keyboard is looked for: empty, or what is wrong.
juce::String parseFirmwareRequest(const juce::StringArray& operands, const juce::String& versionText,
                                  FirmwareRequest& request);

// Runs it on the connected keyboard (normal mode or boot loader). Exit codes: 0 done, 1 the
// server, the image or the programming failed (the message on stderr), 2 refused.
int runFirmware(KeyboardSession& session, const FirmwareRequest& request);

} // namespace tova::cli
