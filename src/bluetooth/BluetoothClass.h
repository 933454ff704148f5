#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tova
{

class PanelContext;

// The Bluetooth page of an Air keyboard: the chip's status, its connection intervals and its
// firmware update. Its controls come with the Bluetooth work; until then the page is empty and
// offers the calls the shell makes on it.
class BluetoothClass : public juce::Component
{
public:
    explicit BluetoothClass(PanelContext* owner);

    void enableButtons() {}
    void disableButtons() {}
    void refreshStatus() {}
    void connectionReset() {} // the keyboard went away: status polling stops
    void tabShown() {}        // the page became the current tab
    void setAirModel(bool air) { airModel = air; }
    void setNotAvailableShown(bool shown) { notAvailableShown = shown; }

    bool isAirModel() const { return airModel; }
    bool isNotAvailableShown() const { return notAvailableShown; }

private:
    PanelContext* owner;
    bool airModel = false;
    bool notAvailableShown = true;
};

} // namespace tova
