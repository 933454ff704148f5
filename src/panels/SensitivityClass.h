#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tova
{

class PanelContext;

// The Sensitivity page: key and pad gains, noise floor, AD filter and the expression pedal.
// Its controls come with the page's own work; until then the page is empty and keeps its
// place in the tab bar.
class SensitivityClass : public juce::Component
{
public:
    explicit SensitivityClass(PanelContext* owner);

    // The connected model changed (key count, Air, versions).
    void layoutForModel() {}
    // Busy overlay of the expression pedal calibration: the gain picture shows the pedal.
    void startPedalCalibrationView() {}

private:
    PanelContext* owner;
};

} // namespace tova
