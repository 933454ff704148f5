/*
 * Checks fullRegisterList, the order in which a model's registers are read, against hand-written
 * lists for six keyboards. They differ by key count, USB or Air, boot loader and firmware. A
 * second test checks that each list names every register at most once, holds only registers in the
 * map, and has no more than kMaxRegisters entries. The indices are those of the map that
 * buildRegisterMap makes for the same identity.
 */
#include "core/FullReadList.h"
#include "TestMaps.h"

#include <gtest/gtest.h>

using namespace tova;

namespace
{

// Builds an expected list from single indices and inclusive ranges.
struct Seq
{
    std::vector<int> items;
    // add and range both return the Seq itself, so a whole expected list is built in one chained
    // expression.
    Seq& add(int index)
    {
        items.push_back(index);
        return *this;
    }
    Seq& range(int first, int last)
    {
        for (int i = first; i <= last; ++i)
            items.push_back(i);
        return *this;
    }
};

struct Case
{
    const char* label;
    int keys;
    bool air;
    float bl, fw;
    std::vector<int> expected;
};

// Copies the case's model fields into a DeviceIdentity, which both buildRegisterMap and
// fullRegisterList take.
DeviceIdentity identityOf(const Case& c)
{
    DeviceIdentity id;
    id.keyCount = c.keys;
    id.isAir = c.air;
    id.bootLoaderVersion = c.bl;
    id.firmwareVersion = c.fw;
    return id;
}

std::vector<Case> cases()
{
    // Next to the fw 2.1 list, the fw 2.0 list lacks only 102 at the end, and the boot loader 1.5
    // list also drops 44, 101, 100 and 96. The fw 1.1 list reads 33 straight after 32, with no
    // block between 32 and 0-3 and no entry after 0-3.
    return {
        {"37 USB bl 1.6 fw 2.1: everything but the old curve index", 37, false, 1.6f, 2.1f,
         Seq()
             .add(53)
             .add(54)
             .range(4, 43)
             .add(44)
             .add(101)
             .add(47)
             .add(52)
             .add(48)
             .add(49)
             .add(50)
             .add(51)
             .add(45)
             .range(56, 95)
             .range(97, 99)
             .add(100)
             .add(96)
             .range(0, 3)
             .add(55)
             .add(102)
             .items},
        {"37 USB bl 2.1 fw 2.0: no aftertouch curve", 37, false, 2.1f, 2.0f,
         Seq()
             .add(53)
             .add(54)
             .range(4, 43)
             .add(44)
             .add(101)
             .add(47)
             .add(52)
             .add(48)
             .add(49)
             .add(50)
             .add(51)
             .add(45)
             .range(56, 95)
             .range(97, 99)
             .add(100)
             .add(96)
             .range(0, 3)
             .add(55)
             .items},
        {"37 USB bl 1.5: pedal registers exist but are not read", 37, false, 1.5f, 2.0f,
         Seq()
             .add(53)
             .add(54)
             .range(4, 43)
             .add(47)
             .add(52)
             .add(48)
             .add(49)
             .add(50)
             .add(51)
             .add(45)
             .range(56, 95)
             .range(97, 99)
             .range(0, 3)
             .add(55)
             .items},
        {"25 Air bl 1.6 fw 2.0", 25, true, 1.6f, 2.0f,
         Seq()
             .add(40)
             .add(41)
             .range(4, 31)
             .add(74)
             .add(34)
             .add(39)
             .add(35)
             .add(36)
             .add(37)
             .add(38)
             .add(32)
             .range(43, 70)
             .range(71, 73)
             .range(0, 3)
             .add(42)
             .items},
        {"original 25 bl 1.4 fw 1.1: curve index instead of assignments", 25, false, 1.4f, 1.1f,
         Seq()
             .add(40)
             .add(41)
             .range(4, 31)
             .add(34)
             .add(39)
             .add(35)
             .add(36)
             .add(37)
             .add(38)
             .add(32)
             .add(33)
             .range(0, 3)
             .items},
        {"37 Air bl 2.0 fw 2.1", 37, true, 2.0f, 2.1f,
         Seq()
             .add(52)
             .add(53)
             .range(4, 43)
             .add(98)
             .add(46)
             .add(51)
             .add(47)
             .add(48)
             .add(49)
             .add(50)
             .add(44)
             .range(55, 94)
             .range(95, 97)
             .range(0, 3)
             .add(54)
             .add(99)
             .items},
    };
}

} // namespace

TEST(FullReadList, OrderAndContentsPerModel)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE(c.label);
        const auto id = identityOf(c);
        const auto map = buildRegisterMap(id);
        EXPECT_EQ(fullRegisterList(map, id), c.expected);
    }
}

// Whatever the model, the list names each register once and only registers the map has, and a
// full map fits the controller's 103-entry queue.
TEST(FullReadList, EntriesAreUniqueAndPresent)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE(c.label);
        const auto id = identityOf(c);
        const auto map = buildRegisterMap(id);
        auto list = fullRegisterList(map, id);
        EXPECT_LE(int(list.size()), kMaxRegisters);
        // Every listed index must exist in the map for that model.
        for (int r : list)
            EXPECT_TRUE(map.isPresent(r)) << r;
        // After sorting, any duplicate sits next to its twin, so adjacent_find returning end means
        // no register is listed twice.
        std::sort(list.begin(), list.end());
        EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end());
    }
}
