/*
 * Draws the device panel's pictures in code rather than loading them: a vertical gradient
 * background, a small maker badge and a keyboard drawing. Each image function makes a transparent
 * ARGB image of a fixed size, paints onto it through a local Graphics, and returns it, so callers
 * can cache the result and draw it anywhere; the background is instead painted straight into the
 * caller's Graphics over the given area.
 */
#include "maintenance/DevicePictures.h"

#include "core/Palette.h"

namespace tova
{

namespace
{
const juce::Colour kOrange{palette::kOrange};

// One font family for every text drawn here; style defaults to plain, and bold is passed for the
// badge's letter and name.
juce::Font arial(float height, int style = juce::Font::plain)
{
    return juce::Font("Arial", height, style);
}
} // namespace

void drawDevicePanelBackground(juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto r = area.toFloat();
    // Both gradient points share the same x, so the shade changes only from the area's top
    // (lighter) to its bottom (darker).
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF4A4A4A), r.getX(), r.getY(),
                                           juce::Colour(0xFF1C1C1C), r.getX(), r.getBottom(), false));
    g.fillRect(r);
}

juce::Image makeMakerBadge()
{
    // The last argument clears the image first, so everything not painted below stays transparent
    // around the badge.
    juce::Image img(juce::Image::ARGB, 142, 52, true);
    juce::Graphics g(img);
    g.setColour(kOrange);
    g.fillRoundedRectangle(4.0f, 10.0f, 32.0f, 32.0f, 6.0f);
    g.setColour(juce::Colours::white);
    g.setFont(arial(24.0f, juce::Font::bold));
    g.drawText("Z", 4, 10, 32, 32, juce::Justification::centred);
    g.setFont(arial(22.0f, juce::Font::bold));
    g.drawText("ZAN", 44, 6, 94, 24, juce::Justification::centredLeft);
    g.setColour(juce::Colour(0xFFC0C0C0));
    g.setFont(arial(12.0f));
    g.drawText("music controllers", 44, 28, 96, 16, juce::Justification::centredLeft);
    return img;
}

juce::Image makeKeyboardLogo()
{
    // A compact keyboard stood on its end: the body, the pads and buttons at the top, and the
    // keys below them.
    juce::Image img(juce::Image::ARGB, 160, 196, true);
    juce::Graphics g(img);
    const juce::Rectangle<float> body(38.0f, 4.0f, 84.0f, 188.0f);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    // The shadow is the body shifted 3 px right and down and drawn first, so the body covers all
    // of it except a thin lower-right edge.
    g.fillRoundedRectangle(body.translated(3.0f, 3.0f), 10.0f);
    // Both points lie at y 0, so this gradient runs across the body from left to right only.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF3C3C3C), body.getX(), 0.0f,
                                           juce::Colour(0xFF262626), body.getRight(), 0.0f, false));
    g.fillRoundedRectangle(body, 10.0f);
    g.setColour(juce::Colour(0xFF6A6A6A));
    g.drawRoundedRectangle(body, 10.0f, 1.5f);

    // Pads and buttons.
    for (int i = 0; i < 3; ++i)
    {
        g.setColour(i == 2 ? kOrange : juce::Colour(0xFF8A8A8A));
        // Three 18 px pads 22 px apart start at x 48, 70 and 92; the one with i == 2 is drawn
        // orange.
        g.fillRoundedRectangle(48.0f + float(i) * 22.0f, 14.0f, 18.0f, 18.0f, 4.0f);
    }
    g.setColour(juce::Colour(0xFF8A8A8A));
    for (int i = 0; i < 3; ++i)
        g.fillEllipse(51.0f + float(i) * 22.0f, 40.0f, 10.0f, 10.0f);

    // Keys: white keys across the body, black keys from the right edge.
    const juce::Rectangle<float> keys(48.0f, 60.0f, 64.0f, 124.0f);
    constexpr int whiteKeys = 11;
    // With 124 px of height and 11 keys each key is about 11.27 px tall.
    const float pitch = keys.getHeight() / float(whiteKeys);
    g.setColour(juce::Colour(0xFFF4F4F4));
    g.fillRect(keys);
    g.setColour(juce::Colour(0xFF9A9A9A));
    for (int i = 1; i < whiteKeys; ++i)
        g.fillRect(keys.getX(), keys.getY() + float(i) * pitch - 0.5f, keys.getWidth(), 1.0f);
    g.setColour(juce::Colour(0xFF1A1A1A));
    // One octave's pattern over seven white keys; for the ten boundaries (i from 0 to 9) it yields
    // black keys after i = 0, 1, 3, 4, 5, 7 and 8, seven in all.
    constexpr bool hasBlackAfter[7] = {true, true, false, true, true, true, false};
    for (int i = 0; i < whiteKeys - 1; ++i)
        if (hasBlackAfter[i % 7])
            g.fillRect(keys.getRight() - 38.0f, keys.getY() + float(i + 1) * pitch - pitch * 0.3f, 38.0f,
                       pitch * 0.6f);
    g.setColour(kOrange);
    // A 2 px orange strip 4 px above the keys, overhanging them by 2 px on each side.
    g.fillRect(keys.getX() - 2.0f, keys.getY() - 4.0f, keys.getWidth() + 4.0f, 2.0f);
    return img;
}

} // namespace tova
