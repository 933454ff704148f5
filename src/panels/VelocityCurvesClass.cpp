#include "panels/VelocityCurvesClass.h"

#include "ui/PanelContext.h"

namespace tova
{

VelocityCurvesClass::VelocityCurvesClass(PanelContext* o) : owner(o)
{
    juce::ignoreUnused(owner);
    setName("velocityCurvesClass");
    setSize(980, 680);
    setPanelEnabledLook(*this, false);
}

} // namespace tova
