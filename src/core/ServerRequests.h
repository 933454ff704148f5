#pragma once

#include "core/DeviceIdentity.h"

#include <juce_core/juce_core.h>

namespace tova
{

struct FirmwareInfo;

// The local reference server (tova-server) listens here unless told otherwise.
constexpr int kReferenceServerPort = 8357;

// The server's base address: the command line's --server value, else the settings key
// "serverAddress", else the local reference server. A value that is no http(s) address is passed
// over; the result always ends with "/", since every request path is appended to it directly.
juce::String serverBaseAddress(const juce::String& commandLineValue, const juce::String& settingValue);
bool isServerAddress(const juce::String& text);

// What the program says about itself and the keyboard with every firmware request.
struct ClientIdentity
{
    juce::String appVer;
    juce::String udid; // empty when the machine has no network adapter
    juce::String os;
    juce::String osRev; // "64" or "32"
    juce::String lang;  // two letters
    juce::String prod;  // the model name as the server spells it
    juce::String serialNb;
    float firmwareVersion = 0.0f;
    float bootLoaderVersion = 0.0f;

    juce::String udidOrDefault() const { return udid.isEmpty() ? juce::String("noUdid") : udid; }
};

// The model name as the server knows it: the Air models are spelt "Tova25-Air" and "Tova37-Air".
juce::String serverProductName(const juce::String& modelName);
// The first adapter's hardware address ("00-1a-2b-3c-4d-5e"), or empty when there is none.
juce::String udidFrom(const juce::Array<juce::MACAddress>& addresses);
// The identity of this machine and of the connected keyboard, computed afresh for each request.
ClientIdentity currentClientIdentity(const juce::String& modelName, const DeviceIdentity& keyboard);

enum class FirmwareTarget
{
    Keyboard,
    Bluetooth
};

// The requests, each below the base address. Values are escaped when the request is sent.
juce::URL checkFirmwareRequest(const juce::String& base, const ClientIdentity& client, FirmwareTarget target);
juce::URL downloadFirmwareRequest(const juce::String& base, const ClientIdentity& client,
                                  const FirmwareInfo& announced, FirmwareTarget target);
juce::URL productNameRequest(const juce::String& base, const juce::String& serial);
juce::URL changeLogAddress(const juce::String& base, FirmwareTarget target);
juce::URL usageLogRequest(const juce::String& base, const ClientIdentity& client,
                          const juce::String& modelName);
juce::String helpPageAddress(const juce::String& base, const juce::String& lang, const juce::String& os,
                             float firmwareVersion, float bootLoaderVersion);
juce::String homePageAddress(const juce::String& base);    // the maker's web site, as the tab loads it
juce::String productPageAddress(const juce::String& base); // where a newer application is offered

// The paths the server answers, shared by the requests above and the reference server.
namespace serverPath
{
constexpr const char* checkFirmware = "fwUpgrader/checkNewFirmware.php";
constexpr const char* downloadFirmware = "fwUpgrader/downloadFirmware.php";
constexpr const char* productName = "iosApp/getProdNameFromSerial.php";
constexpr const char* keyboardChangeLog = "fwUpgrader/FwAppChangesLog.txt";
constexpr const char* bluetoothChangeLog = "fwUpgrader/FwBluetoothChangesLog.txt";
constexpr const char* usageLog = "iosApp/simpleLogFromApp.php";
constexpr const char* helpPage = "iosApp/appDoc/appHelp.php";
constexpr const char* productPage = "tova.html";
} // namespace serverPath

// A version as every request writes it ("%.1f").
juce::String versionParameter(float version);

} // namespace tova
