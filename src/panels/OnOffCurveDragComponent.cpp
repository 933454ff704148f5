/*
 * Draws a horizontal bar with a round handle and lets the user drag the handle up and down to
 * choose a value. `setTrackOrigin` must be called before `setValue` or `park`, because both place
 * the whole component relative to that origin. A press counts only inside the handle rectangle. A
 * drag maps the bar's track position back to a value through `onOffValueForCursorY`. On release,
 * `onReleased` gets the value and a one-shot timer starts; when it fires, `writeDelayExpired`
 * stops the timer and calls `onWriteDue`. So the write happens once, after the last of several
 * quick releases.
 */
#include "panels/OnOffCurveDragComponent.h"

#include "core/CurveStore.h"
#include "core/Palette.h"

namespace tova
{

namespace
{

// The bar image is 620 x 58 but `paint` fits it, aspect kept, into 570 x 53 at x 52. The scale is
// min(570/620, 53/58) ≈ 0.914, so the image appears about 567 x 53 and the label keeps the left 52
// px.
constexpr int kBarImageWidth = 620, kBarImageHeight = 58;
constexpr int kBarX = 52, kBarWidth = 570;
constexpr int kLabelX = 2, kLabelY = 13, kLabelWidth = 48, kLabelHeight = 24;
// The handle at the bar's right end.
constexpr int kHandleLeft = 575, kHandleRight = 620, kHandleTop = 4, kHandleBottom = 49;
// Handle diameter in image pixels; the hit rectangle above is in component pixels and is kept
// separately.
constexpr int kHandleSize = 42;

// The bar: a thin orange line across the grid with a round handle at its right end.
juce::Image makeBarImage()
{
    juce::Image image(juce::Image::ARGB, kBarImageWidth, kBarImageHeight, true);
    juce::Graphics g(image);
    const float mid = kBarImageHeight / 2.0f;
    g.setColour(juce::Colour(palette::kOrange));
    // The line ends at the handle's centre, 620 - 21 = 599 px long, 4 px high, centred on mid =
    // 29.
    g.fillRoundedRectangle(0.0f, mid - 2.0f, float(kBarImageWidth - kHandleSize / 2), 4.0f, 2.0f);
    // The handle sits at x = 620 - 42 - 2 = 576 and y = 29 - 21 = 8, which leaves 2 px on the
    // right so the white ring is not clipped.
    const juce::Rectangle<float> handle(float(kBarImageWidth - kHandleSize - 2), mid - kHandleSize / 2.0f,
                                        float(kHandleSize), float(kHandleSize));
    g.fillEllipse(handle);
    g.setColour(juce::Colours::white);
    g.drawEllipse(handle.reduced(2.0f), 2.0f);
    // Up and down arrows: the handle moves vertically.
    juce::Path arrows;
    const auto c = handle.getCentre();
    // The arrow tips are 12 px from the centre and their bases 4 px away, leaving an 8 px gap
    // between the two triangles.
    arrows.addTriangle(c.x - 7.0f, c.y - 4.0f, c.x + 7.0f, c.y - 4.0f, c.x, c.y - 12.0f);
    arrows.addTriangle(c.x - 7.0f, c.y + 4.0f, c.x + 7.0f, c.y + 4.0f, c.x, c.y + 12.0f);
    g.fillPath(arrows);
    return image;
}

} // namespace

OnOffCurveDragComponent::OnOffCurveDragComponent()
{
    setName("onOffCurveDragComponent");
    label.setComponentID("onOffValTxt");
    label.setName("onOffValTxt");
    // The text "127" matches the default of `value`, so the label is right before the first
    // `setValue`.
    label.setText("127", juce::dontSendNotification);
    label.setFont(juce::Font("Arial", 18.0f, juce::Font::plain));
    label.setJustificationType(juce::Justification::centredLeft);
    label.setColour(juce::Label::textColourId, juce::Colour(palette::kOrange));
    // Clicks over the label reach this component's `mouseDown`; they fail the handle test there,
    // so they start no drag.
    label.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(label);
    // The image is drawn once here; `paint` only scales it.
    bar = makeBarImage();
    setSize(kWidth, kHeight);
}

OnOffCurveDragComponent::~OnOffCurveDragComponent()
{
    // Stops any pending write delay so `onWriteDue` is not called while the component is being
    // destroyed.
    stopTimer();
}

void OnOffCurveDragComponent::setTrackOrigin(juce::Point<int> origin)
{
    trackOrigin = origin; // the panel places the bar after laying out
}

void OnOffCurveDragComponent::setValue(int v)
{
    // Out-of-range input is pulled into [`kLowestOnOffValue`, `kCurveMax`], so the label and
    // position always show a reachable value.
    value = juce::jlimit(int(kLowestOnOffValue), int(kCurveMax), v);
    // The component itself moves, not just its drawing, so the bar and label follow the value
    // together.
    setBounds(trackOrigin.x, trackOrigin.y + onOffCursorY(value), kWidth, kHeight);
    // Pads to three digits, e.g. 5 shows as "005".
    label.setText(juce::String::formatted("%03d", value), juce::dontSendNotification);
}

void OnOffCurveDragComponent::park()
{
    // Only the position changes; `value` and the label keep what they had.
    setBounds(trackOrigin.x, trackOrigin.y + onOffCursorY(kCurveMax), kWidth, kHeight);
}

void OnOffCurveDragComponent::paint(juce::Graphics& g)
{
    g.drawImage(bar, juce::Rectangle<int>(kBarX, 0, kBarWidth, kHeight).toFloat(),
                juce::RectanglePlacement::centred);
}

void OnOffCurveDragComponent::resized()
{
    label.setBounds(kLabelX, kLabelY, kLabelWidth, kLabelHeight);
}

void OnOffCurveDragComponent::mouseDown(const juce::MouseEvent& e)
{
    const auto at = e.getMouseDownPosition();
    // Tested in component coordinates against the fixed handle rectangle; a press on the line or
    // label leaves `dragging` false, so the next drag and release are ignored.
    dragging = at.x >= kHandleLeft && at.x <= kHandleRight && at.y >= kHandleTop && at.y <= kHandleBottom;
    if (dragging)
        yAtMouseDown = getY() - trackOrigin.y;
}

void OnOffCurveDragComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    // The event's offset is from where the handle was taken, whatever the bar has moved since.
    const int v = onOffValueForCursorY(yAtMouseDown + e.getDistanceFromDragStartY());
    // A negative result means the position maps to no value; the bar stays where it was.
    if (v < 0)
        return;
    setValue(v);
}

void OnOffCurveDragComponent::mouseUp(const juce::MouseEvent&)
{
    if (!dragging)
        return;
    // Cleared before the callback, so a callback that sets a value does not see a drag still in
    // progress.
    dragging = false;
    if (onReleased)
        onReleased(value);
    // Restarting the delay means only the last release writes: releases at 0 ms and 300 ms give
    // one `onWriteDue` at about 800 ms.
    stopTimer();
    startTimer(kWriteDelayMs);
}

void OnOffCurveDragComponent::writeDelayExpired()
{
    // Stopped first so the delay fires once; `isWritePending` is false while `onWriteDue` runs.
    stopTimer();
    if (onWriteDue)
        onWriteDue();
}

} // namespace tova
