/*
 * Turns the numeric field values of an assignment into the texts of the panel's lists, through one
 * bounds-checked lookup over fixed arrays. modeItem instead takes its pair of texts from modeItems
 * for the control's category.
 */
#include "core/AssignmentListItems.h"

#include "core/AssignmentEditorRules.h"

namespace tova
{

namespace
{
constexpr const char* kMessageItems[kMessageItemCount] = {
    "None", "Note", "Control Change", "Program Change", "Pitch +", "Pitch -",
};
constexpr const char* kInitialValueItems[] = {"Min", "Max"};
constexpr const char* kCurveItems[kCurveItemCount] = {
    "User 1", "User 2", "User 3", "User 4", "Linear", "On/Off",
};

template <size_t N> juce::String item(const char* const (&items)[N], int index)
{
    // A negative index, or one at or past N, gives an empty string: curve 6 on the six-item curve
    // list gives "".
    return index >= 0 && index < int(N) ? juce::String(items[index]) : juce::String();
}
} // namespace

juce::String messageItem(int messageKind)
{
    return item(kMessageItems, messageKind);
}

juce::String initialValueItem(int initialValue)
{
    return item(kInitialValueItems, initialValue);
}

juce::String curveItem(int curve)
{
    return item(kCurveItems, curve);
}

juce::String modeItem(int category, int mode)
{
    const ModeItems items = modeItems(category);
    // Only modes 0 and 1 have texts; any other mode gives an empty string, as the arrays do out of
    // range.
    if (mode == 0)
        return items.off;
    return mode == 1 ? items.on : juce::String();
}

} // namespace tova
