#include "VelocityCurvesClass.h"

#include "MainContent.h"

namespace tova
{

VelocityCurvesClass::VelocityCurvesClass(MainContent* o) : owner(o)
{
    juce::ignoreUnused(owner);
    setName("velocityCurvesClass");
    setSize(980, 680);
    setPanelEnabledLook(*this, false);
}

} // namespace tova
