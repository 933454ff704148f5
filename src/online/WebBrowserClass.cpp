#include "online/WebBrowserClass.h"

#include "ui/PanelContext.h"

namespace tova
{

WebBrowserClass::WebBrowserClass(PanelContext* o, Page page) : owner(o), which(page)
{
    juce::ignoreUnused(owner);
    setName(page == Page::Help ? "helpPage" : "websitePage");
    setSize(980, 680);
}

} // namespace tova
