// tovactl ble: an Air keyboard's Bluetooth chip, its identity and connection, and its firmware
// update from an image file, against in-process simulated keyboards and tova-sim on the bus.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include "ProgramRun.h"

namespace
{

using tova::test::Run;
using tova::test::tovactl;

// A chip image as the chip takes it: the top byte of its first word 0x02, and the version marker
// "|=" V x "=|" with V in binary-coded decimal.
juce::File writeChipImage(const juce::File& file, int majorDigit, int minorDigit, int size = 1000)
{
    // The buffer is zero-filled, so every byte not set below stays 0; with the default size of
    // 1000 the marker at 0x100 and the filler from 0x200 both fit.
    juce::MemoryBlock image(size_t(size), true);
    auto* b = static_cast<uint8_t*>(image.getData());
    b[0] = 0x00;
    b[1] = 0x80;
    // Byte 3 is the top byte of the little-endian first word, so this is what sets that word's top
    // byte to 0x02.
    b[3] = 0x02;
    // Major and minor are packed one digit per nibble, so writeChipImage(f, 1, 4) puts 0x14 here
    // and (2, 0) puts 0x20; a digit above 9 would spill into the other nibble.
    const uint8_t marker[] = {'|', '=', uint8_t(majorDigit << 4 | minorDigit), 0, '=', '|'};
    std::copy(std::begin(marker), std::end(marker), b + 0x100);
    // Varying filler, i * 7 truncated to a byte, so the programmed data is not all one value.
    for (int i = 0x200; i < size; ++i)
        b[i] = uint8_t(i * 7);
    file.replaceWithData(image.getData(), image.getSize());
    return file;
}

// One command line and what it must produce; inOut and inErr are looked for as substrings of
// stdout and stderr, not matched whole.
struct Case
{
    juce::StringArray args;
    int exitCode;
    const char* inOut;
    const char* inErr;
};

// EXPECT rather than ASSERT lets every case run and report, and the trace labels each failure with
// its command line.
void runCases(const std::vector<Case>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.joinIntoString(" "));
        const auto run = tovactl(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_TRUE(run.out.contains(c.inOut)) << run.out;
        EXPECT_TRUE(run.err.contains(c.inErr)) << run.err;
    }
}

} // namespace

