#pragma once

#include <juce_core/juce_core.h>

namespace tova
{

// The settings file is parsed by a recursive XML reader: a file nested deep enough overflows
// the stack at every start, and a huge one stalls it. A quick scan of the bytes decides first.
constexpr juce::int64 kMaxSettingsBytes = 1024 * 1024;
constexpr int kMaxSettingsDepth = 64;
constexpr const char* kCorruptSettingsSuffix = ".corrupt";

enum class SettingsFileCode
{
    Ok = 0,          // missing, or small and shallow enough to parse
    TooLarge = 1,    // above kMaxSettingsBytes
    TooDeep = 2,     // elements nested deeper than kMaxSettingsDepth
    Unreadable = 3,  // exists but cannot be read
    Instruction = 4, // a processing instruction after the declaration, which the parser may never leave
};

// The scan alone: the deepest element nesting of an XML text, counting no comments,
// declarations or markup inside quoted attribute values. Stops counting past `limit`.
int xmlElementDepth(const char* bytes, size_t size, int limit);

SettingsFileCode scanSettingsBytes(const char* bytes, size_t size);

struct SettingsFileCheck
{
    SettingsFileCode code = SettingsFileCode::Ok;
    juce::File movedTo;   // where a refused file went; empty when it stayed
    bool openable = true; // false: refused and could not be moved, so it must not be opened
    juce::String message; // what the user is told once; empty when all is well
};

// Checks the settings file before it is opened. A refused file is renamed with the suffix
// ".corrupt" (or the next free name beside it) and the program starts with default settings.
SettingsFileCheck checkSettingsFile(const juce::File& file);

} // namespace tova
