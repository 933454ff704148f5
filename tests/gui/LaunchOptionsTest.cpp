// TovaRizi's own command line: values that cannot be meant are refused before a window opens.
#include "app/LaunchOptions.h"

#include <gtest/gtest.h>

namespace tova::test
{

TEST(LaunchOptions, RefusesValuesThatCannotBeMeant)
{
    struct Case
    {
        juce::StringArray args;
        const char* errorContains;
    };
    // The cases cover empty and blank values, a tab number past int range, a fractional tab
    // number, a repeated option and a bare argument. "--tab takes" matches the tab message by its
    // prefix.
    const Case cases[] = {
        {{"--midi-bus", ""}, "--midi-bus must not be empty"},
        {{"--simulate", " "}, "--simulate must not be empty"},
        {{"--snapshot", ""}, "--snapshot must not be empty"},
        {{"--snapshot", "x.png", "--tab", "99999999999"}, "--tab takes a tab number from 0 to 8"},
        {{"--snapshot", "x.png", "--tab", "1.5"}, "--tab takes"},
        {{"--midi-bus", "/tmp/a", "--midi-bus", "/tmp/b"}, "--midi-bus given twice"},
        {{"settings.tvs"}, "unexpected argument \"settings.tvs\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.joinIntoString(" | "));
        LaunchOptions options;
        // Preset so that a refused parse is seen to leave options untouched, even when an earlier
        // --midi-bus value was valid before the repeat was refused.
        options.midiBus = "unchanged";
        juce::String error;
        EXPECT_FALSE(parseLaunchOptions(c.args, options, error));
        EXPECT_TRUE(error.contains(c.errorContains)) << error;
        EXPECT_EQ(options.midiBus, "unchanged");
    }
}

TEST(LaunchOptions, BlankArgumentsFromALauncherCarryNothing)
{
    LaunchOptions options;
    juce::String error;
    // Empty and blank arguments are skipped: neither "" nor "  " is taken as a value or an
    // unexpected argument, so only Tova37 is simulated.
    ASSERT_TRUE(parseLaunchOptions({"", "--simulate", "Tova37", "  "}, options, error)) << error;
    EXPECT_EQ(options.simulate, juce::StringArray({"Tova37"}));
}

} // namespace tova::test
