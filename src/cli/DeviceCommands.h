#pragma once

#include <juce_core/juce_core.h>

namespace tova::cli
{

// tovactl's commands that talk to a keyboard: ports, info, dump, get, set, reset, assign, curve.
// Global options (anywhere on the line): --simulate MODEL[,bl=X.Y][,fw=X.Y][,serial=HEX24][,latency=MS]
// (may be given twice), --midi-bus PATH, --device N, --wait S (default 5).
bool isDeviceCommand(const juce::String& name);

// args: everything after "tovactl". Returns the exit code: 0 success, 1 the keyboard or the link
// reported an error, 2 usage or refusal, 3 no keyboard found in time.
int runDeviceCommand(const juce::StringArray& args);

// The usage lines of these commands and their options, for tovactl --help. This and
// isDeviceCommand come from the help table in Main.cpp.
juce::String deviceCommandsUsage();

} // namespace tova::cli
