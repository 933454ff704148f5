#include "app/TabCaption.h"

#include "app/MainContent.h"

namespace tova
{

namespace
{
// Captions of the tabs that never change; tab 0 is built from the connection.
constexpr const char* kFixedCaptions[kTabCount][2] = {
    {"Tova", ""},  {"Velocity", "curves"}, {"Keys", "assign."}, {"Keys", "sensitivity"}, {"Timings", ""},
    {"Misc.", ""}, {"Bluetooth", ""},      {"Help", ""},        {"ZAN", "website"},
};
} // namespace

TabCaption tabCaption(int index, const ConnectionView& view)
{
    if (index < 0 || index >= kTabCount)
        return {};
    if (index != int(Tab::Device))
        return {kFixedCaptions[index][0], kFixedCaptions[index][1]};

    if (view.bootLoaderConnected)
        return {"Tova", "Bootloader"};
    if (!view.keyboardConnected)
        return {"Tova", ""};

    const auto& id = view.identity;
    // The model is only known from boot loader 1.55 on; the comparison is made in single
    // precision, so a boot loader reported as 1.55 itself names its model.
    if (id.bootLoaderVersion < 1.55f)
        return {"Tova", "USB"};
    const juce::String keys = id.keyCount == 37 ? "37" : "25";
    if (id.isAir)
        return {"Tova Air", keys + (id.viaBle ? " BLE" : " USB")};
    return {"Tova" + keys, "USB"};
}

TabVisibility tabVisibility(const ConnectionView& view)
{
    TabVisibility v;
    if (!view.keyboardConnected)
        return v;
    if (versionAtLeast(view.identity.bootLoaderVersion, 1.5))
    {
        v.miscTabShown = true;
        v.bluetoothTabShown = view.identity.isAir;
    }
    return v;
}

int tabWidth(int index, int contentWidth, const TabVisibility& visibility)
{
    if (index == int(Tab::Misc) && !visibility.miscTabShown)
        return 0;
    if (index == int(Tab::Bluetooth) && !visibility.bluetoothTabShown)
        return 0;
    return (contentWidth - 20) / visibility.visibleCount();
}

} // namespace tova