TEST(TovactlBle, InfoShowsThePanelsTexts)
{
    // Exit codes in these cases: 0 success, 2 a refused command line or keyboard, 3 no keyboard
    // found within --wait.
    runCases({
        {{"--simulate", "Tova Air 37 USB,btfw=2.1,btstack=1.3,btconn=6/12/9/1", "ble", "info"},
         0,
         "Firmware version:  2.1\nBLE Stack version: 1.3\nStatus:            Connected / Not advertising\n"
         "Interval Min/Max:  0006 (7.50 ms) / 0012 (15.00 ms)\nCurrent interval:  0009 (11.25 ms)",
         ""},
        {{"--simulate", "Tova Air 25 USB,btconn=6/12/0/2", "ble", "info"},
         0,
         "Status:            Not connected / Advertising\nInterval Min/Max:  Not connected\nCurrent "
         "interval:  "
         "Not connected",
         ""},
        // Information only: a keyboard on Bluetooth shows it too.
        {{"--simulate", "Tova Air 25 BLE", "ble", "info"}, 0, "Serial number:", ""},
        {{"--simulate", "Tova37", "ble", "info"},
         2,
         "",
         "Bluetooth options are not available for the connected keyboard version"},
        {{"--wait", "1", "ble", "info"}, 3, "", "Keyboard not found !"},
        {{"--simulate", "Tova Air 37 USB", "ble"}, 2, "", "expected info or update"},
        {{"--simulate", "Tova Air 37 USB", "ble", "show"}, 2, "", "expected info or update"},
        {{"--simulate", "Tova Air 37 USB", "ble", "info", "--yes"}, 2, "", "info takes no"},
        {{"--simulate", "Tova Air 37 USB", "info", "--yes"}, 2, "", "--yes and --version are for ble update"},
    });

    // btconn is Min/Max/Current/flags; the texts above show flag 1 as connected, 2 as advertising,
    // so 3 here sets both. Intervals print zero-padded in units of 1.25 ms, e.g. 6 gives 7.50 ms,
    // 9 gives 11.25 ms.
    const auto run = tovactl({"--simulate", "Tova Air 37 USB,btconn=24/40/30/3", "ble", "info", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto json = juce::JSON::parse(run.out);
    // The JSON keeps the raw interval counts as numbers beside the formatted text.
    EXPECT_EQ(int(json["intervalMin"]), 24);
    EXPECT_EQ(int(json["intervalMax"]), 40);
    EXPECT_EQ(int(json["intervalCurrent"]), 30);
    EXPECT_TRUE(bool(json["connected"]));
    EXPECT_TRUE(bool(json["advertising"]));
    // 30 x 1.25 = 37.50 ms, the same text the panel prints.
    EXPECT_EQ(json["currentInterval"].toString(), "0030 (37.50 ms)");
    // No btfw is given, so this is the simulated chip's default firmware version.
    EXPECT_EQ(json["firmwareVersion"].toString(), "1.2");
}

TEST(TovactlBle, UpdateFromAFile)
{
    // Both files are deleted when they go out of scope at the end of the test.
    juce::TemporaryFile good{".bin"}, small{".bin"};
    const auto image = writeChipImage(good.getFile(), 1, 4).getFullPathName();
    // Plain error text, not an image, in the file: the update must recognise it and refuse before
    // programming.
    small.getFile().replaceWithText("ERROR:FILE_FW_DOES_NOT_EXIST_ON_SERVER");
    const auto text = small.getFile().getFullPathName();
    // Only the first case passes --yes; it is also the only one expected to program, and its
    // progress count 1000/1000 is the image's default size.
    runCases({
        {{"--simulate", "Tova Air 37 USB", "ble", "update", "--yes", "--file", image, "--version", "1.4"},
         0,
         "BLUETOOTH IC SUCCESSFULLY UPGRADED",
         "Programming ... 1000/1000"},
        // The image must carry the version given.
        {{"--simulate", "Tova Air 37 USB", "ble", "update", "--file", image, "--version", "1.5"},
         2,
         "",
         "Firmware version not found in the file"},
        {{"--simulate", "Tova Air 37 USB", "ble", "update", "--file", text, "--version", "1.4"},
         2,
         "",
         "Requested firmware does not exist in server bases"},
        {{"--simulate", "Tova Air 37 USB", "ble", "update", "--file", image},
         2,
         "",
         "--file and --version go together"},
        {{"--simulate", "Tova Air 37 USB", "ble", "update", "--file", "/nowhere/chip.bin", "--version",
          "1.4"},
         2,
         "",
         "no such file"},
        {{"--simulate", "Tova Air 37 USB", "ble", "update", "--file", image, "--version", "one"},
         2,
         "",
         "not a version"},
        // Refused: no chip, or connected through it.
        {{"--simulate", "Tova25", "ble", "update", "--file", image, "--version", "1.4"},
         2,
         "",
         "Bluetooth options are not available"},
        {{"--simulate", "Vexlink", "ble", "update", "--file", image, "--version", "1.4"},
         2,
         "",
         "The keyboard must be connected to USB to allow firmware update"},
        // The chip refuses a block: the keyboard's status text, exit 1.
        {{"--simulate", "Tova Air 37 USB,bterror=3/7", "ble", "update", "--file", image, "--version", "1.4"},
         1,
         "",
         "ERROR WHILE UPGRADING BLUETOOTH IC\n\nError While communicating with keyboard:\n\nError while "
         "programming Bluetooth chipset"},
        // A lost acknowledge is reported once its time-out expires.
        {{"--simulate", "Tova Air 37 USB,btdrop=2", "ble", "update", "--file", image, "--version", "1.4"},
         1,
         "",
         "No Sysex answer received from Tova !"},
        {{"--simulate", "Tova Air 37 USB,btunplug=2", "ble", "update", "--file", image, "--version", "1.4"},
         1,
         "",
         "Keyboard not found !"},
    });
}

// tova-sim in another process on the virtual MIDI bus.
TEST(TovactlBle, AgainstTovaSimOnTheBus)
{
    // A larger image and another version than UpdateFromAFile, so the bus path is not tested with
    // the same data.
    juce::TemporaryFile imageFile{".bin"};
    const auto image = writeChipImage(imageFile.getFile(), 2, 0, 3000).getFullPathName();
    struct BusCase
    {
        juce::StringArray command, sim;
        int exitCode;
        const char* inOut;
    };
    // tova-sim takes the connection as comma-separated values where --simulate takes them
    // slash-separated; 6,12,9,1 matches the first info case, hence 11.25 ms.
    const BusCase cases[] = {
        {{"ble", "info"},
         {"--model", "Tova Air 37 USB", "--bt-fw", "1.2", "--bt-connection", "6,12,9,1"},
         0,
         "Current interval:  0009 (11.25 ms)"},
        {{"ble", "update", "--yes", "--file", image, "--version", "2.0"},
         {"--model", "Tova Air 25 USB"},
         0,
         "BLUETOOTH IC SUCCESSFULLY UPGRADED"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command.joinIntoString(" "));
        // The result of the tovactl process is in run.editor; only its exit code and stdout are
        // checked.
        const auto run = tova::test::tovactlWithTovaSim(c.command, c.sim);
        EXPECT_EQ(run.editor.exitCode, c.exitCode) << run.editor.out << run.editor.err;
        EXPECT_TRUE(run.editor.out.contains(c.inOut)) << run.editor.out;
    }
}
