#include "online/WebBrowserClass.h"

#include "core/ServerRequests.h"
#include "device/MidiController.h"
#include "online/ServerAddress.h"
#include "ui/PanelContext.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace tova
{
namespace
{
constexpr int kStatusHeight = 60;
constexpr int kLinkHeight = 24;
constexpr int kMargin = 20;

constexpr const char* kNoBrowserText =
    "This page needs the embedded web browser (WebKitGTK), which this system does not provide.";

juce::String pageName(WebBrowserClass::Page page)
{
    return page == WebBrowserClass::Page::Help ? "help page" : "ZAN website";
}

// What a page that could not be fetched shows instead of a blank one.
juce::String failurePage(WebBrowserClass::Page page, const juce::String& address, const juce::String& error)
{
    auto escape = [](const juce::String& s)
    { return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\"", "&quot;"); };
    const auto html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                      "<body style=\"font-family: Arial; margin: 40px\"><h2>The " +
                      pageName(page) + " cannot be shown</h2><p>The ZAN server did not answer at " +
                      escape(address) + " (" + escape(error) +
                      ").</p><p>Check the internet connection, then show this tab again.</p></body></html>";
    return "data:text/html;charset=utf-8," + juce::URL::addEscapeChars(html, true);
}
} // namespace

// The framework's browser, reporting to its page.
class WebBrowserClass::Browser : public juce::WebBrowserComponent
{
public:
    explicit Browser(WebBrowserClass& o) : owner(o) {}

    void pageFinishedLoading(const juce::String& url) override { owner.pageFinishedLoading(url); }

    bool pageAboutToLoad(const juce::String& url) override
    {
        owner.navigationStarting(url);
        return true;
    }

    bool pageLoadHadNetworkError(const juce::String& error) override
    {
        owner.pageLoadFailed(error);
        return false; // the page shows its own explanation instead of the engine's
    }

    // A link that asks for a window of its own opens in the system's browser.
    void newWindowAttemptingToLoad(const juce::String& url) override
    {
        juce::URL(url).launchInDefaultBrowser();
    }

    // The embedded engine works in a child window only while it runs: no child, no engine.
    bool isRunning() const { return getNumChildComponents() > 0; }

private:
    WebBrowserClass& owner;
};

WebBrowserClass::WebBrowserClass(PanelContext* o, Page page) : owner(o), which(page)
{
    setName(page == Page::Help ? "helpPage" : "websitePage");
    serverBase = kServerBase;
    status.setName("webPageStatus");
    status.setJustificationType(juce::Justification::centred);
    status.setFont(juce::Font("Arial", 16.0f, juce::Font::plain));
    status.setColour(juce::Label::textColourId, juce::Colours::black);
    addChildComponent(status);
    systemBrowserLink.setName("webPageLink");
    systemBrowserLink.setButtonText("Open the page in the web browser");
    addChildComponent(systemBrowserLink);
    setSize(980, 680);
}

WebBrowserClass::~WebBrowserClass() = default;

juce::String WebBrowserClass::address() const
{
    if (which == Page::Website)
        return homePageAddress(serverBase);
    juce::String modelName;
    DeviceIdentity keyboard;
    if (owner != nullptr)
    {
        modelName = owner->controller().modelName();
        keyboard = owner->controller().identity();
    }
    const auto client = currentClientIdentity(modelName, keyboard);
    return helpPageAddress(serverBase, client.lang, client.os, keyboard.firmwareVersion,
                           keyboard.bootLoaderVersion);
}

bool WebBrowserClass::load()
{
    if (pageLoaded)
        return false;
    open(address());
    return true;
}

void WebBrowserClass::markNotLoaded()
{
    pageLoaded = false;
    requested.clear(); // a load of the old address still under way no longer counts
}

void WebBrowserClass::open(const juce::String& url)
{
    requested = url;
    requestStarted = false;
    if (openHook)
    {
        openHook(url);
        return;
    }
    if (!makeBrowser())
    {
        systemBrowserLink.setURL(juce::URL(url));
        showStatus(kNoBrowserText);
        return;
    }
    status.setVisible(false);
    systemBrowserLink.setVisible(false);
    browser->setVisible(true);
    browser->goToURL(url);
}

bool WebBrowserClass::makeBrowser()
{
    if (browser != nullptr)
        return browser->isRunning();
    if (browserTried)
        return false;
    browserTried = true;
    // The engine runs in this program started again as its child, which only the program itself
    // can be (a test runner cannot): elsewhere the page says it has no browser.
    if (!juce::JUCEApplicationBase::isStandaloneApp())
        return false;
    browser = std::make_unique<Browser>(*this);
    addChildComponent(*browser);
    resized();
    return browser->isRunning();
}

void WebBrowserClass::navigationStarting(const juce::String& url)
{
    if (requested.isNotEmpty() && url == requested)
        requestStarted = true;
}

void WebBrowserClass::pageFinishedLoading(const juce::String& url)
{
    // Our own failure page, or a load that no longer counts, loads nothing of the server's.
    if (requested.isEmpty() || url.startsWith("data:"))
        return;
    // The engine drops an address it will not fetch (a port it reserves) without a failure, and
    // finishes on the blank page it started from.
    if (url == "about:blank")
    {
        if (requestStarted)
            pageLoadFailed("the browser does not fetch this address");
        return;
    }
    pageLoaded = true;
    requested.clear();
}

void WebBrowserClass::pageLoadFailed(const juce::String& error)
{
    // Only the page asked for counts: showing the explanation cancels the failed load, and that
    // cancellation is reported as a failure of its own.
    if (requested.isEmpty())
        return;
    const auto failed = requested;
    pageLoaded = false;
    requested.clear();
    if (browser != nullptr && browser->isRunning())
        browser->goToURL(failurePage(which, failed, error));
    else
    {
        systemBrowserLink.setURL(juce::URL(failed));
        showStatus("The " + pageName(which) + " cannot be shown: the ZAN server did not answer (" + error +
                   ").");
    }
}

void WebBrowserClass::showStatus(const juce::String& text)
{
    status.setText(text, juce::dontSendNotification);
    status.setVisible(true);
    systemBrowserLink.setVisible(true);
    if (browser != nullptr)
        browser->setVisible(false);
}

void WebBrowserClass::resized()
{
    if (browser != nullptr)
        browser->setBounds(getLocalBounds());
    const auto middle = getHeight() / 2;
    status.setBounds(kMargin, middle - kStatusHeight, getWidth() - 2 * kMargin, kStatusHeight);
    systemBrowserLink.setBounds(kMargin, middle + kMargin / 2, getWidth() - 2 * kMargin, kLinkHeight);
}

} // namespace tova
