#include "core/SysexCodec.h"

namespace tova::sysex
{
namespace
{

// Codes 1-12 are the keyboard's status bytes, 13-15 also come from validation, 17-19 from the
// controller, 999 stands for a request that got no answer.
struct ErrorEntry
{
    int code;
    const char* text;
};
constexpr ErrorEntry kErrorTexts[] = {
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
    {17, "Keyboard not found !"},
    {18, "Bluetooth IC not found !"},
    {19,
     "Firmware cannot be upgraded when connected to Bluetooth\n\nConnect the device to USB to upgrade the "
     "firmware"},
    {999, "No Sysex answer received from Tova !"},
};

// The keyboard reports a failed Bluetooth chip write with the same status as a failed flash write.
constexpr const char* kBluetoothProgrammingError = "Error while programming Bluetooth chipset";
constexpr int kProgrammingError = 7;

} // namespace

juce::String errorText(int code, bool bluetoothUpdateRunning)
{
    const char* text = "Unknown error";
    if (code == kProgrammingError && bluetoothUpdateRunning)
        text = kBluetoothProgrammingError;
    else
        for (const auto& e : kErrorTexts)
            if (e.code == code)
                text = e.text;
    return juce::String("Error While communicating with keyboard:\n\n") + text;
}

} // namespace tova::sysex
