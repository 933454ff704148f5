/*
 * Builds and converts the editor's 128-entry curves: packing into 32 register words and back,
 * factory curves copied from fixed tables, and the conversion of editor pixel positions into grid
 * cells and on/off values. A freehand stroke holds one row per column: fillStrokeGaps completes
 * it, and applyStroke turns the rows into curve values. applyStroke works on a copy, so a stroke
 * that drew nothing changes neither the stroke nor the curve. Every curve entry stays within
 * 0-127.
 */
#include "core/CurveMath.h"

#include <algorithm>

namespace tova
{

namespace
{

// Four rows of 128 entries, each within 0-127. defaultUserCurve copies row `index` for user slots
// 0-3, and the aftertouch user curve reuses row 3.
constexpr uint8_t kUserCurves[4][kCurvePoints] = {
    {0,   2,   4,   6,   8,   10,  12,  14,  15,  17,  19,  21,  23,  25,  26,  28,  30,  32,  33,
     35,  37,  38,  40,  42,  43,  45,  47,  48,  50,  51,  53,  54,  56,  57,  59,  60,  62,  63,
     64,  66,  67,  69,  70,  71,  73,  74,  75,  76,  78,  79,  80,  81,  82,  84,  85,  86,  87,
     88,  89,  90,  91,  92,  93,  95,  96,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 105,
     106, 107, 108, 109, 109, 110, 111, 112, 112, 113, 114, 114, 115, 115, 116, 117, 117, 118, 118,
     119, 119, 120, 120, 121, 121, 122, 122, 122, 123, 123, 123, 124, 124, 124, 125, 125, 125, 125,
     126, 126, 126, 126, 126, 126, 127, 127, 127, 127, 127, 127, 127, 127},
    {0,  1,  2,  2,  3,  4,   4,   5,   5,   5,   6,   6,   7,   8,   9,   9,   10,  10, 10, 10, 11, 12,
     13, 13, 14, 15, 15, 15,  16,  17,  18,  18,  19,  20,  20,  21,  21,  22,  22,  23, 24, 25, 25, 26,
     26, 27, 29, 29, 30, 30,  30,  32,  32,  33,  34,  34,  35,  36,  37,  37,  38,  40, 40, 41, 42, 43,
     44, 45, 46, 46, 47, 49,  49,  50,  51,  51,  53,  54,  55,  56,  56,  58,  59,  61, 61, 62, 63, 64,
     65, 66, 67, 68, 69, 71,  71,  72,  73,  75,  76,  76,  77,  78,  80,  81,  82,  83, 84, 87, 88, 90,
     92, 93, 96, 97, 98, 100, 102, 105, 107, 108, 111, 112, 117, 118, 120, 122, 126, 127},
    {0,   12,  20,  27,  30,  37,  40,  44,  46,  49,  54,  57,  59,  61,  64,  68,  70,  72,  73,
     75,  78,  80,  81,  82,  83,  86,  87,  89,  90,  91,  93,  95,  96,  97,  97,  99,  100, 101,
     102, 102, 104, 105, 105, 106, 107, 107, 108, 108, 109, 109, 110, 111, 112, 112, 112, 112, 113,
     114, 114, 114, 114, 115, 116, 116, 116, 117, 117, 117, 117, 117, 118, 118, 119, 119, 119, 119,
     120, 120, 120, 121, 121, 121, 121, 121, 121, 122, 122, 122, 122, 122, 122, 122, 122, 122, 123,
     123, 123, 123, 123, 123, 123, 123, 124, 124, 124, 124, 124, 124, 125, 125, 125, 125, 125, 125,
     125, 126, 126, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127},
    {0,  0,  0,  0,  0,  1,  1,  1,  1,  2,  2,   2,   2,   3,   3,   3,   3,   4,  4,  4,  4,  5,
     5,  5,  5,  5,  6,  6,  6,  6,  7,  7,  7,   8,   8,   8,   9,   9,   9,   9,  10, 10, 10, 10,
     11, 11, 11, 12, 12, 12, 13, 14, 14, 15, 15,  15,  16,  16,  17,  17,  18,  19, 19, 20, 20, 21,
     22, 22, 23, 23, 24, 25, 25, 26, 27, 27, 29,  30,  30,  31,  32,  33,  34,  35, 36, 37, 38, 40,
     40, 42, 42, 44, 46, 47, 48, 49, 51, 53, 54,  56,  57,  58,  61,  63,  64,  66, 67, 71, 73, 75,
     76, 78, 82, 84, 86, 88, 91, 95, 97, 99, 102, 105, 109, 113, 116, 118, 122, 127},
};

// The editor's grid: 4 px cells from (143, 9); a drag is taken strictly inside the grid's frame.
constexpr int kGridX = 143, kGridY = 9, kCell = 4;
// A drag is refused unless 142 < x < 656 and 8 < y <= 521. The bottom limit is inclusive, so y 521
// is accepted while x 656 is not.
constexpr int kDragLeftLimit = 142, kDragRightLimit = 656, kDragTopLimit = 8, kDragBottomLimit = 521;

// The on/off cursor moves in 4 px steps between y 25 and 535.
constexpr int kCursorTop = 25, kCursorBottom = 535, kCursorOrigin = 24, kCursorParkOffset = 133;

// kUndrawn (255) and every other value above 127 count as gaps in a stroke.
bool drawn(uint8_t row)
{
    return row <= kCurveMax;
}

// Half way from a to b, rounded towards b by a quarter and truncated.
uint8_t mid(uint8_t a, uint8_t b)
{
    // The result is a + (b - a)/2 + 0.25, truncated by the cast. For a=10, b=20 that is 15.25,
    // giving 15. For a=20, b=10 it is 15.25 again. For a=10, b=11 it is 10.75, giving 10. When a
    // equals b the result is a.
    return uint8_t(double(a) + (double(b) - double(a) + 0.5) * 0.5);
}

} // namespace

// Word k is big-endian over entries 4k..4k+3. If entries 4 to 7 are 4, 5, 6, 7, word 1 is
// 0x04050607.
CurveWords packCurve(const Curve& curve)
{
    CurveWords words{};
    for (int k = 0; k < kCurveWords; ++k)
        words[size_t(k)] = uint32_t(curve[size_t(4 * k)]) << 24 | uint32_t(curve[size_t(4 * k + 1)]) << 16 |
                           uint32_t(curve[size_t(4 * k + 2)]) << 8 | uint32_t(curve[size_t(4 * k + 3)]);
    return words;
}

// A null pointer gives an all-zero curve. Words past `count` are never read, so their entries stay
// 0. Words beyond 32 are ignored. The uint8_t cast keeps only the byte shifted to the bottom.
Curve unpackCurve(const uint32_t* words, int count)
{
    Curve curve{};
    if (words == nullptr)
        return curve;
    for (int k = 0; k < kCurveWords && k < count; ++k)
        for (int b = 0; b < 4; ++b)
            curve[size_t(4 * k + b)] = uint8_t(words[k] >> (24 - 8 * b));
    return curve;
}

// Stops at the first entry above 127. A default-constructed result means every entry passed.
ValidationResult validateCurve(const Curve& curve)
{
    for (uint8_t v : curve)
        if (v > kCurveMax)
            return {13, "User curve value is out of range (must be 0-127)"};
    return {};
}

Curve linearCurve()
{
    Curve c;
    for (int i = 0; i < kCurvePoints; ++i)
        c[size_t(i)] = uint8_t(i);
    return c;
}

Curve onOffCurve(uint8_t value)
{
    Curve c;
    c.fill(value);
    return c;
}

// Any index outside 0-3 falls back to the linear curve, where entry i is i.
Curve defaultUserCurve(int index)
{
    if (index < 0 || index > 3)
        return linearCurve();
    Curve c;
    std::copy(std::begin(kUserCurves[index]), std::end(kUserCurves[index]), c.begin());
    return c;
}

Curve defaultAftertouchUserCurve()
{
    return defaultUserCurve(3);
}

// Columns and rows are (x-143)/4 and (y-9)/4, clamped to 127. For example, x 143 gives column 0, x
// 655 gives 512/4 = 128, clamped to 127, and y 521 gives row 127.
GridCell gridCellAt(int x, int y)
{
    GridCell cell;
    if (x >= kDragRightLimit || y > kDragBottomLimit || x <= kDragLeftLimit || y <= kDragTopLimit)
        return cell;
    cell.inside = true;
    cell.column = std::min((x - kGridX) / kCell, int(kCurveMax));
    cell.row = std::min((y - kGridY) / kCell, int(kCurveMax));
    return cell;
}

// Example: drawn rows 40 at column 2 and 60 at column 6. The leading fill sets columns 0-1 to 40.
// Column 4 becomes mid(40,60) = 50, and column 3 becomes 45, then moves to mid(45,50) = 47. Column
// 5 becomes 55, then mid(55,60) = 57. Columns 6 onwards stay at 60.
bool fillStrokeGaps(Stroke& p)
{
    // The check runs before any write, so a stroke with nothing drawn comes back untouched.
    if (std::none_of(p.begin(), p.end(), drawn))
        return false;
    // Rows above 127 are not rows: they are undrawn columns like kUndrawn.
    for (auto& row : p)
        if (!drawn(row))
            row = kUndrawn;

    // Returns the first drawn column after `after`, or -1. Points written by earlier steps count
    // as drawn.
    auto nextDrawn = [&p](int after)
    {
        for (int j = after + 1; j < kCurvePoints; ++j)
            if (drawn(p[size_t(j)]))
                return j;
        return -1;
    };

    // prev stays -1 until a drawn column has been passed. That is how the leading gap is told
    // apart from inner gaps.
    int prev = -1;
    int i = 0;
    while (i < kCurvePoints)
    {
        const int j = nextDrawn(i);
        // After this fill every later column holds p[i]. The remaining iterations then take mid of
        // two equal values, which leaves them unchanged.
        if (j < 0)
        {
            // Trailing columns take the last drawn row (point i is drawn here: a drawn point
            // always lies at or after the one being examined).
            for (int k = i; k < kCurvePoints; ++k)
                p[size_t(k)] = p[size_t(i)];
            ++i;
        }
        else if (drawn(p[size_t(i)]))
        {
            // The point halfway to the next drawn column gets the midpoint value. When that column
            // is adjacent, the midpoint index is i itself, so p[i] moves toward its neighbour.
            // When the column is further away, the written point is at index i+1 or beyond. If it
            // is beyond, i+1 stays a gap that the halving branch narrows.
            p[size_t((i + j) / 2)] = mid(p[size_t(i)], p[size_t(j)]);
            prev = i;
            ++i;
        }
        else if (prev < 0)
        {
            // Leading gap: copy the first drawn row leftwards, then continue from that column.
            for (int k = i; k < j; ++k)
                p[size_t(k)] = p[size_t(j)];
            prev = j;
            i = j;
        }
        else
        {
            // Halves the gap between the drawn point at i-1 and the next drawn point, without
            // advancing i. The loop repeats until the midpoint index reaches i, which then becomes
            // drawn.
            p[size_t((i - 1 + j) / 2)] = mid(p[size_t(i - 1)], p[size_t(j)]);
            prev = i - 1;
        }
    }
    return true;
}

// Filling a copy is what lets a failed fill leave both the stroke and the curve as they were. Row
// 0 maps to value 127 and row 127 maps to value 0.
bool applyStroke(const Stroke& stroke, Curve& curve)
{
    Stroke filled = stroke;
    if (!fillStrokeGaps(filled))
        return false;
    for (int i = 0; i < kCurvePoints; ++i)
        curve[size_t(i)] = uint8_t(kCurveMax - filled[size_t(i)]);
    return true;
}

// y 25 gives b=0 and value 127. y 527 gives 503/4 = 125 and value 2. y 531 and y 535 give b of 126
// and 127, and both return 1, so 0 is never produced.
int onOffValueForCursorY(int y)
{
    if (y < kCursorTop || y > kCursorBottom)
        return -1;
    const int b = (y - kCursorOrigin) / kCell;
    return b >= int(kCurveMax) ? 1 : int(kCurveMax) - b;
}

// The position is (133 - value) * 4: value 127 gives 24, and value 1 gives 528.
int onOffCursorY(int value)
{
    return (kCursorParkOffset - value) * kCell;
}

} // namespace tova
