/*
 * Draws the program's controls in its own style and chooses the face that stands in for Arial. The
 * constructor builds every picture once: slider track tile, thumbs, tab backgrounds and per-tab
 * icons. It also sets the tooltip colours and the default sans-serif face, so the draw overrides
 * only paint cached images and palette colours. Tab layout runs in two phases:
 * getTabButtonBestWidth asks the owner's connection state which tabs are visible and stores that
 * in miscTabShown and bluetoothTabShown, and drawTabButton reuses those stored flags. Widths must
 * therefore be computed before tabs are painted.
 */
#include "app/LookAndFeelCustom.h"

#include "app/AppPictures.h"
#include "app/MainContent.h"
#include "device/MidiController.h"

namespace tova
{

namespace
{
// Returns a copy of source turned a quarter turn clockwise, in a new transparent image with width
// and height swapped. Rotating by half pi about the origin moves the picture into negative x, and
// the translation by the source height brings it back. For example, a 20×10 source gives a 10×20
// image, and its top-left pixel lands at the top-right corner.
juce::Image rotatedQuarterTurn(const juce::Image& source)
{
    juce::Image img(juce::Image::ARGB, source.getHeight(), source.getWidth(), true);
    juce::Graphics g(img);
    g.drawImageTransformed(source, juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi)
                                       .translated(float(source.getHeight()), 0.0f));
    return img;
}

// Returns an empty name when Arial is installed, which means no substitution happens. Otherwise it
// returns the first installed face of the two listed, in that order, and failing both the system's
// default sans-serif name. It runs once, from the constructor, so faces installed later are not
// seen.
juce::String findArialReplacement()
{
    const auto names = juce::Font::findAllTypefaceNames();
    if (names.contains("Arial"))
        return {};
    for (auto* candidate : {"Liberation Sans", "Arimo"})
        if (names.contains(candidate))
            return candidate;
    return juce::Font::getDefaultSansSerifFontName();
}
} // namespace

// Always names Arial; while this look and feel is in use, getTypefaceForFont swaps in the
// replacement when the font is drawn, so callers need not know which face is installed.
juce::Font arialFont(float height, int styleFlags)
{
    return juce::Font("Arial", height, styleFlags);
}

// All pictures are made here once, so painting does not regenerate them; the rotated copies for
// vertical sliders are the only images built while painting.
LookAndFeelCustom::LookAndFeelCustom()
    : trackTile(pictures::makeSliderTrackTile()), thumb(pictures::makeSliderThumb()),
      twoValueMin(pictures::makeTwoValueThumbMin()), twoValueMax(pictures::makeTwoValueThumbMax()),
      tabSelected(pictures::makeTabBackground(true)), tabUnselected(pictures::makeTabBackground(false)),
      arialReplacement(findArialReplacement())
{
    // One plain and one highlighted icon per tab; the icon arrays hold nine entries each, so
    // kTabCount must stay at most nine.
    for (int i = 0; i < kTabCount; ++i)
    {
        tabIcons[i] = pictures::makeTabIcon(i, false);
        selectedTabIcons[i] = pictures::makeTabIcon(i, true);
    }

    setColour(juce::TooltipWindow::backgroundColourId, juce::Colour(0xFEFEFEFE));
    setColour(juce::TooltipWindow::outlineColourId, juce::Colour(kOrange));
    setColour(juce::TooltipWindow::textColourId, juce::Colour(0xFF303030));
    // Texts that name no font are set in Arial too.
    setDefaultSansSerifTypefaceName(arialReplacement.isNotEmpty() ? arialReplacement : juce::String("Arial"));
}

// Returns an empty view, meaning nothing is connected, when there is no owner or the owner has no
// controller; this lets tab layout run before a controller exists. Otherwise it returns a snapshot
// of the controller's keyboard, boot-loader and identity state, taken at call time.
ConnectionView LookAndFeelCustom::connectionView() const
{
    ConnectionView view;
    if (owner == nullptr || !owner->hasController())
        return view;
    const auto& midi = owner->controller();
    view.keyboardConnected = midi.isKeyboardConnected();
    view.bootLoaderConnected = midi.isBootLoaderConnected();
    view.identity = midi.identity();
    return view;
}

int LookAndFeelCustom::contentWidth() const
{
    // The 980 fallback equals the width MainContent gives its window, so widths computed without
    // an owner match the default window.
    return owner != nullptr ? owner->getWidth() : 980;
}

