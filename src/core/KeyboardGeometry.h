#pragma once

#include "core/KeyboardFeatures.h"
#include "core/RegisterMap.h"

#include <vector>

namespace tova
{

// A rectangle in picture pixels (the core has no graphics module).
struct PictureRect
{
    int x = 0, y = 0, width = 0, height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(int px, int py) const { return px >= x && px < right() && py >= y && py < bottom(); }
    bool intersects(const PictureRect& o) const
    {
        return !isEmpty() && !o.isEmpty() && x < o.right() && o.x < right() && y < o.bottom() &&
               o.y < bottom();
    }
};

// The two pictures drawn from this geometry: the assignment map (every control selectable) and
// the gain picture (keys, the three pads and the expression pedal; the OCT and SUSTAIN buttons
// are drawn but have no gain, and the sustain pedal is not drawn).
enum class PictureKind
{
    Assignments,
    Gains,
};

enum class ControlShape
{
    WhiteKey,
    BlackKey,
    Button,
    Pedal,
};

// Position of a key within its octave starting at C: 1, 3, 6, 8 and 10 are black keys.
constexpr bool isBlackKey(int key)
{
    const int p = ((key % 12) + 12) % 12;
    return p == 1 || p == 3 || p == 6 || p == 8 || p == 10;
}

struct ControlArea
{
    int control =
        -1; // control index: keys 0..N-1, Pitch -, Pitch +, Mod, [pedal], OCT+, OCT-, SUSTAIN, [pedal]
    ControlShape shape = ControlShape::WhiteKey;
    PictureRect bounds;
    bool clickable = true; // selects its control in this picture
};

struct KeyboardGeometry
{
    int width = 0, height = 0;      // the picture
    PictureRect keyboardBox;        // the box the keyboard drawing is centred in
    PictureRect keyboardBody;       // the keyboard drawing itself (its aspect kept)
    std::vector<ControlArea> areas; // in control order

    // The clickable control under a point, black keys before the white keys they sit on; -1 = none.
    int controlAt(int x, int y) const;
    // The area of a control, or nullptr when this picture does not draw it.
    const ControlArea* area(int control) const;
};

// keyCount 25 or 37 (anything else draws the 25-key board); pedals: the model has pedal inputs.
KeyboardGeometry keyboardGeometry(int keyCount, bool pedals, PictureKind kind);

// The picture of a connected keyboard: the assignment map shows the pedal inputs wherever they
// exist, the gain picture only where the keyboard takes their gain (boot loader above 1.5).
KeyboardGeometry keyboardGeometryFor(const RegisterMap& map, const KeyboardFeatures& features,
                                     PictureKind kind);

} // namespace tova
