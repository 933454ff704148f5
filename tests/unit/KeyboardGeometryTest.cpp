/*
 * Checks keyboardGeometry, which lays out a keyboard picture as a list of control areas, each with
 * a control index, a shape, bounds and a clickable flag, and answers hit tests through controlAt
 * and lookups through area. Tests compare picture sizes and area counts for each key count, pedal
 * choice and picture kind, require that only black keys overlap white keys, and fix the control
 * order, the button column, the pedal positions, the key pitch and the black-key pattern. The last
 * test builds pictures through keyboardGeometryFor from a register map and features, and checks
 * that they use the map's control indices.
 */
#include "core/KeyboardGeometry.h"

#include <gtest/gtest.h>

using namespace tova;

namespace
{

// Expected layout for one picture; in Gains pictures fewer areas select than are drawn, so the two
// counts are kept apart.
struct Picture
{
    const char* label;
    int keys;
    bool pedals;
    PictureKind kind;
    int width;
    int controls;  // areas drawn
    int clickable; // areas that select
};

// Sizes are those of the two pictures; a USB keyboard of the pedal generations has both
// pedal inputs, an Air keyboard none.
const Picture kPictures[] = {
    {"25 keys, pedals, assignments", 25, true, PictureKind::Assignments, 1230, 25 + 8, 25 + 8},
    {"25 keys, no pedals, assignments", 25, false, PictureKind::Assignments, 888, 25 + 6, 25 + 6},
    {"37 keys, pedals, assignments", 37, true, PictureKind::Assignments, 1610, 37 + 8, 37 + 8},
    {"37 keys, no pedals, assignments", 37, false, PictureKind::Assignments, 1250, 37 + 6, 37 + 6},
    {"25 keys, pedal, gains", 25, true, PictureKind::Gains, 1230, 25 + 7, 25 + 4},
    {"25 keys, no pedal, gains", 25, false, PictureKind::Gains, 888, 25 + 6, 25 + 3},
    {"37 keys, pedal, gains", 37, true, PictureKind::Gains, 1610, 37 + 7, 37 + 4},
    {"37 keys, no pedal, gains", 37, false, PictureKind::Gains, 1250, 37 + 6, 37 + 3},
};

// True for a black and a white key in either order, the only pair of areas allowed to overlap.
bool blackOverWhite(const ControlArea& a, const ControlArea& b)
{
    auto pair = [](ControlShape x, ControlShape y)
    { return x == ControlShape::BlackKey && y == ControlShape::WhiteKey; };
    return pair(a.shape, b.shape) || pair(b.shape, a.shape);
}

} // namespace

TEST(KeyboardGeometry, EveryControlIsHitAtItsCentreAndNothingElseOverlaps)
{
    for (const auto& p : kPictures)
    {
        SCOPED_TRACE(p.label);
        const auto g = keyboardGeometry(p.keys, p.pedals, p.kind);
        EXPECT_EQ(g.width, p.width);
        EXPECT_EQ(g.height, 336);
        // Stops this picture on a wrong count, since the checks below index into areas.
        ASSERT_EQ(int(g.areas.size()), p.controls);

        int clickable = 0;
        for (size_t i = 0; i < g.areas.size(); ++i)
        {
            const auto& a = g.areas[i];
            SCOPED_TRACE(a.control);
            EXPECT_FALSE(a.bounds.isEmpty());
            EXPECT_GE(a.bounds.x, 0);
            EXPECT_GE(a.bounds.y, 0);
            EXPECT_LE(a.bounds.right(), g.width);
            EXPECT_LE(a.bounds.bottom(), g.height);
            // area must return this very element, so each control index can occur only once in a
            // picture.
            EXPECT_EQ(g.area(a.control), &a);
            if (a.clickable)
            {
                ++clickable;
                // Black keys also lie over white keys, so at a black key's centre controlAt must
                // answer with the black key.
                EXPECT_EQ(g.controlAt(a.bounds.centreX(), a.bounds.centreY()), a.control);
            }
            else
            {
                // Areas that are drawn but not clickable answer -1 even at their own centre.
                EXPECT_EQ(g.controlAt(a.bounds.centreX(), a.bounds.centreY()), -1);
            }
            // Compares each pair only once, with j running above i.
            for (size_t j = i + 1; j < g.areas.size(); ++j)
            {
                if (!blackOverWhite(a, g.areas[j]))
                {
                    EXPECT_FALSE(a.bounds.intersects(g.areas[j].bounds)) << "with " << g.areas[j].control;
                }
            }
        }
        EXPECT_EQ(clickable, p.clickable);

        // Points that must hit nothing: off the top-left corner, one pixel past the right edge,
        // the bottom-right pixel, the top-left margin and the bottom margin at y = 335, which lies
        // below the keyboard body ending at 22 + 296 = 318.
        for (auto [x, y] :
             {std::pair{-1, -1}, {g.width, 10}, {g.width - 1, g.height - 1}, {2, 2}, {g.width / 2, 335}})
            EXPECT_EQ(g.controlAt(x, y), -1) << x << "," << y;
    }
}

