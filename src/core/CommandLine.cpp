/*
 * Parses command-line arguments against a table of option definitions, checking each value against
 * its option's kind and range as it is read. parse walks the arguments once. Known options collect
 * their values per name, "--" ends option parsing, and other words go to rest. The first problem
 * stops parsing and is left in why. The ParsedCommandLine accessors convert the collected values
 * without checking them, relying on parse having validated them.
 */
#include "core/CommandLine.h"

#include <cmath>

namespace tova
{

namespace
{

constexpr int kMaxIntegerDigits = 15; // well inside int64 and exactly representable as a double

bool isDigits(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly("0123456789");
}

// "-12", "7": an optional minus sign and at most kMaxIntegerDigits digits.
bool readInteger(const juce::String& text, double& out)
{
    // A lone "-" or an empty text leaves no digits and is refused.
    const juce::String digits = text.startsWithChar('-') ? text.substring(1) : text;
    if (!isDigits(digits) || digits.length() > kMaxIntegerDigits)
        return false;
    // Converted from the whole text, so the sign is kept.
    out = double(text.getLargeIntValue());
    return true;
}

// "0.5", "3", "-1.25": digits, then at most one dot followed by digits. No exponent, no
// "inf"/"nan", nothing a locale would read differently.
bool readDecimal(const juce::String& text, double& out)
{
    const juce::String unsigned_ = text.startsWithChar('-') ? text.substring(1) : text;
    const int dot = unsigned_.indexOfChar('.');
    const juce::String whole = dot < 0 ? unsigned_ : unsigned_.substring(0, dot);
    // With no dot the fraction reads as "0"; "5." and ".5" fail because one side of the dot is
    // empty.
    const juce::String fraction = dot < 0 ? juce::String("0") : unsigned_.substring(dot + 1);
    if (!isDigits(whole) || !isDigits(fraction) || whole.length() > kMaxIntegerDigits)
        return false;
    out = text.getDoubleValue();
    return std::isfinite(out);
}

juce::String number(double v)
{
    // Whole bounds print without a decimal point, 16.0 as "16"; others keep JUCE's double text,
    // such as 0.5.
    return v == std::floor(v) ? juce::String(juce::int64(v)) : juce::String(v);
}

} // namespace

juce::String ParsedCommandLine::text(const juce::String& option, const juce::String& fallback) const
{
    const juce::StringArray given = all(option);
    // For a repeated option the last value given wins.
    return given.isEmpty() ? fallback : given[given.size() - 1];
}

juce::StringArray ParsedCommandLine::all(const juce::String& option) const
{
    const auto found = values.find(option);
    return found == values.end() ? juce::StringArray() : found->second;
}

juce::int64 ParsedCommandLine::integer(const juce::String& option, juce::int64 fallback) const
{
    // No range check here; parse has already checked the value of any option present.
    return has(option) ? text(option).getLargeIntValue() : fallback;
}

double ParsedCommandLine::decimal(const juce::String& option, double fallback) const
{
    return has(option) ? text(option).getDoubleValue() : fallback;
}

CommandLine::CommandLine(std::vector<OptionDefinition> definitions) : table(std::move(definitions)) {}

const OptionDefinition* CommandLine::find(const juce::String& name) const
{
    for (const auto& d : table)
        if (name == d.name)
            return &d;
    return nullptr;
}

juce::String CommandLine::checkValue(const OptionDefinition& option, const juce::String& value) const
{
    const juce::String name(option.name);
    double v = 0.0;
    switch (option.kind)
    {
    case OptionKind::Flag:
    case OptionKind::Text:
        return {};
    case OptionKind::NonEmptyText:
        // Whitespace-only values count as empty.
        return value.trim().isEmpty() ? name + " must not be empty" : juce::String();
    case OptionKind::Integer:
        if (readInteger(value, v) && v >= option.low && v <= option.high)
            return {};
        break;
    case OptionKind::Decimal:
        if (readDecimal(value, v) && v >= option.low && v <= option.high)
            return {};
        break;
    }
    // Falls back to a generic phrase when the definition gives none, giving e.g. --x takes a whole
    // number from 1 to 16, not "17".
    const juce::String meaning =
        juce::String(option.meaning).isNotEmpty()
            ? juce::String(option.meaning)
            : juce::String(option.kind == OptionKind::Integer ? "a whole number" : "a number");
    return name + " takes " + meaning + " from " + number(option.low) + " to " + number(option.high) +
           ", not " + value.quoted();
}

ParsedCommandLine CommandLine::parse(const juce::StringArray& args) const
{
    ParsedCommandLine result;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i)
    {
        const juce::String& arg = args[i];
        // After "--" no lookup is made, so even known option names go to rest.
        const OptionDefinition* option = optionsEnded ? nullptr : find(arg);
        if (option == nullptr)
        {
            if (!optionsEnded && arg == "--")
                optionsEnded = true;
            else if (!optionsEnded && arg.startsWith("--"))
            {
                // On error, result keeps the values gathered so far, with why set.
                result.why = "unknown option " + arg;
                return result;
            }
            else
                result.rest.add(arg);
            continue;
        }
        // A second use of a non-repeatable option fails before its value is read.
        if (result.has(arg) && !option->repeatable)
        {
            result.why = arg + " given twice";
            return result;
        }
        juce::String value;
        if (option->takesValue())
        {
            // A following word starting with "--" counts as a missing value, so a value cannot
            // begin with "--", while "-3" is accepted.
            if (i + 1 >= args.size() || args[i + 1].startsWith("--"))
            {
                result.why = arg + " needs a value";
                return result;
            }
            value = args[++i];
            // why doubles as the check's result: empty means the value passed.
            result.why = checkValue(*option, value);
            if (result.why.isNotEmpty())
                return result;
        }
        // Flags store an empty value so that has() sees them; each use adds one entry.
        result.values[arg].add(value);
    }
    return result;
}

} // namespace tova
