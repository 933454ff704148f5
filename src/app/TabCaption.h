#pragma once

#include "core/DeviceIdentity.h"

#include <juce_core/juce_core.h>

namespace tova
{

// What the tab bar needs to know about the link to decide captions and which tabs to show.
struct ConnectionView
{
    bool keyboardConnected = false;   // identified in normal mode
    bool bootLoaderConnected = false; // identified in boot-loader mode
    DeviceIdentity identity;
};

struct TabCaption
{
    juce::String line1, line2;
};

// The two-line caption of tab `index`. Tab 0 names the connected model; the boot loader's own
// versions do not know the model until 1.55, so older keyboards are just "Tova".
TabCaption tabCaption(int index, const ConnectionView& view);

// Which of the tabs that depend on the keyboard are shown: Misc. needs a boot loader of 1.5 or
// later, Bluetooth also an Air model. Neither is shown without a keyboard in normal mode.
struct TabVisibility
{
    bool miscTabShown = false;
    bool bluetoothTabShown = false;
    int visibleCount() const { return 7 + (miscTabShown ? 1 : 0) + (bluetoothTabShown ? 1 : 0); }
};
TabVisibility tabVisibility(const ConnectionView& view);

// Width of tab `index` in a window whose content is `contentWidth` wide; 0 hides the tab.
int tabWidth(int index, int contentWidth, const TabVisibility& visibility);

} // namespace tova
