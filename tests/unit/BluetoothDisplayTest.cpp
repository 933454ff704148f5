/*
 * Checks the text helpers that turn a Bluetooth connection report into display strings. It also
 * checks bleCheckResult, which compares the keyboard's Bluetooth firmware version with a search
 * answer. From that it picks an outcome and a palette colour, plus a status line and either a
 * question or an error box.
 */
#include "core/BluetoothDisplay.h"
#include "core/Palette.h"

#include <gtest/gtest.h>

namespace tova
{

TEST(BluetoothDisplay, ConnectionTexts)
{
    struct Case
    {
        BluetoothConnection connection;
        const char* range;
        const char* current;
        const char* status;
    };
    // Intervals print as counts zero-padded to four digits, at 1.25 ms per unit: 6 gives 0006
    // (7.50 ms), 9 gives 0009 (11.25 ms). The fourth field gives Connected from bit 0 and
    // Advertising from bit 1, so 0x7C, with both clear, reads neither.
    const Case cases[] = {
        {{6, 12, 9, 1}, "0006 (7.50 ms) / 0012 (15.00 ms)", "0009 (11.25 ms)", "Connected / Not advertising"},
        // No current interval: "Not connected" twice, whatever the flags say.
        {{6, 12, 0, 1}, "Not connected", "Not connected", "Connected / Not advertising"},
        {{6, 12, 0, 2}, "Not connected", "Not connected", "Not connected / Advertising"},
        {{0, 0, 0, 0}, "Not connected", "Not connected", "Not connected / Not advertising"},
        {{24, 40, 3, 3}, "0024 (30.00 ms) / 0040 (50.00 ms)", "0003 (3.75 ms)", "Connected / Advertising"},
        // The widest 14-bit values keep all their digits.
        {{16383, 16383, 16383, 0x7C},
         "16383 (20478.75 ms) / 16383 (20478.75 ms)",
         "16383 (20478.75 ms)",
         "Not connected / Not advertising"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.range);
        EXPECT_EQ(bleIntervalRangeText(c.connection), c.range);
        EXPECT_EQ(bleCurrentIntervalText(c.connection), c.current);
        EXPECT_EQ(bleStatusText(c.connection), c.status);
    }
}

TEST(BluetoothDisplay, CheckAnswerOutcomes)
{
    // Builds a search answer with a chosen version, change note and length.
    auto info = [](float version, const char* whatsNew = "fixes", int length = 4096)
    {
        FirmwareInfo i;
        i.version = version;
        i.note = "n";
        i.whatsNew = whatsNew;
        i.length = length;
        i.checksum = 1;
        return std::optional<FirmwareInfo>(i);
    };
    const juce::String versions12_13 =
        "\n\nYour keyboard Bluetooth firmware is V1.2\nLatest Bluetooth firmware is V1.3";
    struct Case
    {
        const char* what;
        float current;
        std::optional<FirmwareInfo> answer;
        BleCheckOutcome outcome;
        juce::uint32 colour;
        juce::String status, question;
    };
    // With 1.2 against 1.3 the outcome is Newer in green, equal versions give Same in orange, and
    // 1.4 against 1.3 gives Older in red. No answer, or a length of 0, gives red with an empty
    // question.
    const Case cases[] = {
        {"no answer", 1.2f, std::nullopt, BleCheckOutcome::SearchFailed, palette::kFailureRed,
         "Error while searching latest available Bluetooth firmware\n\nPlease check your Internet connexion",
         ""},
        {"nothing for this keyboard", 1.2f, info(1.3f, "fixes", 0), BleCheckOutcome::NoneAvailable,
         palette::kFailureRed, "There is no Bluetooth firmware available for the connected keyboard", ""},
        {"newer", 1.2f, info(1.3f), BleCheckOutcome::Newer, palette::kSuccessGreen,
         "A newer version of firmware is available",
         "A newer version of firmware is available" + versions12_13 +
             "\nWhat's new:\nfixes\nWould you like to upgrade it now ?"},
        {"same", 1.3f, info(1.3f), BleCheckOutcome::Same, palette::kOrange,
         "You already have the latest available firmware",
         "You already have the latest available firmware\n\nYour keyboard Bluetooth firmware is V1.3\nLatest "
         "Bluetooth firmware is V1.3\n\nWould you like to upgrade it anyway ?"},
        {"older", 1.4f, info(1.3f), BleCheckOutcome::Older, palette::kFailureRed,
         "You already have a newer Bluetooth firmware version than the latest available !",
         "You already have a newer Bluetooth firmware version than the latest available !\n\nYour keyboard "
         "Bluetooth firmware is V1.4\nLatest Bluetooth firmware is V1.3\n\nWould you like to upgrade it "
         "anyway ?"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto r = bleCheckResult(c.current, c.answer);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.colour, c.colour);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.question, c.question);
        // The error box is filled exactly when there is no question to ask.
        EXPECT_EQ(r.errorBox.isNotEmpty(), c.question.isEmpty());
    }
}

} // namespace tova
