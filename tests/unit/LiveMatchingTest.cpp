#include "core/LiveMatching.h"
#include "TestMaps.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tova;
using test::mapFor;

namespace
{

// A 37-key USB keyboard with pedal inputs, its factory assignments: key k plays note 48 + k on
// channel 1, Mod CC 1, the expression pedal CC 11, SUSTAIN and the sustain pedal CC 64.
struct Board
{
    explicit Board(bool air = false, int keys = 37) : map(mapFor(keys, air, 1.6f, 2.0f))
    {
        table = defaultAssignmentTable(map);
        controls = liveMatchControls(map);
    }

    LiveMatch play(std::vector<uint8_t> bytes)
    {
        return matchEvent(table, controls, state, bytes.data(), int(bytes.size()));
    }

    RegisterMap map;
    AssignmentTable table;
    LiveMatchControls controls;
    LiveMatchState state;
};

std::vector<uint8_t> bend(int value, int channel = 0)
{
    return {uint8_t(0xE0 | channel), uint8_t(value & 0x7F), uint8_t(value >> 7)};
}

struct Case
{
    const char* what;
    std::vector<uint8_t> bytes;
    int control; // -1: none; -2: the map's Mod; -3: Pitch +; -4: Pitch -; -5: expression pedal;
                 // -6: sustain pedal
    int percent;
};

int resolve(const RegisterMap& map, int control)
{
    switch (control)
    {
    case -2:
        return map.ctlMod;
    case -3:
        return map.ctlPitchPlus;
    case -4:
        return map.ctlPitchMinus;
    case -5:
        return map.ctlExprPedal;
    case -6:
        return map.ctlSustainPedal;
    default:
        return control;
    }
}

} // namespace

// One message at a time on a fresh state.
TEST(LiveMatching, SingleMessagesOfEveryKind)
{
    const Case cases[] = {
        {"note on, velocity 127, key 5", {0x90, 0x35, 0x7F}, 5, 100},
        {"note on, velocity 64", {0x90, 0x30, 64}, 0, 50},
        {"note on, velocity 0 still matches", {0x90, 0x35, 0x00}, 5, 0},
        {"note on, top key", {0x90, 48 + 36, 1}, 36, 0},
        {"note on, another channel", {0x91, 0x35, 0x7F}, -1, 100},
        {"note on, a note no key plays", {0x90, 20, 0x7F}, -1, 100},
        {"note off", {0x80, 0x35, 0x40}, -1, 0},
        {"modulation", {0xB0, 1, 127}, -2, 100},
        {"expression pedal", {0xB0, 11, 100}, -5, 78},
        {"CC 64 goes to the sustain pedal before SUSTAIN", {0xB0, 64, 127}, -6, 100},
        {"polyphonic pressure", {0xA0, 0x35, 0x40}, -1, 0},
        {"channel pressure", {0xD0, 0x40}, -1, 0},
        {"program change", {0xC0, 5}, -1, 0},
        {"pitch down to the end", bend(0), -4, 100},
        {"pitch down half", bend(4096), -4, 50},
        {"pitch up to the end", bend(16383), -3, 100},
        {"pitch up by one step", bend(8193), -3, 0},
        {"pitch up half", bend(12287), -3, 50},
        {"pitch centre with no movement before", bend(8192), -1, 0},
        {"system message", {0xF8}, -1, 0},
        {"running-status data byte", {0x35, 0x7F}, -1, 0},
        {"truncated note on", {0x90, 0x35}, -1, 0},
    };
    for (const auto& c : cases)
    {
        Board board;
        const auto m = board.play(c.bytes);
        const int expected = resolve(board.map, c.control);
        EXPECT_EQ(m.control, expected) << c.what;
        if (expected >= 0)
        {
            EXPECT_EQ(m.percent, c.percent) << c.what;
        }
    }
}

// The pitch wheel's return to the centre goes to the control that moved it, unless a program
// change came in between.
TEST(LiveMatching, PitchCentreFollowsTheLastMovement)
{
    struct Sequence
    {
        const char* what;
        std::vector<std::vector<uint8_t>> before;
        int control;
    };
    const Sequence sequences[] = {
        {"after pitch up", {bend(16383)}, -3},
        {"after pitch down", {bend(0)}, -4},
        {"after down then up", {bend(0), bend(9000)}, -3},
        {"after a program change", {bend(16383), {0xC0, 3}}, -1},
        {"after a note (not a pitch kind)", {bend(16383), {0x90, 0x35, 0x40}}, -1},
        {"after an unmatched pitch on another channel", {bend(16383, 5)}, -3},
        {"after a pressure message (kept)", {bend(0), {0xD0, 0x40}}, -4},
    };
    for (const auto& s : sequences)
    {
        Board board;
        for (const auto& message : s.before)
            board.play(message);
        const auto m = board.play(bend(8192));
        EXPECT_EQ(m.control, resolve(board.map, s.control)) << s.what;
        EXPECT_EQ(m.percent, 0) << s.what;
    }
}

TEST(LiveMatching, FirstControlInSearchOrderWins)
{
    Board board;
    // Keys 3 and 9 both play note 60: the lower index wins.
    board.table[3].number = 60;
    board.table[9].number = 60;
    EXPECT_EQ(board.play({0x90, 60, 100}).control, 3);

    // A key sending CC 11 comes before the expression pedal.
    board.table[2].messageKind = uint8_t(MessageKind::ControlChange);
    board.table[2].number = 11;
    EXPECT_EQ(board.play({0xB0, 11, 1}).control, 2);

    // With no pedal sending CC 64, SUSTAIN takes it.
    board.table[board.map.ctlSustainPedal].messageKind = uint8_t(MessageKind::None);
    EXPECT_EQ(board.play({0xB0, 64, 127}).control, board.map.ctlSustain);

    // OCT+ and OCT- are never searched.
    board.table[board.map.ctlOctUp] = board.table[board.map.ctlSustain];
    board.table[board.map.ctlOctUp].number = 70;
    EXPECT_EQ(board.play({0xB0, 70, 127}).control, -1);
}

TEST(LiveMatching, AirModelsLeaveThePedalsOut)
{
    Board air(true);
    ASSERT_EQ(air.map.ctlExprPedal, kAbsent);
    // Even pedal records and indices given to an Air model are not searched.
    air.table.resize(50);
    air.table[46] = defaultAssignment(controlCode::kExprPedal);
    air.table[47] = defaultAssignment(controlCode::kSustainPedal);
    air.controls.ctlExprPedal = 46;
    air.controls.ctlSustainPedal = 47;
    EXPECT_EQ(air.play({0xB0, 11, 127}).control, -1);
    EXPECT_EQ(air.play({0xB0, 64, 127}).control, air.map.ctlSustain);
}

TEST(LiveMatching, ShortTablesAndUnknownKeyboardsMatchNothingOutOfRange)
{
    Board board;
    board.table.resize(4);
    EXPECT_EQ(board.play({0x90, 48 + 3, 127}).control, 3);
    EXPECT_EQ(board.play({0x90, 48 + 10, 127}).control, -1);
    board.table.clear();
    EXPECT_EQ(board.play({0xB0, 64, 127}).control, -1);
    EXPECT_EQ(matchEvent(board.table, board.controls, board.state, nullptr, 3).control, -1);
}
