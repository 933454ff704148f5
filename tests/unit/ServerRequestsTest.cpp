/*
 * Tests how the client builds its server addresses. It checks the choice of base address, the
 * mapping of model names and network adapters to the product and udid values, and the exact URL of
 * each request form. Comparing the full escaped string makes parameter order, spelling and
 * escaping part of what is checked. A final test shows that a missing adapter changes the udid
 * handling, and that a value containing an ampersand stays a single parameter.
 */
#include "core/ServerRequests.h"
#include "core/ServerAnswers.h"

#include <gtest/gtest.h>

using namespace tova;

namespace
{
// Fixed identity so that the expected URLs can be written out literally.
ClientIdentity sampleClient()
{
    ClientIdentity client;
    client.appVer = "2.5";
    client.udid = "00-1a-2b-3c-4d-5e";
    client.os = "Linux";
    client.osRev = "64";
    client.lang = "fr";
    client.prod = "Tova25-Air";
    client.serialNb = "0123456789ABCDEF01234567";
    client.firmwareVersion = 2.1f;
    client.bootLoaderVersion = 1.6f;
    return client;
}

// The request as it goes on the wire: path and query, escaped.
juce::String sent(const juce::URL& url)
{
    // The true argument asks JUCE to include the parameters in the string.
    return url.toString(true);
}
} // namespace

// The command line wins when valid, then the setting, then the local server on
// kReferenceServerPort. Only http and https addresses with a host and no query are accepted, and a
// trailing slash is added when missing.
TEST(ServerAddress, CommandLineThenSettingThenLocalServer)
{
    const auto local = "http://127.0.0.1:" + juce::String(kReferenceServerPort) + "/";
    struct Case
    {
        const char *commandLine, *setting, *expected;
    };
    const Case cases[] = {
        {"http://a.example/", "http://b.example/", "http://a.example/"},
        {"", "http://b.example/fw/", "http://b.example/fw/"},
        {"http://a.example:9000", "", "http://a.example:9000/"}, // the paths are appended directly
        {"", "", nullptr},
        {"ftp://a.example/", "", nullptr},
        {"not an address", "https://b.example", "https://b.example/"},
        {"http://", "", nullptr},
        {"http://a.example/?x=1", "", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.commandLine) + " / " + c.setting);
        // A null expectation means both inputs were rejected and the local fallback is used.
        EXPECT_EQ(serverBaseAddress(c.commandLine, c.setting), c.expected ? juce::String(c.expected) : local);
    }
}

