#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tova
{

class PanelContext;

// The Velocity Curves page: the four user curves, the on/off threshold and the aftertouch curve.
// Its controls come with the page's own work; until then the page is empty and keeps its
// place in the tab bar.
class VelocityCurvesClass : public juce::Component
{
public:
    explicit VelocityCurvesClass(PanelContext* owner);

    // The connected model changed (key count, Air, versions).
    void layoutForModel() {}

private:
    PanelContext* owner;
};

} // namespace tova
