/*
 * Works on the whole table of assignments, one record per control index, on top of the per-record
 * helpers. It builds the factory table, gives the transfer order and the picture markers, and
 * applies the global channel and curve edits. Three groups recur: indices below padControlCount,
 * the OCT+, OCT- and SUSTAIN buttons the map has, and the two pedals only when features.pedals is
 * set. The transfer order, applyGlobalChannel and sharedChannel walk these groups in that same
 * order. Edits change the table in place and return the indices touched, leaving the writing to
 * the caller.
 */
#include "core/AssignmentTable.h"

namespace tova
{

namespace
{

// Curve edits and curve checks only concern records sending Note or Control Change.
bool sendsNotesOrControllers(const AssignmentRecord& r)
{
    return r.kind() == MessageKind::Note || r.kind() == MessageKind::ControlChange;
}

// Kept in the order OCT+, OCT-, SUSTAIN; buttons the map marks kAbsent are left out.
std::vector<int> buttonControls(const RegisterMap& map)
{
    std::vector<int> controls;
    for (uint8_t c : {map.ctlOctUp, map.ctlOctDown, map.ctlSustain})
        if (c != kAbsent)
            controls.push_back(c);
    return controls;
}

// Sustain pedal before expression pedal; empty when the features say pedals are not taken.
std::vector<int> pedalControls(const RegisterMap& map, const KeyboardFeatures& features)
{
    std::vector<int> controls;
    if (features.pedals)
        for (uint8_t c : {map.ctlSustainPedal, map.ctlExprPedal})
            if (c != kAbsent)
                controls.push_back(c);
    return controls;
}

} // namespace

AssignmentRecord recordAt(const AssignmentTable& table, int control)
{
    // Negative or past-end indices give the all-zero record instead of failing.
    if (control < 0 || control >= int(table.size()))
        return {};
    return table[size_t(control)];
}

AssignmentTable defaultAssignmentTable(const RegisterMap& map)
{
    AssignmentTable table;
    // Controls with no default code get defaultAssignment(-1), the all-zero record, so the table
    // has exactly controlCount entries.
    for (int c = 0; c < map.controlCount; ++c)
        table.push_back(defaultAssignment(defaultCodeOf(map, c)));
    return table;
}

std::vector<int> assignmentTransferOrder(const RegisterMap& map, const KeyboardFeatures& features)
{
    std::vector<int> order;
    for (int c = 0; c < map.padControlCount; ++c)
        order.push_back(c);
    for (int c : buttonControls(map))
        order.push_back(c);
    for (int c : pedalControls(map, features))
        order.push_back(c);
    return order;
}

juce::String assignmentMarker(const AssignmentRecord& device, const AssignmentRecord& edited,
                              const AssignmentRecord& factory)
{
    // Unsaved changes take precedence: a control differing from both the keyboard and the factory
    // shows the unsaved marker, not "o". Only editable fields count, since compareAssignments
    // skips reserved bits.
    if (compareAssignments(device, edited) != 0)
        return juce::String(juce::CharPointer_UTF8("\xe2\x80\xa2"));
    if (compareAssignments(factory, edited) != 0)
        return "o";
    return {};
}

uint32_t markedFields(const AssignmentRecord& device, const AssignmentRecord& edited,
                      const AssignmentRecord& factory)
{
    const uint32_t unsaved = compareAssignments(device, edited);
    // When the device and edited records are equal but the curve is off its default, the result is
    // kCurve (0x80).
    return unsaved != 0 ? unsaved : compareAssignments(factory, edited);
}

bool transposeAllowed(const AssignmentTable& table, const RegisterMap& map)
{
    // Only the three buttons are checked, field by field without reserved bits; buttons the map
    // lacks are not checked at all.
    for (int c : buttonControls(map))
        if (compareAssignments(recordAt(table, c), defaultAssignment(defaultCodeOf(map, c))) != 0)
            return false;
    return true;
}

std::vector<int> applyGlobalChannel(AssignmentTable& table, const RegisterMap& map,
                                    const KeyboardFeatures& features, int channel)
{
    std::vector<int> changed;
    // onlyWhenSending leaves a button that sends None untouched. Controls already on the channel
    // are skipped, so they are neither reported nor rewritten.
    auto set = [&](int c, bool onlyWhenSending)
    {
        if (c < 0 || c >= int(table.size()))
            return;
        auto& r = table[size_t(c)];
        if (onlyWhenSending && r.kind() == MessageKind::None)
            return;
        if (r.channel == channel)
            return;
        r.channel = uint8_t(channel);
        changed.push_back(c);
    };
    for (int c = 0; c < map.padControlCount; ++c)
        set(c, false);
    for (int c : buttonControls(map))
        set(c, true);
    for (int c : pedalControls(map, features))
        set(c, false);
    return changed;
}

GlobalCurveChange applyGlobalCurve(AssignmentTable& table, const RegisterMap& map, int curve)
{
    GlobalCurveChange result;
    // Limited to keys, and to the table's size for a short table; pads, buttons and pedals keep
    // their curves.
    for (int c = 0; c < map.keyCount && c < int(table.size()); ++c)
    {
        auto& r = table[size_t(c)];
        if (!sendsNotesOrControllers(r) || r.curve == curve)
            continue;
        r.curve = uint8_t(curve);
        result.changed.push_back(c);
        // A key whose changed record fails validation stays changed in the table but is not queued
        // for writing, such as one whose minimum is above its maximum.
        if (validateAssignment(r) == 0)
            result.toWrite.push_back(c);
    }
    return result;
}

std::optional<int> sharedChannel(const AssignmentTable& table, const RegisterMap& map,
                                 const KeyboardFeatures& features)
{
    // Key 0's channel is the reference whatever key 0 sends; the loop below therefore starts at 1.
    const int channel = recordAt(table, 0).channel;
    std::vector<int> controls;
    for (int c = 1; c < map.padControlCount; ++c)
        controls.push_back(c);
    for (int c : buttonControls(map))
        controls.push_back(c);
    for (int c : pedalControls(map, features))
        controls.push_back(c);
    for (int c : controls)
    {
        const auto r = recordAt(table, c);
        // Controls sending None do not count, so their channel may differ.
        if (r.kind() != MessageKind::None && r.channel != channel)
            return std::nullopt;
    }
    return channel;
}

std::optional<int> sharedCurve(const AssignmentTable& table, const RegisterMap& map)
{
    // With an empty table every record reads as all zero and sends nothing, so curve 0 is
    // returned.
    const int curve = recordAt(table, 0).curve;
    for (int c = 0; c < map.keyCount; ++c)
    {
        const auto r = recordAt(table, c);
        if (sendsNotesOrControllers(r) && r.curve != curve)
            return std::nullopt;
    }
    return curve;
}

} // namespace tova
