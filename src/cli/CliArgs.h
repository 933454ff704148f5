#pragma once

#include "core/CommandLine.h"
#include "core/DeviceIdentity.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tova::cli
{

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2; // a usage error or a refused request; the reason is on stderr

constexpr int kMaxKeyboardNumber = 999;   // --device: far more keyboards than a computer has ports for
constexpr double kMinWaitSeconds = 0.01;  // --wait: a scan needs some time to be answered at all
constexpr double kMaxWaitSeconds = 86400; // --wait: a day; anything longer is a typing error

// Whole lines to standard output and standard error.
void printOut(const juce::String& text);
void printErr(const juce::String& text);

// The options of the commands that talk to a keyboard (ports, info, dump, get, set, reset),
// which may stand anywhere on the line: --simulate (repeatable), --midi-bus, --device, --wait, --json,
// --file (curve set).
const CommandLine& deviceCommandLine();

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
bool identityFromArgs(const ParsedCommandLine& args, DeviceIdentity& identity, juce::String& error);

} // namespace tova::cli
