#include "panels/AssignmentsClass.h"

#include "ui/PanelContext.h"

namespace tova
{

AssignmentsClass::AssignmentsClass(PanelContext* o) : owner(o)
{
    juce::ignoreUnused(owner);
    setName("assignmentsClass");
    setSize(980, 680);
    setPanelEnabledLook(*this, false);
}

} // namespace tova
