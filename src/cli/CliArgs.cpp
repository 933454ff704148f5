/*
 * Shared helpers for tovactl commands: line output to stdout and stderr, the option table of
 * device commands, and strict parsers for versions, unsigned numbers and hexadecimal byte lists,
 * plus the options that describe a keyboard identity. Each parser checks the shape of the text
 * before converting it, so the conversion never sees malformed input, and each reports failure by
 * returning false.
 */
#include "cli/CliArgs.h"

#include <iostream>

namespace tova::cli
{

void printOut(const juce::String& text)
{
    // std::endl flushes each line, so output reaches a pipe line by line.
    std::cout << text.toStdString() << std::endl;
}

void printErr(const juce::String& text)
{
    std::cerr << text.toStdString() << std::endl;
}

const CommandLine& deviceCommandLine()
{
    // A function-local static, built on the first call; the numeric entries bound --device to
    // 0..999 and --wait to 0.01 seconds through one day.
    static const CommandLine line({
        {"--simulate", OptionKind::NonEmptyText, 0, 0, "", true},
        {"--midi-bus", OptionKind::NonEmptyText},
        {"--device", OptionKind::Integer, 0, kMaxKeyboardNumber, "a keyboard number"},
        {"--wait", OptionKind::Decimal, kMinWaitSeconds, kMaxWaitSeconds, "a number of seconds"},
        {"--json"},
        {"--file", OptionKind::NonEmptyText},    // curve set, ble/firmware update
        {"--version", OptionKind::NonEmptyText}, // ble/firmware update
        {"--yes"},                               // ble/firmware update
        {"--model", OptionKind::NonEmptyText},   // firmware update
        {"--server", OptionKind::NonEmptyText},  // firmware
        {"--seconds", OptionKind::Decimal, 0.1, 86400.0, "a number of seconds"}, // monitor
        {"--count", OptionKind::Integer, 1, 1000000000, "a number of messages"}, // monitor
    });
    return line;
}

// "1.6" and "2" pass, while "1.2.3", ".5", "5." and anything longer than 8 characters fail; on
// failure version is left unchanged.
bool parseVersion(const juce::String& text, float& version)
{
    const juce::String t = text.trim();
    if (t.isEmpty() || !t.containsOnly("0123456789.") || t.indexOfChar('.') != t.lastIndexOfChar('.') ||
        t.startsWithChar('.') || t.endsWithChar('.') || t.length() > 8)
        return false;
    version = t.getFloatValue();
    return true;
}

// At most 8 hex or 10 decimal digits, so every accepted value fits in 64 bits before the max test.
// For example, "0x7F" with max 127 gives 127, and a bare "0x" fails.
bool parseUnsigned(const juce::String& text, uint32_t max, uint32_t& value)
{
    const juce::String t = text.trim();
    uint64_t v = 0;
    if (t.startsWithIgnoreCase("0x"))
    {
        const juce::String digits = t.substring(2);
        if (digits.isEmpty() || digits.length() > 8 || !digits.containsOnly("0123456789abcdefABCDEF"))
            return false;
        v = uint64_t(digits.getHexValue64());
    }
    else
    {
        if (t.isEmpty() || t.length() > 10 || !t.containsOnly("0123456789"))
            return false;
        v = uint64_t(t.getLargeIntValue());
    }
    if (v > max)
        return false;
    value = uint32_t(v);
    return true;
}

// Tokens are split on spaces, commas, tabs and newlines. A 1- or 2-digit token is one byte ("F"
// gives 0x0F), and longer tokens are read in pairs ("F00020" gives F0 00 20). A 5-digit token
// fails, and on failure bytes keeps what earlier tokens produced.
bool parseHexBytes(const juce::StringArray& words, std::vector<uint8_t>& bytes, juce::String& error)
{
    bytes.clear();
    juce::StringArray tokens;
    for (const auto& w : words)
        tokens.addTokens(w, " ,\t\r\n", "");
    tokens.removeEmptyStrings();
    for (auto token : tokens)
    {
        if (token.startsWithIgnoreCase("0x"))
            token = token.substring(2);
        const bool hex = token.isNotEmpty() && token.containsOnly("0123456789abcdefABCDEF");
        if (!hex || (token.length() > 2 && token.length() % 2 != 0))
        {
            error = "not hexadecimal bytes: " + token;
            return false;
        }
        if (token.length() <= 2)
        {
            bytes.push_back(uint8_t(token.getHexValue32()));
            continue;
        }
        for (int i = 0; i < token.length(); i += 2)
            bytes.push_back(uint8_t(token.substring(i, i + 2).getHexValue32()));
    }
    return true;
}

// {0xF0, 0x0A} becomes "F0 0A"; an empty vector gives an empty string.
juce::String hexBytes(const std::vector<uint8_t>& bytes)
{
    juce::StringArray parts;
    for (uint8_t b : bytes)
        parts.add(juce::String::toHexString(b).paddedLeft('0', 2).toUpperCase());
    return parts.joinIntoString(" ");
}

std::vector<OptionDefinition> withIdentityOptions(std::vector<OptionDefinition> table)
{
    table.push_back({"--keys", OptionKind::Text});
    table.push_back({"--air"});
    table.push_back({"--bl", OptionKind::Text});
    table.push_back({"--fw", OptionKind::Text});
    return table;
}

// The first failing check sets error, and an error that is non-empty on entry also makes the call
// fail. --bl may already be stored when --fw then fails, but keyCount and isAir are set only on
// success.
bool identityFromArgs(const ParsedCommandLine& args, DeviceIdentity& identity, juce::String& error)
{
    const juce::String keys = args.text("--keys");
    if (!args.has("--keys"))
        error = "--keys 25|37 is required";
    else if (keys != "25" && keys != "37")
        error = "--keys must be 25 or 37, not " + keys;
    else if (!args.has("--bl") || !args.has("--fw"))
        error = "--bl X.Y and --fw X.Y are required";
    else if (!parseVersion(args.text("--bl"), identity.bootLoaderVersion))
        error = "--bl must be a version such as 1.6, not " + args.text("--bl");
    else if (!parseVersion(args.text("--fw"), identity.firmwareVersion))
        error = "--fw must be a version such as 2.1, not " + args.text("--fw");
    if (error.isNotEmpty())
        return false;
    identity.keyCount = keys.getIntValue();
    identity.isAir = args.has("--air");
    return true;
}

} // namespace tova::cli
