#pragma once

#include "app/TabCaption.h"
#include "core/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tova
{

class MainContent;

// The program's appearance: light buttons with an orange press state, grey combo boxes and menus
// in Arial, drawn slider thumbs, and a tab bar whose buttons carry an icon and a two-line
// caption. It also decides which tabs are shown, by giving hidden tabs no width.
class LookAndFeelCustom : public juce::LookAndFeel_V3
{
public:
    LookAndFeelCustom();

    void setOwner(MainContent* newOwner) { owner = newOwner; }

    // Updated whenever tab widths are computed (the tab bar's layout).
    bool miscTabShown = false;
    bool bluetoothTabShown = false;

    // The state of the link the tab bar shows; nothing connected without an owner.
    ConnectionView connectionView() const;

    // Arial is what every text is set in; where it is not installed, a metric-compatible face
    // (Liberation Sans) takes its place so that texts keep their widths.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    // Button
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;

    // PopupMenu
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    // ComboBox
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;

    // Slider
    void drawLinearSliderBackground(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                    juce::Slider&) override;
    void drawLinearSliderThumb(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;
    int getSliderThumbRadius(juce::Slider&) override;

    // TabbedButtonBar
    int getTabButtonBestWidth(juce::TabBarButton&, int tabDepth) override;
    void drawTabButton(juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    int getTabButtonOverlap(int) override { return 0; } // tabs sit side by side
    int getTabButtonSpaceAroundImage() override { return 0; }
    void drawTabAreaBehindFrontButton(juce::TabbedButtonBar&, juce::Graphics&, int, int) override {}

    static constexpr juce::uint32 kOrange = palette::kOrange;
    static constexpr juce::uint32 kOrangeTranslucent = 0x70FF7300;
    static constexpr juce::uint32 kGrey = 0xFFC0C0C0;
    static constexpr juce::uint32 kDarkGrey = 0xFF505050;
    static constexpr juce::uint32 kOffWhite = 0xFFFEFEFE;
    static constexpr juce::uint32 kLightGrey = 0xFFF2F2F2;
    static constexpr int kTabHeight = 44;

private:
    int contentWidth() const;

    MainContent* owner = nullptr;
    juce::Image trackTile, thumb, twoValueMin, twoValueMax;
    juce::Image tabSelected, tabUnselected;
    juce::Image tabIcons[9], selectedTabIcons[9];
    juce::String arialReplacement; // empty when Arial itself is installed
};

// "Arial" at the given height, the font of every text in the program.
juce::Font arialFont(float height, int styleFlags = juce::Font::plain);

} // namespace tova