TEST(ClientIdentityValues, ProductNamesAndUdid)
{
    // A model name with Air and a key count becomes the count joined to the name plus -Air; the
    // names without Air pass through unchanged.
    const std::pair<const char*, const char*> names[] = {{"Tova Air 25", "Tova25-Air"},
                                                         {"Tova Air 37", "Tova37-Air"},
                                                         {"Tova", "Tova"},
                                                         {"Tova25", "Tova25"},
                                                         {"Tova37", "Tova37"}};
    for (const auto& [model, sentName] : names)
        EXPECT_EQ(serverProductName(model), sentName);

    // No adapters gives an empty udid, and an identity left empty reports noUdid through
    // udidOrDefault.
    EXPECT_EQ(udidFrom({}), "");
    ClientIdentity none;
    EXPECT_EQ(none.udidOrDefault(), "noUdid");
    const juce::uint8 bytes[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // The null address is skipped, and the real one is written as lowercase hex pairs joined by
    // dashes.
    EXPECT_EQ(udidFrom({juce::MACAddress(), juce::MACAddress(bytes)}), "00-1a-2b-3c-4d-5e");

    // This identity comes from the running machine, so only its shape is checked: a two-letter
    // language and an osRev of 64 or 32.
    const auto current = currentClientIdentity("Tova Air 37", DeviceIdentity{});
    EXPECT_EQ(current.appVer, "2.5");
    EXPECT_EQ(current.prod, "Tova37-Air");
    EXPECT_EQ(current.lang.length(), 2);
    EXPECT_TRUE(current.osRev == "64" || current.osRev == "32");
}

// The keyboard and Bluetooth check requests differ only in bleFw 0 or 1, while the Bluetooth
// download also omits appVer. Floats print without trailing zeros (2.0f gives fwVer=2), spaces
// become %20, and the usage log sends the model name itself plus a valueless host parameter.
TEST(ServerRequestForms, ParametersInOrder)
{
    const auto client = sampleClient();
    FirmwareInfo announced;
    announced.version = 2.2f;
    announced.length = 49148;
    announced.checksum = 17;
    const juce::String base = "http://h:1/";
    struct Case
    {
        juce::String actual, expected;
    };
    const Case cases[] = {
        {sent(checkFirmwareRequest(base, client, FirmwareTarget::Keyboard)),
         "http://h:1/fwUpgrader/"
         "checkNewFirmware.php?appVer=2.5&udid=00-1a-2b-3c-4d-5e&os=Linux&osRev=64&lang=fr"
         "&prod=Tova25-Air&serialNb=0123456789ABCDEF01234567&blVersion=1.6&fwVersion=2.1&bleFw=0&soft="
         "TovaPlus"
         "&fwType=Prod"},
        {sent(checkFirmwareRequest(base, client, FirmwareTarget::Bluetooth))
             .fromFirstOccurrenceOf("&bleFw", true, false),
         "&bleFw=1&soft=TovaPlus&fwType=Prod"},
        {sent(downloadFirmwareRequest(base, client, announced, FirmwareTarget::Keyboard)),
         "http://h:1/fwUpgrader/downloadFirmware.php?udid=00-1a-2b-3c-4d-5e&prod=Tova25-Air"
         "&serialNb=0123456789ABCDEF01234567&newFwVersion=2.2&fwVersion=2.1&blVersion=1.6&newFwLenght=49148"
         "&newFwChecksum=17&bleFw=0&appVer=2.5&soft=TovaPlus&fwType=Prod"},
        {sent(downloadFirmwareRequest(base, client, announced, FirmwareTarget::Bluetooth))
             .fromFirstOccurrenceOf("&newFwChecksum", true, false),
         "&newFwChecksum=17&bleFw=1&soft=TovaPlus&fwType=Prod"}, // no appVer
        {sent(productNameRequest(base, client.serialNb)),
         "http://h:1/iosApp/getProdNameFromSerial.php?serialNb=0123456789ABCDEF01234567&soft=TovaPlus"},
        {sent(changeLogAddress(base, FirmwareTarget::Keyboard)), "http://h:1/fwUpgrader/FwAppChangesLog.txt"},
        {sent(changeLogAddress(base, FirmwareTarget::Bluetooth)),
         "http://h:1/fwUpgrader/FwBluetoothChangesLog.txt"},
        {sent(usageLogRequest(base, client, "Tova Air 25")),
         "http://h:1/iosApp/simpleLogFromApp.php?appVer=2.5&udid=00-1a-2b-3c-4d-5e&os=Linux&osRev=64&lang=fr"
         "&prod=Tova%20Air%2025&serialNb=0123456789ABCDEF01234567&blVersion=1.6&fwVersion=2.1&host&soft="
         "TovaPlus"},
        {helpPageAddress(base, "fr", "Windows 7", 2.0f, 1.6f),
         "http://h:1/iosApp/appDoc/appHelp.php?appVer=2.5&Lang=fr&system=Windows%207&fwVer=2&blVer=1.6"
         "&soft=TovaPlus"},
        {homePageAddress(base), "http://h:1/?soft=TovaPlus"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(ServerRequestForms, MissingAdapterAndUnsafeValues)
{
    auto client = sampleClient();
    // With no udid, the check request sends the default noUdid, while the usage log omits the
    // parameter entirely.
    client.udid = {};
    EXPECT_TRUE(
        sent(checkFirmwareRequest("http://h/", client, FirmwareTarget::Keyboard)).contains("&udid=noUdid&"));
    EXPECT_FALSE(sent(usageLogRequest("http://h/", client, "Tova37")).contains("udid"));

    // A value cannot add a parameter of its own.
    client.serialNb = "AB&bleFw=1";
    const auto url = downloadFirmwareRequest("http://h/", client, FirmwareInfo{}, FirmwareTarget::Keyboard);
    // The parsed serial keeps its ampersand, so the value was escaped rather than split.
    EXPECT_EQ(url.getParameterValues()[url.getParameterNames().indexOf("serialNb")], "AB&bleFw=1");
    auto names = url.getParameterNames();
    names.removeString("bleFw");
    // removeString drops every match, so a difference of exactly one proves that only the
    // request's own bleFw exists.
    EXPECT_EQ(names.size(), url.getParameterNames().size() - 1);
}
