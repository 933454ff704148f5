#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tova
{

class PanelContext;

// The help page and the maker's web site, shown in the last two tabs. The pages are loaded the
// first time their tab is shown; the browser itself comes with the online work.
class WebBrowserClass : public juce::Component
{
public:
    enum class Page
    {
        Help,
        Website
    };

    WebBrowserClass(PanelContext* owner, Page page);

    Page page() const { return which; }

    // Starts loading the page; true once it is on its way (the tab then never loads it again).
    bool load() { return false; }

private:
    PanelContext* owner;
    Page which;
};

} // namespace tova