juce::Typeface::Ptr LookAndFeelCustom::getTypefaceForFont(const juce::Font& font)
{
    // Only fonts naming Arial are redirected, and only when a replacement was found; the copy
    // keeps height and style and changes just the face name. Everything else, including Arial
    // where it is installed, goes to the V3 lookup.
    if (arialReplacement.isNotEmpty() && font.getTypefaceName() == "Arial")
    {
        juce::Font replaced(font);
        replaced.setTypefaceName(arialReplacement);
        return juce::Typeface::createSystemTypefaceFor(replaced);
    }
    return LookAndFeel_V3::getTypefaceForFont(font);
}

//==============================================================================
void LookAndFeelCustom::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool isMouseOver, bool isButtonDown)
{
    // The one-pixel inset keeps the 2-pixel outline, which is centred on the path, inside the
    // button's bounds.
    const auto area = button.getLocalBounds().toFloat().reduced(1.0f);
    juce::uint32 fill = kOffWhite;
    // The fill is chosen in priority order: disabled beats pressed, and pressed beats hover, so a
    // disabled button never shows an orange state. The background colour passed in is ignored.
    if (!button.isEnabled())
        fill = kLightGrey;
    else if (isButtonDown)
        fill = kOrange;
    else if (isMouseOver)
        fill = kOrangeTranslucent;
    g.setColour(juce::Colour(fill));
    g.fillRoundedRectangle(area, 6.0f);
    g.setColour(juce::Colour(kLightGrey));
    g.drawRoundedRectangle(area, 6.0f, 2.0f);
}

void LookAndFeelCustom::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const float alpha = button.isEnabled() ? 1.0f : 0.7f;
    // The box is 18 pixels square, 2 pixels from the left and vertically centred, but only its
    // 14-pixel centre is filled: orange when on, grey when off. A disabled button is drawn at 70%
    // alpha.
    const auto box = juce::Rectangle<float>(2.0f, (float(button.getHeight()) - 18.0f) * 0.5f, 18.0f, 18.0f);
    const auto inner = box.withSizeKeepingCentre(14.0f, 14.0f);
    const auto fill = button.getToggleState() ? kOrange : kGrey;
    g.setColour(juce::Colour(fill).withMultipliedAlpha(alpha));
    g.fillRect(inner);
    g.setColour(juce::Colour(kDarkGrey).withMultipliedAlpha(alpha));
    g.setFont(arialFont(14.5f));
    // The text starts 6 pixels after the box: the box's right edge is 2 + 18 = 20, so the text
    // begins at x 26 and may wrap onto two lines.
    const int textX = int(box.getRight()) + 6;
    g.drawFittedText(button.getButtonText(), textX, 0, button.getWidth() - textX - 2, button.getHeight(),
                     juce::Justification::centredLeft, 2);
}

//==============================================================================
void LookAndFeelCustom::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(juce::Colour(kGrey));
    g.setColour(juce::Colour(kDarkGrey));
    g.drawRect(0, 0, width, height, 2);
}

void LookAndFeelCustom::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                          bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                          bool hasSubMenu, const juce::String& text,
                                          const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                          const juce::Colour* textColour)
{
    // Separators keep the V3 drawing; all other items are drawn below.
    if (isSeparator)
    {
        LookAndFeel_V3::drawPopupMenuItem(g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                          text, shortcutKeyText, icon, textColour);
        return;
    }
    // A ticked item wins over a highlighted one, so the chosen item stays solid orange under the
    // mouse, and inactive items never highlight. For non-separators this draws only the text;
    // shortcut text, icon, submenu arrow and the passed text colour are not drawn.
    if (isTicked)
    {
        g.setColour(juce::Colour(kOrange));
        g.fillRect(area);
    }
    else if (isHighlighted && isActive)
    {
        g.setColour(juce::Colour(kOrangeTranslucent));
        g.fillRect(area);
    }
    g.setColour(isActive ? juce::Colours::black : juce::Colour(kDarkGrey).withAlpha(0.7f));
    g.setFont(getPopupMenuFont());
    g.drawFittedText(text, area.reduced(8, 0), juce::Justification::centredLeft, 1);
}

juce::Font LookAndFeelCustom::getPopupMenuFont()
{
    return arialFont(14.5f);
}

