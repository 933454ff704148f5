#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tova
{

class PanelContext;

// The Assignments page: what every key, pad, button and pedal sends.
// Its controls come with the page's own work; until then the page is empty and keeps its
// place in the tab bar.
class AssignmentsClass : public juce::Component
{
public:
    explicit AssignmentsClass(PanelContext* owner);

    // The connected model changed (key count, Air, versions).
    void layoutForModel() {}

private:
    PanelContext* owner;
};

} // namespace tova
