/*
 * Checks the window's styling and tab bar. Tab captions and widths are pure functions of a
 * ConnectionView: tabCaption, tabVisibility and tabWidth. The keyboard helper builds connected
 * views that differ in key count, boot loader version and the Air and BLE flags. Drawing is
 * checked by painting a look-and-feel method into an offscreen image and sampling single pixels.
 * Tests that draw or measure fonts first construct a Window, whose lookAndFeel() supplies the
 * drawing methods.
 */
#include "ShellFixture.h"

#include "app/TabCaption.h"

namespace tova::test
{

namespace
{
// Firmware is fixed at 2.1, so in these tests the caption and the tab visibility vary only with
// the boot loader, the key count and the Air and BLE flags.
ConnectionView keyboard(int keys, float bootLoader, bool air, bool ble = false)
{
    ConnectionView v;
    v.keyboardConnected = true;
    v.identity.keyCount = keys;
    v.identity.bootLoaderVersion = bootLoader;
    v.identity.firmwareVersion = 2.1f;
    v.identity.isAir = air;
    v.identity.viaBle = ble;
    return v;
}

// The middle pixel of a 60 x 30 image is (30, 15).
juce::Colour centreOf(const juce::Image& image)
{
    return image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2);
}

// Translucent pixels are stored premultiplied, which rounds each channel by a step or two.
::testing::AssertionResult sameColour(juce::Colour actual, juce::uint32 expected)
{
    // Each channel may differ by up to 2. A stored red of 0xFD against 0xFF passes, while 0xFC
    // fails with both colours printed.
    const juce::Colour e(expected);
    const int channels[][2] = {{actual.getAlpha(), e.getAlpha()},
                               {actual.getRed(), e.getRed()},
                               {actual.getGreen(), e.getGreen()},
                               {actual.getBlue(), e.getBlue()}};
    for (const auto& c : channels)
        if (std::abs(c[0] - c[1]) > 2)
            return ::testing::AssertionFailure()
                   << actual.toDisplayString(true) << " is not " << e.toDisplayString(true);
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(LookAndFeel, TabZeroCaptionNamesTheModelFromBootLoader155)
{
    ConnectionView bootLoader;
    bootLoader.bootLoaderConnected = true;
    struct Case
    {
        ConnectionView view;
        const char *line1, *line2;
    };
    const Case cases[] = {
        {ConnectionView{}, "Tova", ""},
        {bootLoader, "Tova", "Bootloader"},
        {keyboard(37, 1.5f, false), "Tova", "USB"},
        {keyboard(37, 1.55f, false), "Tova37", "USB"},
        {keyboard(25, 1.6f, false), "Tova25", "USB"},
        {keyboard(37, 1.6f, true, false), "Tova Air", "37 USB"},
        {keyboard(37, 1.6f, true, true), "Tova Air", "37 BLE"},
        {keyboard(25, 1.6f, true, false), "Tova Air", "25 USB"},
        {keyboard(25, 1.6f, true, true), "Tova Air", "25 BLE"},
    };
    for (const auto& c : cases)
    {
        const auto caption = tabCaption(0, c.view);
        EXPECT_EQ(caption.line1, c.line1) << c.line1 << "/" << c.line2;
        EXPECT_EQ(caption.line2, c.line2) << c.line1 << "/" << c.line2;
    }
}

TEST(LookAndFeel, FixedTabCaptionsHaveTwoLines)
{
    const char* expected[][2] = {{"Velocity", "curves"}, {"Keys", "assign."}, {"Keys", "sensitivity"},
                                 {"Timings", ""},        {"Misc.", ""},       {"Bluetooth", ""},
                                 {"Help", ""},           {"ZAN", "website"}};
    // Tab 0 is tested separately because its caption follows the connection. Tab i reads row i -
    // 1, and expected holds eight rows, so kTabCount must not exceed 9 here.
    for (int i = 1; i < kTabCount; ++i)
    {
        const auto caption = tabCaption(i, keyboard(37, 1.6f, true));
        EXPECT_EQ(caption.line1, expected[i - 1][0]) << i;
        EXPECT_EQ(caption.line2, expected[i - 1][1]) << i;
    }
}

// All cases share the same 980 pixels. With Misc and Bluetooth both hidden each tab gets 137, with
// only Bluetooth hidden 120, and with both shown 106.
TEST(LookAndFeel, TabWidthsFollowTheVisibleTabs)
{
    struct Case
    {
        ConnectionView view;
        bool misc, bluetooth;
        int width;
    };
    const Case cases[] = {
        {ConnectionView{}, false, false, 137},
        {keyboard(25, 1.6f, false), true, false, 120},
        {keyboard(37, 1.6f, true), true, true, 106},
        {keyboard(37, 1.5f, true), true, true, 106},    // at least 1.5 shows Misc.
        {keyboard(25, 1.4f, false), false, false, 137}, // the first generation shows neither
    };
    for (const auto& c : cases)
    {
        const auto v = tabVisibility(c.view);
        EXPECT_EQ(v.miscTabShown, c.misc) << c.width;
        EXPECT_EQ(v.bluetoothTabShown, c.bluetooth) << c.width;
        // Tab 0 is shown in every case, so its width is the shared width. Tabs 5 and 6 (Misc and
        // Bluetooth) get 0 when hidden.
        EXPECT_EQ(tabWidth(0, 980, v), c.width);
        EXPECT_EQ(tabWidth(5, 980, v), c.misc ? c.width : 0);
        EXPECT_EQ(tabWidth(6, 980, v), c.bluetooth ? c.width : 0);
    }
}

TEST(LookAndFeel, ArialIsSetWithArialMetrics)
{
    Window w{};
    const juce::String text = "Velocity curves: Keys sensitivity";
    const auto arial = arialFont(15.0f);
    // Where Arial itself exists there is nothing substituted to check. Otherwise Liberation Sans
    // must be present, and arialFont must resolve to it.
    if (juce::Font::findAllTypefaceNames().contains("Arial"))
        GTEST_SKIP() << "Arial itself is installed";
    ASSERT_TRUE(juce::Font::findAllTypefaceNames().contains("Liberation Sans"))
        << "install fonts-liberation: Liberation Sans has Arial's metrics";
    const juce::Font liberation("Liberation Sans", 15.0f, juce::Font::plain);
    // Guards against both fonts measuring zero, which would make the equality below pass
    // trivially.
    EXPECT_GT(arial.getStringWidthFloat(text), 100.0f);
    EXPECT_FLOAT_EQ(arial.getStringWidthFloat(text), liberation.getStringWidthFloat(text));
    EXPECT_EQ(arial.getTypefacePtr()->getName(), "Liberation Sans");
    // Texts that name no font are set in the same face.
    EXPECT_EQ(juce::Font(15.0f).getTypefacePtr()->getName(), "Liberation Sans");
}

TEST(LookAndFeel, ButtonsAreLightWithAnOrangePressState)
{
    Window w{};
    auto& lf = w.lookAndFeel();
    juce::TextButton button("b");
    button.setSize(60, 30);
    struct Case
    {
        bool enabled, over, down;
        juce::uint32 fill;
    };
    const Case cases[] = {{true, false, false, 0xFFFEFEFE},
                          {true, false, true, 0xFFFF7300},
                          {true, true, false, 0xFFFEFEFE}, // 0x70FF7300 over the white below
                          {false, false, false, 0xFFF2F2F2}};
    for (const auto& c : cases)
    {
        button.setEnabled(c.enabled);
        juce::Image image(juce::Image::ARGB, 60, 30, true);
        juce::Graphics g(image);
        // Mouse-over paints only a translucent orange. Drawn alone into a cleared image, the
        // centre reads 0x70FF7300 within rounding, so this case skips the opaque fill check below.
        if (c.over)
        {
            lf.drawButtonBackground(g, button, {}, true, false);
            EXPECT_TRUE(sameColour(centreOf(image), 0x70FF7300)) << "translucent orange on mouse over";
            continue;
        }
        lf.drawButtonBackground(g, button, {}, c.over, c.down);
        EXPECT_EQ(centreOf(image), juce::Colour(c.fill)) << c.enabled << c.down;
    }
}

TEST(LookAndFeel, ToggleCheckedFillsItsBoxOrange)
{
    Window w{};
    juce::ToggleButton toggle("Forward keyboard messages to MIDI Out");
    toggle.setSize(300, 24);
    for (bool on : {false, true})
    {
        toggle.setToggleState(on, juce::dontSendNotification);
        juce::Image image(juce::Image::ARGB, 300, 24, true);
        juce::Graphics g(image);
        w.lookAndFeel().drawToggleButton(g, toggle, false, false);
        // The whole 14 x 14 square inside the 18 x 18 box at x 2, corner to corner.
        for (auto [x, y] : {std::pair{11, 12}, std::pair{4, 5}, std::pair{17, 18}})
            EXPECT_EQ(image.getPixelAt(x, y), juce::Colour(on ? 0xFFFF7300 : 0xFFC0C0C0)) << on << " " << x;
        // x 3 lies inside the 18 x 18 box but left of the 14 x 14 square, which starts at x 4.
        EXPECT_EQ(image.getPixelAt(3, 12).getAlpha(), 0) << "the box's margin stays clear";
    }
}

TEST(LookAndFeel, MenusAndComboBoxesAreGrey)
{
    Window w{};
    auto& lf = w.lookAndFeel();
    juce::Image menu(juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g(menu);
        lf.drawPopupMenuBackground(g, 100, 60);
    }
    EXPECT_EQ(centreOf(menu), juce::Colour(0xFFC0C0C0));
    // x 0 is the frame's left edge, dark grey around the light grey inside.
    EXPECT_EQ(menu.getPixelAt(0, 30), juce::Colour(0xFF505050));

    juce::ComboBox box;
    box.setSize(120, 24);
    for (bool enabled : {true, false})
    {
        box.setEnabled(enabled);
        juce::Image image(juce::Image::ARGB, 120, 24, true);
        juce::Graphics g(image);
        // The arrow button sits at x 96 with size 24 x 24, so pixel (30, 12) lies in the text
        // area. The disabled fill is translucent, so it is compared with the tolerance.
        lf.drawComboBox(g, 120, 24, false, 96, 0, 24, 24, box);
        EXPECT_TRUE(sameColour(image.getPixelAt(30, 12), enabled ? 0xFFC0C0C0 : 0x70A0A0A0)) << enabled;
    }
    EXPECT_EQ(lf.getComboBoxFont(box).getHeight(), 14.5f);
    EXPECT_EQ(lf.getPopupMenuFont().getTypefaceName(), "Arial");
    EXPECT_EQ(lf.findColour(juce::TooltipWindow::outlineColourId), juce::Colour(0xFFFF7300));
}

TEST(LookAndFeel, TabButtonsAreDrawnSideBySideWithoutOverlap)
{
    // An Air 37 USB keyboard shows every tab, so each button must start exactly where the previous
    // one ends.
    Window w{"Tova Air 37 USB"};
    w.connect();
    for (int i = 1; i < kTabCount; ++i)
        EXPECT_EQ(w.tabButton(i).getX(), w.tabButton(i - 1).getRight()) << i;
    // A hidden tab is never drawn: its button has no area.
    Window none{};
    EXPECT_EQ(none.tabButton(5).getWidth(), 0);
    EXPECT_EQ(none.tabButton(6).getX(), none.tabButton(7).getX());
}

} // namespace tova::test
