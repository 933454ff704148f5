/*
 * Checks operations on a keyboard's whole assignment table. These are the factory table and its
 * transfer order, the marker shown beside each record, whether transpose is allowed, and the
 * global channel and curve options with the shared value each reports. The keyboard helper builds
 * both a RegisterMap and KeyboardFeatures from one DeviceIdentity, so each case varies only key
 * count, Air and boot loader version.
 */
#include "core/AssignmentTable.h"
#include "TestMaps.h"

#include <gtest/gtest.h>

using namespace tova;
using test::mapFor;

namespace
{

struct Keyboard
{
    RegisterMap map;
    KeyboardFeatures features;
};

// Firmware is fixed at 2.1, so only key count, Air and boot loader version vary between models.
Keyboard keyboard(int keys, bool air, float bl)
{
    DeviceIdentity id;
    id.keyCount = keys;
    id.isAir = air;
    id.bootLoaderVersion = bl;
    id.firmwareVersion = 2.1f;
    return {buildRegisterMap(id), features(id)};
}

// Both ends are included: range(0, 39) holds 40 values.
std::vector<int> range(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

std::vector<int> concat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(AssignmentTable, DefaultsAndTransferOrderPerModel)
{
    struct Case
    {
        const char* label;
        int keys;
        bool air;
        float bl;
        size_t size;
        std::vector<int> order;
    };
    // On the 37 USB board with boot loader 1.6, indices 41-44 follow 0..39 and 40 comes last. With
    // boot loader 1.5, indices 40 and 44 drop out of the order, though the table still holds 45
    // records.
    const Case cases[] = {
        {"37 USB", 37, false, 1.6f, 45, concat(range(0, 39), {41, 42, 43, 44, 40})},
        {"37 USB bl 1.5: pedals not taken", 37, false, 1.5f, 45, concat(range(0, 39), {41, 42, 43})},
        {"25 Air", 25, true, 1.6f, 31, concat(range(0, 27), {28, 29, 30})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto kb = keyboard(c.keys, c.air, c.bl);
        const auto table = defaultAssignmentTable(kb.map);
        ASSERT_EQ(table.size(), c.size);
        EXPECT_EQ(assignmentTransferOrder(kb.map, kb.features), c.order);
        EXPECT_EQ(table[kb.map.ctlMod], defaultAssignment(controlCode::kMod));
        EXPECT_EQ(table[kb.map.ctlOctUp], defaultAssignment(controlCode::kOctUp));
        EXPECT_EQ(table[kb.map.ctlSustain], defaultAssignment(controlCode::kSustain));
        // Indices outside the table read as an empty record.
        EXPECT_EQ(recordAt(table, int(c.size)), AssignmentRecord{});
        EXPECT_EQ(recordAt(table, -1), AssignmentRecord{});
    }
}

TEST(AssignmentTable, Markers)
{
    const auto factory = defaultAssignment(3);
    auto other = factory;
    other.channel = 2;
    auto third = factory;
    third.curve = 1;
    struct Case
    {
        const char* label;
        AssignmentRecord device, edited;
        juce::String marker;
        uint32_t fields;
    };
    const juce::String bullet(juce::CharPointer_UTF8("\xe2\x80\xa2"));
    // device is the keyboard's copy, edited the local one. Equal copies get no marker when they
    // match the factory and "o" otherwise, with fields listing what differs from the factory. A
    // mismatch gets bullet, with fields listing device against edited, as in the last row's
    // channel and curve.
    const Case cases[] = {
        {"default, saved", factory, factory, "", 0},
        {"saved, not the default", other, other, "o", diff::kChannel},
        {"not saved", factory, other, bullet, diff::kChannel},
        {"not saved, against the keyboard's copy", other, third, bullet, diff::kChannel | diff::kCurve},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(assignmentMarker(c.device, c.edited, factory), c.marker);
        EXPECT_EQ(markedFields(c.device, c.edited, factory), c.fields);
    }
}

// Changing a key's number keeps transpose allowed, but moving the number of OCT+, OCT- or SUSTAIN
// by one forbids it.
TEST(AssignmentTable, TransposeNeedsTheFactoryButtons)
{
    const auto kb = keyboard(37, false, 1.6f);
    auto table = defaultAssignmentTable(kb.map);
    EXPECT_TRUE(transposeAllowed(table, kb.map));
    table[5].number = 10; // a key: does not matter
    EXPECT_TRUE(transposeAllowed(table, kb.map));
    for (uint8_t button : {kb.map.ctlOctUp, kb.map.ctlOctDown, kb.map.ctlSustain})
    {
        auto changed = table;
        changed[button].number = uint8_t(changed[button].number + 1);
        EXPECT_FALSE(transposeAllowed(changed, kb.map)) << int(button);
    }
}

// Choosing channel 5 with the option on changes every control whose channel differs, skipping
// OCT+, OCT- and SUSTAIN while they send nothing; the pedals follow whatever they send.
TEST(AssignmentTable, GlobalChannel)
{
    const auto kb = keyboard(37, false, 1.6f);
    auto table = defaultAssignmentTable(kb.map);
    table[7].channel = 4; // already there
    // applyGlobalChannel edits the table in place and returns the indices it changed. Here they
    // follow the transfer order minus index 7, which already had channel 4.
    auto changed = applyGlobalChannel(table, kb.map, kb.features, 4);
    auto expected = range(0, 39);
    expected.erase(expected.begin() + 7);
    expected = concat(expected, {43, 44, 40}); // SUSTAIN sends CC 64; OCT+ and OCT- send nothing
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(table[41].channel, 0);
    EXPECT_EQ(sharedChannel(table, kb.map, kb.features), std::optional<int>(4));
    // Applying the same channel again changes nothing.
    EXPECT_TRUE(applyGlobalChannel(table, kb.map, kb.features, 4).empty());

    table[kb.map.ctlSustain].channel = 9;
    EXPECT_EQ(sharedChannel(table, kb.map, kb.features), std::nullopt);
    // Once SUSTAIN sends nothing, its channel 9 no longer breaks the shared value.
    table[kb.map.ctlSustain].messageKind = uint8_t(MessageKind::None);
    EXPECT_EQ(sharedChannel(table, kb.map, kb.features), std::optional<int>(4));

    // A keyboard whose pedals are not taken keeps them out of the option.
    const auto old = keyboard(37, false, 1.5f);
    auto oldTable = defaultAssignmentTable(old.map);
    EXPECT_EQ(applyGlobalChannel(oldTable, old.map, old.features, 2), concat(range(0, 39), {43}));
    EXPECT_EQ(oldTable[40].channel, 0);
}

TEST(AssignmentTable, GlobalCurve)
{
    const auto kb = keyboard(25, false, 1.6f);
    auto table = defaultAssignmentTable(kb.map);
    table[3].messageKind = uint8_t(MessageKind::ProgramChange); // not a velocity message
    table[4].minValue = 120, table[4].maxValue = 100;           // invalid: changed, not written
    table[6].curve = 2;                                         // already there
    // change.changed lists every key whose curve was set, and toWrite only those that still
    // validate. Key 4 is updated in the table but not written; key 3 is skipped as Program Change,
    // and key 6 already had curve 2.
    const auto change = applyGlobalCurve(table, kb.map, 2);

    auto changed = range(0, 24);
    changed.erase(std::remove_if(changed.begin(), changed.end(), [](int k) { return k == 3 || k == 6; }),
                  changed.end());
    EXPECT_EQ(change.changed, changed);
    auto written = changed;
    written.erase(std::remove(written.begin(), written.end(), 4), written.end());
    EXPECT_EQ(change.toWrite, written);
    EXPECT_EQ(table[3].curve, 4);
    EXPECT_EQ(table[kb.map.ctlMod].curve, 4); // pads never follow
    EXPECT_EQ(sharedCurve(table, kb.map), std::optional<int>(2));

    table[10].curve = 0;
    // One key on curve 0 is enough to end the shared curve.
    EXPECT_EQ(sharedCurve(table, kb.map), std::nullopt);
    EXPECT_EQ(sharedCurve(defaultAssignmentTable(kb.map), kb.map), std::optional<int>(4));
}
