/*
 * Drives the window content through the Window fixture and checks the shell around the pages: the
 * nine tabs and their order, the layout of the busy bar, the strip and the tab host at several
 * widths, and which tabs are shown and which pages are greyed before, during and after a
 * keyboard's identification and full read. A test suite with one case per model checks the device
 * panel's texts and colours. Further tests cover the reset serial kept in the settings file, which
 * panel owns each register, what the content releases when it closes, and boot-loader mode. Most
 * tests plug a simulated keyboard, call connect() or tick the controller by hand, and then read
 * state back from the content.
 */
#include "ShellFixture.h"

#include "app/TabCaption.h"

namespace tova::test
{

namespace
{
// The colour expected on the group title of a connected keyboard and on the boot-loader mode text.
const juce::Colour kOrange{0xFFFF7300};
} // namespace

TEST(Shell, TabHostHoldsTheNinePagesInOrder)
{
    Window w{};
    auto& tabs = w.main().getTabs();
    // Tab indices 0 to 8 follow this order, which is why later checks use 5 for Misc. and 6 for
    // Bluetooth.
    const juce::StringArray names{"Tova",  "Velocity Curves", "Assignments", "Sensitivity", "Timings",
                                  "Misc.", "Bluetooth",       "Help",        "ZAN Website"};
    EXPECT_EQ(tabs.getTabNames(), names);
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        EXPECT_EQ(tabs.getTabBackgroundColour(i), juce::Colour(0xFFE5E5E5)) << i;
    EXPECT_EQ(tabs.getCurrentTabIndex(), 0);
    EXPECT_EQ(w.main().getName(), "mainContent");
    EXPECT_EQ(w.main().getWidth(), 980);
    // 980 by 680 is the size the content starts at.
    EXPECT_EQ(w.main().getHeight(), 680);

    // Each accessor finds its own page, and the two web pages are told apart.
    EXPECT_EQ(w.main().getDevicePanel(), tabs.getTabContentComponent(0));
    EXPECT_EQ(w.main().getCurvesPanel(), tabs.getTabContentComponent(1));
    EXPECT_EQ(w.main().getAssignmentsPanel(), tabs.getTabContentComponent(2));
    EXPECT_EQ(w.main().getSensitivityPanel(), tabs.getTabContentComponent(3));
    EXPECT_EQ(w.main().getTimingPanel(), tabs.getTabContentComponent(4));
    EXPECT_EQ(w.main().getMiscPanel(), tabs.getTabContentComponent(5));
    EXPECT_EQ(w.main().getBluetoothPanel(), tabs.getTabContentComponent(6));
    ASSERT_NE(w.main().getHelpPage(), nullptr);
    // Both web pages are the same class, so page() is what tells Help from the website.
    EXPECT_EQ(w.main().getHelpPage()->page(), WebBrowserClass::Page::Help);
    ASSERT_NE(w.main().getWebsitePage(), nullptr);
    EXPECT_EQ(w.main().getWebsitePage()->page(), WebBrowserClass::Page::Website);
    EXPECT_EQ(w.device().getName(), "tovaClass");
}

TEST(Shell, BusyProgressBarSpansTheSameShareOfAnyWidth)
{
    struct Case
    {
        int width, x, barWidth;
    };
    // Both edges scale with the width: the bar's right edge sits at about 0.978 of the width and
    // its own width is about 0.689 of it. For example, at 1200 the bar starts at 347, is 827 wide
    // and ends at 1174.
    const Case cases[] = {{980, 284, 675}, {1200, 1174 - 827, 827}, {640, 626 - 441, 441}};
    Window w{};
    for (const auto& c : cases)
    {
        w.main().setSize(c.width, 680);
        juce::Component* progress = nullptr;
        juce::Component* strip = nullptr;
        for (auto* child : w.main().getChildren())
        {
            // The bar and the strip are found by their component names, used as they stand.
            if (child->getName() == "new component")
                progress = child;
            if (child->getName() == "labelHideTab")
                strip = child;
        }
        ASSERT_NE(progress, nullptr);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(progress->getBounds(), juce::Rectangle<int>(c.x, 18, c.barWidth, 18)) << c.width;
        // The strip spans the full width at y 5 and is 44 high. The tab host is inset 5 on each
        // side, so it is 10 narrower than the content and 670 high.
        EXPECT_EQ(strip->getBounds(), juce::Rectangle<int>(0, 5, c.width, 44)) << c.width;
        EXPECT_EQ(w.main().getTabs().getBounds(), juce::Rectangle<int>(5, 5, c.width - 10, 670)) << c.width;
    }
}

TEST(Shell, WithoutKeyboardMiscAndBluetoothTabsAreHiddenAndPanelsGreyed)
{
    Window w{};
    // Hidden tabs take no width. The seven visible ones share 960, which gives 960 / 7 = 137 each
    // in integer division.
    EXPECT_EQ(w.tabWidth(5), 0);
    EXPECT_EQ(w.tabWidth(6), 0);
    for (int i : {0, 1, 2, 3, 4, 7, 8})
        EXPECT_EQ(w.tabWidth(i), 960 / 7) << i;
    EXPECT_FALSE(w.lookAndFeel().miscTabShown);
    EXPECT_FALSE(w.lookAndFeel().bluetoothTabShown);
    for (auto tab : {Tab::Curves, Tab::Assignments, Tab::Sensitivity, Tab::Timings, Tab::Misc})
    {
        EXPECT_FALSE(w.main().getPage(tab)->isEnabled()) << int(tab);
        // Disabled pages are drawn at an alpha of about 0.7.
        EXPECT_NEAR(w.main().getPage(tab)->getAlpha(), 0.7f, 0.005f) << int(tab);
    }
    EXPECT_EQ(w.device().identityGroup.getText(), "Tova not connected");
}

TEST(Shell, AHiddenTabNeverComesToTheFront)
{
    struct Case
    {
        const char* simulated; // nullptr: no keyboard
        bool misc, bluetooth;
    };
    // Four cases: no keyboard, a first-generation model showing neither tab, a model showing Misc.
    // only, and a model showing both.
    for (const auto& c : {Case{nullptr, false, false}, Case{"Tova,bl=1.4,fw=1.2", false, false},
                          Case{"Tova37", true, false}, Case{"Tova Air 25 USB", true, true}})
    {
        Window w{};
        if (c.simulated != nullptr)
        {
            w.plug(c.simulated);
            w.connect();
        }
        const char* what = c.simulated != nullptr ? c.simulated : "no keyboard";
        EXPECT_EQ(w.main().isTabShown(Tab::Misc), c.misc) << what;
        EXPECT_EQ(w.main().isTabShown(Tab::Bluetooth), c.bluetooth) << what;
        // Timings is brought forward first, so that when asking for a hidden tab the front becomes
        // tab 0 rather than staying on Timings (4).
        w.main().showTab(Tab::Timings);
        w.main().showTab(Tab::Misc);
        EXPECT_EQ(w.main().getTabs().getCurrentTabIndex(), c.misc ? 5 : 0) << what;
        w.main().showTab(Tab::Bluetooth);
        EXPECT_EQ(w.main().getTabs().getCurrentTabIndex(), c.bluetooth ? 6 : 0) << what;
    }
}

// What identification shows, for each family of models.
struct ModelCase
{
    const char* simulated;
    const char* caption1;
    const char* caption2;
    bool misc, bluetooth;
    const char* groupTitle;
    const char* connectionMode;
    juce::uint32 modeColour;
};

class ShellIdentification : public ::testing::TestWithParam<ModelCase>
{
};

TEST_P(ShellIdentification, FillsDevicePanelAndTabBar)
{
    const auto& c = GetParam();
    Window w{c.simulated};
    w.connect();
    const auto& id = w.controller.identity();

    EXPECT_EQ(tabCaption(0, w.lookAndFeel().connectionView()).line1, c.caption1);
    EXPECT_EQ(tabCaption(0, w.lookAndFeel().connectionView()).line2, c.caption2);
    EXPECT_EQ(w.lookAndFeel().miscTabShown, c.misc);
    EXPECT_EQ(w.lookAndFeel().bluetoothTabShown, c.bluetooth);
    // For example, with Misc. shown but not Bluetooth, 8 tabs share 960, so each is 120 wide; with
    // all nine shown, 960 / 9 gives 106.
    const int shown = 7 + (c.misc ? 1 : 0) + (c.bluetooth ? 1 : 0);
    const int width = 960 / shown;
    EXPECT_EQ(w.tabWidth(0), width);
    EXPECT_EQ(w.tabWidth(5), c.misc ? width : 0);
    EXPECT_EQ(w.tabWidth(6), c.bluetooth ? width : 0);
    // The last tab ends at width × shown, so the visible tabs leave no gaps and hidden ones take
    // no space. With nine tabs that is 954, not 960, because of the integer division.
    EXPECT_EQ(w.tabButton(8).getRight(), width * shown) << "visible tabs sit side by side";

    auto& d = w.device();
    EXPECT_EQ(d.identityGroup.getText(), c.groupTitle);
    EXPECT_EQ(d.identityGroup.findColour(juce::GroupComponent::textColourId), kOrange);
    EXPECT_EQ(d.serialValue.getText(), w.keyboard().serial());
    // Versions are shown with one decimal, so a firmware version of 2.0 is shown as "2.0".
    EXPECT_EQ(d.firmwareValue.getText(), juce::String::formatted("%.1f", double(id.firmwareVersion)));
    EXPECT_EQ(d.bootLoaderValue.getText(), juce::String::formatted("%.1f", double(id.bootLoaderVersion)));
    EXPECT_EQ(d.connectionModeValue.getText(), c.connectionMode);
    EXPECT_EQ(d.connectionModeValue.findColour(juce::Label::textColourId), juce::Colour(c.modeColour));

    for (auto tab : {Tab::Curves, Tab::Assignments, Tab::Sensitivity, Tab::Timings, Tab::Misc})
    {
        EXPECT_TRUE(w.main().getPage(tab)->isEnabled()) << int(tab);
        EXPECT_NEAR(w.main().getPage(tab)->getAlpha(), 1.0f, 0.005f) << int(tab);
    }
    // connect() returns only once the full read has ended, so the overlay is gone by now.
    EXPECT_FALSE(w.main().isBusyOverlayShown()) << "the full read has ended";
    EXPECT_TRUE(w.boxes.empty());
}

// Only the Vexlink adapter tells the editor that the link is wireless: a keyboard's own BLE
// port is treated as its USB link once it has answered.
INSTANTIATE_TEST_SUITE_P(
    Models, ShellIdentification,
    ::testing::Values(ModelCase{"Tova37", "Tova37", "USB", true, false, "Tova37 connected", "USB Normal",
                                0xFFFFFFFF},
                      ModelCase{"Tova25,bl=1.6,fw=2.0", "Tova25", "USB", true, false, "Tova25 connected",
                                "USB Normal", 0xFFFFFFFF},
                      ModelCase{"Tova Air 37 USB", "Tova Air", "37 USB", true, true, "Tova Air 37 connected",
                                "USB Normal", 0xFFFFFFFF},
                      ModelCase{"Tova Air 25 BLE", "Tova Air", "25 USB", true, true, "Tova Air 25 connected",
                                "USB Normal", 0xFFFFFFFF},
                      ModelCase{"Vexlink", "Tova Air", "25 BLE", true, true, "Tova Air 25 connected",
                                "Wireless Bluetooth (Vexlink)", 0xFF0000FF},
                      // The boot loader names the model from 1.55 on: 1.5 keeps tab and panel at "Tova".
                      ModelCase{"Tova37,bl=1.5,fw=1.7", "Tova", "USB", true, false, "Tova connected",
                                "USB Normal", 0xFFFFFFFF},
                      // The first generation has no Misc. options and no Bluetooth.
                      ModelCase{"Tova,bl=1.4,fw=1.2", "Tova", "USB", false, false, "Tova connected",
                                "USB Normal", 0xFFFFFFFF}));

TEST(Shell, UnpluggingShowsNotConnectedAndGreysThePanels)
{
    Window w{"Tova Air 37 USB"};
    w.connect();
    w.main().showTab(Tab::Bluetooth);
    // The Bluetooth tab is put in front before the unplug, so the fallback to tab 0 can be checked
    // below.
    w.sims->unplug(0);
    w.ticks(2); // one keyboard scan finds the port gone

    ASSERT_FALSE(w.controller.isKeyboardConnected());
    auto& d = w.device();
    EXPECT_EQ(d.identityGroup.getText(), "Tova not connected");
    // A disconnected keyboard greys the title to this colour and turns the mode text white.
    EXPECT_EQ(d.identityGroup.findColour(juce::GroupComponent::textColourId), juce::Colour(0xFFF2F2F2));
    for (auto* value : {&d.serialValue, &d.firmwareValue, &d.bootLoaderValue, &d.connectionModeValue})
        EXPECT_EQ(value->getText(), "-");
    EXPECT_EQ(d.connectionModeValue.findColour(juce::Label::textColourId), juce::Colours::white);
    for (auto tab : {Tab::Curves, Tab::Assignments, Tab::Sensitivity, Tab::Timings, Tab::Misc})
    {
        EXPECT_FALSE(w.main().getPage(tab)->isEnabled()) << int(tab);
        EXPECT_NEAR(w.main().getPage(tab)->getAlpha(), 0.7f, 0.005f) << int(tab);
    }
    EXPECT_EQ(w.tabWidth(5), 0);
    EXPECT_EQ(w.tabWidth(6), 0);
    EXPECT_EQ(tabCaption(0, w.lookAndFeel().connectionView()).line1, "Tova");
    EXPECT_EQ(tabCaption(0, w.lookAndFeel().connectionView()).line2, "");
    EXPECT_EQ(w.main().getTabs().getCurrentTabIndex(), 0) << "a hidden tab does not stay in front";
    EXPECT_FALSE(d.keyboardChooser.isEnabled());
}

TEST(Shell, BusyOverlayBlanksTheTabBarWhileTheFullReadRuns)
{
    // With manual delivery, the simulator's answers wait until deliverPending(), so the test can
    // stop partway through the full read.
    Window w{{"Tova37"}, Window::Delivery::Manual};
    w.controller.tick(); // boot-loader scan
    w.controller.tick(); // keyboard scan: the identity request
    w.sims->deliverPending();
    w.controller.dispatchIncoming(); // identified: the full read starts
    ASSERT_TRUE(w.controller.isKeyboardConnected());
    // Only the first answer has been handled here, so the read has started but not finished.
    ASSERT_TRUE(w.controller.readAllInProgress);

    EXPECT_TRUE(w.main().isBusyOverlayShown());
    EXPECT_EQ(w.main().busyText(), "   Reading parameters...");
    for (auto tab : {Tab::Timings, Tab::Misc, Tab::Bluetooth})
        EXPECT_FALSE(w.main().getPage(tab)->isEnabled()) << int(tab);
    EXPECT_FALSE(w.device().keyboardChooser.isEnabled());

    // Later steps move the bar and keep the text.
    w.sims->deliverPending();
    // One more answer moves the progress above 0 while the text stays the same.
    w.controller.dispatchIncoming();
    EXPECT_GT(w.main().getBusyProgress(), 0.0);
    EXPECT_EQ(w.main().busyText(), "   Reading parameters...");

    // Settling handles every remaining answer. The read ends and the overlay, its text and its
    // progress are all cleared.
    w.settle();
    EXPECT_FALSE(w.main().isBusyOverlayShown());
    EXPECT_EQ(w.main().busyText(), "");
    EXPECT_EQ(w.main().getBusyProgress(), 0.0);
    EXPECT_TRUE(w.main().getTimingPanel()->isEnabled());
    EXPECT_TRUE(w.device().keyboardChooser.isEnabled());
}

TEST(Shell, HidingTheOverlayAfterAnUnplugLeavesThePanelsGreyed)
{
    Window w{{"Tova37"}, Window::Delivery::Manual};
    w.controller.tick();
    w.controller.tick();
    w.sims->deliverPending();
    w.controller.dispatchIncoming();
    ASSERT_TRUE(w.main().isBusyOverlayShown());

    // The keyboard disappears mid-read. Hiding the overlay by hand afterwards must not re-enable
    // panels, since no keyboard is connected.
    w.sims->unplug(0);
    w.ticks(2);
    w.main().hideBusyOverlay();
    EXPECT_FALSE(w.main().getTimingPanel()->isEnabled());
    EXPECT_NEAR(w.main().getTimingPanel()->getAlpha(), 0.7f, 0.005f);
}

TEST(Shell, ResetSerialIsKeptInTheSettingsFileUntilThatKeyboardReturns)
{
    Window w{"Tova37"};
    EXPECT_EQ(w.main().resetSerial(), "NoSerial");
    // The stored serial is that of the keyboard plugged here, before it is identified.
    w.main().storeResetSerial(w.keyboard().serial());
    {
        // Read straight from disk with default options. The file holds this one key and nothing
        // else.
        juce::PropertiesFile onDisk(w.settings.getFile(), {});
        EXPECT_EQ(onDisk.getValue("devToResetFromFwUpgrade"), w.keyboard().serial());
        EXPECT_EQ(onDisk.getAllProperties().size(), 1);
    }

    // Identifying the keyboard whose serial is stored removes the key from the file, and
    // resetSerial() goes back to "NoSerial".
    w.connect();
    juce::PropertiesFile onDisk(w.settings.getFile(), {});
    EXPECT_FALSE(onDisk.containsKey("devToResetFromFwUpgrade"));
    EXPECT_EQ(w.main().resetSerial(), "NoSerial");
}

TEST(Shell, AnotherKeyboardLeavesTheResetSerialAlone)
{
    Window w{"Tova37"};
    // This serial differs from the plugged keyboard's, so identification leaves it in place.
    w.main().storeResetSerial("0123456789ABCDEF01234567");
    w.connect();
    EXPECT_EQ(w.main().resetSerial(), "0123456789ABCDEF01234567");
}

TEST(Shell, RegistersFindTheirOwningPanel)
{
    struct Case
    {
        const char* simulated;
        bool miscOwned; // the misc word has an owner only above boot loader 1.5
    };
    for (const auto& c : {Case{"Tova37", true}, Case{"Tova25,bl=1.5,fw=1.7", false}})
    {
        Window w{c.simulated};
        w.connect();
        const auto& map = w.controller.map();
        // Each timing register must map to this same panel, seen through its RegisterOwner base.
        auto* timings = dynamic_cast<RegisterOwner*>(w.main().getTimingPanel());
        ASSERT_NE(timings, nullptr);
        for (auto reg :
             {map.regNoteToNoteLockTime, map.regNoteOnToNoteOffTime, map.regNoteToAftertouchLockTime,
              map.regAftertouchPeriodTime, map.regModPitchPeriodTime, map.regSmoothNoteTriggerTime})
            EXPECT_EQ(w.main().ownerForRegister(reg), timings) << c.simulated << " " << int(reg);
        // Both maps contain the misc register, but it has an owner only on the model with the
        // newer boot loader.
        ASSERT_NE(map.regMiscOptions, kAbsent) << c.simulated;
        EXPECT_EQ(w.main().ownerForRegister(map.regMiscOptions),
                  c.miscOwned ? dynamic_cast<RegisterOwner*>(w.main().getMiscPanel()) : nullptr)
            << c.simulated;
        // registerCount lies one past the last index and -1 lies below the first, so neither has
        // an owner.
        EXPECT_EQ(w.main().ownerForRegister(map.registerCount), nullptr) << "outside the map";
        EXPECT_EQ(w.main().ownerForRegister(-1), nullptr);
    }
}

TEST(Shell, ClosingTheWindowReleasesTheControllerAndTheLookAndFeel)
{
    // Declared outside the block so that it outlives the content it is wired to.
    MidiController controller;
    {
        MainContent::Options options;
        options.controller = &controller;
        // No ports are given, because this test only builds and destroys the content.
        options.startDetection = false;
        juce::TemporaryFile settings;
        options.settingsFile = settings.getFile();
        MainContent content(options);
        // While the content exists, its custom look and feel is the default.
        EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &content.getLookAndFeelCustom());
    }
    // Once the content is destroyed, the default look and feel is no longer the custom one.
    EXPECT_EQ(dynamic_cast<LookAndFeelCustom*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    // These calls run against a controller whose window has been destroyed.
    controller.tick(); // reaches no window any more
    controller.resetConnection(true);
}

TEST(Shell, BootLoaderShowsItsModeAndKeepsTheParameterPanelsGreyed)
{
    Window w{"ZAN BL,bl=1.6,fw=2.1"};
    // Scans alternate between boot loader and keyboard, so up to four ticks are allowed to find
    // the boot loader.
    for (int i = 0; i < 4 && !w.controller.isBootLoaderConnected(); ++i)
        w.ticks(1);
    ASSERT_TRUE(w.controller.isBootLoaderConnected());

    auto& d = w.device();
    EXPECT_EQ(d.connectionModeValue.getText(), "USB Boot Loader");
    EXPECT_EQ(d.connectionModeValue.findColour(juce::Label::textColourId), kOrange);
    EXPECT_EQ(d.serialValue.getText(), w.keyboard().serial());
    for (auto tab : {Tab::Curves, Tab::Assignments, Tab::Sensitivity, Tab::Timings, Tab::Misc})
    {
        EXPECT_FALSE(w.main().getPage(tab)->isEnabled()) << int(tab);
        EXPECT_NEAR(w.main().getPage(tab)->getAlpha(), 0.7f, 0.005f) << int(tab);
    }
    // Only the identity request is sent: in boot-loader mode no full read follows.
    EXPECT_EQ(w.controller.requestCount(), 1) << "a boot loader is identified, never read";
    EXPECT_TRUE(w.boxes.empty());
}

} // namespace tova::test
