/*
 * Draws the icon of each tab with one painter function per tab, picked by tab index from a table
 * in tab order. drawTabIcon makes a cleared ARGB image of kTabIconSize pixels and runs the painter
 * only for an index inside the table, so any other index gives a fully transparent image. Every
 * painter draws in fixed pixel coordinates of that 44-pixel square, with kLine for outlines and
 * the caller's accent for the highlighted part.
 */
#include "app/TabIcons.h"

namespace tova
{

namespace
{
const juce::Colour kLine{0xFFFFFFFF};
// Shared 2-pixel stroke with curved joints and rounded ends; the curve and help painters use a
// 3-pixel stroke of their own instead.
const juce::PathStrokeType kStroke{2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};

void drawKeyboard(juce::Graphics& g, juce::Colour accent)
{
    const juce::Rectangle<float> body(5.0f, 13.0f, 34.0f, 19.0f);
    g.setColour(kLine);
    g.drawRoundedRectangle(body, 2.0f, 2.0f);
    // Five dividers split the 34-pixel body into six white keys; each is 1 pixel wide, centred on
    // 5 + i * 34 / 6 (i = 1 gives about 10.2).
    for (int i = 1; i < 6; ++i)
        g.fillRect(5.0f + i * 34.0f / 6.0f - 0.5f, 22.0f, 1.0f, 10.0f);
    g.setColour(accent);
    // Black keys sit on dividers 1, 2, 4 and 5, leaving the middle gap empty; each is 4 pixels
    // wide, centred on its divider, and covers the upper part of the body.
    for (int i : {1, 2, 4, 5})
        g.fillRect(5.0f + i * 34.0f / 6.0f - 2.0f, 14.0f, 4.0f, 8.0f);
}

void drawCurve(juce::Graphics& g, juce::Colour accent)
{
    juce::Path axes;
    axes.startNewSubPath(8.0f, 6.0f);
    axes.lineTo(8.0f, 37.0f);
    axes.lineTo(39.0f, 37.0f);
    g.setColour(kLine);
    g.strokePath(axes, kStroke);
    juce::Path curve;
    curve.startNewSubPath(8.0f, 37.0f);
    // The control points keep the curve flat near the origin and steep near the top right, so it
    // rises late.
    curve.cubicTo(22.0f, 36.0f, 26.0f, 10.0f, 38.0f, 8.0f);
    g.setColour(accent);
    g.strokePath(curve,
                 juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawAssign(juce::Graphics& g, juce::Colour accent)
{
    // A key and an arrow into a MIDI socket: what a key sends.
    g.setColour(kLine);
    g.drawRoundedRectangle({5.0f, 8.0f, 10.0f, 28.0f}, 2.0f, 2.0f);
    juce::Path arrow;
    // The shaft runs from x 17 to 26, ending where the socket circle drawn below begins; the head
    // is 7 pixels wide and 5 long.
    arrow.addArrow({{17.0f, 22.0f}, {26.0f, 22.0f}}, 2.0f, 7.0f, 5.0f);
    g.setColour(accent);
    g.fillPath(arrow);
    g.setColour(kLine);
    g.drawEllipse(26.0f, 15.0f, 14.0f, 14.0f, 2.0f);
    // Three 2-pixel pins at x 32, 36 and 40 minus their radius; the middle one sits higher (17.5
    // against 19.0).
    for (float dx : {-4.0f, 0.0f, 4.0f})
        g.fillEllipse(33.0f + dx - 1.0f, dx == 0.0f ? 17.5f : 19.0f, 2.0f, 2.0f);
}

void drawSensitivity(juce::Graphics& g, juce::Colour accent)
{
    // Bars of rising height: more pressure, more signal.
    for (int i = 0; i < 5; ++i)
    {
        // Heights grow by 6.5 from 6, giving 6, 12.5, 19, 25.5 and 32; every bar ends at y 38, so
        // their bottoms line up.
        const float h = 6.0f + i * 6.5f;
        g.setColour(i >= 3 ? accent : kLine);
        g.fillRoundedRectangle(6.0f + i * 7.0f, 38.0f - h, 5.0f, h, 1.5f);
    }
}

void drawClock(juce::Graphics& g, juce::Colour accent)
{
    g.setColour(kLine);
    g.drawEllipse({7.0f, 9.0f, 30.0f, 30.0f}, 2.0f);
    // A crown and stem above the dial, whose top is at y 9, make the clock a stopwatch.
    g.fillRect(19.0f, 3.0f, 6.0f, 3.0f);
    g.fillRect(21.0f, 5.0f, 2.0f, 4.0f);
    juce::Path hands;
    // The hands meet at (22, 24), the centre of the 30-pixel dial.
    hands.startNewSubPath(22.0f, 14.0f);
    hands.lineTo(22.0f, 24.0f);
    hands.lineTo(29.0f, 28.0f);
    g.setColour(accent);
    g.strokePath(hands, kStroke);
}

void drawGear(juce::Graphics& g, juce::Colour accent)
{
    juce::Path gear;
    const juce::Point<float> c(22.0f, 22.0f);
    constexpr int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i)
    {
        // 32 vertices, four per tooth; the half-step offset centres each tooth's two outer points
        // on its angle, e.g. i = 0 and i = 1 lie at -0.5 and +0.5 steps.
        const float angle = juce::MathConstants<float>::twoPi * (float(i) - 0.5f) / float(teeth * 4);
        // The first two points of each group of four lie on the tooth radius and the next two on
        // the root radius.
        const float r = (i % 4 < 2) ? 17.0f : 12.5f;
        const auto p = c.getPointOnCircumference(r, angle);
        if (i == 0)
            gear.startNewSubPath(p);
        else
            gear.lineTo(p);
    }
    gear.closeSubPath();
    gear.addEllipse(c.x - 5.5f, c.y - 5.5f, 11.0f, 11.0f);
    // Even-odd filling makes the added circle a hole in the gear rather than part of it.
    gear.setUsingNonZeroWinding(false);
    g.setColour(kLine);
    g.fillPath(gear);
    g.setColour(accent);
    g.drawEllipse(c.x - 5.5f, c.y - 5.5f, 11.0f, 11.0f, 2.0f);
}

void drawBluetooth(juce::Graphics& g, juce::Colour accent)
{
    g.setColour(accent);
    // A corner radius of 11 on a 24-pixel-wide box makes the ends nearly round.
    g.fillRoundedRectangle({10.0f, 4.0f, 24.0f, 36.0f}, 11.0f);
    juce::Path rune;
    rune.startNewSubPath(15.0f, 15.0f);
    rune.lineTo(29.0f, 28.0f);
    rune.lineTo(22.0f, 34.0f);
    rune.lineTo(22.0f, 10.0f);
    rune.lineTo(29.0f, 16.0f);
    rune.lineTo(15.0f, 29.0f);
    g.setColour(kLine);
    g.strokePath(rune, kStroke);
}

void drawHelp(juce::Graphics& g, juce::Colour accent)
{
    g.setColour(kLine);
    g.drawEllipse({6.0f, 6.0f, 32.0f, 32.0f}, 2.0f);
    juce::Path mark;
    mark.startNewSubPath(16.5f, 17.0f);
    // Two cubic segments form the hook of the question mark; the dot is filled separately below
    // it.
    mark.cubicTo(16.5f, 9.5f, 28.0f, 10.0f, 27.5f, 16.5f);
    mark.cubicTo(27.2f, 21.0f, 22.0f, 21.0f, 22.0f, 26.0f);
    g.setColour(accent);
    g.strokePath(mark,
                 juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillEllipse(20.2f, 29.5f, 3.6f, 3.6f);
}

void drawGlobe(juce::Graphics& g, juce::Colour accent)
{
    const juce::Rectangle<float> r(6.0f, 6.0f, 32.0f, 32.0f);
    g.setColour(kLine);
    g.drawEllipse(r, 2.0f);
    // Reducing the width by 9 on each side leaves a 14-pixel ellipse of full height, drawn as a
    // meridian.
    g.drawEllipse(r.reduced(9.0f, 0.0f), 1.5f);
    g.drawLine(22.0f, 6.0f, 22.0f, 38.0f, 1.5f);
    g.setColour(accent);
    g.drawLine(7.0f, 22.0f, 37.0f, 22.0f, 2.0f);
    g.setColour(kLine);
    g.drawLine(9.5f, 14.0f, 34.5f, 14.0f, 1.5f);
    g.drawLine(9.5f, 30.0f, 34.5f, 30.0f, 1.5f);
}

using IconPainter = void (*)(juce::Graphics&, juce::Colour);
// The order must follow the tab indices, since drawTabIcon indexes this table directly.
constexpr IconPainter kPainters[kTabIconCount] = {drawKeyboard,    drawCurve, drawAssign,
                                                  drawSensitivity, drawClock, drawGear,
                                                  drawBluetooth,   drawHelp,  drawGlobe};
} // namespace

juce::Image drawTabIcon(int tabIndex, juce::Colour accent)
{
    // The last argument clears the image, so anything the painter leaves untouched stays
    // transparent.
    juce::Image img(juce::Image::ARGB, kTabIconSize, kTabIconSize, true);
    if (tabIndex >= 0 && tabIndex < kTabIconCount)
    {
        juce::Graphics g(img);
        kPainters[tabIndex](g, accent);
    }
    return img;
}

} // namespace tova
