#pragma once

#include "core/DeviceIdentity.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tova::cli
{

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2; // a usage error or a refused request; the reason is on stderr

// Whole lines to standard output and standard error.
void printOut(const juce::String& text);
void printErr(const juce::String& text);

struct OptionDefinition
{
    const char* name; // "--json"
    bool takesValue;  // "--fw 2.1"
};

// The options and positional arguments of one command line. Options may stand anywhere; "--"
// makes everything after it positional.
class ParsedArgs
{
public:
    // false when an option is unknown or lacks its value; error() then says which.
    bool parse(const juce::StringArray& args, const std::vector<OptionDefinition>& table);

    bool has(const juce::String& option) const { return options.containsKey(option); }
    juce::String value(const juce::String& option) const { return options[option]; }
    const juce::StringArray& positionals() const { return rest; }
    const juce::String& error() const { return why; }

private:
    juce::StringPairArray options{false};
    juce::StringArray rest;
    juce::String why;
};

// "1.6", "2", "10.0": a non-negative decimal version.
bool parseVersion(const juce::String& text, float& version);

// A decimal or 0x-hexadecimal number no greater than max.
bool parseUnsigned(const juce::String& text, uint32_t max, uint32_t& value);

// Hexadecimal bytes as a capture shows them: "F0 00 20", "F00020", "0xF0,0x00" all work.
bool parseHexBytes(const juce::StringArray& words, std::vector<uint8_t>& bytes, juce::String& error);

// "F0 00 20 63 ... F7": upper case, two digits, single spaces.
juce::String hexBytes(const std::vector<uint8_t>& bytes);

// The identity a keyboard would report: --keys 25|37 [--air] --bl X.Y --fw X.Y.
std::vector<OptionDefinition> withIdentityOptions(std::vector<OptionDefinition> table);
bool identityFromArgs(const ParsedArgs& args, DeviceIdentity& identity, juce::String& error);

} // namespace tova::cli
