/*
 * Paints the body and keys of a keyboard picture from a KeyboardGeometry, in fixed colours. The
 * body is a filled and outlined rounded rectangle. The keys are drawn in two passes over
 * geometry.areas, white first, so every black key lands on top of any white key it overlaps.
 */
#include "ui/KeyboardDrawing.h"

namespace tova::keyboarddrawing
{
namespace
{
constexpr juce::uint32 kBodyColour = 0xFF2B2B2B;
constexpr juce::uint32 kBodyEdge = 0xFF121212;
constexpr juce::uint32 kWhiteKeyColour = 0xFFF4F4F4;
constexpr juce::uint32 kKeyEdge = 0xFF3A3A3A;
constexpr juce::uint32 kBlackKeyColour = 0xFF151515;
constexpr juce::uint32 kKeyTopColour = 0xFF4C4C4C;
} // namespace

// Copies the four fields as they are, with no scaling or offset.
juce::Rectangle<int> toRect(const PictureRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

void drawBodyAndKeys(juce::Graphics& g, const KeyboardGeometry& geometry, bool keyTops)
{
    const auto body = toRect(geometry.keyboardBody).toFloat();
    g.setColour(juce::Colour(kBodyColour));
    g.fillRoundedRectangle(body, 10.0f);
    g.setColour(juce::Colour(kBodyEdge));
    g.drawRoundedRectangle(body, 10.0f, 2.0f);

    // Areas of any other shape are skipped in both passes. Within a pass, keys are painted in the
    // order of areas.
    for (auto pass : {ControlShape::WhiteKey, ControlShape::BlackKey})
        for (const auto& a : geometry.areas)
        {
            if (a.shape != pass)
                continue;
            const auto r = toRect(a.bounds).toFloat();
            if (pass == ControlShape::WhiteKey)
            {
                g.setColour(juce::Colour(kWhiteKeyColour));
                g.fillRoundedRectangle(r.reduced(0.5f, 0.0f), 2.0f);
                g.setColour(juce::Colour(kKeyEdge));
                g.drawRoundedRectangle(r.reduced(0.5f, 0.0f), 2.0f, 1.0f);
                continue;
            }
            g.setColour(juce::Colour(kBlackKeyColour));
            g.fillRoundedRectangle(r, 2.0f);
            if (keyTops)
            {
                g.setColour(juce::Colour(kKeyTopColour));
                // The band is 3 in from each side and runs from 8 above the key's bottom to 3
                // above it. A key at y 0 that is 60 tall gets the band from y 52 to y 57.
                g.fillRect(
                    r.reduced(3.0f, 0.0f).withTrimmedTop(r.getHeight() - 8.0f).withTrimmedBottom(3.0f));
            }
        }
}

} // namespace tova::keyboarddrawing
