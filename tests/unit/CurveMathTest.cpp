/*
 * Checks the curve helpers: packing a 128-entry curve into 32 words and back, validation, the
 * factory curves, completing a drawn stroke and writing it into a curve, and turning mouse
 * positions into grid cells and on/off values. A curve reaches the keyboard as packed words and
 * comes back through unpackCurve. It is edited through strokes: fillStrokeGaps completes the
 * undrawn columns and applyStroke copies the rows into the curve as values.
 */
#include "core/CurveMath.h"

#include <gtest/gtest.h>

using namespace tova;

TEST(CurveMath, PackingPutsTheFirstEntryInTheTopByte)
{
    Curve c = linearCurve();
    // Only entries 0-3 change; the rest keep the linear value i, which is why word 31 below still
    // holds 124-127.
    c[0] = 0, c[1] = 2, c[2] = 4, c[3] = 6;
    const auto words = packCurve(c);
    // The first entry goes in the top byte, so entries 0, 2, 4, 6 read 0x00, 0x02, 0x04, 0x06 from
    // the top byte down.
    EXPECT_EQ(words[0], 0x00020406u);
    EXPECT_EQ(words[31], 0x7C7D7E7Fu); // 124 125 126 127
    EXPECT_EQ(unpackCurve(words.data(), kCurveWords), c);

    // The four user curves must also come back unchanged after a pack and an unpack.
    for (int n = 0; n < 4; ++n)
    {
        const auto user = defaultUserCurve(n);
        EXPECT_EQ(unpackCurve(packCurve(user).data(), kCurveWords), user) << n;
    }
}

// A short reply fills the missing entries with 0; no words at all gives an all-zero curve.
TEST(CurveMath, ShortRepliesFillWithZero)
{
    // Every entry of this curve is 100, so any 0 in a result marks an entry that no word supplied.
    const auto words = packCurve(onOffCurve(100));
    struct Case
    {
        const uint32_t* words;
        int count;
        int filled; // entries taken from the words
    };
    // Filled is four entries per word, capped at 128: 31 words give 124, one word gives 4, and a
    // count of 40 still yields only 128 entries. A null pointer counts as no words, whatever the
    // count.
    const Case cases[] = {{words.data(), 32, 128}, {words.data(), 31, 124}, {words.data(), 1, 4},
                          {words.data(), 0, 0},    {nullptr, 32, 0},        {words.data(), 40, 128}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        const auto curve = unpackCurve(c.words, c.count);
        for (int i = 0; i < kCurvePoints; ++i)
            ASSERT_EQ(curve[size_t(i)], i < c.filled ? 100 : 0) << i;
    }
}

TEST(CurveMath, ValidationRefusesEntriesAbove127)
{
    // Code 0 means accepted; a refusal reports code 13 with its message.
    EXPECT_EQ(validateCurve(defaultUserCurve(2)).code, 0);
    auto bad = linearCurve();
    bad[77] = 128;
    const auto refused = validateCurve(bad);
    EXPECT_EQ(refused.code, 13);
    EXPECT_EQ(refused.message, juce::String("User curve value is out of range (must be 0-127)"));

    // An out-of-range entry from a reply is still drawn on the grid.
    EXPECT_EQ(rowOfValue(200), 0);
    // Rows count down from the top, so value 0 is the bottom row 127, and 200 lands on the top row
    // 0 instead of the negative row that 127 - 200 would give.
    EXPECT_EQ(rowOfValue(0), 127);
}

TEST(CurveMath, FactoryCurves)
{
    struct Case
    {
        Curve curve;
        uint8_t first, second, last;
    };
    // Every factory curve starts at 0 and ends at 127, and the second entry differs between them;
    // the on/off curve holds its one value in every entry.
    const Case cases[] = {
        {defaultUserCurve(0), 0, 2, 127},
        {defaultUserCurve(1), 0, 1, 127},
        {defaultUserCurve(2), 0, 12, 127},
        {defaultUserCurve(3), 0, 0, 127},
        {defaultAftertouchUserCurve(), 0, 0, 127},
        {linearCurve(), 0, 1, 127},
        {onOffCurve(90), 90, 90, 90},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.curve[0], c.first);
        EXPECT_EQ(c.curve[1], c.second);
        EXPECT_EQ(c.curve[127], c.last);
        EXPECT_EQ(validateCurve(c.curve).code, 0);
    }
    EXPECT_EQ(defaultUserCurve(3)[120], 102);
    // Index 4 lies past the four user curves and yields the linear curve.
    EXPECT_EQ(defaultUserCurve(4), linearCurve());
}

namespace
{

// Columns not named keep the undrawn value that emptyStroke starts with, so the fill has gaps to
// work on.
Stroke strokeOf(std::initializer_list<std::pair<int, uint8_t>> points)
{
    auto s = emptyStroke();
    for (auto [column, row] : points)
        s[size_t(column)] = row;
    return s;
}

} // namespace

