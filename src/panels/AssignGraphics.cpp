/*
 * Draws the Assignments page's keyboard picture and lays one transparent ImageButtonDraggable over
 * each key, button and pedal, with a LabelDraggable marker beside it whose text the page sets.
 * layoutForModel takes the model's register map and features, builds the geometry, renders the
 * body, buttons and pedals into keyboardImage and the per-key texts into pitchLayerImage, then
 * places every child in resized. Presses on an area, a marker or the bare picture record the
 * viewport's x, and drags scroll it by the mouse's travel. A release without a drag goes to
 * buttonClicked, which toggles the selection and reports it to the AssignmentsClass panel.
 */
#include "panels/AssignGraphics.h"

#include "core/AssignmentRecord.h"
#include "core/Palette.h"
#include "panels/AssignmentsClass.h"
#include "ui/KeyboardDrawing.h"

namespace tova
{

namespace
{

// Colours baked into the rendered picture and the legend text; only the selection highlight and
// the markers use the palette's orange.
constexpr juce::uint32 kBodyColour = 0xFF2B2B2B;
constexpr juce::uint32 kBodyEdge = 0xFF121212;
constexpr juce::uint32 kButtonColour = 0xFF4A4A4A;
constexpr juce::uint32 kCaptionColour = 0xFFE0E0E0;
constexpr juce::uint32 kLegendColour = 0xFF505050;
constexpr juce::uint32 kPitchLayerColour = 0xFF0060C0;

// The controls other than keys: their component names, the IDs the lookups use, and their code.
struct NamedArea
{
    const char* buttonName;
    const char* buttonId;
    const char* labelName;
    const char* labelId;
    // A controlCode value; controlOf maps it to the control index the connected model gives that
    // control, or -1.
    int code;
    const char* caption; // drawn on the button in the picture
};
// The constructor appends one Area per entry right after the 37 keys, and renderPicture draws a
// button or pedal for every entry the geometry places. One row here therefore yields both the
// clickable area and its drawing. The two pedal rows carry empty captions since drawPedal pictures
// them without text.
constexpr NamedArea kNamedAreas[] = {
    {"fullAssignPitchMinus", "keyButtonPitchMinus", "fullAssignPitchMinusLabel", "labelPitchMinus",
     controlCode::kPitchMinus, "PITCH -"},
    {"fullAssignPitchPlus", "keyButtonPitchPlus", "fullAssignPitchPlusLabel", "labelPitchPlus",
     controlCode::kPitchPlus, "PITCH +"},
    {"fullAssignMod", "keyButtonMod", "fullAssignModLabel", "labelMod", controlCode::kMod, "MOD"},
    {"fullAssignAnaPedal", "keyButtonAnaPedal", "fullAssignAnaPedal", "labelAnaPedal",
     controlCode::kExprPedal, ""},
    {"fullAssignOctUp", "keyButtonOctUp", "fullAssignOctUpLabel", "labelOctUp", controlCode::kOctUp, "OCT +"},
    {"fullAssignOctDown", "keyButtonOctDown", "fullAssignOctDownLabel", "labelOctDown", controlCode::kOctDown,
     "OCT -"},
    {"fullAssignSustain", "keyButtonSustain", "fullAssignSustainLabel", "labelSustain", controlCode::kSustain,
     "SUSTAIN"},
    {"fullAssignDigPedal", "keyButtonDigPedal", "fullAssignDigPedal", "labelDigPedal",
     controlCode::kSustainPedal, ""},
};
// Keys get codes 0 to 36 and an area each on every model; layoutForModel hides the ones the
// connected model's geometry does not place.
constexpr int kKeyAreas = 37;

constexpr const char* kSelectTip = "Click to select/deselect this control";
// Tooltip of the key areas; kSelectTip goes on the button and pedal areas.
constexpr const char* kKeyTip = "Click to select/deselect this key/button to update gain";

// What each key selects while PITCH +/- is held, from the first key on.
constexpr const char* kPitchLayerTexts[] = {
    "Ch 1",  "Ch 2",  "Ch 3",   "Ch 4",   "Ch 5",   "Ch 6",    "Ch 7",  "Ch 8",  "Ch 9",
    "Ch 10", "Ch 11", "Ch 12",  "Ch 13",  "Ch 14",  "Ch 15",   "Ch 16", "User1", "User2",
    "User3", "User4", "Linear", "On/Off", "AT off", "Poly AT", "Ch AT",
};

// Marker labels sit at the foot of keys, beside buttons and under pedals.
constexpr int kMarkerSize = 18;
// Pedal title and legend sizes in picture pixels; kLegendY puts the three legend labels on one
// fixed row whatever the model.
constexpr int kTitleHeight = 18, kTitleWidth = 150;
constexpr int kLegendY = 318, kLegendHeight = 18;
constexpr int kBracketWidth = 16;

// Builds the Arial font every label and caption here uses, plain unless bold is asked for.
juce::Font arial(float height, bool bold = false)
{
    return juce::Font("Arial", height, bold ? juce::Font::bold : juce::Font::plain);
}

using keyboarddrawing::toRect;

// Draws a pedal inside box. The bottom 22% becomes the base, narrowed by 8% of the width on each
// side, and the plate slopes from the base's left end up to a top 25% (expression) or 45%
// (sustain) down the remaining height. For a 100 x 100 box the base is 22 high, and the sustain
// plate rises to about 35 px below the top, the expression plate to about 20.
void drawPedal(juce::Graphics& g, juce::Rectangle<float> box, bool expression)
{
    // A side view: a sloped foot plate on a base, the expression pedal with its rocker.
    const auto base = box.removeFromBottom(box.getHeight() * 0.22f).reduced(box.getWidth() * 0.08f, 2.0f);
    g.setColour(juce::Colour(kBodyColour));
    g.fillRoundedRectangle(base, 4.0f);
    juce::Path plate;
    const float left = box.getX() + box.getWidth() * 0.12f, right = box.getRight() - box.getWidth() * 0.12f;
    const float top = box.getY() + box.getHeight() * (expression ? 0.25f : 0.45f);
    plate.startNewSubPath(left, base.getY() - 2.0f);
    plate.lineTo(right, top);
    plate.lineTo(right, top + 12.0f);
    plate.lineTo(left, base.getY() + 6.0f);
    plate.closeSubPath();
    g.setColour(juce::Colour(kButtonColour));
    g.fillPath(plate);
    g.setColour(juce::Colour(kBodyEdge));
    g.strokePath(plate, juce::PathStrokeType(1.5f));
    // Only the expression pedal gets the 14 px disc standing on the base, centred across the box.
    if (expression)
    {
        g.setColour(juce::Colour(kBodyColour));
        g.fillEllipse(box.getCentreX() - 7.0f, base.getY() - 16.0f, 14.0f, 14.0f);
    }
}

} // namespace

//==============================================================================
// The draggable pieces

AssignGraphics::ImageButtonDraggable::ImageButtonDraggable(AssignGraphics& owner, const juce::String& name,
                                                           const juce::String& id)
    : juce::ImageButton(name), picture(owner)
{
    setComponentID(id);
    // mouseDown and mouseUp below replace juce::Button's handlers without calling them, so
    // selection reaches the picture only through mouseUp's call to buttonClicked, never through
    // the button's own click.
    setTriggeredOnMouseDown(false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void AssignGraphics::ImageButtonDraggable::mouseDown(const juce::MouseEvent&)
{
    // Records the viewport's x at the press; every later drag offset is measured from this value,
    // not from the previous drag event.
    picture.startScroll(viewXAtPress);
}

void AssignGraphics::ImageButtonDraggable::mouseDrag(const juce::MouseEvent& e)
{
    picture.scrollBy(viewXAtPress, e.getDistanceFromDragStartX());
}

void AssignGraphics::ImageButtonDraggable::mouseUp(const juce::MouseEvent& e)
{
    // A press that moved past the drag threshold was a scroll, so it selects nothing; a disabled
    // area ignores the click.
    if (!e.mouseWasDraggedSinceMouseDown() && isEnabled())
        picture.buttonClicked(this);
}

void AssignGraphics::ImageButtonDraggable::paintButton(juce::Graphics& g, bool, bool)
{
    // Unselected areas paint nothing, leaving the rendered keyboard visible through them.
    if (!selected)
        return;
    const auto r = getLocalBounds().toFloat().reduced(1.0f);
    const auto orange = juce::Colour(palette::kOrange);
    // Black keys get a stronger fill (0.85 alpha against 0.55) so the orange still reads on the
    // dark key.
    g.setColour(orange.withAlpha(shape == ControlShape::BlackKey ? 0.85f : 0.55f));
    // Pedals get an ellipse at 90% of the area, keys and buttons a rounded rectangle; every shape
    // then gets the same full-orange outline.
    if (shape == ControlShape::Pedal)
        g.fillEllipse(r.withSizeKeepingCentre(r.getWidth() * 0.9f, r.getHeight() * 0.9f));
    else
        g.fillRoundedRectangle(r, 3.0f);
    g.setColour(orange);
    g.drawRoundedRectangle(r, 3.0f, 2.0f);
}

AssignGraphics::LabelDraggable::LabelDraggable(AssignGraphics& owner, const juce::String& name,
                                               const juce::String& id, ImageButtonDraggable* belongsTo)
    : juce::Label(name), button(belongsTo), picture(owner)
{
    setComponentID(id);
    // Takes clicks on the label itself but none on children, so the marker handles its own press,
    // drag and release.
    setInterceptsMouseClicks(true, false);
}

void AssignGraphics::LabelDraggable::mouseDown(const juce::MouseEvent&)
{
    // Reset at each press; mouseUp relies on it to tell a click from a scroll.
    dragged = false;
    picture.startScroll(viewXAtPress);
}

void AssignGraphics::LabelDraggable::mouseDrag(const juce::MouseEvent& e)
{
    if (e.mouseWasDraggedSinceMouseDown())
        dragged = true;
    picture.scrollBy(viewXAtPress, e.getDistanceFromDragStartX());
}

void AssignGraphics::LabelDraggable::mouseUp(const juce::MouseEvent&)
{
    // Title and legend labels have no button, so clicking them only ever scrolls.
    if (!dragged && button != nullptr && button->isEnabled())
        picture.buttonClicked(button);
}

//==============================================================================

AssignGraphics::AssignGraphics(AssignmentsClass& owner, juce::Viewport& viewport)
    : panel(owner), view(viewport)
{
    const auto markerColour = juce::Colour(palette::kOrange);
    auto makeMarker = [&](const juce::String& name, const juce::String& id, ImageButtonDraggable* button)
    {
        auto label = std::make_unique<LabelDraggable>(*this, name, id, button);
        label->setFont(arial(19.0f, true));
        label->setJustificationType(juce::Justification::centred);
        label->setBorderSize({});
        label->setColour(juce::Label::textColourId, markerColour);
        addAndMakeVisible(*label);
        return label;
    };

    // Key k gets code k, the name fullAssign<k> and component ID keyButton<k>; its marker uses
    // label<k> for both.
    for (int k = 0; k < kKeyAreas; ++k)
    {
        Area a;
        a.code = k;
        a.button = std::make_unique<ImageButtonDraggable>(*this, "fullAssign" + juce::String(k),
                                                          "keyButton" + juce::String(k));
        a.button->setTooltip(kKeyTip);
        // makeMarker adds the label to this component before the button is added, so the label
        // starts out underneath.
        a.label = makeMarker("label" + juce::String(k), "label" + juce::String(k), a.button.get());
        areas.push_back(std::move(a));
    }
    for (const auto& named : kNamedAreas)
    {
        Area a;
        a.code = named.code;
        a.button = std::make_unique<ImageButtonDraggable>(*this, named.buttonName, named.buttonId);
        a.button->setTooltip(kSelectTip);
        a.label = makeMarker(named.labelName, named.labelId, a.button.get());
        areas.push_back(std::move(a));
    }
    for (auto& a : areas)
    {
        // The listener lets this component receive the areas' button clicks; the destructor
        // removes each one again.
        a.button->addListener(this);
        addAndMakeVisible(*a.button);
        // Buttons were added after their labels, so without this each marker would sit under its
        // button's bounds and never be seen or clicked.
        a.label->toFront(false);
    }

    // Motion-sensor axes have no assignment: kept inert and hidden.
    motionX = std::make_unique<ImageButtonDraggable>(*this, "fullAssignMotionX", "keyButtonMotionX");
    motionY = std::make_unique<ImageButtonDraggable>(*this, "fullAssignMotionY", "keyButtonMotionY");
    // motionZ gets an empty component ID, so an ID lookup never finds it.
    motionZ = std::make_unique<ImageButtonDraggable>(*this, "fullAssignMotionZ", "");
    motionXLabel = makeMarker("fullAssignMotionX", "labelMotionX", nullptr);
    motionYLabel = makeMarker("fullAssignMotionY", "labelMotionY", nullptr);
    motionTitle = makeMarker("fullAssignMotionSensorTitle", "", nullptr);
    motionTitle->setText("Motion Sensor", juce::dontSendNotification);
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{motionX.get(), motionY.get(), motionZ.get(),
                                                 motionXLabel.get(), motionYLabel.get(), motionTitle.get()})
    {
        addChildComponent(*c);
        c->setVisible(false);
    }

    auto makeText = [&](const juce::String& name, const juce::String& id, const juce::String& text,
                        ImageButtonDraggable* button, juce::uint32 colour, float height)
    {
        auto label = makeMarker(name, id, button);
        label->setText(text, juce::dontSendNotification);
        label->setFont(arial(height));
        label->setColour(juce::Label::textColourId, juce::Colour(colour));
        return label;
    };
    exprTitle = makeText("fullAssignAnaPedalTitle", "labelAnaPedalTitle", "Expression Pedal", nullptr,
                         kLegendColour, 14.0f);
    sustainTitle = makeText("fullAssignDigPedalTitle", "labelDigPedalTitle", "Sustain Pedal", nullptr,
                            kLegendColour, 14.0f);
    // transposeText and octaveLabel start empty; setTransposeShown and setOctaveMarker put text in
    // them later.
    transposeText = makeText("fullAssign39", "", "", nullptr, palette::kOrange, 13.0f);
    octaveLabel = makeText("fullAssign41", "", "", nullptr, palette::kOrange, 14.0f);
    // makeText set a plain 14 px font; the octave x marker gets bold 15 px instead.
    octaveLabel->setFont(arial(15.0f, true));

    legendOctave =
        makeText("fullAssign48", "", "x Octave up/down feature disabled", nullptr, kLegendColour, 13.0f);
    legendOctave->setTooltip(
        "The small empty circle close to the Octave buttons means the Oct +/- feature is "
        "disabled according to the assignment done on Oct+ or - button");
    legendUnsaved = makeText("fullAssign49", "",
                             juce::String(juce::CharPointer_UTF8("\xe2\x80\xa2 Unsaved configuration")),
                             nullptr, kLegendColour, 13.0f);
    legendUnsaved->setTooltip(
        "The small filled sign means the key/button assignment was modified and still not "
        "saved to the Tova");
    legendDefault =
        makeText("fullAssign50", "", "o Configuration is not the default", nullptr, kLegendColour, 13.0f);
    legendDefault->setTooltip(
        "The small empty sign means the key/button assignment is different than its default value");
    // The legend lines read from the left edge of their boxes, while markers stay centred.
    for (auto* legend : {legendOctave.get(), legendUnsaved.get(), legendDefault.get()})
        legend->setJustificationType(juce::Justification::centredLeft);

    transposeBracket = std::make_unique<juce::ImageButton>("fullAssign38");
    // The bracket is picture only: it takes no clicks, so a press on it falls through to the
    // picture beneath, which scrolls.
    transposeBracket->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(*transposeBracket);

    // A keyboard not yet identified is drawn as the largest model.
    layoutForModel(RegisterMap{}, KeyboardFeatures{});
}

AssignGraphics::~AssignGraphics()
{
    // Detaches this listener from every area button before the members holding them are destroyed.
    for (auto& a : areas)
        a.button->removeListener(this);
}

//==============================================================================
// Model

int AssignGraphics::controlOf(const Area& a) const
{
    // The pedal inputs are shown only where the keyboard has them.
    const bool pedal = a.code == controlCode::kExprPedal || a.code == controlCode::kSustainPedal;
    // On a model without pedal inputs both pedal areas map to no control, so they stay hidden and
    // cannot be selected.
    if (pedal && !features.pedalInputs)
        return -1;
    return controlOfDefaultCode(map, a.code);
}

AssignGraphics::Area* AssignGraphics::areaOf(const juce::Button* button)
{
    // A linear search over all 45 areas; the motion-axis buttons are not in areas, so they yield
    // nullptr.
    for (auto& a : areas)
        if (a.button.get() == button)
            return &a;
    return nullptr;
}

AssignGraphics::Area* AssignGraphics::areaOfControl(int control) const
{
    // Negative indices match no area without scanning; every other lookup runs controlOf per area,
    // so it follows the current map.
    if (control < 0)
        return nullptr;
    for (auto& a : areas)
        if (controlOf(a) == control)
            return const_cast<Area*>(&a);
    return nullptr;
}

AssignGraphics::ImageButtonDraggable* AssignGraphics::buttonFor(int control) const
{
    auto* a = areaOfControl(control);
    return a != nullptr ? a->button.get() : nullptr;
}

AssignGraphics::LabelDraggable* AssignGraphics::labelFor(int control) const
{
    auto* a = areaOfControl(control);
    return a != nullptr ? a->label.get() : nullptr;
}

void AssignGraphics::layoutForModel(const RegisterMap& newMap, const KeyboardFeatures& newFeatures)
{
    // The map and features are stored first because controlOf, the geometry and renderPicture all
    // read them.
    map = newMap;
    features = newFeatures;
    geometry = keyboardGeometryFor(map, features, PictureKind::Assignments);

    for (auto& a : areas)
    {
        const int control = controlOf(a);
        const auto* area = geometry.area(control);
        // An area is shown only when the model both maps its code to a control and gives that
        // control a place in the picture; hidden areas fall back to the Button shape.
        const bool shown = control >= 0 && area != nullptr;
        a.button->shape = shown ? area->shape : ControlShape::Button;
        a.button->setVisible(shown);
        a.label->setVisible(shown);
        // Marker texts are cleared here; the panel's refreshMarker sets them again.
        a.label->setText({}, juce::dontSendNotification);
        a.button->selected = false;
    }
    const bool pedals = features.pedalInputs;
    exprTitle->setVisible(pedals);
    sustainTitle->setVisible(pedals);
    octaveLabel->setText({}, juce::dontSendNotification);

    // The picture is rendered before setSize, which repaints at the new size.
    renderPicture();
    setSize(geometry.width, geometry.height);
    // setSize calls resized only when the size actually changes; calling it here moves the areas
    // even when the new model's picture keeps the old size.
    resized();
    // The panel's selection is dropped too, since the old control index may not exist on the new
    // model.
    deselectAll();
    repaint();
}

//==============================================================================
// Selection

void AssignGraphics::buttonClicked(juce::Button* button)
{
    auto* a = areaOf(button);
    if (a == nullptr)
        return; // motion axes and anything else select nothing
    // Pedals on an Air model are not selectable, even when it has pedal inputs.
    if ((a->code == controlCode::kExprPedal || a->code == controlCode::kSustainPedal) && features.isAir)
        return;
    const int control = controlOf(*a);
    if (control < 0 || geometry.area(control) == nullptr)
        return; // a key only the 37-key picture has, or a pedal this model lacks

    // Clicking the already selected control deselects it in both the picture and the panel.
    const int previous = panel.selectedControlIndex();
    if (control == previous)
    {
        showSelected(control, false);
        panel.deselectControl();
        return;
    }
    // The new highlight is set before the previous one is cleared; the panel then enables its
    // editors and loads the record for this control and code.
    showSelected(control, true);
    if (previous != AssignmentsClass::kNone)
        showSelected(previous, false);
    panel.setEditorsEnabled(true);
    panel.selectControl(control, a->code);
}

void AssignGraphics::showSelected(int control, bool on)
{
    if (auto* b = buttonFor(control))
    {
        // Only the highlight flag changes, and the repaint redraws this one area, not the whole
        // picture.
        b->selected = on;
        b->repaint();
    }
}

void AssignGraphics::deselectAll()
{
    // Asks the panel for its selection so its editors are cleared too, then clears every highlight
    // flag, covering areas the panel's index no longer reaches.
    const int selected = panel.selectedControlIndex();
    if (selected != AssignmentsClass::kNone)
    {
        showSelected(selected, false);
        panel.deselectControl();
    }
    for (auto& a : areas)
        a.button->selected = false;
}

void AssignGraphics::setTransposeShown(bool on)
{
    // Stored so resized can redraw the bracket at its new size in the same state.
    transposeShown = on;
    transposeText->setText(on ? "Transpose" : "", juce::dontSendNotification);
    juce::Image bracket;
    if (on)
    {
        // An orange bracket with three arrows joining OCT+, OCT- and SUSTAIN.
        const auto b = transposeBracket->getLocalBounds();
        // The image matches the bracket's current bounds, at least 1 x 1, which is why resized
        // calls this again after moving the bracket.
        bracket =
            juce::Image(juce::Image::ARGB, juce::jmax(1, b.getWidth()), juce::jmax(1, b.getHeight()), true);
        juce::Graphics g(bracket);
        g.setColour(juce::Colour(palette::kOrange));
        const float w = float(bracket.getWidth()), h = float(bracket.getHeight());
        // A vertical bar at a quarter of the width; each of the three arms runs from it to the
        // right edge and ends in a 5 px arrowhead. With w = 16 the bar sits at x = 4 and each
        // arrow tip at x = 16.
        g.fillRect(w * 0.25f, 2.0f, 2.5f, h - 4.0f);
        for (float y : {4.0f, h * 0.18f, h - 4.0f})
        {
            g.fillRect(w * 0.25f, y - 1.0f, w * 0.75f, 2.5f);
            juce::Path arrow;
            arrow.addTriangle(w, y, w - 5.0f, y - 4.0f, w - 5.0f, y + 4.0f);
            g.fillPath(arrow);
        }
    }
    // When off, the empty image is set for every state, so the bracket shows nothing.
    transposeBracket->setImages(false, false, true, bracket, 1.0f, {}, bracket, 1.0f, {}, bracket, 1.0f, {});
}

void AssignGraphics::setOctaveMarker(bool disabled)
{
    octaveLabel->setText(disabled ? "x" : "", juce::dontSendNotification);
}

void AssignGraphics::setPitchLayerShown(bool on)
{
    // Repaints only on a change; the layer is a ready-made image, so showing it costs no
    // re-render.
    if (pitchLayer == on)
        return;
    pitchLayer = on;
    repaint();
}

//==============================================================================
// Scrolling

void AssignGraphics::startScroll(int& viewX) const
{
    // The caller keeps the press position, so each draggable and the picture hold their own.
    viewX = view.getViewPositionX();
}

void AssignGraphics::scrollBy(int viewXAtPress, int distance) const
{
    // Content follows the mouse: pressed at view x 200 and dragged 40 px right, the view moves to
    // x 160. The vertical position is always 0.
    view.setViewPosition(viewXAtPress - distance, 0);
}

void AssignGraphics::mouseDown(const juce::MouseEvent&)
{
    // A press on the bare picture scrolls just as a press on an area does.
    startScroll(pressViewX);
}

void AssignGraphics::mouseDrag(const juce::MouseEvent& e)
{
    scrollBy(pressViewX, e.getDistanceFromDragStartX());
}

//==============================================================================
// Drawing

void AssignGraphics::renderPicture()
{
    // Both images are rebuilt whole for the current geometry, transparent until drawn, with the
    // width kept at least 1.
    keyboardImage = juce::Image(juce::Image::ARGB, juce::jmax(1, geometry.width), geometry.height, true);
    pitchLayerImage = juce::Image(juce::Image::ARGB, juce::jmax(1, geometry.width), geometry.height, true);
    juce::Graphics g(keyboardImage);

    keyboarddrawing::drawBodyAndKeys(g, geometry, true);

    // An Area holding only a code lets controlOf apply the same pedal-input rule as the clickable
    // areas.
    for (const auto& named : kNamedAreas)
    {
        Area probe;
        probe.code = named.code;
        const auto* a = geometry.area(controlOf(probe));
        if (a == nullptr)
            continue;
        const auto r = toRect(a->bounds).toFloat();
        if (a->shape == ControlShape::Pedal)
        {
            drawPedal(g, r, named.code == controlCode::kExprPedal);
            continue;
        }
        g.setColour(juce::Colour(kButtonColour));
        g.fillRoundedRectangle(r, 4.0f);
        g.setColour(juce::Colour(kCaptionColour));
        g.setFont(arial(11.0f, true));
        g.drawText(named.caption, r, juce::Justification::centred);
    }

    // The Pitch layer: what each key selects while PITCH +/- is held.
    juce::Graphics p(pitchLayerImage);
    p.setFont(arial(10.0f, true));
    // Stops at the model's key count or the 25 texts, whichever is smaller; key k shows text k.
    for (int k = 0; k < map.keyCount && size_t(k) < std::size(kPitchLayerTexts); ++k)
    {
        const auto* a = geometry.area(k);
        if (a == nullptr)
            continue;
        const auto r = toRect(a->bounds).toFloat();
        const bool black = a->shape == ControlShape::BlackKey;
        // The text sits in the lower part of each key, the bottom 45% on a black key and 28% on a
        // white one, inset 4 px top and bottom.
        const auto textBox = black ? r.withTrimmedTop(r.getHeight() * 0.55f).reduced(0.0f, 4.0f)
                                   : r.withTrimmedTop(r.getHeight() * 0.72f).reduced(0.0f, 4.0f);
        // White on black keys and the layer colour on white keys, in up to three lines, squeezed
        // horizontally to no less than 60% before being cut.
        p.setColour(black ? juce::Colours::white : juce::Colour(kPitchLayerColour));
        p.drawFittedText(kPitchLayerTexts[k], textBox.toNearestInt(), juce::Justification::centredTop, 3,
                         0.6f);
    }
}

void AssignGraphics::paint(juce::Graphics& g)
{
    // The pitch layer is drawn over the keyboard only while it is shown; both images are ready, so
    // painting never redraws the keyboard.
    g.drawImageAt(keyboardImage, 0, 0);
    if (pitchLayer)
        g.drawImageAt(pitchLayerImage, 0, 0);
}

void AssignGraphics::resized()
{
    for (auto& a : areas)
    {
        // Areas the model does not place keep their old bounds; layoutForModel has hidden them.
        const auto* area = geometry.area(controlOf(a));
        if (area == nullptr)
            continue;
        const auto r = toRect(area->bounds);
        a.button->setBounds(r);
        switch (area->shape)
        {
        case ControlShape::WhiteKey:
            // White-key markers sit centred 4 px above the key's bottom: a key spanning x 100 to
            // 130 with bottom 200 gets its marker at (106, 178), 18 px square.
            a.label->setBounds(r.getCentreX() - kMarkerSize / 2, r.getBottom() - kMarkerSize - 4, kMarkerSize,
                               kMarkerSize);
            break;
        case ControlShape::BlackKey:
            a.label->setBounds(r.getCentreX() - kMarkerSize / 2, r.getBottom() - kMarkerSize - 2, kMarkerSize,
                               kMarkerSize);
            a.label->setColour(juce::Label::textColourId, juce::Colour(palette::kOrange));
            break;
        case ControlShape::Button:
            // A button's marker overlaps its top-right corner: with a button spanning x 300 to 360
            // and top 50, the 18 px marker sits at x 344, y 41.
            a.label->setBounds(r.getRight() - kMarkerSize + 2, r.getY() - kMarkerSize / 2, kMarkerSize,
                               kMarkerSize);
            break;
        case ControlShape::Pedal:
            // Pedal markers go 2 px under the pedal.
            a.label->setBounds(r.getCentreX() - kMarkerSize / 2, r.getBottom() + 2, kMarkerSize, kMarkerSize);
            break;
        }
    }

    // Each title is centred above its pedal, 6 px clear of its top, and is placed only when the
    // model has that pedal.
    Area probe;
    probe.code = controlCode::kExprPedal;
    if (const auto* pedal = geometry.area(controlOf(probe)))
        exprTitle->setBounds(pedal->bounds.centreX() - kTitleWidth / 2, pedal->bounds.y - kTitleHeight - 6,
                             kTitleWidth, kTitleHeight);
    probe.code = controlCode::kSustainPedal;
    if (const auto* pedal = geometry.area(controlOf(probe)))
        sustainTitle->setBounds(pedal->bounds.centreX() - kTitleWidth / 2, pedal->bounds.y - kTitleHeight - 6,
                                kTitleWidth, kTitleHeight);

    // The transpose bracket joins OCT+ (top of the column) to SUSTAIN (its foot), left of them.
    probe.code = controlCode::kOctUp;
    const auto* octUp = geometry.area(controlOf(probe));
    probe.code = controlCode::kSustain;
    const auto* sustain = geometry.area(controlOf(probe));
    probe.code = controlCode::kOctDown;
    const auto* octDown = geometry.area(controlOf(probe));
    // The bracket spans from 4 px above OCT+'s centre to 4 px below SUSTAIN's centre, 1 px left of
    // OCT+.
    if (octUp != nullptr && sustain != nullptr)
    {
        const int top = octUp->bounds.centreY() - 4, bottom = sustain->bounds.centreY() + 4;
        transposeBracket->setBounds(octUp->bounds.x - kBracketWidth - 1, top, kBracketWidth, bottom - top);
        transposeText->setBounds(0, 2, geometry.keyboardBody.x + 90, kLegendHeight);
        // Re-renders the bracket image at the new size.
        setTransposeShown(transposeShown);
    }
    // The x marker sits 1 px right of OCT+, its top 6 px above OCT-'s top.
    if (octUp != nullptr && octDown != nullptr)
        octaveLabel->setBounds(octUp->bounds.right() + 1, octDown->bounds.y - 6, kMarkerSize, kMarkerSize);

    // Three legend boxes in a row from the keyboard body's left: the second starts at +260 and is
    // 200 wide, so the third starts at +460, right where the second ends.
    const int legendWidth = 260;
    const int x0 = geometry.keyboardBody.x;
    legendOctave->setBounds(x0, kLegendY, legendWidth, kLegendHeight);
    legendUnsaved->setBounds(x0 + legendWidth, kLegendY, legendWidth - 60, kLegendHeight);
    legendDefault->setBounds(x0 + 2 * legendWidth - 60, kLegendY, legendWidth, kLegendHeight);
}

} // namespace tova