//==============================================================================
void LookAndFeelCustom::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                     int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto area = juce::Rectangle<int>(width, height).toFloat();
    // A disabled box gets a translucent grey fill instead of the solid one.
    g.setColour(box.isEnabled() ? juce::Colour(kGrey) : juce::Colour(0x70A0A0A0));
    g.fillRect(area);
    g.setColour(juce::Colour(kDarkGrey));
    g.drawRect(area, 1.0f);

    // The arrow colour is chosen in priority order: pressed orange, then hover translucent orange
    // (enabled boxes only), then dark grey.
    juce::uint32 arrow = kDarkGrey;
    if (isButtonDown)
        arrow = kOrange;
    else if (box.isEnabled() && box.isMouseOver(true))
        arrow = kOrangeTranslucent;
    const auto button = juce::Rectangle<int>(buttonX, buttonY, buttonW, buttonH).toFloat();
    const auto c = button.getCentre();
    // The triangle is sized from 22% of the button's shorter side. For a 20×20 button, half is
    // 4.4, so the arrow is 8.8 wide, its top edge sits 2.2 above the centre and its tip 2.64
    // below, pointing down.
    const float half = juce::jmin(buttonW, buttonH) * 0.22f;
    juce::Path p;
    p.addTriangle(c.x - half, c.y - half * 0.5f, c.x + half, c.y - half * 0.5f, c.x, c.y + half * 0.6f);
    g.setColour(juce::Colour(arrow));
    g.fillPath(p);
}

juce::Font LookAndFeelCustom::getComboBoxFont(juce::ComboBox&)
{
    return arialFont(14.5f);
}

//==============================================================================
void LookAndFeelCustom::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height,
                                                   float sliderPos, float minSliderPos, float maxSliderPos,
                                                   juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Disabled sliders are drawn at 70% alpha, for both the tile and the value fill.
    const float alpha = slider.isEnabled() ? 1.0f : 0.7f;
    const bool twoValue = style == juce::Slider::TwoValueHorizontal;
    // The tile's height is the track's thickness in both orientations.
    const int tileDepth = trackTile.getHeight();
    g.setColour(juce::Colour(kOrange).withMultipliedAlpha(alpha));

    if (slider.isHorizontal())
    {
        // The tile is centred vertically in the slider. The orange value bar is 5 pixels high and
        // 4 pixels into the tile. It runs from the track start to the value, or between the two
        // thumbs for a two-value slider. jmax keeps its width at zero if the positions cross.
        const int ty = y + (height - tileDepth) / 2;
        g.setTiledImageFill(trackTile, x, ty, alpha);
        g.fillRect(x, ty, width, tileDepth);
        const float from = twoValue ? minSliderPos : float(x);
        const float to = twoValue ? maxSliderPos : sliderPos;
        g.setColour(juce::Colour(kOrange).withMultipliedAlpha(alpha));
        g.fillRect(juce::Rectangle<float>(from, float(ty + 4), juce::jmax(0.0f, to - from), 5.0f));
    }
    else
    {
        // The tile is rotated on every paint; after rotation its width is the old tile height, so
        // tileDepth still gives the track thickness, now centred horizontally.
        const auto tile = rotatedQuarterTurn(trackTile);
        const int tx = x + (width - tileDepth) / 2;
        g.setTiledImageFill(tile, tx, y, alpha);
        g.fillRect(tx, y, tileDepth, height);
        // A vertical slider grows upwards: the fill runs from the bottom to the value.
        g.setColour(juce::Colour(kOrange).withMultipliedAlpha(alpha));
        // The fill runs from sliderPos down to the bottom edge. For example, with y 0, height 200
        // and sliderPos 150, it is 50 pixels tall.
        g.fillRect(juce::Rectangle<float>(float(tx + 4), sliderPos, 5.0f,
                                          juce::jmax(0.0f, float(y + height) - sliderPos)));
    }
}