TEST(CurveMath, GapFill)
{
    struct Case
    {
        const char* label;
        Stroke stroke;
        std::vector<uint8_t> head; // the first rows after the fill
        uint8_t tail;              // every row after the head
    };
    // In the first case the even columns split the gap in halves (40 at 4, then 20 and 60). Each
    // odd column lands three quarters of the way to its right neighbour: column 1, between 0 and
    // 20, gives 15, and column 7, between 60 and 80, gives 75.
    const Case cases[] = {
        {"two points: repeated halving",
         strokeOf({{0, 0}, {8, 80}}),
         {0, 15, 20, 35, 40, 55, 60, 75, 80},
         80},
        {"leading columns take the first drawn row", strokeOf({{10, 50}}), std::vector<uint8_t>(10, 50), 50},
        {"a single point", strokeOf({{127, 3}}), {}, 3},
        {"neighbours move half way to the right", strokeOf({{0, 100}, {1, 0}}), {50, 0}, 0},
        {"a point two columns before the next keeps its row", strokeOf({{0, 80}, {2, 0}}), {80, 20, 0}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        auto s = c.stroke;
        ASSERT_TRUE(fillStrokeGaps(s));
        for (size_t i = 0; i < c.head.size(); ++i)
            EXPECT_EQ(s[i], c.head[i]) << i;
        // Past the head, every column must equal the tail, so the fill also reaches forward from
        // the last drawn point to column 127.
        for (size_t i = c.head.size(); i < s.size(); ++i)
            ASSERT_EQ(s[i], c.tail) << i;
    }
}

// Whatever was drawn, the fill leaves every column on a row of the grid.
TEST(CurveMath, GapFillAlwaysGivesValidRows)
{
    juce::Random random(42);
    for (int trial = 0; trial < 200; ++trial)
    {
        auto s = emptyStroke();
        // Each trial draws 1 to 20 points at random columns, which may repeat, so there is always
        // at least one drawn row and the fill must return true.
        const int count = 1 + random.nextInt(20);
        for (int k = 0; k < count; ++k)
            s[size_t(random.nextInt(kCurvePoints))] = uint8_t(random.nextInt(128));
        ASSERT_TRUE(fillStrokeGaps(s));
        for (auto row : s)
            ASSERT_LE(row, 127);
    }
}

// A click without a drag, or a drag outside the grid, draws nothing: the curve keeps its values
// instead of taking 127 - 255.
TEST(CurveMath, EmptyStrokeLeavesTheCurveUnchanged)
{
    auto curve = defaultUserCurve(1);
    const auto before = curve;
    EXPECT_FALSE(applyStroke(emptyStroke(), curve));
    EXPECT_EQ(curve, before);

    auto garbage = emptyStroke();
    garbage[5] = 200; // not a row
    // A row out of range is refused like an empty stroke: applyStroke returns false, and
    // fillStrokeGaps returns false and leaves the stroke as it was.
    EXPECT_FALSE(applyStroke(garbage, curve));
    EXPECT_EQ(curve, before);
    const auto kept = garbage;
    EXPECT_FALSE(fillStrokeGaps(garbage));
    EXPECT_EQ(garbage, kept);

    // A row becomes a value as 127 - row, so row 127 at column 0 gives 0 and row 0 at column 127
    // gives 127.
    EXPECT_TRUE(applyStroke(strokeOf({{0, 127}, {127, 0}}), curve));
    EXPECT_EQ(curve[0], 0);
    EXPECT_EQ(curve[63], 64); // the middle column, half way between the ends
    EXPECT_EQ(curve[127], 127);
}

TEST(CurveMath, GridCellsOfDragPositions)
{
    struct Case
    {
        int x, y;
        bool inside;
        int column, row;
    };
    // Cells are 4 pixels wide from x 143 and 4 high from y 9, so x 147 is (147 - 143) / 4 = column
    // 1. The pixel just past the last cell, 655 across or 521 down, gives 128 by that sum and is
    // still taken as 127. Positions 142 and 656 across, and 8 and 522 down, are outside.
    const Case cases[] = {
        {143, 9, true, 0, 0},       {146, 12, true, 0, 0},      {147, 13, true, 1, 1},
        {655, 521, true, 127, 127}, {651, 517, true, 127, 127}, {142, 100, false, 0, 0},
        {656, 100, false, 0, 0},    {300, 8, false, 0, 0},      {300, 522, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.x) + "," + juce::String(c.y));
        const auto cell = gridCellAt(c.x, c.y);
        EXPECT_EQ(cell.inside, c.inside);
        if (c.inside)
        {
            EXPECT_EQ(cell.column, c.column);
            EXPECT_EQ(cell.row, c.row);
        }
    }
}

TEST(CurveMath, OnOffCursor)
{
    struct Case
    {
        int y, value;
    };
    // Value 127 covers y 25-27, 126 starts at 28, 2 at 524, and value 1 covers 528-535; y 24 and y
    // 536 are outside and give -1.
    const Case cases[] = {{24, -1}, {25, 127}, {27, 127}, {28, 126}, {524, 2}, {528, 1}, {535, 1}, {536, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(onOffValueForCursorY(c.y), c.value) << c.y;
    EXPECT_EQ(onOffCursorY(127), 24);
    EXPECT_EQ(onOffCursorY(1), 528);
    // onOffCursorY returns the pixel just above a value's band (24 for 127, a pixel that itself
    // reads -1), so the pixel below it must read back the same value.
    for (int v = 1; v <= 127; ++v)
        EXPECT_EQ(onOffValueForCursorY(onOffCursorY(v) + 1), v);
}
