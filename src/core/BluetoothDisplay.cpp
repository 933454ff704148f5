/*
 * Formats the Bluetooth chip's connection parameters, and the outcome of a firmware check, into
 * the texts and colours the caller shows. The interval helpers share intervalText and treat a
 * current interval of 0 as no connection. bleCheckResult turns the server's optional FirmwareInfo
 * into one BleCheckResult. It fills question for the three comparable outcomes and errorBox for
 * the two failures.
 */
#include "core/BluetoothDisplay.h"

#include "core/Palette.h"

namespace tova
{

namespace
{
// One interval unit, so 6 units read as 7.50 ms.
constexpr float kIntervalUnitMs = 1.25f;

juce::String intervalText(int interval)
{
    // Four zero-padded digits, then milliseconds to two decimals: 12 gives "0012 (15.00 ms)".
    return juce::String::formatted("%04d (%.02f ms)", interval, double(float(interval) * kIntervalUnitMs));
}

juce::String versionText(float version)
{
    return juce::String::formatted("%.1f", double(version));
}
} // namespace

juce::String bleIntervalRangeText(const BluetoothConnection& c)
{
    // The range is shown only while a current interval exists, even when minimum and maximum are
    // set.
    if (c.intervalCurrent == 0)
        return kBleNotConnected;
    return intervalText(c.intervalMin) + " / " + intervalText(c.intervalMax);
}

juce::String bleCurrentIntervalText(const BluetoothConnection& c)
{
    return c.intervalCurrent == 0 ? juce::String(kBleNotConnected) : intervalText(c.intervalCurrent);
}

juce::String bleStatusText(const BluetoothConnection& c)
{
    // The two flag bits are read independently, giving four possible texts.
    const juce::String link =
        (c.statusFlags & BluetoothConnection::kConnected) != 0 ? "Connected" : "Not connected";
    return link + ((c.statusFlags & BluetoothConnection::kAdvertising) != 0 ? " / Advertising"
                                                                            : " / Not advertising");
}

BleCheckResult bleCheckResult(float current, const std::optional<FirmwareInfo>& answer)
{
    BleCheckResult r;
    // No answer leaves outcome at its default, SearchFailed; the same text goes to the status line
    // and to the error box.
    if (!answer.has_value())
    {
        r.status = "Error while searching latest available Bluetooth firmware\n\nPlease check your Internet "
                   "connexion";
        r.colour = palette::kFailureRed;
        r.errorBox = r.status;
        return r;
    }
    if (!answer->available())
    {
        r.outcome = BleCheckOutcome::NoneAvailable;
        r.status = "There is no Bluetooth firmware available for the connected keyboard";
        r.colour = palette::kFailureRed;
        r.errorBox = r.status;
        return r;
    }
    // Versions are one-decimal numbers: compared as they are written.
    const auto latest = answer->version;
    // Scaling by ten and rounding compares the one-decimal values as written, so a float 1.2
    // stored as 1.19999 still equals 1.2 (12 against 12).
    const int k = juce::roundToInt(current * 10.0f), l = juce::roundToInt(latest * 10.0f);
    const auto versions = "\n\nYour keyboard Bluetooth firmware is V" + versionText(current) +
                          "\nLatest Bluetooth firmware is V" + versionText(latest);
    const juce::String anyway = "\n\nWould you like to upgrade it anyway ?";
    // The server offers an older version than the chip runs; the upgrade is still offered, as
    // "anyway".
    if (l < k)
    {
        r.outcome = BleCheckOutcome::Older;
        r.status = "You already have a newer Bluetooth firmware version than the latest available !";
        r.colour = palette::kFailureRed;
        r.question = r.status + versions + anyway;
    }
    else if (l > k)
    {
        r.outcome = BleCheckOutcome::Newer;
        r.status = "A newer version of firmware is available";
        r.colour = palette::kSuccessGreen;
        // Only the Newer question carries the server's what's-new text.
        r.question = r.status + versions + "\nWhat's new:\n" + answer->whatsNew +
                     "\nWould you like to upgrade it now ?";
    }
    else
    {
        r.outcome = BleCheckOutcome::Same;
        r.status = "You already have the latest available firmware";
        r.colour = palette::kOrange;
        r.question = r.status + versions + anyway;
    }
    return r;
}

} // namespace tova
