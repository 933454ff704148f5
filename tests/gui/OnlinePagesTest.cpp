// The usage log with its update check, and the help and web-site pages, as the window drives
// them: requests and page addresses are recorded by the fixture, answers handed over by hand.
#include "ShellFixture.h"

#include "core/ServerAnswers.h"
#include "core/ServerRequests.h"

namespace tova::test
{
namespace
{
constexpr const char* kAir25 = "Tova Air 25 USB,bl=1.6,fw=2.0";

juce::StringPairArray parameters(const juce::URL& url)
{
    juce::StringPairArray values;
    for (int i = 0; i < url.getParameterNames().size(); ++i)
        values.set(url.getParameterNames()[i], url.getParameterValues()[i]);
    return values;
}
} // namespace

TEST(UsageLog, SentAfterTheFullReadWithItsParametersInOrder)
{
    Window w{kAir25};
    w.connect();
    ASSERT_EQ(w.usageLogs.size(), 1u);
    const auto& url = w.usageLogs[0].url;
    EXPECT_TRUE(url.toString(false).endsWith("/iosApp/simpleLogFromApp.php")) << url.toString(false);
    EXPECT_TRUE(url.toString(false).startsWith(serverBaseAddress({}, {})));

    juce::StringArray names{"appVer",   "os",        "osRev",     "lang", "prod",
                            "serialNb", "blVersion", "fwVersion", "host", "soft"};
    // The machine's first adapter, or no udid parameter at all.
    if (udidFrom(juce::MACAddress::getAllAddresses()).isNotEmpty())
        names.insert(1, "udid");
    EXPECT_EQ(url.getParameterNames(), names);
    const auto values = parameters(url);
    EXPECT_EQ(values["appVer"], "2.5");
    EXPECT_EQ(values["prod"], "Tova Air 25") << "the model name goes unchanged";
    EXPECT_EQ(values["serialNb"], w.controller.identity().serial);
    EXPECT_EQ(values["blVersion"], "1.6");
    EXPECT_EQ(values["fwVersion"], "2.0");
    EXPECT_EQ(values["host"], "");
    EXPECT_EQ(values["soft"], "TovaPlus");
    EXPECT_TRUE(values["osRev"] == "64" || values["osRev"] == "32");
    EXPECT_EQ(values["lang"].length(), 2);
    EXPECT_TRUE(w.main().getUsageReporter().isLogInProgress());
}

TEST(UsageLog, OncePerConnectionAndAgainAfterAnEmptyAnswer)
{
    Window w{"Tova37"};
    w.connect();
    ASSERT_EQ(w.usageLogs.size(), 1u);

    // A second full read while the first log is out sends nothing.
    w.controller.readAllRegisters();
    w.settle();
    EXPECT_EQ(w.usageLogs.size(), 1u);

    // No connection: nothing shown, and the next full read sends it again.
    w.usageLogs[0].answer("");
    EXPECT_FALSE(w.main().getUsageReporter().isLogInProgress());
    EXPECT_FALSE(w.main().getUsageReporter().isLogAnswered());
    w.controller.readAllRegisters();
    w.settle();
    ASSERT_EQ(w.usageLogs.size(), 2u);

    // Answered: no more logs on this connection.
    w.usageLogs[1].answer(formatUsageLogAnswer(false, false));
    EXPECT_TRUE(w.main().getUsageReporter().isLogAnswered());
    w.controller.readAllRegisters();
    w.settle();
    EXPECT_EQ(w.usageLogs.size(), 2u);
    EXPECT_TRUE(w.boxes.empty());

    // A new connection sends its own.
    w.sims->unplug(0);
    w.ticks(2);
    ASSERT_FALSE(w.controller.isKeyboardConnected());
    w.sims->replug(0);
    w.connect();
    EXPECT_EQ(w.usageLogs.size(), 3u);
}

TEST(UsageLog, AnAnswerForAnOldConnectionIsDropped)
{
    Window w{"Tova37"};
    w.connect();
    ASSERT_EQ(w.usageLogs.size(), 1u);
    w.sims->unplug(0);
    w.ticks(2);
    w.sims->replug(0);
    w.connect();
    ASSERT_EQ(w.usageLogs.size(), 2u);

    // The first connection's answer arrives late: it neither shows a box nor settles the new log.
    w.usageLogs[0].answer(formatUsageLogAnswer(true, false));
    EXPECT_TRUE(w.boxes.empty());
    EXPECT_TRUE(w.main().getUsageReporter().isLogInProgress());
    EXPECT_FALSE(w.main().getUsageReporter().isLogAnswered());
}

TEST(UsageLog, AnswersShowTheirNotice)
{
    const juce::String mustUpdate =
        "The firmware version of the connected Tova is not supported by this version "
        "of Tova Rizi. Please update your Tova plus software to the latest version";
    const juce::String newApp = "A new version of Tova Rizi is available, please visit ZAN website at " +
                                productPageAddress(serverBaseAddress({}, {})) +
                                " to download the latest version";
    struct Case
    {
        juce::String answer;
        juce::String text; // "" = no box
        bool answered;
    };
    const Case cases[] = {
        {"", "", false},
        {formatUsageLogAnswer(false, false), "", true},
        {formatUsageLogAnswer(true, false), mustUpdate, true},
        {formatUsageLogAnswer(false, true), newApp, true},
        {formatUsageLogAnswer(true, true), mustUpdate, true}, // only the first of the two
        {"<input id=\"newAppAvailable\" value=\"ye\">", "", true},
        {"no markers at all", "", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        Window w{"Tova37"};
        w.connect();
        ASSERT_EQ(w.usageLogs.size(), 1u);
        w.usageLogs[0].answer(c.answer);
        if (c.text.isEmpty())
            EXPECT_TRUE(w.boxes.empty());
        else
        {
            ASSERT_EQ(w.boxes.size(), 1u);
            EXPECT_EQ(w.boxes[0].icon, MessageIcon::Warning);
            EXPECT_EQ(w.boxes[0].title, "Tova Rizi Update");
            EXPECT_EQ(w.boxes[0].text, c.text);
        }
        EXPECT_EQ(w.main().getUsageReporter().isLogAnswered(), c.answered);
        EXPECT_FALSE(w.main().getUsageReporter().isLogInProgress());
    }
}

TEST(UsageLog, TheSettingTurnsItOff)
{
    struct Case
    {
        const char* value;
        bool sent;
    };
    for (const auto& c : {Case{"off", false}, Case{" OFF ", false}, Case{"on", true}, Case{"", true}})
    {
        SCOPED_TRACE(c.value);
        juce::StringPairArray settings;
        settings.set(UsageReporter::kSettingKey, c.value);
        Window w({"Tova37"}, Window::Delivery::Immediate, settings);
        w.connect();
        EXPECT_EQ(w.usageLogs.size(), c.sent ? 1u : 0u);
    }
}

TEST(UsageLog, TheSettingsServerAddressIsUsed)
{
    juce::StringPairArray settings;
    settings.set("serverAddress", "http://updates.example:81");
    Window w({"Tova37"}, Window::Delivery::Immediate, settings);
    w.connect();
    ASSERT_EQ(w.usageLogs.size(), 1u);
    EXPECT_EQ(w.usageLogs[0].url.toString(false), "http://updates.example:81/iosApp/simpleLogFromApp.php");
    w.main().showTab(Tab::Website);
    EXPECT_EQ(w.opened, juce::StringArray{"http://updates.example:81/?soft=TovaPlus"});
}

TEST(WebPages, HelpAddressCarriesTheKeyboardsVersions)
{
    struct Case
    {
        const char* keyboard; // "" = none connected
        const char* versions;
    };
    const Case cases[] = {
        {kAir25, "&fwVer=2&blVer=1.6&"},
        {"Tova37,bl=1.5,fw=1.7", "&fwVer=1.7&blVer=1.5&"},
        {"", "&fwVer=0&blVer=100&"}, // the controller's defaults
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keyboard);
        Window w{};
        if (juce::String(c.keyboard).isNotEmpty())
        {
            w.plug(c.keyboard);
            w.connect();
        }
        w.main().showTab(Tab::Help);
        ASSERT_EQ(w.opened.size(), 1);
        const auto& address = w.opened[0];
        EXPECT_TRUE(
            address.startsWith(serverBaseAddress({}, {}) + "iosApp/appDoc/appHelp.php?appVer=2.5&Lang="))
            << address;
        EXPECT_TRUE(address.contains(c.versions)) << address;
        EXPECT_TRUE(address.contains(
            "&system=" + juce::URL::addEscapeChars(juce::SystemStats::getOperatingSystemName(), false)));
        EXPECT_TRUE(address.endsWith("&soft=TovaPlus"));
    }
}

TEST(WebPages, LoadedOnceAndAgainAfterAnIdentification)
{
    Window w{"Tova37,bl=1.6,fw=2.0"};
    w.connect();
    auto& help = *w.main().getHelpPage();

    w.main().showTab(Tab::Help);
    ASSERT_EQ(w.opened.size(), 1);
    help.pageFinishedLoading(w.opened[0]);
    EXPECT_TRUE(help.isPageLoaded());
    w.main().showTab(Tab::Device);
    w.main().showTab(Tab::Help);
    EXPECT_EQ(w.opened.size(), 1) << "a loaded page is not fetched again";

    // Another keyboard: the page is chosen by its versions, the next time the tab is shown.
    w.main().showTab(Tab::Device);
    w.sims->unplug(0);
    w.ticks(2);
    w.plug("Tova25,bl=1.6,fw=2.2");
    w.connect();
    EXPECT_FALSE(help.isPageLoaded());
    EXPECT_EQ(w.opened.size(), 1);
    w.main().showTab(Tab::Help);
    ASSERT_EQ(w.opened.size(), 2);
    EXPECT_TRUE(w.opened[1].contains("&fwVer=2.2&")) << w.opened[1];
}

TEST(WebPages, AFailedPageIsAskedForEachTimeAndSaysSo)
{
    Window w{};
    auto& site = *w.main().getWebsitePage();
    w.main().showTab(Tab::Website);
    ASSERT_EQ(w.opened.size(), 1);
    EXPECT_EQ(w.opened[0], serverBaseAddress({}, {}) + "?soft=TovaPlus");

    site.pageLoadFailed("Could not connect");
    EXPECT_FALSE(site.isPageLoaded());
    EXPECT_TRUE(site.statusText().contains("cannot be shown")) << site.statusText();
    EXPECT_TRUE(site.statusText().contains("Could not connect"));
    // Showing the explanation cancels the failed load: that is no news of the page.
    site.pageLoadFailed("Load request cancelled");
    EXPECT_TRUE(site.statusText().contains("Could not connect")) << site.statusText();
    // The engine's own error page finishing is not the site.
    site.pageFinishedLoading("data:text/html,failed");
    EXPECT_FALSE(site.isPageLoaded());

    w.main().showTab(Tab::Device);
    w.main().showTab(Tab::Website);
    EXPECT_EQ(w.opened.size(), 2);
    site.pageFinishedLoading(w.opened[1]);
    EXPECT_TRUE(site.isPageLoaded());
    w.main().showTab(Tab::Device);
    w.main().showTab(Tab::Website);
    EXPECT_EQ(w.opened.size(), 2);
}

// An address the engine will not fetch (a port it reserves) ends on the blank page it started
// from, without a failure; the blank page it starts with is no failure.
TEST(WebPages, AnAddressTheBrowserDropsSaysSo)
{
    Window w{};
    auto& site = *w.main().getWebsitePage();
    w.main().showTab(Tab::Website);
    ASSERT_EQ(w.opened.size(), 1);
    site.navigationStarting("about:blank");
    site.pageFinishedLoading("about:blank");
    EXPECT_EQ(site.statusText(), "");

    site.navigationStarting(w.opened[0]);
    site.pageFinishedLoading("about:blank");
    EXPECT_FALSE(site.isPageLoaded());
    EXPECT_TRUE(site.statusText().contains("cannot be shown")) << site.statusText();
}

TEST(WebPages, WithoutABrowserThePageSaysSo)
{
    Window w{};
    auto& help = *w.main().getHelpPage();
    help.openHook = nullptr; // a test runner cannot host the browser's child process
    w.main().showTab(Tab::Help);
    EXPECT_FALSE(help.isPageLoaded());
    EXPECT_TRUE(help.statusText().contains("embedded web browser")) << help.statusText();
}

} // namespace tova::test
