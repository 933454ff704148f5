// tovactl firmware against tova-server with its demo releases (the simulated keyboards' firmware
// plus 0.1) and simulated keyboards: check, update, a keyboard in its boot loader, refusals and
// failures with their messages and exit codes.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include "ProgramRun.h"

#ifdef TOVA_SERVER_BINARY

namespace
{

using tova::test::Run;
using tova::test::tovactl;

// tova-server on a free port with demo releases in a folder of its own.
class Server
{
public:
    Server()
    {
        if (!process.start({TOVA_SERVER_BINARY, "--port", "0", "--demo", folder.getFullPathName()},
                           juce::ChildProcess::wantStdOut))
            return;
        juce::String line;
        char c = 0;
        while (process.readProcessOutput(&c, 1) == 1 && c != '\n')
            line += c;
        if (line.startsWith("http://"))
            base = line.trim();
    }
    ~Server()
    {
        process.kill();
        folder.deleteRecursively();
    }

    juce::String base;
    juce::File releases() const { return folder; }

private:
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("tovactl-firmware-" + juce::Uuid().toDashedString());
    juce::ChildProcess process;
};

struct Case
{
    const char* what;
    juce::StringArray args; // after --server URL
    int exitCode;
    const char* inOut;
    const char* inErr;
};

TEST(TovactlFirmware, CheckAndUpdateAgainstTheReferenceServer)
{
    Server server;
    ASSERT_TRUE(server.base.isNotEmpty());
    const Case cases[] = {
        {"check",
         {"--simulate", "Tova37", "firmware", "check"},
         0,
         "A newer version of firmware is available",
         ""},
        {"check as JSON",
         {"--simulate", "Tova37", "firmware", "check", "--json"},
         0,
         "\"comparison\": \"newer\"",
         ""},
        {"check, already the latest",
         {"--simulate", "Tova37,fw=2.2", "firmware", "check"},
         0,
         "You already have the latest available firmware",
         ""},
        {"update", {"--simulate", "Tova37", "firmware", "update", "--yes"}, 0, "back with firmware V2.2", ""},
        {"the Bluetooth chip from the same server",
         {"--simulate", "Tova Air 37 USB", "ble", "update", "--yes"},
         0,
         "BLUETOOTH IC SUCCESSFULLY UPGRADED",
         ""},
        {"update of an Air model over USB",
         {"--simulate", "Tova Air 25 USB,bl=1.6,fw=2.0", "firmware", "update", "--yes"},
         0,
         "TOVA SUCCESSFULLY UPGRADED",
         ""},
        {"the question unanswered",
         {"--simulate", "Tova37", "firmware", "update"},
         1,
         "",
         "Nothing was changed"},
        {"boot loader 1.6 with its model",
         {"--simulate", "ZAN BL,bl=1.6", "firmware", "update", "--yes", "--model", "Tova37"},
         0,
         "back with firmware V2.2",
         ""},
        {"boot loader 1.4",
         {"--simulate", "ZAN BL,bl=1.4", "firmware", "update", "--yes"},
         0,
         "SUCCESSFULLY",
         ""},
        {"boot loader 1.6 without its model",
         {"--simulate", "ZAN BL,bl=1.6", "firmware", "update", "--yes"},
         2,
         "",
         "give --model NAME"},
        {"--model for a keyboard in normal mode",
         {"--simulate", "Tova37", "firmware", "update", "--yes", "--model", "Tova25"},
         2,
         "",
         "--model is for a keyboard in its boot loader"},
        {"over Bluetooth (the Vexlink adapter)",
         {"--simulate", "Vexlink,bl=1.6,fw=2.0", "firmware", "update", "--yes"},
         2,
         "",
         "Firmware cannot be upgraded when connected to Bluetooth"},
        {"an unknown model",
         {"--simulate", "Tova37", "firmware", "check", "--model", "Tova61"},
         2,
         "",
         "unknown model"},
        {"erase refused",
         {"--simulate", "Tova37,blerror=2/6", "firmware", "update", "--yes"},
         1,
         "",
         "Cannot erase chipset"},
        {"--file without --version",
         {"--simulate", "Tova37", "firmware", "update", "--file", "x.bin"},
         2,
         "",
         "--file and --version go together"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::StringArray args{"--server", server.base};
        args.addArray(c.args);
        const auto run = tovactl(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_TRUE(run.out.contains(c.inOut)) << run.out;
        EXPECT_TRUE(run.err.contains(c.inErr)) << run.err;
    }
}

// tova-sim in another process on the virtual MIDI bus: it restarts into its boot loader (a new
// connection under "ZAN BL"), is programmed and comes back under its own name.
// tova-sim restarts as its boot loader, is programmed and comes back; a restart that does not
// take (the keyboard comes back running its firmware) is a failure, not a wait without end.
TEST(TovactlFirmware, UpdatesAKeyboardOnTheBus)
{
    Server server; // only for its demo release's image
    ASSERT_TRUE(server.base.isNotEmpty());
    const auto image = server.releases().getChildFile("Tova37/keyboard/2.2/image-bl1.6.bin");
    ASSERT_TRUE(image.existsAsFile());

    struct BusCase
    {
        const char* what;
        juce::StringArray sim;
        int exitCode;
        const char* inOut;
        const char* inErr;
    };
    const BusCase cases[] = {
        {"programmed", {"--model", "Tova37"}, 0, "The keyboard is back with firmware V2.2", ""},
        {"restart not taken",
         {"--model", "Tova37", "--bl-skip-restarts", "1"},
         1,
         "ERROR WHILE UPGRADING TOVA",
         "Wrong command sequence"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto run = tova::test::tovactlWithTovaSim(
            {"firmware", "update", "--yes", "--file", image.getFullPathName(), "--version", "2.2"}, c.sim);
        EXPECT_EQ(run.editor.exitCode, c.exitCode) << run.editor.out << run.editor.err;
        EXPECT_TRUE(run.editor.out.contains(c.inOut)) << run.editor.out;
        EXPECT_TRUE(run.editor.err.contains(c.inErr)) << run.editor.err;
    }
}

// Of two keyboards, the second is updated; the other one, still at 2.1, is not taken for it.
TEST(TovactlFirmware, UpdatesTheChosenOfTwoKeyboards)
{
    Server server; // only for its demo release's image
    ASSERT_TRUE(server.base.isNotEmpty());
    const auto image = server.releases().getChildFile("Tova25/keyboard/2.2/image-bl1.6.bin");
    ASSERT_TRUE(image.existsAsFile());
    const auto run = tovactl({"--simulate", "Tova37", "--simulate", "Tova25", "--device", "1", "firmware",
                              "update", "--yes", "--file", image.getFullPathName(), "--version", "2.2"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(run.out.contains("TOVA SUCCESSFULLY UPGRADED")) << run.out;
    EXPECT_FALSE(run.out.contains("back with firmware V2.1")) << run.out;
}

TEST(TovactlFirmware, NoServerAndBadImagesChangeNothing)
{
    juce::TemporaryFile text(".bin");
    ASSERT_TRUE(text.getFile().replaceWithText(juce::String::repeatedString("not firmware ", 100)));
    const Case cases[] = {
        {"no server",
         {"--server", "http://127.0.0.1:1/", "--simulate", "Tova37", "firmware", "check"},
         1,
         "",
         "Error while searching latest available firmware"},
        {"an image that is no firmware",
         {"--simulate", "Tova37", "firmware", "update", "--yes", "--file", text.getFile().getFullPathName(),
          "--version", "2.2"},
         1,
         "",
         "Error While downloading firmware file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto run = tovactl(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_TRUE(run.err.contains(c.inErr)) << run.err;
        EXPECT_FALSE(run.out.contains("Restarting")) << run.out;
    }
}

} // namespace

#endif