// The control order of the map: keys, Pitch -, Pitch +, Mod, expression pedal, OCT+, OCT-,
// SUSTAIN, sustain pedal; keys in their shapes and left to right.
TEST(KeyboardGeometry, ControlOrderAndShapes)
{
    using S = ControlShape;
    // With pedals and 37 keys, the Assignments picture has 37 + 8 = 45 areas.
    const auto g = keyboardGeometry(37, true, PictureKind::Assignments);
    for (int k = 0; k < 37; ++k)
    {
        EXPECT_EQ(g.areas[size_t(k)].control, k);
        // The shape of a key follows isBlackKey for its index alone, and key centres must rise
        // strictly from left to right.
        EXPECT_EQ(g.areas[size_t(k)].shape, isBlackKey(k) ? S::BlackKey : S::WhiteKey) << k;
        if (k > 0)
        {
            EXPECT_GT(g.areas[size_t(k)].bounds.centreX(), g.areas[size_t(k - 1)].bounds.centreX()) << k;
        }
    }
    // Indices 37 to 44 in order: Pitch -, Pitch +, Mod, expression pedal, OCT+, OCT-, SUSTAIN and
    // sustain pedal.
    const S after[] = {S::Button, S::Button, S::Button, S::Pedal, S::Button, S::Button, S::Button, S::Pedal};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(g.areas[size_t(37 + i)].control, 37 + i);
        EXPECT_EQ(g.areas[size_t(37 + i)].shape, after[i]) << 37 + i;
    }

    // The button column, top to bottom: OCT+, OCT-, Mod, Pitch +, Pitch -, SUSTAIN.
    std::vector<int> column{41, 42, 39, 38, 37, 43};
    // Each button's top must lie strictly below the one before it in the column.
    for (size_t i = 1; i < column.size(); ++i)
        EXPECT_GT(g.area(column[i])->bounds.y, g.area(column[i - 1])->bounds.y);
    // SUSTAIN sits wholly to the left of the first key.
    EXPECT_LT(g.area(43)->bounds.right(), g.area(0)->bounds.x);

    // Pedals where the pictures draw them.
    EXPECT_EQ(g.area(40)->bounds.x, 1321);
    // The expression pedal at index 28 on the 25-key board moves from x = 961 in the Assignments
    // picture to 1010 in the Gains picture.
    EXPECT_EQ(g.area(44)->bounds.x, 1489);
    EXPECT_EQ(keyboardGeometry(25, true, PictureKind::Assignments).area(28)->bounds.x, 961);
    EXPECT_EQ(keyboardGeometry(25, true, PictureKind::Gains).area(28)->bounds.x, 1010);
    // The 25-key Gains picture draws 25 + 7 = 32 areas, indices 0 to 31, so the sustain pedal's
    // index 32 has no area.
    EXPECT_EQ(keyboardGeometry(25, true, PictureKind::Gains).area(32), nullptr); // no sustain pedal
}

