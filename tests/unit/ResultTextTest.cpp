/*
 * Table-driven checks of the two functions that turn a numeric result code into user-facing text,
 * operationResultText and bluetoothResultText. Each case fixes both the short status line and the
 * longer report. For a failure, the report joins a heading chosen by the running operation, the
 * shared kPrefix, a description chosen by the code and a closing instruction, with blank lines
 * between them. For a success, the report has no kPrefix and no description.
 */
#include "core/ResultText.h"

#include <gtest/gtest.h>

using namespace tova;

namespace
{
// Shared middle of every failure report in both tests; no success report here contains it.
const juce::String kPrefix = "Error While communicating with keyboard:\n\n";
}

TEST(ResultText, OperationResults)
{
    using R = RunningOperation;
    struct Case
    {
        // 0 is the only success code in this table, and it alone selects the first of the two
        // colours checked below.
        int code;
        // Changes only the closing instruction of firmware-programming results, from unplugging to
        // power-cycling; Read and None cases with other values still end in Please try again.
        bool air;
        RunningOperation running;
        // Appears in the heading only for ReadAll, Read and Write, e.g. reg 45 with ReadAll gives
        // PARAMETERS 45; the other operations here pass 0.
        int reg;
        const char* line;
        juce::String report;
    };
    // Code 7 shows how the running operation also changes the description: with None it names the
    // chipset, and with BluetoothUpdate it names the Bluetooth chipset, under the same generic
    // heading.
    const Case cases[] = {
        {0, false, R::FirmwareProgramming, 0, "TOVA SUCCESSFULLY UPGRADED\nDisconnect USB cable",
         "TOVA SUCCESSFULLY UPGRADED\n\nDisconnect USB cable"},
        {0, true, R::FirmwareProgramming, 0, "TOVA SUCCESSFULLY UPGRADED\nSwitch OFF then ON your Tova",
         "TOVA SUCCESSFULLY UPGRADED\n\nSwitch OFF then ON your Tova"},
        {6, false, R::FirmwareProgramming, 0,
         "ERROR WHILE UPGRADING TOVA\nDisconnect USB cable and try again",
         "ERROR WHILE UPGRADING DEVICE\n\n" + kPrefix +
             "Cannot erase chipset\n\nDisconnect USB cable and try again"},
        {17, true, R::FirmwareProgramming, 0,
         "ERROR WHILE UPGRADING TOVA\nSwitch OFF then ON your Tova and try again",
         "ERROR WHILE UPGRADING DEVICE\n\n" + kPrefix +
             "Keyboard not found !\n\nSwitch OFF then ON your Tova and try again"},
        {2, false, R::ReadAll, 45, "Communication error\nPlease try again",
         "ERROR WHILE READING PARAMETERS 45\n\n" + kPrefix + "Checksum mismatch\n\nPlease try again"},
        {9, true, R::Read, 7, "Communication error\nPlease try again",
         "ERROR WHILE READING PARAMETER 7\n\n" + kPrefix + "Corrupted SYSEX\n\nPlease try again"},
        {13, false, R::Write, 102, "Communication error\nPlease try again",
         "ERROR WHILE UPDATING PARAMETER 102\n\n" + kPrefix + "Wrong parameter index\n\nPlease try again"},
        {17, false, R::None, 0, "Communication error\nPlease try again",
         "Error while communicating with the device\n\n" + kPrefix +
             "Keyboard not found !\n\nPlease try again"},
        {7, false, R::None, 0, "Communication error\nPlease try again",
         "Error while communicating with the device\n\n" + kPrefix +
             "Error while programming chipset\n\nPlease try again"},
        {7, false, R::BluetoothUpdate, 0, "Communication error\nPlease try again",
         "Error while communicating with the device\n\n" + kPrefix +
             "Error while programming Bluetooth chipset\n\nPlease try again"},
    };
    for (const auto& c : cases)
    {
        // The expected report labels the failing case, since the table has no names of its own.
        SCOPED_TRACE(c.report);
        const auto r = operationResultText(c.code, c.air, c.running, c.reg);
        EXPECT_EQ(r.statusLine, juce::String(c.line));
        EXPECT_EQ(r.report, c.report);
        // success depends on the code alone, whatever the operation or the air flag.
        EXPECT_EQ(r.success, c.code == 0);
        EXPECT_EQ(r.colour, c.code == 0 ? 0xFF009E37u : 0xFFDE0000u);
    }
}

// Here the status line depends only on success, and a successful report is just that line; the
// running flag changes only the description of code 7, and every failure ends with the same
// power-cycle instruction.
TEST(ResultText, BluetoothResults)
{
    struct Case
    {
        int code;
        bool running;
        const char* line;
        juce::String report;
    };
    const Case cases[] = {
        {0, true, "BLUETOOTH IC SUCCESSFULLY UPGRADED", "BLUETOOTH IC SUCCESSFULLY UPGRADED"},
        {7, true, "ERROR WHILE UPGRADING BLUETOOTH IC",
         "ERROR WHILE UPGRADING BLUETOOTH IC\n\n" + kPrefix +
             "Error while programming Bluetooth chipset\n\nPower OFF then ON and try again"},
        {7, false, "ERROR WHILE UPGRADING BLUETOOTH IC",
         "ERROR WHILE UPGRADING BLUETOOTH IC\n\n" + kPrefix +
             "Error while programming chipset\n\nPower OFF then ON and try again"},
        {17, true, "ERROR WHILE UPGRADING BLUETOOTH IC",
         "ERROR WHILE UPGRADING BLUETOOTH IC\n\n" + kPrefix +
             "Keyboard not found !\n\nPower OFF then ON and try again"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.report);
        // Unlike operationResultText, no colour is checked for these results.
        const auto r = bluetoothResultText(c.code, c.running);
        EXPECT_EQ(r.statusLine, juce::String(c.line));
        EXPECT_EQ(r.report, c.report);
        EXPECT_EQ(r.success, c.code == 0);
    }
}
