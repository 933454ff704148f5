/*
 * The gain picture of the Sensitivity tab. It builds one clickable button and one percent label
 * for each of the 37 key areas, the two pitch pads, the mod pad and the expression pedal, and maps
 * each area to a control index through the register map and keyboard features. layoutForModel
 * re-shapes, shows or hides the areas to fit the model's geometry and redraws the cached image.
 * Clicks go to the panel's selection, and drags anywhere scroll the viewport. Live values are
 * echoed on labels for kLiveMs, and pedal calibration runs as an Idle, Waiting, Collecting state
 * machine that writes its result through the panel.
 */
#include "panels/SensitivityGraphics.h"

#include "core/AssignmentRecord.h"
#include "core/GainRules.h"
#include "core/Palette.h"
#include "panels/SensitivityClass.h"
#include "ui/KeyboardDrawing.h"
#include "ui/PanelContext.h"

namespace tova
{

namespace
{

// Colours drawn by renderPicture, drawPedal and the labels; the orange highlight comes from the
// shared palette instead.
constexpr juce::uint32 kBodyColour = 0xFF2B2B2B;
constexpr juce::uint32 kBodyEdge = 0xFF121212;
constexpr juce::uint32 kButtonColour = 0xFF4A4A4A;
constexpr juce::uint32 kCaptionColour = 0xFFE0E0E0;
constexpr juce::uint32 kLabelBackground = 0xC0202020;
constexpr juce::uint32 kWhite = 0xFFFFFFFF;

// Key areas are built for codes 0 to 36 whatever the model; those the model's geometry lacks are
// hidden by layoutForModel.
constexpr int kKeyAreas = 37;

// The pads and the pedal: component IDs as other code finds them, and their fixed codes.
struct NamedArea
{
    const char* buttonId;
    const char* labelId;
    // Passed to controlOfDefaultCode to find the control index; codes above kExprPedal get no
    // control.
    int code;
    // Drawn by renderPicture on the clickable button whose control matches; the pedal's is empty
    // because drawPedal draws it instead.
    const char* caption;
};
// The order here is the order these areas follow the key areas in the picture's area list.
constexpr NamedArea kNamedAreas[] = {
    {"keyButtonPitchMinus", "labelPitchMinus", controlCode::kPitchMinus, "PITCH -"},
    {"keyButtonPitchPlus", "labelPitchPlus", controlCode::kPitchPlus, "PITCH +"},
    {"keyButtonMod", "labelMod", controlCode::kMod, "MOD"},
    {"keyButtonAnaPedal", "labelAnaPedal", controlCode::kExprPedal, ""},
};
// Drawn in the button column but without a gain.
constexpr const char* kColumnCaptions[] = {"OCT +", "OCT -", "SUSTAIN"};

// Given to every area button by the constructor.
constexpr const char* kKeyTip = "Click to select/deselect this key/button to update gain";
constexpr const char* kOffsetTip =
    "Select here the expression pedal offset\n\nDepending on the expression pedal connected to Tova, select "
    "here the minimum value Tova is able to send when the pedal is released";
constexpr const char* kCalibrateTip = "Push this button to start expression pedal calibration";

constexpr const char* kCalibrationTitle = "Expression pedal calibration";
constexpr const char* kAbortedTitle = "Expression pedal calibration aborted";
// Formatted like the labels' "%03d%%", so the user reads a single percent sign.
constexpr const char* kCalibrationText =
    "Connect the expression pedal to Dorrin\n\nPress and release the pedal "
    "from Min to Max several time until the progress bar goes to 100%%";

// Size in pixels of every percent label, placed by resized according to the area's shape.
constexpr int kLabelWidth = 34, kLabelHeight = 14;
constexpr float kLabelFontHeight = 11.5f;

// The pedal group, relative to the pedal picture.
constexpr int kGroupLeft = 90, kGroupTop = 8, kGroupBottom = 8, kGroupRightMargin = 10;
// Horizontal positions are offsets from the pedal area's left edge; the tops are absolute within
// the picture.
constexpr int kSliderLeft = 115, kSliderTop = 64, kSliderWidth = 80, kSliderHeight = 180;
constexpr int kOffsetValueWidth = 80, kOffsetValueHeight = 16;
constexpr int kCalibrateTop = 250, kCalibrateWidth = 120, kCalibrateHeight = 28;

juce::Font arial(float height, bool bold = false)
{
    return juce::Font("Arial", height, bold ? juce::Font::bold : juce::Font::plain);
}

using keyboarddrawing::toRect;

// Box 100 by 200: the base takes the bottom 44 px, shrunk by 8 px on each side and 2 px
// vertically, and the remaining box is 156 px high. The plate then runs from x+12 to x+88 and its
// high end sits at y+39.
void drawPedal(juce::Graphics& g, juce::Rectangle<float> box)
{
    // A side view of an expression pedal: a sloped foot plate on its rocker and base.
    const auto base = box.removeFromBottom(box.getHeight() * 0.22f).reduced(box.getWidth() * 0.08f, 2.0f);
    g.setColour(juce::Colour(kBodyColour));
    g.fillRoundedRectangle(base, 4.0f);
    juce::Path plate;
    const float left = box.getX() + box.getWidth() * 0.12f, right = box.getRight() - box.getWidth() * 0.12f;
    const float top = box.getY() + box.getHeight() * 0.25f;
    // The plate's low end spans 8 px, from 2 px above the base's top to 6 px below it, and its
    // high end spans 12 px.
    plate.startNewSubPath(left, base.getY() - 2.0f);
    plate.lineTo(right, top);
    plate.lineTo(right, top + 12.0f);
    plate.lineTo(left, base.getY() + 6.0f);
    plate.closeSubPath();
    g.setColour(juce::Colour(kButtonColour));
    g.fillPath(plate);
    g.setColour(juce::Colour(kBodyEdge));
    g.strokePath(plate, juce::PathStrokeType(1.5f));
    g.setColour(juce::Colour(kBodyColour));
    // The rocker is a 14 px circle centred on the box whose bottom sits 2 px above the base.
    g.fillEllipse(box.getCentreX() - 7.0f, base.getY() - 16.0f, 14.0f, 14.0f);
}

} // namespace

//==============================================================================
// The clickable areas

SensitivityGraphics::ImageButtonDraggable::ImageButtonDraggable(SensitivityGraphics& owner,
                                                                const juce::String& name,
                                                                const juce::String& id)
    : juce::ImageButton(name), picture(owner)
{
    setComponentID(id);
    // These handlers do not call Button's, so a click reaches the picture only through mouseUp's
    // direct call to buttonClicked.
    setTriggeredOnMouseDown(false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void SensitivityGraphics::ImageButtonDraggable::mouseDown(const juce::MouseEvent&)
{
    // A press on a key starts a scroll exactly like a press on the background, so the user can
    // drag the picture from anywhere.
    picture.startScroll(viewXAtPress);
}

void SensitivityGraphics::ImageButtonDraggable::mouseDrag(const juce::MouseEvent& e)
{
    // The view moves opposite to the drag: pressed at view x 200 and dragged 50 px right gives
    // view x 150.
    picture.scrollBy(viewXAtPress, e.getDistanceFromDragStartX());
}

void SensitivityGraphics::ImageButtonDraggable::mouseUp(const juce::MouseEvent& e)
{
    // A press that moved is taken as a scroll, not a selection; a disabled button, as under the
    // calibration lock, ignores the release.
    if (!e.mouseWasDraggedSinceMouseDown() && isEnabled())
        picture.buttonClicked(this);
}

void SensitivityGraphics::ImageButtonDraggable::paintButton(juce::Graphics& g, bool, bool)
{
    // Unselected buttons paint nothing, so the rendered keyboard image shows through.
    if (!selected)
        return;
    const auto r = getLocalBounds().toFloat().reduced(1.0f);
    const auto orange = juce::Colour(palette::kOrange);
    // Black keys get a denser fill (0.85 alpha) than white keys, pads and the pedal (0.55).
    g.setColour(orange.withAlpha(shape == ControlShape::BlackKey ? 0.85f : 0.55f));
    // Only the fill follows the pedal's shape; every shape gets the same rounded outline.
    if (shape == ControlShape::Pedal)
        g.fillEllipse(r.withSizeKeepingCentre(r.getWidth() * 0.9f, r.getHeight() * 0.9f));
    else
        g.fillRoundedRectangle(r, 3.0f);
    g.setColour(orange);
    g.drawRoundedRectangle(r, 3.0f, 2.0f);
}

//==============================================================================

SensitivityGraphics::SensitivityGraphics(SensitivityClass& owner, juce::Viewport& viewport)
    : panel(owner), view(viewport)
{
    setName("sensitivityGraphics");
    // Every label starts at "100%" and ignores the mouse, so clicks on it reach the button
    // underneath.
    auto makeLabel = [&](const juce::String& id)
    {
        auto label = std::make_unique<juce::Label>(id, "100%");
        label->setComponentID(id);
        label->setFont(arial(kLabelFontHeight, true));
        label->setJustificationType(juce::Justification::centred);
        label->setBorderSize({});
        label->setColour(juce::Label::backgroundColourId, juce::Colour(kLabelBackground));
        label->setColour(juce::Label::textColourId, juce::Colour(kWhite));
        label->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*label);
        return label;
    };

    // Key area k gets code k, the same number used in its button and label IDs.
    for (int k = 0; k < kKeyAreas; ++k)
    {
        Area a;
        a.code = k;
        a.button = std::make_unique<ImageButtonDraggable>(*this, "keyButton" + juce::String(k),
                                                          "keyButton" + juce::String(k));
        a.label = makeLabel("label" + juce::String(k));
        areas.push_back(std::move(a));
    }
    for (const auto& named : kNamedAreas)
    {
        Area a;
        a.code = named.code;
        a.button = std::make_unique<ImageButtonDraggable>(*this, named.buttonId, named.buttonId);
        a.label = makeLabel(named.labelId);
        areas.push_back(std::move(a));
    }
    // Each label was added before its button, so it is brought to the front or the button would
    // cover it.
    for (auto& a : areas)
    {
        a.button->setTooltip(kKeyTip);
        a.button->addListener(this);
        addAndMakeVisible(*a.button);
        a.label->toFront(false);
    }

    // Added hidden and sent to the back so the buttons, slider and labels draw over its outline;
    // layoutForModel shows it only when the model has pedals.
    pedalGroup = std::make_unique<juce::GroupComponent>("anaPedalGroup", "Expression pedal");
    pedalGroup->setComponentID("anaPedalGroup");
    pedalGroup->setColour(juce::GroupComponent::outlineColourId, juce::Colour(palette::kOrange));
    pedalGroup->setColour(juce::GroupComponent::textColourId, juce::Colour(palette::kOrange));
    pedalGroup->setInterceptsMouseClicks(false, false);
    addChildComponent(*pedalGroup);
    pedalGroup->toBack();

    offsetTitle = std::make_unique<juce::Label>("anaPedalOffsetTitle", "Offset");
    offsetTitle->setComponentID("anaPedalOffsetTitle");
    offsetTitle->setFont(arial(15.0f));
    offsetTitle->setJustificationType(juce::Justification::centred);
    offsetTitle->setColour(juce::Label::textColourId, juce::Colour(0xFF505050));
    addChildComponent(*offsetTitle);

    offset = std::make_unique<juce::Slider>("anaPedalOffsetSlider");
    offset->setComponentID("anaPedalOffsetSlider");
    offset->setSliderStyle(juce::Slider::LinearVertical);
    offset->setTextBoxStyle(juce::Slider::TextBoxBelow, false, kOffsetValueWidth, kOffsetValueHeight);
    // Whole steps from 0 to gain::kSixBits.
    offset->setRange(0, gain::kSixBits, 1);
    offset->setColour(juce::Slider::thumbColourId, juce::Colour(palette::kOrange));
    offset->setColour(juce::Slider::textBoxTextColourId, juce::Colour(0xFF505050));
    offset->setTooltip(kOffsetTip);
    // Each move is handed to the panel's pedalOffsetMoved; other sliders are ignored in
    // sliderValueChanged.
    offset->addListener(this);
    addChildComponent(*offset);

    calibrate = std::make_unique<juce::TextButton>("calibrateAnaPedalButton");
    calibrate->setComponentID("calibrateAnaPedalButton");
    calibrate->setButtonText("Calibrate");
    calibrate->setTooltip(kCalibrateTip);
    calibrate->addListener(this);
    addChildComponent(*calibrate);

    // The motion sensor's axes have no gain on any keyboard: built, never shown.
    motionGroup = std::make_unique<juce::GroupComponent>("motionSensorGroup", "Motion sensor");
    addChildComponent(*motionGroup);
    // Six parts, a button and a label for each axis, with no listeners, bounds or tooltips.
    for (const char* axis : {"X", "Y", "Z"})
    {
        motionParts.push_back(std::make_unique<ImageButtonDraggable>(
            *this, juce::String("keyButtonMotion") + axis, juce::String("keyButtonMotion") + axis));
        motionParts.push_back(std::make_unique<juce::Label>(juce::String("labelMotion") + axis, "100%"));
    }
    for (auto& part : motionParts)
        addChildComponent(*part);

    // Lays out for a default-constructed identity so the picture has a size and image before the
    // shell supplies a model.
    map = buildRegisterMap(DeviceIdentity{});
    features = tova::features(DeviceIdentity{});
    layoutForModel(map, features);
}

SensitivityGraphics::~SensitivityGraphics()
{
    // The timer is stopped first so no live-echo expiry can run on a half-destroyed picture.
    stopTimer();
    for (auto& a : areas)
        a.button->removeListener(this);
    offset->removeListener(this);
    calibrate->removeListener(this);
}

//==============================================================================
// Model

int SensitivityGraphics::controlOf(const Area& a) const
{
    // Gains exist for the keys, the pitch and mod controls, and the expression pedal when present.
    if (a.code > controlCode::kExprPedal || (a.code == controlCode::kExprPedal && !features.pedals))
        return -1;
    // A result of -1 means the area has no gain; areaOfControl, resized and buttonClicked all skip
    // such areas.
    return controlOfDefaultCode(map, a.code);
}

SensitivityGraphics::Area* SensitivityGraphics::areaOf(const juce::Button* button)
{
    for (auto& a : areas)
        if (a.button.get() == button)
            return &a;
    return nullptr;
}

SensitivityGraphics::Area* SensitivityGraphics::areaOfControl(int control) const
{
    // Negative controls never match, so -1 from pedalControl finds no area.
    if (control < 0)
        return nullptr;
    // The areas are const inside this method; the cast lets the const lookups buttonFor and
    // labelFor return buttons and labels that callers can change.
    for (auto& a : areas)
        if (controlOf(a) == control)
            return const_cast<Area*>(&a);
    return nullptr;
}

SensitivityGraphics::ImageButtonDraggable* SensitivityGraphics::buttonFor(int control) const
{
    auto* a = areaOfControl(control);
    return a != nullptr ? a->button.get() : nullptr;
}

juce::Label* SensitivityGraphics::labelFor(int control) const
{
    auto* a = areaOfControl(control);
    return a != nullptr ? a->label.get() : nullptr;
}

void SensitivityGraphics::layoutForModel(const RegisterMap& newMap, const KeyboardFeatures& newFeatures)
{
    map = newMap;
    features = newFeatures;
    // The geometry decides which controls have an area on this model.
    geometry = keyboardGeometryFor(map, features, PictureKind::Gains);

    for (auto& a : areas)
    {
        const int control = controlOf(a);
        const auto* area = geometry.area(control);
        // Shown only when the area has a control and the geometry places it; hidden ones fall back
        // to the Button shape.
        const bool shown = control >= 0 && area != nullptr;
        a.button->shape = shown ? area->shape : ControlShape::Button;
        // Every selection highlight is cleared; the panel's own selection flags are not touched
        // here.
        a.button->selected = false;
        a.button->setVisible(shown);
        a.label->setVisible(shown);
    }
    // All four pedal widgets follow features.pedals together.
    const bool pedal = features.pedals;
    for (juce::Component* c : std::initializer_list<juce::Component*>{pedalGroup.get(), offsetTitle.get(),
                                                                      offset.get(), calibrate.get()})
        c->setVisible(pedal);
    motionGroup->setVisible(false);
    for (auto& part : motionParts)
        part->setVisible(false);

    // A new model (or none) ends whatever was echoed or calibrated, and writes nothing.
    stopTimer();
    // Clearing the echoed control together with the timer keeps refreshLabel from skipping its
    // label.
    lastEchoed = kNoControl;
    // Ends any calibration without restoring, so a model change writes nothing to the keyboard.
    endCalibration(false);

    // The image is rendered before sizing, and resized is called explicitly because setSize calls
    // it only when the size actually changes, while the areas may have moved.
    renderPicture();
    setSize(geometry.width, geometry.height);
    resized();
    // Runs after the areas are re-mapped so each label shows its control's gain on the new model.
    refreshAllLabels();
    repaint();
}

//==============================================================================
// Labels

uint32_t SensitivityGraphics::defaultGainOf(int control) const
{
    // Keys default to the map's key gain, the pedal to kPedalDefault, and the pads to
    // kButtonDefault.
    if (control >= 0 && control < map.keyCount)
        return uint32_t(map.defaultKeyGain);
    return control == panel.pedalControl() ? gain::kPedalDefault : gain::kButtonDefault;
}

void SensitivityGraphics::setLabel(int control, uint32_t gainRegister)
{
    auto* label = labelFor(control);
    // Controls without a label on this model are ignored silently.
    if (label == nullptr)
        return;
    // Only keys apply the key gain offset when turning a register into a percent.
    const int offsetK = panel.isKey(control) ? panel.keyGainOffset() : 0;
    // Zero-padded to three digits: a percent of 85 shows as "085%".
    label->setText(juce::String::formatted("%03d%%", gain::percentOf(gainRegister, offsetK)),
                   juce::dontSendNotification);
    // The default test compares raw percents, without the key offset; labels at the default are
    // white and all others orange.
    const bool isDefault = gain::rawPercent(gainRegister) == gain::rawPercent(defaultGainOf(control));
    label->setColour(juce::Label::textColourId, juce::Colour(isDefault ? kWhite : palette::kOrange));
}

void SensitivityGraphics::refreshLabel(int control)
{
    // An echoed value keeps its label until its time is up.
    if (control == lastEchoed && isTimerRunning())
        return;
    setLabel(control, panel.deviceGain(control));
}

// Walks every control index; unselected ones are skipped, and controls without a label do nothing
// in setLabel.
void SensitivityGraphics::refreshSelectedLabels()
{
    for (int c = 0; c < SensitivityClass::kMaxControls; ++c)
        if (panel.isSelected(c))
            refreshLabel(c);
}

void SensitivityGraphics::refreshAllLabels()
{
    // Walks the areas rather than indices, so only controls this model shows are refreshed.
    for (auto& a : areas)
        if (const int c = controlOf(a); c >= 0)
            refreshLabel(c);
}

void SensitivityGraphics::showPercent(int control, int percent)
{
    // The percent becomes a register with the same offset setLabel uses, so the text round-trips
    // and the default colouring still applies.
    setLabel(control, gain::registerFor(percent, panel.isKey(control) ? panel.keyGainOffset() : 0));
}

void SensitivityGraphics::showSelected(int control, bool on)
{
    // Changes only the highlight; the panel keeps the selection itself.
    if (auto* b = buttonFor(control))
    {
        b->selected = on;
        b->repaint();
    }
}

//==============================================================================
// Live playing

void SensitivityGraphics::showLive(int control, int percent)
{
    auto* label = labelFor(control);
    if (label == nullptr)
        return;
    // Echoed values are always orange, whether or not they equal the default.
    label->setText(juce::String::formatted("%03d%%", percent), juce::dontSendNotification);
    label->setColour(juce::Label::textColourId, juce::Colour(palette::kOrange));

    // Calibration is fed only by the pedal's own values, only on models with a pedal offset, and
    // only while a calibration runs.
    if (panel.pedalOffsetPresent() && control == panel.pedalControl() && calibration != Calibration::Idle)
        feedCalibration(percent);

    // The same control simply restarts its timer. A different one restores the previous control's
    // label at once: key 3 echoed, then key 5 within kLiveMs, puts key 3's gain back immediately
    // and then echoes key 5.
    if (isTimerRunning())
    {
        if (control == lastEchoed)
            stopTimer();
        else
            liveDisplayExpired(); // the previous control shows its gain again at once
    }
    lastEchoed = control;
    startTimer(kLiveMs);
}

void SensitivityGraphics::liveDisplayExpired()
{
    stopTimer();
    // Nothing was echoed, so there is no label to restore.
    if (lastEchoed == kNoControl)
        return;
    const int control = lastEchoed;
    // Cleared before restoring so a later expiry does nothing and refreshLabel is not blocked.
    lastEchoed = kNoControl;
    // A label being edited shows the edit, the others what the keyboard holds.
    if (panel.pendingGain(control) != panel.deviceGain(control))
        setLabel(control, panel.pendingGain(control));
    else
        refreshLabel(control);
}

//==============================================================================
// Expression pedal calibration

void SensitivityGraphics::showBox(const juce::String& title, const juce::String& text,
                                  std::function<void()> closed)
{
    // When the hook is set, it gets the title, text and close callback instead of the native box.
    if (messageBox)
    {
        messageBox(title, text, std::move(closed));
        return;
    }
    // Asynchronous; the button result is ignored, and the callback runs only if the picture still
    // exists and a callback was given.
    juce::NativeMessageBox::showMessageBoxAsync(
        juce::MessageBoxIconType::InfoIcon, title, text, nullptr,
        juce::ModalCallbackFunction::create(
            [safe = juce::Component::SafePointer<SensitivityGraphics>(this), closed](int)
            {
                if (safe != nullptr && closed)
                    closed();
            }));
}

void SensitivityGraphics::calibrateClicked()
{
    // Air models and models without pedals never calibrate.
    if (features.isAir || !features.pedals)
        return;
    // The same button starts a calibration when idle and aborts it once the start box has closed.
    switch (calibration)
    {
    case Calibration::Idle:
    {
        // A click while the start box is still open, or with no keyboard, does nothing.
        if (boxOpen || !panel.keyboardConnected())
            return;
        // What the keyboard held now is what an abort writes back later.
        const auto held = panel.keyboardPedal();
        heldGain = held.gain;
        heldOffset = held.offset;
        // The keyboard reports the pedal's unscaled range while it is calibrated.
        panel.writePedal(gain::kCalibrationGain, gain::kCalibrationOffset);
        // Set before the box is shown so that a hook which closes at once still passes
        // calibrationBoxClosed's check.
        boxOpen = true;
        showBox(kCalibrationTitle, juce::String::formatted(kCalibrationText),
                [this] { calibrationBoxClosed(); });
        break;
    }
    case Calibration::Waiting:
        // Waiting means the box closed but no pedal value has arrived yet; Collecting means fewer
        // than kCalibrationSamples arrived. Both abort and restore the held values.
        showBox(kAbortedTitle, "No data received from pedal", {});
        endCalibration(true);
        break;
    case Calibration::Collecting:
        showBox(kAbortedTitle, "Not enough data received from pedal", {});
        endCalibration(true);
        break;
    }
    // Runs after every branch, including the early states that write nothing.
    panel.updateGainSlider();
}

void SensitivityGraphics::calibrationBoxClosed()
{
    // endCalibration clears boxOpen, so a box that closes after a model change or disconnect
    // starts nothing.
    if (!boxOpen)
        return;
    boxOpen = false;
    if (!panel.keyboardConnected())
        return; // unplugged while the box was open: there is nothing to calibrate
    // The next click now takes calibrateClicked's Waiting or Collecting branch and aborts.
    calibrate->setButtonText("Abort");
    // Both extremes are reset at the start of each run, so no range carries over from an earlier
    // one.
    lowest = gain::kStartLowest;
    highest = gain::kStartHighest;
    samples = 0;
    offset->setEnabled(false);
    calibration = Calibration::Waiting;
    // Locks the panel's controls until endCalibration unlocks them.
    panel.setCalibrationLock(true);
    panel.context().showPedalCalibrationProgress(0);
}

void SensitivityGraphics::feedCalibration(int percent)
{
    // The first value changes no extreme but still counts toward the sample total.
    if (calibration == Calibration::Waiting)
        calibration = Calibration::Collecting; // the first value only wakes the pedal up
    else if (percent < lowest)
        lowest = percent;
    else if (percent > highest)
        highest = percent;

    ++samples;
    // After kCalibrationSamples values, counting the first, the measured range becomes the pedal's
    // gain and offset.
    if (samples >= gain::kCalibrationSamples)
    {
        const auto result = gain::finishCalibration(lowest, highest);
        panel.writePedal(result.gain, result.offset);
        // No restore here, so the new result is kept.
        endCalibration(false);
        return;
    }
    // The progress overlay is given the raw sample count.
    panel.context().showPedalCalibrationProgress(samples);
}

void SensitivityGraphics::endCalibration(bool restorePrevious)
{
    // Any start box still open is disowned, so its close is ignored.
    boxOpen = false;
    const bool wasRunning = calibration != Calibration::Idle;
    // The overlay and lock are undone only for a running calibration, so idle calls from
    // layoutForModel touch neither.
    if (wasRunning)
    {
        calibration = Calibration::Idle;
        panel.context().hideBusyOverlay();
        panel.setCalibrationLock(false);
    }
    // The button text and offset slider are reset in every case.
    calibrate->setButtonText("Calibrate");
    offset->setEnabled(true);
    samples = 0;
    if (restorePrevious && panel.keyboardConnected())
    {
        // What the keyboard held before the calibration started, not the factory values: an
        // abort loses no earlier calibration.
        panel.writePedal(heldGain, heldOffset);
    }
}

void SensitivityGraphics::setControlsLocked(bool locked)
{
    // Only the area buttons are locked; the offset slider and calibrate button are not changed
    // here.
    for (auto& a : areas)
        a.button->setEnabled(!locked);
}

//==============================================================================
// Clicks and the offset slider

void SensitivityGraphics::buttonClicked(juce::Button* button)
{
    // Checked first because the calibrate button is not one of the areas.
    if (button == calibrate.get())
    {
        calibrateClicked();
        return;
    }
    auto* a = areaOf(button);
    // Motion parts and any other button without an area stop here, as do disabled ones.
    if (a == nullptr || !button->isEnabled())
        return;
    const int control = controlOf(*a);
    if (control < 0 || geometry.area(control) == nullptr)
        return; // a key only the 37-key picture has, or a pedal this model lacks
    // On air models the pedal cannot be selected.
    if (a->code == controlCode::kExprPedal && features.isAir)
        return;
    // The panel owns the selection and updates the slider to match it.
    panel.toggleSelection(control);
    panel.updateGainSlider();
}

void SensitivityGraphics::sliderValueChanged(juce::Slider* slider)
{
    if (slider == offset.get())
        panel.pedalOffsetMoved();
}

//==============================================================================
// Scrolling

void SensitivityGraphics::startScroll(int& viewX) const
{
    // Stores into the caller's variable: each button keeps its own press position, and the
    // background uses pressViewX.
    viewX = view.getViewPositionX();
}

void SensitivityGraphics::scrollBy(int viewXAtPress, int distance) const
{
    // The vertical position is always 0, so the picture scrolls only horizontally.
    view.setViewPosition(viewXAtPress - distance, 0);
}

void SensitivityGraphics::mouseDown(const juce::MouseEvent&)
{
    startScroll(pressViewX);
}

void SensitivityGraphics::mouseDrag(const juce::MouseEvent& e)
{
    scrollBy(pressViewX, e.getDistanceFromDragStartX());
}

//==============================================================================
// Drawing

void SensitivityGraphics::renderPicture()
{
    // The width is at least 1 px; the image starts cleared.
    keyboardImage = juce::Image(juce::Image::ARGB, juce::jmax(1, geometry.width), geometry.height, true);
    juce::Graphics g(keyboardImage);

    keyboarddrawing::drawBodyAndKeys(g, geometry, false);

    // The button column: the three pads with a gain, and OCT+, OCT-, SUSTAIN without one.
    int unclickable = 0;
    for (const auto& a : geometry.areas)
    {
        const auto r = toRect(a.bounds).toFloat();
        if (a.shape == ControlShape::Pedal)
        {
            drawPedal(g, r);
            continue;
        }
        // Keys are already drawn by drawBodyAndKeys.
        if (a.shape != ControlShape::Button)
            continue;
        const char* caption = "";
        if (a.clickable)
        {
            // Each named area's code is probed through controlOf to find which one owns this
            // control.
            for (const auto& named : kNamedAreas)
            {
                Area probe;
                probe.code = named.code;
                if (controlOf(probe) == a.control)
                    caption = named.caption;
            }
        }
        else if (unclickable < int(std::size(kColumnCaptions)))
            caption = kColumnCaptions[unclickable++];
        // Unclickable buttons and their captions are drawn dimmed.
        g.setColour(juce::Colour(kButtonColour).withAlpha(a.clickable ? 1.0f : 0.55f));
        g.fillRoundedRectangle(r, 4.0f);
        g.setColour(juce::Colour(kCaptionColour).withAlpha(a.clickable ? 1.0f : 0.6f));
        g.setFont(arial(11.0f, true));
        g.drawText(caption, r, juce::Justification::centred);
    }
}

void SensitivityGraphics::paint(juce::Graphics& g)
{
    // Buttons and labels, as child components, paint over this cached image.
    g.drawImageAt(keyboardImage, 0, 0);
}

void SensitivityGraphics::placePedalGroup()
{
    const int pedal = panel.pedalControl();
    const auto* area = pedal >= 0 ? geometry.area(pedal) : nullptr;
    // Without a pedal area the pedal widgets keep their previous bounds.
    if (area == nullptr)
        return;
    const auto r = toRect(area->bounds);
    // The group starts 90 px left of the pedal and ends 10 px from the picture's right edge: a
    // pedal at x 900 in an 1100 px picture gives left 810 and width 280.
    const int left = r.getX() - kGroupLeft;
    pedalGroup->setBounds(left, kGroupTop, geometry.width - kGroupRightMargin - left,
                          geometry.height - kGroupTop - kGroupBottom);
    offsetTitle->setBounds(r.getX() + kSliderLeft, kSliderTop - 24, kSliderWidth, 20);
    offset->setBounds(r.getX() + kSliderLeft, kSliderTop, kSliderWidth, kSliderHeight);
    // Centred horizontally under the pedal, at a fixed top.
    calibrate->setBounds(r.getCentreX() - kCalibrateWidth / 2, kCalibrateTop, kCalibrateWidth,
                         kCalibrateHeight);
}

void SensitivityGraphics::resized()
{
    for (auto& a : areas)
    {
        const auto* area = geometry.area(controlOf(a));
        // Areas the geometry doesn't place keep their old bounds; layoutForModel hides them.
        if (area == nullptr)
            continue;
        const auto r = toRect(area->bounds);
        a.button->setBounds(r);
        // Key labels sit inside the key near its bottom, 6 px up on white keys and 4 px on black
        // keys; pad and pedal labels go below the area.
        switch (area->shape)
        {
        case ControlShape::WhiteKey:
            a.label->setBounds(r.getCentreX() - kLabelWidth / 2, r.getBottom() - kLabelHeight - 6,
                               kLabelWidth, kLabelHeight);
            break;
        case ControlShape::BlackKey:
            a.label->setBounds(r.getCentreX() - kLabelWidth / 2, r.getBottom() - kLabelHeight - 4,
                               kLabelWidth, kLabelHeight);
            break;
        case ControlShape::Button:
            a.label->setBounds(r.getCentreX() - kLabelWidth / 2, r.getBottom() + 2, kLabelWidth,
                               kLabelHeight);
            break;
        case ControlShape::Pedal:
            a.label->setBounds(r.getCentreX() - kLabelWidth / 2, r.getBottom() + 4, kLabelWidth,
                               kLabelHeight);
            break;
        }
    }
    // Placed after the areas because its position depends only on the pedal's area.
    placePedalGroup();
}

} // namespace tova
