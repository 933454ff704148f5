#pragma once

#include "core/ServerAnswers.h"

#include <juce_core/juce_core.h>

namespace tova
{

// How the Bluetooth chip's identity, connection and firmware check read, in the Bluetooth panel
// and in tovactl alike.

// The chip's connection as its connection-parameters reply gives it: intervals in units of
// 1.25 ms, flags bit 0 connected, bit 1 advertising.
struct BluetoothConnection
{
    int intervalMin = 0, intervalMax = 0, intervalCurrent = 0;
    int statusFlags = 0;

    static constexpr int kConnected = 0x01;
    static constexpr int kAdvertising = 0x02;
};

constexpr const char* kBleNotConnected = "Not connected";

// "0006 (7.50 ms) / 0012 (15.00 ms)", or "Not connected" while no interval is current.
juce::String bleIntervalRangeText(const BluetoothConnection& connection);
// "0009 (11.25 ms)", or "Not connected" while no interval is current.
juce::String bleCurrentIntervalText(const BluetoothConnection& connection);
// "Connected / Advertising", "Not connected / Not advertising", ...
juce::String bleStatusText(const BluetoothConnection& connection);

// What a firmware check answer comes to for a chip running currentVersion.
enum class BleCheckOutcome
{
    SearchFailed, // no answer, or not the five fields
    NoneAvailable,
    Older, // the server's is older than the chip's
    Newer,
    Same,
};

struct BleCheckResult
{
    BleCheckOutcome outcome = BleCheckOutcome::SearchFailed;
    juce::String status; // the panel's status line
    juce::uint32 colour = 0;
    juce::String question; // Older, Newer, Same: the text of the upgrade question
    juce::String errorBox; // SearchFailed, NoneAvailable: the text of the "Error" box
};

BleCheckResult bleCheckResult(float currentVersion, const std::optional<FirmwareInfo>& answer);

} // namespace tova
