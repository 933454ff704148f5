#include "AssignmentsClass.h"

#include "MainContent.h"

namespace tova
{

AssignmentsClass::AssignmentsClass(MainContent* o) : owner(o)
{
    juce::ignoreUnused(owner);
    setName("assignmentsClass");
    setSize(980, 680);
    setPanelEnabledLook(*this, false);
}

} // namespace tova
