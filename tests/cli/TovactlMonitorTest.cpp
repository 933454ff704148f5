// tovactl monitor: what a keyboard playing on the virtual MIDI bus (tova-sim) sends, control by
// control; and its limits.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{

// Trimming first and then dropping empty strings means that blank lines, including a trailing
// newline, are not counted as messages.
juce::StringArray lines(const juce::String& text)
{
    auto all = juce::StringArray::fromLines(text.trim());
    all.removeEmptyStrings();
    return all;
}

// The editor listens on a bus path and stops after four messages or 20 s, and tova-sim plays four
// events on the same path. Each printed JSON line must then match the event that caused it.
TEST(TovactlMonitor, ShowsWhatTovaSimPlaysControlByControl)
{
    // Only a unique path is needed; the test waits below until that path exists on disk.
    juce::TemporaryFile socket{".sock"};
    const auto path = socket.getFile().getFullPathName();
    juce::ChildProcess editor;
    ASSERT_TRUE(editor.start(juce::StringArray{TOVACTL_BINARY, "--midi-bus", path, "--wait", "10", "monitor",
                                               "--count", "4", "--seconds", "20", "--json"},
                             juce::ChildProcess::wantStdOut));
    // Waits up to 10 s for the bus path to appear before starting the keyboard that connects to
    // it.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (!socket.getFile().exists() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::yield();
    juce::ChildProcess keyboard;
    // Streams 0 captures nothing from the keyboard. Its four play steps match --count 4 on the
    // editor.
    ASSERT_TRUE(keyboard.start(juce::StringArray{TOVA_SIM_BINARY, "--midi-bus", path, "--model", "Tova37",
                                                 "--play", "5:127,5:off,pitch+:127,sustain:127",
                                                 "--play-after-ms", "200", "--play-gap-ms", "20"},
                               0));
    // Returns once the editor closes its output, which it does after its fourth message or its
    // time limit.
    const auto out = editor.readAllProcessOutput();
    editor.waitForProcessToFinish(20000);
    // The keyboard is stopped here because only the editor's output is checked.
    keyboard.kill();
    EXPECT_EQ(editor.getExitCode(), 0u) << out;

    const auto got = lines(out);
    ASSERT_EQ(got.size(), 4) << out;
    EXPECT_EQ(got[0], R"({"bytes": "90 35 7F", "control": 5, "name": "key 6", "percent": 100})");
    // A note-off is reported with control -1 and an empty name.
    EXPECT_EQ(got[1], R"({"bytes": "80 35 00", "control": -1, "name": "", "percent": 0})");
    const auto pitch = juce::JSON::parse(got[2]);
    EXPECT_TRUE(pitch["bytes"].toString().startsWith("E0 ")) << got[2];
    EXPECT_EQ(int(pitch["control"]), 38);
    EXPECT_EQ(pitch["name"].toString(), "Pitch +");
    // For the pitch message only a lower bound on percent is checked.
    EXPECT_GE(int(pitch["percent"]), 99);
    const auto sustain = juce::JSON::parse(got[3]);
    EXPECT_EQ(sustain["bytes"].toString(), "B0 40 7F");
    // CC 64 comes from the sustain pedal's assignment first, which the factory gives CC 64 too.
    EXPECT_EQ(sustain["name"].toString(), "sustain pedal");
}

// A monitor with nothing played must end on its own after --seconds with no output. Monitor
// options used elsewhere, a zero count or a stray argument must each exit with code 2.
TEST(TovactlMonitor, EndsAfterItsSecondsAndRefusesItsOptionsElsewhere)
{
    juce::ChildProcess quiet;
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE(
        quiet.start(juce::StringArray{TOVACTL_BINARY, "--simulate", "Tova25", "monitor", "--seconds", "0.5"},
                    juce::ChildProcess::wantStdOut));
    const auto out = quiet.readAllProcessOutput();
    quiet.waitForProcessToFinish(20000);
    EXPECT_EQ(quiet.getExitCode(), 0u) << out;
    EXPECT_TRUE(out.trim().isEmpty()) << out;
    // Allows generous slack over the 0.5 s, but rules out a monitor that never stops.
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 15000u);

    for (const auto& args :
         {juce::StringArray{TOVACTL_BINARY, "--simulate", "Tova25", "info", "--count", "3"},
          juce::StringArray{TOVACTL_BINARY, "--simulate", "Tova25", "monitor", "--count", "0"},
          juce::StringArray{TOVACTL_BINARY, "--simulate", "Tova25", "monitor", "now"}})
    {
        juce::ChildProcess refused;
        // No stream is read, so only the exit code is checked.
        ASSERT_TRUE(refused.start(args, 0));
        refused.waitForProcessToFinish(20000);
        EXPECT_EQ(refused.getExitCode(), 2u) << args.joinIntoString(" ");
    }
}

} // namespace
