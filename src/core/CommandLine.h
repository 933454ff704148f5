#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace tova
{

// What an option's value must be. The parser checks it, so a program reads only good values.
enum class OptionKind
{
    Flag,         // "--json": no value
    Text,         // any value, the empty one included
    NonEmptyText, // "--midi-bus PATH"
    Integer,      // a whole decimal number within [low, high]
    Decimal,      // "1", "0.5": a decimal number within [low, high]
};

// One option a program accepts.
struct OptionDefinition
{
    const char* name; // "--device"
    OptionKind kind = OptionKind::Flag;
    double low = 0.0, high = 0.0; // Integer and Decimal: the accepted range, both ends included
    const char* meaning = "";     // Integer and Decimal: "a keyboard number", for the error text
    bool repeatable = false;      // "--simulate A --simulate B"

    bool takesValue() const { return kind != OptionKind::Flag; }
};

// A command line taken apart: the options given with their values, and the other arguments.
class ParsedCommandLine
{
public:
    bool ok() const { return why.isEmpty(); }
    const juce::String& error() const { return why; } // empty when the line is good

    bool has(const juce::String& option) const { return values.count(option) != 0; }
    // The option's value (its last for a repeatable one), or fallback when it is not given.
    juce::String text(const juce::String& option, const juce::String& fallback = {}) const;
    juce::StringArray all(const juce::String& option) const; // every value, in order
    juce::int64 integer(const juce::String& option, juce::int64 fallback) const;
    double decimal(const juce::String& option, double fallback) const;
    const juce::StringArray& positionals() const { return rest; }

private:
    friend class CommandLine;
    std::map<juce::String, juce::StringArray> values; // option name -> its values, in order
    juce::StringArray rest;
    juce::String why;
};

// One program's options. Options may stand anywhere; an argument that starts with "--" and is no
// option is refused, and "--" makes everything after it positional. A value never starts with
// "--", so a missing value is seen instead of taking the next option as one.
class CommandLine
{
public:
    explicit CommandLine(std::vector<OptionDefinition> definitions);

    ParsedCommandLine parse(const juce::StringArray& args) const;

    const OptionDefinition* find(const juce::String& name) const;
    const std::vector<OptionDefinition>& definitions() const { return table; }

private:
    juce::String checkValue(const OptionDefinition& option, const juce::String& value) const;

    std::vector<OptionDefinition> table;
};

} // namespace tova
