#include "core/KeyboardGeometry.h"

#include <algorithm>
#include <cmath>

namespace tova
{

namespace
{

// Picture sizes: the keyboard drawing, then the pedals to its right.
constexpr int kPictureHeight = 336;
struct ModelLayout
{
    int widthWithPedals, widthWithoutPedals;
    PictureRect box;  // the keyboard drawing is fitted and centred in here
    int drawingWidth; // the drawing's own size, in drawing pixels; its height is kDrawingHeight
    int whiteKeyCount;
    int exprPedalX, sustainPedalX, gainPedalX;
};
constexpr ModelLayout k25Keys{1230, 888, {34, 22, 862, 296}, 1200, 15, 961, 1129, 1010};
constexpr ModelLayout k37Keys{1610, 1250, {39, 22, 1214, 296}, 1712, 22, 1321, 1489, 1370};

// Pedal inputs: 100 x 100 beside the keyboard.
constexpr int kPedalY = 95, kGainPedalY = 96, kPedalSize = 100;

// The keyboard drawing, in drawing pixels (420 high): a button column on the left, then the keys
// edge to edge up to the right end. Both models share the column and the key pitch, so the
// 37-key drawing is the 25-key one plus seven white keys.
constexpr double kDrawingHeight = 420.0;
constexpr double kColumnWidth = 720.0 / 7.0;
constexpr double kWhitePitch = 512.0 / 7.0;
constexpr double kKeyTop = 28.0, kWhiteBottom = 400.0, kBlackBottom = 260.0;
constexpr double kBlackWidth = 44.0;
constexpr double kButtonX = 8.0, kButtonWidth = 86.0, kButtonHeight = 41.0, kButtonPitch = 66.0;

// Black keys sit on the boundary after a white key, shifted away from their neighbours the way
// a real keyboard spreads them: C# and F# lean left, D# and A# right, G# stays centred.
double blackKeyShift(int positionInOctave)
{
    switch (positionInOctave)
    {
    case 1:
        return -8.0;
    case 3:
        return 8.0;
    case 6:
        return -10.0;
    case 10:
        return 10.0;
    default:
        return 0.0;
    }
}

// Top to bottom in the column; the control index of each is given by its role.
enum class Button
{
    OctUp,
    OctDown,
    Mod,
    PitchPlus,
    PitchMinus,
    Sustain,
};
constexpr Button kColumn[] = {Button::OctUp,     Button::OctDown,    Button::Mod,
                              Button::PitchPlus, Button::PitchMinus, Button::Sustain};

// Maps the drawing's pixels onto the picture. Edges are rounded on their own so that keys that
// touch in the drawing touch in the picture without overlapping.
struct Mapper
{
    double originX, originY, scale;
    PictureRect rect(double x0, double y0, double x1, double y1) const
    {
        const int left = int(std::lround(originX + x0 * scale));
        const int top = int(std::lround(originY + y0 * scale));
        const int right = int(std::lround(originX + x1 * scale));
        const int bottom = int(std::lround(originY + y1 * scale));
        return {left, top, right - left, bottom - top};
    }
};

} // namespace

int KeyboardGeometry::controlAt(int x, int y) const
{
    for (const auto& a : areas)
        if (a.clickable && a.shape == ControlShape::BlackKey && a.bounds.contains(x, y))
            return a.control;
    for (const auto& a : areas)
        if (a.clickable && a.shape != ControlShape::BlackKey && a.bounds.contains(x, y))
            return a.control;
    return -1;
}

const ControlArea* KeyboardGeometry::area(int control) const
{
    for (const auto& a : areas)
        if (a.control == control)
            return &a;
    return nullptr;
}

namespace
{

// pedalInputs numbers the controls (the map's control indices), pedalsDrawn decides whether the
// pedal areas and the room for them are in the picture.
KeyboardGeometry layout(int keyCount, bool pedalInputs, bool pedalsDrawn, PictureKind kind)
{
    const bool pedals = pedalsDrawn;
    const int n = keyCount == 37 ? 37 : 25;
    const auto& model = n == 37 ? k37Keys : k25Keys;

    KeyboardGeometry g;
    g.width = pedals ? model.widthWithPedals : model.widthWithoutPedals;
    g.height = kPictureHeight;
    g.keyboardBox = model.box;

    // Fit the drawing into its box, keeping its aspect, centred.
    const double scale =
        std::min(model.box.width / double(model.drawingWidth), model.box.height / kDrawingHeight);
    const double drawnWidth = model.drawingWidth * scale, drawnHeight = kDrawingHeight * scale;
    const Mapper map{model.box.x + (model.box.width - drawnWidth) / 2.0,
                     model.box.y + (model.box.height - drawnHeight) / 2.0, scale};
    g.keyboardBody = map.rect(0.0, 0.0, model.drawingWidth, kDrawingHeight);

    // Keys: white keys edge to edge from the column on, black keys over their boundaries.
    int white = 0;
    for (int key = 0; key < n; ++key)
    {
        ControlArea a;
        a.control = key;
        if (isBlackKey(key))
        {
            const double centre = kColumnWidth + white * kWhitePitch + blackKeyShift(key % 12);
            a.shape = ControlShape::BlackKey;
            a.bounds = map.rect(centre - kBlackWidth / 2, kKeyTop, centre + kBlackWidth / 2, kBlackBottom);
        }
        else
        {
            const double left = kColumnWidth + white * kWhitePitch;
            a.shape = ControlShape::WhiteKey;
            a.bounds = map.rect(left, kKeyTop, left + kWhitePitch, kWhiteBottom);
            ++white;
        }
        g.areas.push_back(a);
    }

    auto button = [&](Button which, int control, bool clickable)
    {
        int row = 0;
        while (kColumn[row] != which)
            ++row;
        const double top = kKeyTop + row * kButtonPitch;
        ControlArea a;
        a.control = control;
        a.shape = ControlShape::Button;
        a.bounds = map.rect(kButtonX, top, kButtonX + kButtonWidth, top + kButtonHeight);
        a.clickable = clickable;
        g.areas.push_back(a);
    };
    auto pedal = [&](int control, int x, int y)
    {
        ControlArea a;
        a.control = control;
        a.shape = ControlShape::Pedal;
        a.bounds = {x, y, kPedalSize, kPedalSize};
        g.areas.push_back(a);
    };

    // The rest in control order: Pitch -, Pitch +, Mod, expression pedal, OCT+, OCT-, SUSTAIN,
    // sustain pedal.
    const bool gains = kind == PictureKind::Gains;
    int control = n;
    button(Button::PitchMinus, control++, true);
    button(Button::PitchPlus, control++, true);
    button(Button::Mod, control++, true);
    if (pedalInputs)
    {
        if (pedals)
            pedal(control, gains ? model.gainPedalX : model.exprPedalX, gains ? kGainPedalY : kPedalY);
        ++control;
    }
    button(Button::OctUp, control++, !gains);
    button(Button::OctDown, control++, !gains);
    button(Button::Sustain, control++, !gains);
    if (pedalInputs && pedals && !gains)
        pedal(control, model.sustainPedalX, kPedalY);
    return g;
}

} // namespace

KeyboardGeometry keyboardGeometry(int keyCount, bool pedals, PictureKind kind)
{
    return layout(keyCount, pedals, pedals, kind);
}

KeyboardGeometry keyboardGeometryFor(const RegisterMap& map, const KeyboardFeatures& features,
                                     PictureKind kind)
{
    const bool pedalInputs = map.ctlExprPedal != kAbsent;
    const bool drawn =
        pedalInputs && (kind == PictureKind::Assignments ? features.pedalInputs : features.pedals);
    return layout(map.keyCount, pedalInputs, drawn, kind);
}

} // namespace tova
