// The options of tovactl's keyboard commands and of tova-sim, as a user types them: values that
// cannot be meant are refused before anything is opened, and a keyboard choice that names no
// keyboard is never replaced by another keyboard.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{

struct Run
{
    int exitCode = -1;
    juce::String out, err;
};

juce::String shellQuoted(const juce::String& arg)
{
    return "'" + arg.replace("'", "'\\''") + "'";
}

// One run of a program, with standard output and standard error kept apart. The line goes
// through the shell as one quoted script, because a child process's argument list drops empty
// arguments, and an empty value is one of the things tried here.
Run runProgram(const char* binary, const juce::StringArray& args)
{
    juce::TemporaryFile errFile;
    juce::String script = shellQuoted(binary);
    for (const auto& arg : args)
        script << " " << shellQuoted(arg);
    script << " 2>" << shellQuoted(errFile.getFile().getFullPathName());
    juce::ChildProcess process;
    Run run;
    if (!process.start(juce::StringArray{"/bin/sh", "-c", script}, juce::ChildProcess::wantStdOut))
        return run;
    run.out = process.readAllProcessOutput();
    process.waitForProcessToFinish(20000);
    run.exitCode = int(process.getExitCode());
    run.err = errFile.getFile().loadFileAsString();
    return run;
}

struct Case
{
    juce::StringArray args;
    int exitCode;
    const char* inErr;
};

void expectRuns(const char* binary, const std::vector<Case>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.joinIntoString(" | "));
        const Run run = runProgram(binary, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_TRUE(run.err.contains(c.inErr)) << run.err;
    }
}

TEST(TovactlOptions, ValuesThatCannotBeMeantAreRefusedAsUsageErrors)
{
    expectRuns(TOVACTL_BINARY,
               {
                   {{"--midi-bus", "", "info"}, 2, "--midi-bus must not be empty"},
                   {{"--simulate", "", "info"}, 2, "--simulate must not be empty"},
                   {{"--device", "99999999999", "info"}, 2, "--device takes a keyboard number from 0 to 999"},
                   {{"--device", "-1", "info"}, 2, "--device takes"},
                   {{"--device", "1x", "info"}, 2, "--device takes"},
                   {{"--wait", "1.2.3", "info"}, 2, "--wait takes a number of seconds"},
                   {{"--wait", "1e9", "info"}, 2, "--wait takes"},
                   {{"--wait", "100000", "info"}, 2, "--wait takes"},
                   {{"--device", "1", "--device", "2", "info"}, 2, "--device given twice"},
                   {{"--midi-bus", "--wait", "1", "info"}, 2, "--midi-bus needs a value"},
                   {{"--simulate", "Tova37", "info", "--colour"}, 2, "unknown option --colour"},
               });
}

// The chooser lists the keyboards found; a number beyond the list is refused with the count,
// whether one, two or no keyboards are attached. The controller takes up the choice at its second
// tick (the first looks for boot loaders), so the wait covers two ticks.
TEST(TovactlOptions, AChoiceBeyondTheKeyboardsFoundIsRefused)
{
    expectRuns(
        TOVACTL_BINARY,
        {
            {{"--simulate", "Tova37", "--simulate", "Tova25", "--device", "2", "--wait", "2.5", "info"},
             3,
             "No keyboard #2: 2 found"},
            {{"--simulate", "Tova37", "--device", "1", "--wait", "2.5", "info"},
             3,
             "No keyboard #1: 1 found"},
            {{"--device", "1", "--wait", "0.5", "info"}, 3, "No keyboard #1: 0 found"},
            {{"--simulate", "Tova37", "--simulate", "Tova25", "--device", "1", "info"}, 0, ""},
        });
}

TEST(TovaSimOptions, ValuesThatCannotBeMeantAreRefusedAsUsageErrors)
{
    const juce::StringArray keyboard{"--midi-bus", "/nowhere/tova.sock", "--model", "Tova37"};
    auto with = [&](const juce::StringArray& extra)
    {
        juce::StringArray args(keyboard);
        args.addArray(extra);
        return args;
    };
    expectRuns(
        TOVA_SIM_BINARY,
        {
            {{"--midi-bus", "", "--model", "Tova37"}, 2, "--midi-bus must not be empty"},
            {{"--midi-bus", "/nowhere/tova.sock", "--model", ""}, 2, "--model must not be empty"},
            {with({"--drop-replies", "99999999999"}), 2, "--drop-replies takes a count from 0 to 1000000"},
            {with({"--error-status", "128"}), 2, "--error-status takes"},
            {with({"--late-ms", "4000x"}), 2, "--late-ms takes"},
            {with({"--connect-wait", "1.2.3"}), 2, "--connect-wait takes a number of seconds"},
            {with({"--latency-ms", "99999999999"}), 2, "bad latency"},
            {with({"--verbose", "--verbose"}), 2, "--verbose given twice"},
            {with({"stray"}), 2, "unexpected argument \"stray\""},
        });
}

} // namespace
