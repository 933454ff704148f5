#pragma once

#include "cli/CliArgs.h"

namespace tova::cli
{

// One tovactl command. main() picks the entry whose name matches the first words of the command
// line and hands it the remaining arguments.
struct Command
{
    const char* name;    // one or more words: "map", "sysex encode"
    const char* usage;   // what follows the name
    const char* summary; // one line for --help
    const char* details; // further help lines, or nullptr
    // nullptr for a command that talks to a keyboard: runDeviceCommand runs those.
    int (*run)(const Command& self, const juce::StringArray& args);
};

// Prints "tovactl <command>: <reason>" and the usage line on stderr; returns kExitUsage.
int usageError(const Command& command, const juce::String& reason);

// Diagnostics that need no keyboard.
int runMap(const Command& self, const juce::StringArray& args);
int runSysexEncode(const Command& self, const juce::StringArray& args);
int runSysexDecode(const Command& self, const juce::StringArray& args);

} // namespace tova::cli
