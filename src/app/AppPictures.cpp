/*
 * Draws the shell's pictures in code rather than loading them. Each public maker forwards to a
 * private drawing function in the anonymous namespace, which paints fixed shapes and colours into
 * a new image of fixed size, so calls share no state and every call returns a fresh image. Tab
 * icons are drawn by drawTabIcon, which receives only an accent colour chosen from the selection
 * state.
 */
#include "app/AppPictures.h"

#include "app/TabIcons.h"
#include "core/Palette.h"

namespace tova::pictures
{

namespace
{
using palette::kOrange;

// The image starts cleared, so rows 0 to 3 and 9 to 12 stay transparent and only rows 4 (dark), 5
// to 7 (mid grey) and 8 (light) are painted across the full 4-pixel width.
juce::Image makeTrackTile()
{
    // A recessed groove: dark top edge, light bottom edge, so a repeated tile reads as a slot.
    juce::Image img(juce::Image::ARGB, 4, 13, true);
    juce::Graphics g(img);
    g.setColour(juce::Colour(0xFF8A8A8A));
    g.fillRect(0, 4, 4, 1);
    g.setColour(juce::Colour(0xFFB8B8B8));
    g.fillRect(0, 5, 4, 3);
    g.setColour(juce::Colour(0xFFF8F8F8));
    g.fillRect(0, 8, 4, 1);
    return img;
}

juce::Image makeThumb()
{
    juce::Image img(juce::Image::ARGB, 23, 41, true);
    juce::Graphics g(img);
    // The body sits 2 px in and 1 px down so the shadow, offset by 1 and 1.5, still fits: 2 + 19 +
    // 1 = 22 of 23 wide and 1 + 38 + 1.5 = 40.5 of 41 high.
    const juce::Rectangle<float> body(2.0f, 1.0f, 19.0f, 38.0f);
    g.setColour(juce::Colours::black.withAlpha(0.25f));
    g.fillRoundedRectangle(body.translated(1.0f, 1.5f), 5.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFFFEFEFE), body.getX(), body.getY(),
                                           juce::Colour(0xFFD6D6D6), body.getX(), body.getBottom(), false));
    g.fillRoundedRectangle(body, 5.0f);
    g.setColour(juce::Colour(0xFF505050));
    // Shrinking by half a pixel puts the 1 px outline on pixel centres inside the filled body.
    g.drawRoundedRectangle(body.reduced(0.5f), 5.0f, 1.0f);
    // A grip line in the accent colour marks the exact value position.
    g.setColour(juce::Colour(kOrange));
    // The grip spans x 10.5 to 12.5, centred on 11.5, which is the body's middle: 2 + 19 / 2.
    g.fillRect(10.5f, 8.0f, 2.0f, 24.0f);
    return img;
}

juce::Image makeTwoValueThumb(bool pointsRight)
{
    // A flag that stands on the track: the pole is the value, the flag points into the range.
    juce::Image img(juce::Image::ARGB, 22, 23, true);
    juce::Graphics g(img);
    juce::Path p;
    // With pointsRight the pole is at x 3 and the tip at x 19, so the min thumb's flag points
    // right into the range; the max thumb mirrors it.
    const float pole = pointsRight ? 3.0f : 19.0f;
    const float tip = pointsRight ? 19.0f : 3.0f;
    p.startNewSubPath(pole, 2.0f);
    p.lineTo(tip, 9.0f);
    p.lineTo(pole, 16.0f);
    p.closeSubPath();
    g.setColour(juce::Colour(kOrange));
    g.fillPath(p);
    g.setColour(juce::Colour(0xFF505050));
    g.strokePath(p, juce::PathStrokeType(1.0f));
    // The pole is drawn last so it covers the outline's edge, running from y 1 to 22 over the full
    // height.
    g.fillRect(pole - 1.0f, 1.0f, 2.0f, 21.0f);
    return img;
}

juce::Image drawTabBackground(bool selected)
{
    // One opaque pixel column, filled entirely by the gradient, so it is stretched only sideways
    // over the button.
    juce::Image img(juce::Image::ARGB, 1, 44, false);
    juce::Graphics g(img);
    const auto top = selected ? juce::Colour(0xFFFF8A2A) : juce::Colour(0xFF5A5A5A);
    const auto bottom = selected ? juce::Colour(0xFFD85F00) : juce::Colour(0xFF262626);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, bottom, 0.0f, 44.0f, false));
    g.fillAll();
    return img;
}
} // namespace

juce::Image makeSliderTrackTile()
{
    return makeTrackTile();
}
juce::Image makeSliderThumb()
{
    return makeThumb();
}
juce::Image makeTwoValueThumbMin()
{
    return makeTwoValueThumb(true);
}
juce::Image makeTwoValueThumbMax()
{
    return makeTwoValueThumb(false);
}
juce::Image makeTabBackground(bool selected)
{
    return drawTabBackground(selected);
}
juce::Image makeTabIcon(int tabIndex, bool selected)
{
    // The selected tab's background is orange, so its icon gets the dark accent; other tabs get
    // orange.
    return drawTabIcon(tabIndex, juce::Colour(selected ? 0xFF3A3A3A : kOrange));
}

} // namespace tova::pictures
