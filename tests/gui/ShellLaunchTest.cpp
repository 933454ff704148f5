/*
 * Tests how the command-line launch options are parsed and how SnapshotTaker behaves. The taker is
 * polled with a time in milliseconds supplied by the caller. When a keyboard is listed, it waits
 * for that keyboard's full read to end; when there is none, it waits until kNoKeyboardMs. It then
 * brings the asked tab to the front, writes a PNG and calls its callback once with whether that
 * worked. Each test uses the shell fixture with its own controller, ticked by hand.
 */
#include "ShellFixture.h"

#include "app/LaunchOptions.h"
#include "app/SnapshotTaker.h"

namespace tova::test
{

TEST(ShellLaunch, OptionsAreParsedOrRefusedWithAReason)
{
    struct Case
    {
        juce::StringArray args;
        bool ok;
        const char* errorContains;
    };
    // Each case gives the arguments, whether parsing should succeed, and a piece of the expected
    // error. Since contains("") is always true, the cases that succeed check only the result.
    const Case cases[] = {
        {{}, true, ""},
        {{"--simulate", "Tova37", "--simulate", "Tova Air 25 BLE,bl=1.6,fw=2.0"}, true, ""},
        {{"--midi-bus", "/tmp/tova.sock"}, true, ""},
        {{"--snapshot", "x.png", "--tab", "8"}, true, ""},
        {{"--simulate"}, false, "--simulate needs a value"},
        {{"--simulate", "Tova37,bl=abc"}, false, "--simulate Tova37,bl=abc"},
        {{"--snapshot", "x.png", "--tab", "9"}, false, "--tab takes a tab number from 0 to 8"},
        {{"--snapshot", "x.png", "--tab", "-1"}, false, "--tab takes"},
        {{"--tab", "2"}, false, "--tab goes with --snapshot"},
        {{"--snapshot", "--tab", "2"}, false, "--snapshot needs a value"},
        {{"--fullscreen"}, false, "unknown option --fullscreen"},
    };
    for (const auto& c : cases)
    {
        LaunchOptions options;
        juce::String error;
        EXPECT_EQ(parseLaunchOptions(c.args, options, error), c.ok) << c.args.joinIntoString(" ");
        EXPECT_TRUE(error.contains(c.errorContains)) << error;
    }

    // Repeated --simulate values are collected in order, and the remaining options are stored in
    // their typed fields.
    LaunchOptions options;
    juce::String error;
    ASSERT_TRUE(parseLaunchOptions({"--simulate", "Tova37", "--simulate", "Tova25", "--midi-bus", "/tmp/b",
                                    "--snapshot", "/tmp/x.png", "--tab", "4"},
                                   options, error));
    EXPECT_EQ(options.simulate, juce::StringArray({"Tova37", "Tova25"}));
    EXPECT_EQ(options.midiBus, "/tmp/b");
    EXPECT_EQ(options.snapshot, juce::File("/tmp/x.png"));
    EXPECT_EQ(options.tab, 4);
}

TEST(ShellLaunch, SnapshotWaitsForTheFullReadThenShowsTheTab)
{
    Window w{"Tova37"};
    juce::TemporaryFile png(".png");
    int calls = 0;
    bool written = false;
    SnapshotTaker taker(w.main(), png.getFile(), 4,
                        [&](bool ok)
                        {
                            ++calls;
                            written = ok;
                        });

    // A keyboard is plugged but not yet identified, so the first poll does not finish.
    EXPECT_FALSE(taker.poll(5000.0)) << "a keyboard is listed: wait for it";
    // Two ticks, a boot-loader scan and then a keyboard scan, identify the keyboard and run its
    // full read.
    w.ticks(2);
    ASSERT_TRUE(w.controller.isKeyboardConnected());
    EXPECT_TRUE(taker.poll(5100.0));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(written);
    EXPECT_EQ(w.main().getTabs().getCurrentTabIndex(), 4);

    auto image = juce::ImageFileFormat::loadFrom(png.getFile());
    // The picture has the content's size of 980 by 680.
    EXPECT_EQ(image.getWidth(), 980);
    EXPECT_EQ(image.getHeight(), 680);
    // Later polls still report the taker as done, but the callback is not called again.
    EXPECT_TRUE(taker.poll(5200.0));
    EXPECT_EQ(calls, 1) << "one picture per run";
}

TEST(ShellLaunch, SnapshotWithoutKeyboardWaitsAFewSeconds)
{
    Window w{};
    juce::TemporaryFile png(".png");
    bool written = false;
    SnapshotTaker taker(w.main(), png.getFile(), 0, [&](bool ok) { written = ok; });
    // The boundary is inclusive: one millisecond before kNoKeyboardMs the poll still waits, and at
    // exactly that value it finishes.
    EXPECT_FALSE(taker.poll(SnapshotTaker::kNoKeyboardMs - 1.0));
    EXPECT_TRUE(taker.poll(SnapshotTaker::kNoKeyboardMs));
    EXPECT_TRUE(written);
    EXPECT_TRUE(png.getFile().existsAsFile());
}

TEST(ShellLaunch, SnapshotOfATabTheKeyboardLacksIsRefused)
{
    Window w{"Tova37"};
    w.ticks(2);
    ASSERT_TRUE(w.controller.isKeyboardConnected());
    juce::TemporaryFile png(".png");
    bool written = true;
    // This model shows no Bluetooth tab, so the taker finishes, reports failure and writes no
    // file.
    SnapshotTaker taker(w.main(), png.getFile(), int(Tab::Bluetooth), [&](bool ok) { written = ok; });
    EXPECT_TRUE(taker.poll(5000.0));
    EXPECT_FALSE(written) << "the device page is not the Bluetooth page";
    EXPECT_FALSE(png.getFile().existsAsFile());
}

TEST(ShellLaunch, SnapshotIntoAnUnwritablePlaceReportsFailure)
{
    Window w{};
    bool called = false, written = true;
    // Writing into a folder that does not exist still ends the poll, and the callback receives
    // false.
    SnapshotTaker taker(w.main(), juce::File("/nonexistent-folder/x.png"), 0,
                        [&](bool ok)
                        {
                            called = true;
                            written = ok;
                        });
    EXPECT_TRUE(taker.poll(SnapshotTaker::kNoKeyboardMs));
    EXPECT_TRUE(called);
    EXPECT_FALSE(written);
}

} // namespace tova::test