// The drawing fills its box's height, centred across it; the 37-key board is the 25-key one
// plus seven white keys of the same width, and white keys touch without gaps.
TEST(KeyboardGeometry, KeysShareOnePitch)
{
    // Both boards are built without pedals, so only their keys and buttons are compared.
    const auto small = keyboardGeometry(25, false, PictureKind::Assignments);
    const auto large = keyboardGeometry(37, false, PictureKind::Assignments);
    for (const auto* g : {&small, &large})
    {
        // The body starts 22 pixels down and ends at 318 in the 336-pixel height.
        EXPECT_EQ(g->keyboardBody.y, 22);
        EXPECT_EQ(g->keyboardBody.height, 296);
        EXPECT_LE(g->keyboardBody.right(), g->width);
        int previousRight = -1;
        for (const auto& a : g->areas)
        {
            if (a.shape != ControlShape::WhiteKey)
                continue;
            // The first white key has no left neighbour to touch.
            if (previousRight >= 0)
            {
                EXPECT_EQ(a.bounds.x, previousRight) << a.control;
            }
            // Allows a pixel either way, since integer positions cannot hold a width of 51.5
            // exactly.
            EXPECT_NEAR(a.bounds.width, 51.5, 1.0);
            previousRight = a.bounds.right();
        }
        // The last white key must reach the body's right edge to within a pixel.
        EXPECT_NEAR(previousRight, g->keyboardBody.right(), 1);
    }
    // A black key lies over the boundary of its two white neighbours.
    const auto& cSharp = small.area(1)->bounds;
    // C# must reach left past the end of key 0 and right past the start of key 2.
    EXPECT_LT(cSharp.x, small.area(0)->bounds.right());
    EXPECT_GT(cSharp.right(), small.area(2)->bounds.x);
    EXPECT_EQ(small.controlAt(cSharp.centreX(), cSharp.centreY()), 1);
    // Five pixels above key 0's bottom, at C#'s centre x, the point lies below the black key and
    // must hit whichever white key holds that x.
    EXPECT_EQ(small.controlAt(cSharp.centreX(), small.area(0)->bounds.bottom() - 5),
              cSharp.centreX() < small.area(0)->bounds.right() ? 0 : 2);
}

TEST(KeyboardGeometry, BlackKeysByPositionInOctave)
{
    std::vector<int> black;
    for (int k = 0; k < 24; ++k)
        if (isBlackKey(k))
            black.push_back(k);
    // Positions 1, 3, 6, 8 and 10 within each twelve, repeated one octave up as 13 to 22.
    EXPECT_EQ(black, (std::vector<int>{1, 3, 6, 8, 10, 13, 15, 18, 20, 22}));
}

// A connected keyboard's picture: its control indices are the map's, pedals included.
TEST(KeyboardGeometry, PictureOfAConnectedKeyboard)
{
    // Expected area counts for the two picture kinds of one connected keyboard.
    struct Case
    {
        const char* label;
        int keys;
        bool air;
        float bl;
        int assignmentAreas, gainAreas;
    };
    // The 37-key USB boards draw 45 areas for assignments, while their Gains pictures hold 44 at
    // boot loader 1.6 and 43 at 1.5; the Air and original 25-key boards draw 31 in both, with no
    // pedals.
    const Case cases[] = {
        {"37 USB bl 1.6", 37, false, 1.6f, 45, 44},
        {"37 USB bl 1.5", 37, false, 1.5f, 45, 43},
        {"25 Air", 25, true, 1.6f, 31, 31},
        {"original 25", 25, false, 1.4f, 31, 31},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        DeviceIdentity id;
        id.keyCount = c.keys;
        id.isAir = c.air;
        id.bootLoaderVersion = c.bl;
        id.firmwareVersion = 2.1f;
        const auto map = buildRegisterMap(id);
        const auto f = features(id);
        const auto assign = keyboardGeometryFor(map, f, PictureKind::Assignments);
        const auto gains = keyboardGeometryFor(map, f, PictureKind::Gains);
        EXPECT_EQ(int(assign.areas.size()), c.assignmentAreas);
        EXPECT_EQ(int(gains.areas.size()), c.gainAreas);
        // The Assignments picture has one area for every control in the map.
        EXPECT_EQ(int(assign.areas.size()), map.controlCount);
        for (const auto* g : {&assign, &gains})
            for (const auto& a : g->areas)
                EXPECT_LT(a.control, map.controlCount);
        // The buttons carry the map's indices in both pictures, pedals drawn or not.
        EXPECT_EQ(gains.area(map.ctlOctUp)->shape, ControlShape::Button);
        // SUSTAIN keeps its height in both pictures, so the button column is placed the same
        // whether or not pedals are drawn.
        EXPECT_EQ(gains.area(map.ctlSustain)->bounds.y, assign.area(map.ctlSustain)->bounds.y);
        for (uint8_t control : {map.ctlPitchMinus, map.ctlMod, map.ctlExprPedal, map.ctlOctUp, map.ctlSustain,
                                map.ctlSustainPedal})
        {
            // Absent controls, such as the pedals of an Air board, have no area to look up.
            if (control == kAbsent)
                continue;
            ASSERT_NE(assign.area(control), nullptr) << int(control);
            EXPECT_EQ(assign.controlAt(assign.area(control)->bounds.centreX(),
                                       assign.area(control)->bounds.centreY()),
                      control);
        }
    }
}