void LookAndFeelCustom::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height,
                                              float sliderPos, float minSliderPos, float maxSliderPos,
                                              juce::Slider::SliderStyle style, juce::Slider& slider)
{
    juce::ignoreUnused(x, width);
    const float alpha = slider.isEnabled() ? 1.0f : 0.7f;
    g.setOpacity(alpha);
    // Only horizontal two-value sliders get the flag pictures; other styles fall through to the
    // single-thumb drawing.
    if (style == juce::Slider::TwoValueHorizontal)
    {
        const float cy = float(y) + float(height) * 0.5f;
        // The flags are placed so their bottoms sit 6 pixels below the track's centre line.
        const float top = cy - float(twoValueMin.getHeight()) + 6.0f;
        // The pole of each flag is the value; the flags point into the chosen range.
        g.drawImageAt(twoValueMin, juce::roundToInt(minSliderPos - 3.0f), juce::roundToInt(top));
        // The max flag is drawn 19 pixels left of its value and the min flag 3 pixels left. For
        // values at 100 and 200, the pictures start at x 97 and 181.
        g.drawImageAt(twoValueMax, juce::roundToInt(maxSliderPos - 19.0f), juce::roundToInt(top));
        return;
    }
    if (slider.isHorizontal())
    {
        // The thumb is scaled down only when the slider is shorter than the picture, keeping its
        // aspect ratio, and is centred on sliderPos. For example, a 20×30 picture in a
        // 24-pixel-high slider is drawn 16×24.
        const float h = juce::jmin(float(thumb.getHeight()), float(height));
        const float w = float(thumb.getWidth()) * h / float(thumb.getHeight());
        const juce::Rectangle<float> r(sliderPos - w * 0.5f, float(y) + (float(height) - h) * 0.5f, w, h);
        g.drawImage(thumb, r, juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        // The thumb is rotated on every paint, then fitted to the slider's width the same way and
        // centred on sliderPos vertically.
        const auto turned = rotatedQuarterTurn(thumb);
        const float w = juce::jmin(float(turned.getWidth()), float(width));
        const float h = float(turned.getHeight()) * w / float(turned.getWidth());
        const juce::Rectangle<float> r(float(x) + (float(width) - w) * 0.5f, sliderPos - h * 0.5f, w, h);
        g.drawImage(turned, r, juce::RectanglePlacement::stretchToFit);
    }
}

int LookAndFeelCustom::getSliderThumbRadius(juce::Slider&)
{
    // Half the thumb picture's unrotated width, for every orientation and style.
    return thumb.getWidth() / 2;
}

//==============================================================================
int LookAndFeelCustom::getTabButtonBestWidth(juce::TabBarButton& button, int)
{
    // This has a side effect: it records which tabs are visible in the public flags that
    // drawTabButton and MainContent::isTabShown read, so both see the state from the last layout
    // pass. tabWidth then sizes each button from its index, the content width and that visibility.
    const auto visibility = tabVisibility(connectionView());
    miscTabShown = visibility.miscTabShown;
    bluetoothTabShown = visibility.bluetoothTabShown;
    return tabWidth(button.getIndex(), contentWidth(), visibility);
}

void LookAndFeelCustom::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool)
{
    const int index = button.getIndex();
    const TabVisibility visibility{miscTabShown, bluetoothTabShown};
    // Each visible tab is drawn at an equal share of the content width less 20, minus one. At 980
    // pixels with seven tabs shown, (980 - 20) / 7 - 1 = 136. This width is used rather than the
    // button's own, and a zero-width button draws nothing.
    const int width = (contentWidth() - 20) / visibility.visibleCount() - 1;
    if (width <= 0 || button.getWidth() <= 0)
        return;

    const bool selected = button.isFrontTab();
    // Only the first pixel column of the background picture is used, stretched across the tab's
    // width.
    g.drawImage(selected ? tabSelected : tabUnselected, 0, 0, width, kTabHeight, 0, 0, 1, kTabHeight);
    if (isMouseOver && !selected)
    {
        g.setColour(juce::Colour(kOrange).withAlpha(0.25f));
        g.fillRect(0, 0, width, kTabHeight);
    }

    // Icons sit at the top-left corner; indices outside the icon arrays get no icon.
    if (index >= 0 && index < kTabCount)
        g.drawImageAt(selected ? selectedTabIcons[index] : tabIcons[index], 0, 0);

    const auto caption = tabCaption(index, connectionView());
    const bool twoLines = caption.line2.isNotEmpty();
    constexpr int kTextX = 44, kLineHeight = 17;
    // A single line is centred in the 44-pixel bar at (44 - 17) / 2 = 13. Two lines start 8 pixels
    // higher, at 5, so the pair spans 5 to 39. Text may be squeezed horizontally down to 80% to
    // fit.
    const int top = (kTabHeight - kLineHeight) / 2 - (twoLines ? 8 : 0);
    g.setColour(juce::Colours::white);
    g.setFont(arialFont(15.0f));
    const int textWidth = width - kTextX - 1;
    g.drawFittedText(caption.line1, kTextX, top, textWidth, kLineHeight, juce::Justification::centredLeft, 1,
                     0.8f);
    if (twoLines)
        g.drawFittedText(caption.line2, kTextX, top + kLineHeight, textWidth, kLineHeight,
                         juce::Justification::centredLeft, 1, 0.8f);
}

} // namespace tova
