#include "bluetooth/BluetoothClass.h"

#include "ui/PanelContext.h"

namespace tova
{

BluetoothClass::BluetoothClass(PanelContext* o) : owner(o)
{
    juce::ignoreUnused(owner);
    setName("bluetoothClass");
    setSize(980, 680);
    setPanelEnabledLook(*this, false);
}

} // namespace tova
