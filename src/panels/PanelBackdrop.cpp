/*
 * Builds the panel backdrop images and places them. `makeBackground` and `makeEmblem` draw fresh
 * images on each call. `emblemBounds` turns a panel size into the emblem's rectangle. `paint`
 * stretches the background over the given panel rectangle and draws the emblem unscaled at that
 * rectangle, shifted by the panel's position.
 */
#include "panels/PanelBackdrop.h"

#include "core/Palette.h"

namespace tova::backdrop
{

namespace
{
using palette::kOrange;

// Drawn at twice the panel size so that stretching never shows steps on high-density screens.
juce::Image drawBackground()
{
    // 1960 x 1360 is twice the 980 x 680 panel size. RGB without alpha and left uncleared, because
    // the gradient below covers every pixel.
    juce::Image img(juce::Image::RGB, 1960, 1360, false);
    juce::Graphics g(img);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFFFAFAFA), 0.0f, 0.0f, juce::Colour(0xFFE4E4E4),
                                           0.0f, float(img.getHeight()), false));
    g.fillAll();
    // Faint horizontal lines give the brushed look of the keyboard's top plate.
    g.setColour(juce::Colours::white.withAlpha(0.35f));
    // 2 px lines every 6 px: y = 0, 6, …, 1356, which makes 227 lines.
    for (int y = 0; y < img.getHeight(); y += 6)
        g.fillRect(0, y, img.getWidth(), 2);
    return img;
}

// Three white keys with two black keys over them, in an orange rounded frame, above the name.
juce::Image drawEmblem()
{
    juce::Image img(juce::Image::ARGB, kEmblemWidth, kEmblemHeight, true);
    juce::Graphics g(img);
    // 140 px square starting at x 10 inside the 160 px wide emblem, so 10 px are left on each
    // side.
    const juce::Rectangle<float> frame(10.0f, 8.0f, 140.0f, 140.0f);
    g.setColour(juce::Colour(kOrange).withAlpha(0.85f));
    g.fillRoundedRectangle(frame, 22.0f);

    // The key area is 92 x 84 at (34, 36). Each key slot is about 30.7 px, and a white key is 3 px
    // narrower to leave a gap.
    const auto keys = frame.reduced(24.0f, 28.0f);
    const float keyWidth = keys.getWidth() / 3.0f;
    for (int k = 0; k < 3; ++k)
    {
        const juce::Rectangle<float> key(keys.getX() + float(k) * keyWidth, keys.getY(), keyWidth - 3.0f,
                                         keys.getHeight());
        g.setColour(juce::Colours::white);
        g.fillRoundedRectangle(key, 3.0f);
    }
    g.setColour(juce::Colour(0xFF303030));
    for (int k = 1; k < 3; ++k)
    {
        // Each black key is centred on the gap between two white keys, e.g. k = 1 gives 34 + 30.7
        // - 1.5 ≈ 63.2. It is 60 % of a slot wide and 58 % of the key height.
        const float centre = keys.getX() + float(k) * keyWidth - 1.5f;
        g.fillRoundedRectangle(centre - keyWidth * 0.3f, keys.getY(), keyWidth * 0.6f,
                               keys.getHeight() * 0.58f, 2.0f);
    }

    g.setColour(juce::Colour(0xFF505050));
    g.setFont(juce::Font("Arial", 30.0f, juce::Font::bold));
    // The name sits in y 152 to 192, under the frame and within the 196 px height.
    g.drawText("TOVA", juce::Rectangle<int>(0, 152, kEmblemWidth, 40), juce::Justification::centred);
    return img;
}
} // namespace

juce::Image makeBackground()
{
    return drawBackground();
}
juce::Image makeEmblem()
{
    return drawEmblem();
}

juce::Rectangle<int> emblemBounds(int panelWidth, int panelHeight)
{
    // Example for 980 x 680: centreX = round(494.9) = 495 and bottom = round(657.9) = 658, giving
    // (415, 462, 160, 196).
    const int centreX = juce::roundToInt(0.505 * panelWidth);
    const int bottom = juce::roundToInt(0.9675 * panelHeight);
    return {centreX - kEmblemWidth / 2, bottom - kEmblemHeight, kEmblemWidth, kEmblemHeight};
}

void paint(juce::Graphics& g, juce::Rectangle<int> panel, const juce::Image& background,
           const juce::Image& emblem)
{
    // Stretched to the panel, so the double-size image is drawn at half scale on a 980 x 680
    // panel.
    g.drawImage(background, panel.toFloat());
    // `emblemBounds` is relative to the panel, so adding the panel's position keeps the emblem in
    // place when the panel is not at the origin.
    const auto place = emblemBounds(panel.getWidth(), panel.getHeight()) + panel.getPosition();
    // `drawImageAt` does not scale, so the emblem keeps its 160 x 196 pixel size.
    g.drawImageAt(emblem, place.getX(), place.getY());
}

} // namespace tova::backdrop
