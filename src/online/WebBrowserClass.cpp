#include "WebBrowserClass.h"

#include "MainContent.h"

namespace tova
{

WebBrowserClass::WebBrowserClass(MainContent* o, Page page) : owner(o), which(page)
{
    juce::ignoreUnused(owner);
    setName(page == Page::Help ? "helpPage" : "websitePage");
    setSize(980, 680);
}

} // namespace tova
