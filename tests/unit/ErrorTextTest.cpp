/*
 * Checks that errorText puts the same prefix before the text of each keyboard error code. Codes
 * without a text of their own, such as 0, negatives, 20 and 998, must read as unknown. Code 7 must
 * name the Bluetooth chip only when the Bluetooth update flag is set.
 */
#include "core/SysexCodec.h"

#include <gtest/gtest.h>

using tova::sysex::errorText;

namespace
{

const juce::String kPrefix = "Error While communicating with keyboard:\n\n";

// Each code is paired with the text expected after the prefix; code 16 and the unlisted codes
// share the same text.
const struct
{
    int code;
    const char* text;
} kTexts[] = {
    {1, "Missing MIDI Status"},
    {2, "Checksum mismatch"},
    {3, "Unexpected data number"},
    {4, "Unaligned address"},
    {5, "Address is out of range"},
    {6, "Cannot erase chipset"},
    {7, "Error while programming chipset"},
    {8, "Unknown command"},
    {9, "Corrupted SYSEX"},
    {10, "Wrong command sequence"},
    {11,
     "Your keyboard is not in Boot Loader mode !\n\nDisconnect Tova from USB\nPress and hold OCT+, OCT- and "
     "SUSTAIN buttons\nReconnect USB cable"},
    {12, "Verification failed"},
    {13, "Wrong parameter index"},
    {14, "Wrong parameter length"},
    {15, "Wrong parameter address"},
    {16, "Unknown error"},
    {17, "Keyboard not found !"},
    {18, "Bluetooth IC not found !"},
    {19,
     "Firmware cannot be upgraded when connected to Bluetooth\n\nConnect the device to USB to upgrade the "
     "firmware"},
    {999, "No Sysex answer received from Tova !"},
    {0, "Unknown error"},
    {-1, "Unknown error"},
    {20, "Unknown error"},
    {998, "Unknown error"},
};

} // namespace

TEST(ErrorText, EveryCodeHasItsText)
{
    for (const auto& c : kTexts)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(errorText(c.code), kPrefix + c.text);
    }
}

TEST(ErrorText, Code7NamesTheBluetoothChipOnlyDuringItsUpdate)
{
    EXPECT_EQ(errorText(7, true), kPrefix + "Error while programming Bluetooth chipset");
    EXPECT_EQ(errorText(7, false), kPrefix + "Error while programming chipset");
    // The other codes read the same during a Bluetooth update.
    EXPECT_EQ(errorText(9, true), errorText(9, false));
    // Code 16 keeps its text with the flag set.
    EXPECT_EQ(errorText(16, true), kPrefix + "Unknown error");
}
