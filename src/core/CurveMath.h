#pragma once

#include "core/RegisterMap.h"

#include <array>
#include <cstdint>

namespace tova
{

// A velocity or aftertouch curve: entry i is the output (0-127) for input i.
constexpr int kCurvePoints = 128;
constexpr int kCurveWords = 32;
constexpr uint8_t kCurveMax = 127;
using Curve = std::array<uint8_t, kCurvePoints>;
using CurveWords = std::array<uint32_t, kCurveWords>;

// Register packing: word k holds entries 4k .. 4k+3, entry 4k in the most significant byte.
CurveWords packCurve(const Curve& curve);
// The reverse; entries missing from a shorter reply (count < 32, or no words) are 0.
Curve unpackCurve(const uint32_t* words, int count);

// "User curve value is out of range (must be 0-127)" when an entry is above 127, else code 0.
ValidationResult validateCurve(const Curve& curve);

// Factory curves.
Curve linearCurve();
Curve onOffCurve(uint8_t value);    // every input gives the on/off value
Curve defaultUserCurve(int index);  // user curves 0-3; anything else gives the linear curve
Curve defaultAftertouchUserCurve(); // the same as user curve 4

// The curve editor draws rows: row 0 is the top (value 127), row 127 the bottom (value 0).
// Values above 127 are shown on the top row.
inline uint8_t rowOfValue(uint8_t value)
{
    return uint8_t(kCurveMax - (value > kCurveMax ? kCurveMax : value));
}

// A freehand stroke: the row drawn in each column, kUndrawn where the stroke left no point.
constexpr uint8_t kUndrawn = 255;
using Stroke = std::array<uint8_t, kCurvePoints>;
inline Stroke emptyStroke()
{
    Stroke s;
    s.fill(kUndrawn);
    return s;
}

// The grid cell under a drag position in the editor's coordinates (800 x 532): columns are 4 px
// from x 143, rows 4 px from y 9. Positions outside the grid are refused, not clamped.
struct GridCell
{
    bool inside = false;
    int column = 0, row = 0;
};
GridCell gridCellAt(int x, int y);

// Fills the columns a stroke skipped: leading columns take the first drawn row, trailing ones
// the last, gaps are closed by repeated halving between drawn neighbours, and every point with a
// drawn right-hand neighbour moves half way towards it. Rows above 127 count as undrawn. Returns
// false, leaving the stroke as it was, when the stroke drew nothing.
bool fillStrokeGaps(Stroke& stroke);

// A finished stroke as a curve (value = 127 - row). A stroke that drew nothing leaves the curve
// unchanged and returns false.
bool applyStroke(const Stroke& stroke, Curve& curve);

// The on/off cursor: its value for a dragged y position (-1 outside 25-535; the lowest position
// gives 1, never 0), and the y position it is drawn at for a value.
int onOffValueForCursorY(int y);
int onOffCursorY(int value);

} // namespace tova
