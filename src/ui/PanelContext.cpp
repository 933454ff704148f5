/*
 * Dims a panel as well as disabling it, so its state shows.
 */
#include "ui/PanelContext.h"

namespace tova
{

void setPanelEnabledLook(juce::Component& panel, bool enabled)
{
    panel.setEnabled(enabled);
    panel.setAlpha(enabled ? 1.0f : 0.7f);
}

} // namespace tova
