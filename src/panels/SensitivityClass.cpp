#include "SensitivityClass.h"

#include "MainContent.h"

namespace tova
{

SensitivityClass::SensitivityClass(MainContent* o) : owner(o)
{
    juce::ignoreUnused(owner);
    setName("sensitivityClass");
    setSize(980, 680);
    setPanelEnabledLook(*this, false);
}

} // namespace tova
