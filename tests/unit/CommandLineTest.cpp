/*
 * Checks CommandLine, which takes a table of option specs and parses an argument list into a
 * ParsedCommandLine. Each spec has a name, a kind, a numeric range, a value description and a
 * repeatable flag. The result holds either an error text or the options given and the positionals
 * in order. One spec table covers every kind of option: a table of lines checks acceptance and
 * error texts, and a second test reads values back with fallbacks.
 */
#include "core/CommandLine.h"

#include <gtest/gtest.h>

using namespace tova;

namespace
{

// One table of every kind of option, the way the programs declare theirs.
const CommandLine kLine({
    {"--json"},
    {"--name", OptionKind::Text},
    {"--path", OptionKind::NonEmptyText},
    {"--simulate", OptionKind::NonEmptyText, 0, 0, "", true},
    {"--device", OptionKind::Integer, 0, 999, "a keyboard number"},
    {"--offset", OptionKind::Integer, -5, 5},
    {"--wait", OptionKind::Decimal, 0.01, 86400, "a number of seconds"},
    {"-h"},
});

// The error is matched by containment, so one row can pin a whole message while another gives only
// its start.
struct LineCase
{
    const char* label;
    juce::StringArray args;
    const char* error;      // nullptr: the line is good; else a part of the error text
    const char* positional; // good lines: the positionals joined by '|'
};

// clang-format off
const LineCase kCases[] = {
    {"empty", {}, nullptr, ""},
    {"flag and positionals anywhere", {"info", "--json", "x"}, nullptr, "info|x"},
    {"values of every kind", {"--name", "", "--path", "/tmp/b", "--device", "12", "--offset", "-5",
                              "--wait", "0.5", "get"}, nullptr, "get"},
    {"range ends are included", {"--device", "999", "--wait", "86400"}, nullptr, ""},
    {"a repeatable option", {"--simulate", "A", "--simulate", "B"}, nullptr, ""},
    {"-- ends the options", {"--json", "--", "--device", "-h"}, nullptr, "--device|-h"},
    {"a short option by its exact name", {"-h", "-x"}, nullptr, "-x"},
    {"unknown option", {"--jsn"}, "unknown option --jsn", nullptr},
    {"given twice", {"--device", "1", "--device", "2"}, "--device given twice", nullptr},
    {"flag given twice", {"--json", "--json"}, "--json given twice", nullptr},
    {"missing value at the end", {"info", "--device"}, "--device needs a value", nullptr},
    {"an option is no value", {"--path", "--json"}, "--path needs a value", nullptr},
    {"empty non-empty text", {"--path", ""}, "--path must not be empty", nullptr},
    {"blank non-empty text", {"--simulate", "  "}, "--simulate must not be empty", nullptr},
    {"integer overflow", {"--device", "99999999999"},
     "--device takes a keyboard number from 0 to 999, not \"99999999999\"", nullptr},
    {"integer beyond int64", {"--device", "99999999999999999999999"}, "--device takes", nullptr},
    {"integer above range", {"--device", "1000"}, "from 0 to 999", nullptr},
    {"integer below range", {"--offset", "-6"}, "--offset takes a whole number from -5 to 5", nullptr},
    {"negative where none allowed", {"--device", "-1"}, "--device takes", nullptr},
    {"integer garbage", {"--device", "1x"}, "--device takes", nullptr},
    {"integer with a fraction", {"--device", "1.0"}, "--device takes", nullptr},
    {"integer in hex", {"--device", "0x1"}, "--device takes", nullptr},
    {"integer with spaces", {"--device", " 1"}, "--device takes", nullptr},
    {"empty integer", {"--device", ""}, "--device takes", nullptr},
    {"lone minus", {"--offset", "-"}, "--offset takes", nullptr},
    {"decimal with two dots", {"--wait", "1.2.3"},
     "--wait takes a number of seconds from 0.01 to 86400, not \"1.2.3\"", nullptr},
    {"decimal below range", {"--wait", "0"}, "--wait takes", nullptr},
    {"decimal above range", {"--wait", "86400.5"}, "--wait takes", nullptr},
    {"decimal huge", {"--wait", "9999999999999999999999999"}, "--wait takes", nullptr},
    {"decimal exponent", {"--wait", "1e3"}, "--wait takes", nullptr},
    {"decimal leading dot", {"--wait", ".5"}, "--wait takes", nullptr},
    {"decimal trailing dot", {"--wait", "5."}, "--wait takes", nullptr},
    {"decimal words", {"--wait", "inf"}, "--wait takes", nullptr},
};
// clang-format on

TEST(CommandLine, GoodLinesParseAndBadOnesSayWhy)
{
    // An integer must be plain decimal digits with an optional leading minus, within range; hex,
    // spaces, fractions, an empty value and anything past int64 all fail. A decimal needs digits
    // on both sides of at most one dot, with no exponent or words. An unknown "--" name is an
    // error, but "-x" passes as a positional.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.label);
        const ParsedCommandLine parsed = kLine.parse(c.args);
        if (c.error == nullptr)
        {
            EXPECT_TRUE(parsed.ok()) << parsed.error();
            EXPECT_EQ(parsed.positionals().joinIntoString("|"), c.positional);
        }
        else
        {
            EXPECT_FALSE(parsed.ok());
            EXPECT_TRUE(parsed.error().contains(c.error)) << parsed.error();
        }
    }
}

TEST(CommandLine, ValuesReadBackAsGiven)
{
    // The two --simulate values keep their order.
    const ParsedCommandLine parsed = kLine.parse(
        {"--simulate", "Tova37", "--device", "12", "--wait", "2.5", "--simulate", "Tova25,fw=2.0", "--json"});
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_TRUE(parsed.has("--json"));
    EXPECT_FALSE(parsed.has("--path"));
    EXPECT_EQ(parsed.all("--simulate"), juce::StringArray({"Tova37", "Tova25,fw=2.0"}));
    // text() returns the last value of a repeated option, all() every one.
    EXPECT_EQ(parsed.text("--simulate"), "Tova25,fw=2.0");
    EXPECT_EQ(parsed.integer("--device", 0), 12);
    EXPECT_DOUBLE_EQ(parsed.decimal("--wait", 5.0), 2.5);
    // Options not given read as their fallbacks.
    EXPECT_EQ(parsed.text("--path", "none"), "none");
    EXPECT_EQ(parsed.integer("--offset", -2), -2);
    // --missing is not declared in kLine, yet decimal still returns its fallback.
    EXPECT_DOUBLE_EQ(parsed.decimal("--missing", 5.0), 5.0);
    // An option not given reads back as an empty list.
    EXPECT_TRUE(parsed.all("--path").isEmpty());
}

} // namespace
