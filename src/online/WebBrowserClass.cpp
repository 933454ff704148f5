#include "online/WebBrowserClass.h"

#include "core/ServerRequests.h"
#include "device/MidiController.h"
#include "online/ServerAddress.h"
#include "online/WebViewChild.h"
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
constexpr const char* kStartingText = "Starting the web browser ...";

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

#if JUCE_LINUX
// The engine in its child process, started and spoken to without waiting for it on the message
// thread, reporting to its page as the framework's browser does elsewhere.
class WebBrowserClass::Browser : public juce::Component
{
public:
    explicit Browser(WebBrowserClass& o) : owner(o) {}

    // False when the child could not be started: the browser has ended at once.
    bool start(const BrowserLaunch& launch)
    {
        embed = launch.embed;
        WebViewChild::Options options;
        options.command = launch.command;
        options.startTimeoutMs = launch.startTimeoutMs;
        options.quitGraceMs = launch.quitGraceMs;
        WebViewChild::Handlers handlers;
        handlers.windowArrived = [this](unsigned long window) { windowArrived(window); };
        handlers.message = [this](const webview::Message& m) { received(m); };
        handlers.gone = [this](const juce::String&) { ended(); };
        child = std::make_unique<WebViewChild>(std::move(options), std::move(handlers));
        if (!child->start())
            finished = true;
        return !finished;
    }

    bool isStarting() const { return !finished && window == nullptr; }
    bool isRunning() const { return !finished && window != nullptr; }
    bool hasEnded() const { return finished; }

    // Before the window shows, only the last address asked for is kept, and sent with it.
    void goToURL(const juce::String& url)
    {
        if (isRunning())
            child->send("goToURL", params({{"url", url}}));
        else
            pendingURL = url;
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::white); }

    void resized() override
    {
        if (window != nullptr)
            window->setBounds(getLocalBounds());
    }

private:
    static juce::var params(std::initializer_list<std::pair<const char*, juce::var>> values)
    {
        juce::DynamicObject::Ptr object = new juce::DynamicObject;
        for (const auto& [name, value] : values)
            object->setProperty(name, value);
        return juce::var(object.get());
    }

    void windowArrived(unsigned long handle)
    {
        if (embed)
            window = embed(handle);
        else
            window = std::make_unique<juce::XEmbedComponent>(handle);
        addAndMakeVisible(*window);
        resized();
        if (pendingURL.isNotEmpty())
            child->send("goToURL", params({{"url", pendingURL}}));
        pendingURL.clear();
        owner.browserStarted();
    }

    void received(const webview::Message& m)
    {
        const auto url = m.params.getProperty("url", {}).toString();
        if (m.cmd == "pageAboutToLoad")
        {
            // The engine holds the navigation until it has our answer.
            owner.navigationStarting(url);
            const auto decision = m.params.getProperty("decision_id", {});
            if (!decision.isVoid() && static_cast<juce::int64>(decision) != 0)
                child->send("decision", params({{"decision_id", decision}, {"allow", true}}));
        }
        else if (m.cmd == "newWindowAttemptingToLoad")
        {
            // A link that asks for a window of its own opens in the system's browser; the engine
            // refuses the window itself.
            juce::URL(url).launchInDefaultBrowser();
        }
        else if (m.cmd == "pageFinishedLoading")
            owner.pageFinishedLoading(url);
        else if (m.cmd == "pageLoadHadNetworkError")
            owner.pageLoadFailed(m.params.getProperty("error", "Unknown error").toString());
        // "windowCloseRequest": the page lives in a tab, which a page does not close.
    }

    void ended()
    {
        finished = true;
        window.reset();
        pendingURL.clear();
        owner.browserEnded();
    }

    WebBrowserClass& owner;
    std::function<std::unique_ptr<juce::Component>(unsigned long)> embed;
    std::unique_ptr<WebViewChild> child;
    std::unique_ptr<juce::Component> window;
    juce::String pendingURL;
    bool finished = false;
};
#else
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
    bool isStarting() const { return false; }
    bool hasEnded() const { return !isRunning(); }

private:
    WebBrowserClass& owner;
};

#endif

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
    failedAddress.clear();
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
    browser->goToURL(url);
    if (browser->isStarting())
    {
        showStatus(kStartingText, false);
        return;
    }
    status.setVisible(false);
    systemBrowserLink.setVisible(false);
    browser->setVisible(true);
}

bool WebBrowserClass::makeBrowser()
{
    if (browser != nullptr)
        return !browser->hasEnded();
    if (browserTried)
        return false;
    browserTried = true;
    // The engine runs in this program started again as its child, which only the program itself
    // can be (a test runner cannot): elsewhere the page says it has no browser.
#if JUCE_LINUX
    if (browserLaunch.command.isEmpty() && !juce::JUCEApplicationBase::isStandaloneApp())
        return false;
    browser = std::make_unique<Browser>(*this);
    addChildComponent(*browser);
    resized();
    return browser->start(browserLaunch);
#else
    if (!juce::JUCEApplicationBase::isStandaloneApp())
        return false;
    browser = std::make_unique<Browser>(*this);
    addChildComponent(*browser);
    resized();
    return browser->isRunning();
#endif
}

void WebBrowserClass::browserStarted()
{
    status.setVisible(false);
    systemBrowserLink.setVisible(false);
    browser->setVisible(true);
}

void WebBrowserClass::browserEnded()
{
    // A load under way never finishes: the page says it has no browser, with the way around it.
    systemBrowserLink.setURL(juce::URL(requested.isNotEmpty() ? requested : address()));
    pageLoaded = false;
    requested.clear();
    showStatus(kNoBrowserText);
}

void WebBrowserClass::navigationStarting(const juce::String& url)
{
    if (requested.isNotEmpty() && url == requested)
        requestStarted = true;
}

void WebBrowserClass::pageFinishedLoading(const juce::String& url)
{
    // Our own failure page loads nothing of the server's.
    if (url.startsWith("data:"))
        return;
    if (requested.isEmpty())
    {
        // The engine's own error page, finished under the failed address, may have displaced our
        // explanation: it is shown again, once.
        if (url == failedAddress && !failureShownAgain && browser != nullptr && browser->isRunning())
        {
            failureShownAgain = true;
            browser->goToURL(failureShown);
        }
        return; // a load that no longer counts
    }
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
    {
        failedAddress = failed;
        failureShown = failurePage(which, failed, error);
        failureShownAgain = false;
        browser->goToURL(failureShown);
    }
    else
    {
        systemBrowserLink.setURL(juce::URL(failed));
        showStatus("The " + pageName(which) + " cannot be shown: the ZAN server did not answer (" + error +
                   ").");
    }
}

void WebBrowserClass::showStatus(const juce::String& text, bool withLink)
{
    status.setText(text, juce::dontSendNotification);
    status.setVisible(true);
    systemBrowserLink.setVisible(withLink);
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
