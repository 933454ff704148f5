#pragma once

// Every class of the tab host's pages, for the code that builds the host and looks pages up.

#include "AssignmentsClass.h"
#include "BluetoothClass.h"
#include "MainContent.h"
#include "SensitivityClass.h"
#include "TovaClass.h"
#include "VelocityCurvesClass.h"
#include "WebBrowserClass.h"

// The Timings and Misc pages are written beside the shell; until they are in the tree the tab
// host holds empty pages in their place.
#if __has_include("TimingClass.h")
#include "TimingClass.h"
#else
namespace tova
{
class TimingClass : public juce::Component
{
public:
    explicit TimingClass(MainContent*) { setPanelEnabledLook(*this, false); }
};
} // namespace tova
#endif

#if __has_include("MiscClass.h")
#include "MiscClass.h"
#else
namespace tova
{
class MiscClass : public juce::Component
{
public:
    explicit MiscClass(MainContent*) { setPanelEnabledLook(*this, false); }
    void applyFirmwareLevel() {}
};
} // namespace tova
#endif
