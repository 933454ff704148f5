/*
 * Works out the server's base address and builds every request made to it. currentClientIdentity
 * collects facts about this machine and the keyboard into a ClientIdentity. The request builders
 * copy that identity into query parameters with juce::URL::withParameter, writing versions through
 * versionParameter. The help, home and product page addresses are plain strings joined onto the
 * base. Every builder relies on serverBaseAddress returning a base that ends in "/".
 */
#include "core/ServerRequests.h"

#include "core/AppVersion.h"
#include "core/ServerAnswers.h"

namespace tova
{
namespace
{
constexpr const char* kSoftware = "TovaPlus";
constexpr const char* kFirmwareType = "Prod";

juce::URL below(const juce::String& base, const char* path)
{
    // Plain concatenation: the path starts right after the base's trailing "/".
    return juce::URL(base + path);
}

// A one-decimal version in its shortest form, as the help page wants it ("2", "1.6"): the float
// is rounded to its decimal first, so 1.6f does not turn into 1.60000002384.
juce::String shortVersion(float version)
{
    // Rounding to tenths happens before conversion: for example 1.25f gives 12.5, rounds to 13,
    // and comes out as 1.3.
    return juce::String(std::round(double(version) * 10.0) / 10.0);
}
} // namespace

bool isServerAddress(const juce::String& text)
{
    const auto address = text.trim();
    // The scheme is matched without regard to case.
    if (!address.startsWithIgnoreCase("http://") && !address.startsWithIgnoreCase("https://"))
        return false;
    // The host is the text between "://" and the next "/", so an address with nothing there is
    // refused. Whitespace, "?" or "#" anywhere refuses the address, since request paths are
    // appended to it directly.
    const auto host =
        address.fromFirstOccurrenceOf("://", false, false).upToFirstOccurrenceOf("/", false, false);
    return host.isNotEmpty() && !address.containsAnyOf(" \t\r\n?#");
}

juce::String serverBaseAddress(const juce::String& commandLineValue, const juce::String& settingValue)
{
    // The command-line value comes first; when it is no server address, the setting is tried next.
    for (const auto& candidate : {commandLineValue, settingValue})
    {
        if (!isServerAddress(candidate))
            continue;
        auto address = candidate.trim();
        // A trailing "/" is added only when it is missing.
        return address.endsWithChar('/') ? address : address + "/";
    }
    // When neither value qualifies, the loopback address with the reference port is used.
    return "http://127.0.0.1:" + juce::String(kReferenceServerPort) + "/";
}

juce::String serverProductName(const juce::String& modelName)
{
    // Every other model name passes through unchanged.
    if (modelName == "Tova Air 25")
        return "Tova25-Air";
    if (modelName == "Tova Air 37")
        return "Tova37-Air";
    return modelName;
}

juce::String udidFrom(const juce::Array<juce::MACAddress>& addresses)
{
    // Adapters with a null address are skipped, and the first remaining one in the array's order
    // is used.
    for (const auto& address : addresses)
        if (!address.isNull())
            return address.toString().toLowerCase();
    return {};
}

juce::String versionParameter(float version)
{
    // The decimal is always written, so 2.0f gives "2.0", whereas shortVersion gives "2".
    return juce::String::formatted("%.1f", double(version));
}

ClientIdentity currentClientIdentity(const juce::String& modelName, const DeviceIdentity& keyboard)
{
    ClientIdentity client;
    client.appVer = kApplicationVersion;
    client.udid = udidFrom(juce::MACAddress::getAllAddresses());
    client.os = juce::SystemStats::getOperatingSystemName();
    client.osRev = juce::SystemStats::isOperatingSystem64Bit() ? "64" : "32";
    // The first two letters of the user's language, lowercased; anything shorter falls back to
    // "en".
    client.lang = juce::SystemStats::getUserLanguage().substring(0, 2).toLowerCase();
    if (client.lang.length() != 2)
        client.lang = "en";
    client.prod = serverProductName(modelName);
    client.serialNb = keyboard.serial;
    client.firmwareVersion = keyboard.firmwareVersion;
    client.bootLoaderVersion = keyboard.bootLoaderVersion;
    return client;
}

juce::URL checkFirmwareRequest(const juce::String& base, const ClientIdentity& client, FirmwareTarget target)
{
    // udidOrDefault means this request always sends a udid, with "noUdid" standing in for an empty
    // one; bleFw is "1" only for the Bluetooth target.
    return below(base, serverPath::checkFirmware)
        .withParameter("appVer", client.appVer)
        .withParameter("udid", client.udidOrDefault())
        .withParameter("os", client.os)
        .withParameter("osRev", client.osRev)
        .withParameter("lang", client.lang)
        .withParameter("prod", client.prod)
        .withParameter("serialNb", client.serialNb)
        .withParameter("blVersion", versionParameter(client.bootLoaderVersion))
        .withParameter("fwVersion", versionParameter(client.firmwareVersion))
        .withParameter("bleFw", target == FirmwareTarget::Bluetooth ? "1" : "0")
        .withParameter("soft", kSoftware)
        .withParameter("fwType", kFirmwareType);
}

juce::URL downloadFirmwareRequest(const juce::String& base, const ClientIdentity& client,
                                  const FirmwareInfo& announced, FirmwareTarget target)
{
    // Built parameter by parameter rather than as one string, so a value holding "&" or "="
    // cannot add or cut parameters; the order and names are the server's.
    auto url = below(base, serverPath::downloadFirmware)
                   .withParameter("udid", client.udidOrDefault())
                   .withParameter("prod", client.prod)
                   .withParameter("serialNb", client.serialNb)
                   .withParameter("newFwVersion", versionParameter(announced.version))
                   .withParameter("fwVersion", versionParameter(client.firmwareVersion))
                   .withParameter("blVersion", versionParameter(client.bootLoaderVersion))
                   .withParameter("newFwLenght", juce::String(announced.length))
                   .withParameter("newFwChecksum", juce::String(announced.checksum));
    // appVer is sent only for the keyboard target, and it comes after bleFw.
    if (target == FirmwareTarget::Keyboard)
        url = url.withParameter("bleFw", "0").withParameter("appVer", client.appVer);
    else
        url = url.withParameter("bleFw", "1");
    return url.withParameter("soft", kSoftware).withParameter("fwType", kFirmwareType);
}

juce::URL productNameRequest(const juce::String& base, const juce::String& serial)
{
    return below(base, serverPath::productName)
        .withParameter("serialNb", serial)
        .withParameter("soft", kSoftware);
}

juce::URL changeLogAddress(const juce::String& base, FirmwareTarget target)
{
    // Only the path depends on the target; no parameters are added.
    return below(base, target == FirmwareTarget::Keyboard ? serverPath::keyboardChangeLog
                                                          : serverPath::bluetoothChangeLog);
}

juce::URL usageLogRequest(const juce::String& base, const ClientIdentity& client,
                          const juce::String& modelName)
{
    // The usage log leaves out udid entirely when it is empty, instead of sending "noUdid".
    auto url = below(base, serverPath::usageLog).withParameter("appVer", client.appVer);
    if (client.udid.isNotEmpty())
        url = url.withParameter("udid", client.udid);
    // prod here is the modelName argument, not client.prod, so the Air models are not respelt.
    // host is sent with an empty value.
    return url.withParameter("os", client.os)
        .withParameter("osRev", client.osRev)
        .withParameter("lang", client.lang)
        .withParameter("prod", modelName)
        .withParameter("serialNb", client.serialNb)
        .withParameter("blVersion", versionParameter(client.bootLoaderVersion))
        .withParameter("fwVersion", versionParameter(client.firmwareVersion))
        .withParameter("host", "")
        .withParameter("soft", kSoftware);
}

juce::String helpPageAddress(const juce::String& base, const juce::String& lang, const juce::String& os,
                             float firmwareVersion, float bootLoaderVersion)
{
    // This address is built as a string, so the os value is the only one escaped. The language and
    // the short versions are inserted as they are.
    return base + serverPath::helpPage + "?appVer=" + kApplicationVersion + "&Lang=" + lang +
           "&system=" + juce::URL::addEscapeChars(os, false) + "&fwVer=" + shortVersion(firmwareVersion) +
           "&blVer=" + shortVersion(bootLoaderVersion) + "&soft=" + kSoftware;
}

juce::String homePageAddress(const juce::String& base)
{
    // The base already ends in "/", so the query follows it directly.
    return base + "?soft=" + kSoftware;
}

juce::String productPageAddress(const juce::String& base)
{
    return base + serverPath::productPage;
}

} // namespace tova
