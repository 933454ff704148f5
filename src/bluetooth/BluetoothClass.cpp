#include "BluetoothClass.h"

#include "MainContent.h"

namespace tova
{

BluetoothClass::BluetoothClass(MainContent* o) : owner(o)
{
    juce::ignoreUnused(owner);
    setName("bluetoothClass");
    setSize(980, 680);
    setPanelEnabledLook(*this, false);
}

} // namespace tova
