#include "panels/SensitivityClass.h"

#include "ui/PanelContext.h"

namespace tova
{

SensitivityClass::SensitivityClass(PanelContext* o) : owner(o)
{
    juce::ignoreUnused(owner);
    setName("sensitivityClass");
    setSize(980, 680);
    setPanelEnabledLook(*this, false);
}

} // namespace tova
