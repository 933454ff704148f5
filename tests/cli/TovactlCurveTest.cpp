// tovactl curve as a user types it: curves through in-process simulated keyboards and through
// tova-sim on the virtual MIDI bus, and the command lines it refuses before touching a keyboard.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include "ProgramRun.h"

namespace
{

using tova::test::Run;
using tova::test::tovactl;

// 128 values: a falling line, so no factory curve looks like it.
juce::StringArray fallingCurve()
{
    // Values run from 127 down to 0, one string each, ready to be appended as command-line
    // operands.
    juce::StringArray values;
    for (int i = 0; i < 128; ++i)
        values.add(juce::String(127 - i));
    return values;
}

// Returns an empty array when the JSON has no "values" array, so size checks catch a malformed
// answer.
juce::Array<int> valuesOf(const juce::String& json)
{
    juce::Array<int> values;
    const auto parsed = juce::JSON::parse(json); // keeps the array alive while it is read
    if (const auto* list = parsed["values"].getArray())
        for (const auto& v : *list)
            values.add(int(v));
    return values;
}

TEST(TovactlCurve, GetPrintsSixteenValuesALineAndReadsBack)
{
    // user1 of a fresh Tova37 is the curve read here.
    const auto plain = tovactl({"--simulate", "Tova37", "curve", "get", "user1"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const auto lines = juce::StringArray::fromLines(plain.out.trimEnd());
    // 128 values at sixteen a line make eight lines; trimEnd drops the final newline so no empty
    // line is counted.
    ASSERT_EQ(lines.size(), 8);
    // Each value is right-aligned in three columns with one space between values.
    EXPECT_EQ(lines[0], "  0   2   4   6   8  10  12  14  15  17  19  21  23  25  26  28");

    const auto json = tovactl({"--simulate", "Tova37", "curve", "get", "user1", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(juce::JSON::parse(json.out)["curve"].toString(), "user1");
    const auto values = valuesOf(json.out);
    ASSERT_EQ(values.size(), 128);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[127], 127);

    // What get prints is what set takes.
    juce::TemporaryFile file{".txt"};
    // Round trip: the printed layout, spaces and newlines, must be accepted as a --file input.
    ASSERT_TRUE(file.getFile().replaceWithText(plain.out));
    const auto set = tovactl(
        {"--simulate", "Tova37", "curve", "set", "user3", "--file", file.getFile().getFullPathName()});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out.trim(), "user3 written");
}

TEST(TovactlCurve, SetWritesAndReadsBackInProcess)
{
    struct Case
    {
        const char* simulated;
        const char* name;
    };
    // Aftertouch is written on a keyboard with firmware 2.1, the lowest that has it (see
    // RefusesWhatTheFirmwareLacks); user4 works on firmware 1.1.
    for (const auto& c : {Case{"Tova37", "user2"}, Case{"Tova Air 25 BLE,fw=2.1", "aftertouch"},
                          Case{"Tova37,fw=1.1", "user4"}})
    {
        SCOPED_TRACE(c.simulated);
        juce::StringArray args{"--simulate", c.simulated, "curve", "set", c.name};
        args.addArray(fallingCurve());
        const auto run = tovactl(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.trim(), juce::String(c.name) + " written");
    }
    // The on/off threshold echoes the value it wrote.
    const auto onOff = tovactl({"--simulate", "Tova37", "curve", "onoff", "64"});
    EXPECT_EQ(onOff.exitCode, 0) << onOff.err;
    EXPECT_EQ(onOff.out.trim(), "64");
}

// One keyboard in another process: the curve set goes over the bus, and is read back from it.
TEST(TovactlCurve, RoundTripThroughTovaSimOnTheBus)
{
    // Only the name is used: the file is not created here, and it appears once the editor opens
    // its bus socket at that path.
    juce::TemporaryFile socket{".sock"};
    juce::TemporaryFile file{".txt"};
    // Values separated by a comma and a newline, a third layout set must read.
    ASSERT_TRUE(file.getFile().replaceWithText(fallingCurve().joinIntoString(",\n")));
    const auto path = socket.getFile().getFullPathName();

    juce::ChildProcess editor;
    // --wait 10 keeps the editor looking for a keyboard while the simulator is started below.
    ASSERT_TRUE(
        editor.start(juce::StringArray{TOVACTL_BINARY, "--midi-bus", path, "--wait", "10", "curve", "set",
                                       "aftertouch", "--file", file.getFile().getFullPathName()},
                     juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    // The keyboard is started only after the socket exists, bounded by ten seconds so a failed
    // editor does not hang the test.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (!socket.getFile().exists() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::yield();
    juce::ChildProcess keyboard;
    ASSERT_TRUE(
        keyboard.start(juce::StringArray{TOVA_SIM_BINARY, "--midi-bus", path, "--model", "Tova37"}, 0));
    // Reads until the editor closes its output, i.e. until it has finished or died.
    const auto out = editor.readAllProcessOutput();
    editor.waitForProcessToFinish(10000);
    // The simulator is stopped once the editor is done.
    keyboard.kill();
    EXPECT_EQ(editor.getExitCode(), 0u) << out;
    EXPECT_TRUE(out.contains("aftertouch written")) << out;
}

// Every refusal comes before a keyboard is looked for: no --simulate is needed to see it, and
// the exit code is 2, not 3 (no keyboard).
TEST(TovactlCurve, RefusesBadCommandLinesBeforeTouchingAKeyboard)
{
    juce::TemporaryFile shortFile{".txt"};
    ASSERT_TRUE(shortFile.getFile().replaceWithText("1 2 3"));
    const auto shortPath = shortFile.getFile().getFullPathName();
    // Builds an operand list of count zeros plus an optional last value, e.g. 127 zeros and "128"
    // gives 128 values of which the last is out of range.
    auto withValues = [](juce::StringArray head, int count, const char* last)
    {
        for (int i = 0; i < count; ++i)
            head.add("0");
        if (last != nullptr)
            head.add(last);
        return head;
    };

    struct Case
    {
        juce::StringArray args;
        const char* inErr;
    };
    const Case cases[] = {
        {{"curve"}, "get, set or onoff"},
        {{"curve", "get"}, "NAME is one of"},
        {{"curve", "get", "user5"}, "NAME is one of"},
        {{"curve", "get", "user1", "user2"}, "one NAME"},
        {{"curve", "set", "user1"}, "128 values or --file"},
        {withValues({"curve", "set", "user1"}, 127, nullptr), "128 values, 127 given"},
        {withValues({"curve", "set", "user1"}, 127, "128"), "not a number from 0 to 127"},
        {withValues({"curve", "set", "user1"}, 127, "-1"), "not a number from 0 to 127"},
        {withValues({"curve", "set", "user1"}, 127, "1.5"), "not a number from 0 to 127"},
        {withValues({"curve", "set", "user1"}, 129, nullptr), "129 given"},
        {{"curve", "set", "user1", "--file", shortPath}, "3 given"},
        {{"curve", "set", "user1", "--file", "/nonexistent/curve.txt"}, "cannot read"},
        {{"curve", "set", "user1", "1", "--file", shortPath}, "128 values or --file"},
        {{"curve", "get", "user1", "--file", shortPath}, "--file is for curve set"},
        {{"get", "regMidiConfig", "--file", shortPath}, "--file is for curve set"},
        {{"curve", "onoff", "0"}, "1 to 127"},
        {{"curve", "onoff", "128"}, "1 to 127"},
        {{"curve", "onoff", "1", "2"}, "1 to 127"},
    };
    for (const auto& c : cases)
    {
        // Argument lists reach 130 words, so the trace is cut to 80 characters.
        SCOPED_TRACE(c.args.joinIntoString(" ").substring(0, 80));
        auto args = c.args;
        // Inserting at 0 twice in reverse order puts --wait 0.5 first; a refusal that came only
        // after the keyboard search would instead wait half a second and exit 3.
        args.insert(0, "0.5");
        args.insert(0, "--wait");
        const auto run = tovactl(args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_TRUE(run.err.contains(c.inErr)) << run.err;
        // A refusal prints nothing on stdout.
        EXPECT_TRUE(run.out.isEmpty()) << run.out;
    }
}

// What the keyboard's firmware does not have is refused once it is identified; nothing is written.
TEST(TovactlCurve, RefusesWhatTheFirmwareLacks)
{
    const auto aftertouch = tovactl({"--simulate", "Tova37,fw=2.0", "curve", "get", "aftertouch"});
    // Curve get aftertouch on firmware 2.0 is refused and names firmware 2.1 as its minimum.
    EXPECT_EQ(aftertouch.exitCode, 2);
    EXPECT_TRUE(aftertouch.err.contains("firmware 2.1")) << aftertouch.err;
    // The on/off threshold needs firmware 1.2, so 1.1 is refused and nothing is written or
    // printed.
    const auto onOff = tovactl({"--simulate", "Tova37,fw=1.1", "curve", "onoff", "20"});
    EXPECT_EQ(onOff.exitCode, 2);
    EXPECT_TRUE(onOff.err.contains("firmware 1.2")) << onOff.err;
    EXPECT_TRUE(onOff.out.isEmpty());
}

TEST(TovactlCurve, HelpNeedsNoKeyboard)
{
    // Neither help run gives --simulate or --wait; both must answer without a keyboard.
    const auto help = tovactl({"curve", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("user1 | user2 | user3 | user4 | aftertouch")) << help.out;
    const auto all = tovactl({"--help"});
    EXPECT_TRUE(all.out.contains("tovactl [OPTIONS] curve")) << all.out;
}

} // namespace
