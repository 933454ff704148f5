#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tova
{

class PanelContext;

// The help page and the maker's web site, shown in the last two tabs. A page is loaded when its
// tab is shown and it is not loaded yet: a page that failed never counts as loaded, so it is
// asked for again the next time, and identifying a keyboard makes the help page (chosen by the
// keyboard's versions) not loaded again.
//
// The embedded browser is made at the first load, not with the window: on Linux it is a web
// engine in a child process (the program started again), whose start would otherwise delay every
// start of the editor, also when no page is ever shown. That start takes over a second, during
// which the page says the browser is starting while the window goes on working; an engine that
// ends or never shows its window leaves the page saying there is no browser.
class WebBrowserClass : public juce::Component
{
public:
    enum class Page
    {
        Help,
        Website
    };

    WebBrowserClass(PanelContext* owner, Page page);
    ~WebBrowserClass() override;

    Page page() const { return which; }

    // The server below which both pages live (a base address ending in "/").
    void setServerBase(const juce::String& base) { serverBase = base; }
    // The page's address as it would be loaded now: the help page's carries the connected
    // keyboard's versions (the controller's defaults with none).
    juce::String address() const;

    // The tab was shown: loads the page unless it is loaded. True when a load was started.
    bool load();
    // The help page's versions changed: it is loaded again the next time its tab is shown.
    void markNotLoaded();
    bool isPageLoaded() const { return pageLoaded; }

    // The browser's reports, on the message thread: a navigation starts, a page finished, or
    // could not be fetched.
    void navigationStarting(const juce::String& url);
    void pageFinishedLoading(const juce::String& url);
    void pageLoadFailed(const juce::String& error);

    // Replaces the embedded browser: tests see the addresses it would have been asked to load.
    std::function<void(const juce::String& address)> openHook;

    // How the embedded browser is started on Linux, where it is a child process shown through
    // its window. Tests run a stand-in for the engine and embed no real window.
    struct BrowserLaunch
    {
        // Empty: this program started again as the engine, which only the program itself can be.
        juce::StringArray command;
        int startTimeoutMs = 10000; // a browser without a window by then is no browser
        int quitGraceMs = 1500;     // then it is ended by a signal
        // What shows the engine's window; empty: the window itself, embedded.
        std::function<std::unique_ptr<juce::Component>(unsigned long window)> embed;
    };
    BrowserLaunch browserLaunch;

    // What the page shows instead of the browser (no browser, or the page failed), "" when the
    // browser shows the page itself.
    juce::String statusText() const { return status.isVisible() ? status.getText() : juce::String(); }

    void resized() override;

private:
    class Browser;

    void open(const juce::String& url);
    bool makeBrowser();
    void showStatus(const juce::String& text, bool withLink = true);
    // The browser's child process showed its window, or ended (or never started).
    void browserStarted();
    void browserEnded();

    PanelContext* owner;
    Page which;
    juce::String serverBase;
    juce::String requested;      // the address of the load in progress, "" when none counts
    bool requestStarted = false; // the engine has begun to fetch requested
    juce::String failedAddress;  // the address whose explanation the engine shows, "" when none
    juce::String failureShown;   // that explanation's data: address
    bool failureShownAgain = false;
    bool pageLoaded = false;
    std::unique_ptr<Browser> browser;
    bool browserTried = false;
    juce::Label status;
    juce::HyperlinkButton systemBrowserLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WebBrowserClass)
};

} // namespace tova
