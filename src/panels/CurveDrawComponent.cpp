#include "panels/CurveDrawComponent.h"

#include "core/Palette.h"

namespace tova
{

namespace
{

// The grid: 128 cells of 4 px from (143, 9); its picture fills the 518 px square centred in the
// component, and the curve is clipped to the 508 px square inside it.
constexpr int kGridImageSize = 528, kGridShown = 518, kCurveClip = 508;
constexpr int kFirstX = 143, kFirstY = 9, kCell = 4;
constexpr float kLineX = 145.0f, kLineY = 12.0f, kLineWidth = 8.0f, kDotSize = 8.0f, kDotLine = 2.0f;

// A mouse-down outside these bounds starts no stroke.
constexpr int kDownLeft = 128, kDownRight = 670, kDownTop = -1, kDownBottom = 531;

constexpr juce::uint32 kGridBack = 0xFF2B2B2B, kGridLine = 0xFF3C3C3C, kGridMajor = 0xFF5A5A5A,
                       kGridFrame = 0xFF808080;

// The grid picture at 528 px: a dark square with a line every 8 entries, stronger every 32.
juce::Image makeGridImage()
{
    juce::Image image(juce::Image::ARGB, kGridImageSize, kGridImageSize, true);
    juce::Graphics g(image);
    const float step = float(kGridImageSize) / 128.0f;
    g.setColour(juce::Colour(kGridBack));
    g.fillRoundedRectangle(image.getBounds().toFloat(), 6.0f);
    for (int i = 8; i < 128; i += 8)
    {
        g.setColour(juce::Colour(i % 32 == 0 ? kGridMajor : kGridLine));
        const float at = float(i) * step;
        g.drawLine(at, 0.0f, at, float(kGridImageSize), 1.5f);
        g.drawLine(0.0f, at, float(kGridImageSize), at, 1.5f);
    }
    g.setColour(juce::Colour(kGridFrame));
    g.drawRoundedRectangle(image.getBounds().toFloat().reduced(1.0f), 6.0f, 2.0f);
    return image;
}

juce::Rectangle<int> centredSquare(juce::Rectangle<int> area, int size)
{
    return juce::Rectangle<int>(size, size).withCentre(area.getCentre());
}

} // namespace

CurveDrawComponent::CurveDrawComponent()
{
    setName("curveDrawComponent");
    grid = makeGridImage();
    setSize(kWidth, kHeight);
}

CurveDrawComponent::~CurveDrawComponent()
{
    stopTimer();
}

void CurveDrawComponent::showCurve(const Curve& curve)
{
    stroking = false;
    for (int i = 0; i < kCurvePoints; ++i)
        points[size_t(i)] = rowOfValue(curve[size_t(i)]);
    shown = smooth = true;
    repaint();
}

void CurveDrawComponent::paint(juce::Graphics& g)
{
    g.drawImage(grid, centredSquare(getLocalBounds(), kGridShown).toFloat());
    if (!shown)
        return;

    g.saveState();
    g.reduceClipRegion(centredSquare(getLocalBounds(), kCurveClip));
    g.setColour(juce::Colour(palette::kOrange));
    if (smooth)
    {
        juce::Path line;
        line.startNewSubPath(kLineX, float(kCell * points[0]) + kLineY);
        for (int i = 1; i < kCurvePoints; ++i)
            line.lineTo(kLineX + float(kCell * i), float(kCell * points[size_t(i)]) + kLineY);
        g.strokePath(line, juce::PathStrokeType(kLineWidth, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
    else
    {
        for (int i = 0; i < kCurvePoints; ++i)
            if (points[size_t(i)] != kUndrawn)
                g.drawEllipse(float(kFirstX + kCell * i), float(kCell * points[size_t(i)] + kFirstY),
                              kDotSize, kDotSize, kDotLine);
    }
    g.restoreState();
}

void CurveDrawComponent::mouseDown(const juce::MouseEvent& e)
{
    // A press that starts no stroke (a curve that cannot be drawn, a write still waiting, or
    // outside the grid's surroundings) leaves the curve on screen as it is.
    if (isTimerRunning() || !editable())
        return;
    downPosition = e.getMouseDownPosition();
    const int x = downPosition.x, y = downPosition.y;
    if (x > kDownRight || y > kDownBottom || x < kDownLeft || y < kDownTop)
        return;
    // A new stroke: the old curve disappears until the stroke ends.
    points = emptyStroke();
    shown = stroking = true;
    smooth = false;
    repaint();
}

void CurveDrawComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (isTimerRunning() || !stroking)
        return;
    const auto at = downPosition + e.getOffsetFromDragStart();
    const auto cell = gridCellAt(at.x, at.y);
    if (!cell.inside)
        return;
    // Only the column under the mouse: columns a quick movement skipped are filled at the end.
    points[size_t(cell.column)] = uint8_t(cell.row);
    modified = true;
    repaint();
}

void CurveDrawComponent::mouseUp(const juce::MouseEvent&)
{
    if (!stroking || isTimerRunning())
        return;
    stroking = false;
    if (!editable())
        return;

    Curve drawn{};
    if (!applyStroke(points, drawn))
    {
        // Nothing drawn (a click, or a drag outside the grid): the curve stays as it was.
        modified = false;
        if (onNothingDrawn)
            onNothingDrawn();
        return;
    }
    for (int i = 0; i < kCurvePoints; ++i)
        points[size_t(i)] = rowOfValue(drawn[size_t(i)]);
    shown = smooth = true;
    repaint();

    const bool keyboardThere = onCurveDrawn && onCurveDrawn(drawn);
    if (keyboardThere && modified)
        startTimer(kWriteDelayMs);
}

void CurveDrawComponent::mouseDoubleClick(const juce::MouseEvent&)
{
    if (isTimerRunning() || !editable())
        return;
    shown = stroking = false;
    points = emptyStroke();
    repaint();
}

void CurveDrawComponent::writeDelayExpired()
{
    stopTimer();
    if (onWriteDue)
        onWriteDue();
}

} // namespace tova
