/*
 * Hosts the editor window: a tab component with nine pages, a black strip and progress bar that
 * cover the tab bar while the keyboard is busy, the custom look and feel, the settings file and
 * the online services. It is also the controller's host for connection, transfer, firmware,
 * Bluetooth and chooser callbacks, which it turns into calls on the pages. Pages are found by tab
 * index through dynamic_cast, so a getter returns null when the page there is not of the expected
 * type. Construction builds pages, links them, installs the look and feel, opens settings and
 * attaches the controller last; destruction detaches the controller before the pages go.
 */
#include "app/MainContent.h"

#include "app/LookAndFeelCustom.h"
#include "app/PageClasses.h"
#include "app/SettingsFileCheck.h"
#include "core/Palette.h"
#include "core/RegisterGroup.h"
#include "core/ServerRequests.h"
#include "device/MidiController.h"
#include "maintenance/UserSelectTovaClass.h"
#include "online/FileDownloadThread.h"
#include "online/ServerAddress.h"
#include "online/UsageReporter.h"

namespace tova
{

class MainContent::TabbedComponentVirtual : public juce::TabbedComponent
{
public:
    // Forwards each change of the current tab to its MainContent, which loads or notifies the page
    // being shown.
    explicit TabbedComponentVirtual(MainContent& o)
        : TabbedComponent(juce::TabbedButtonBar::TabsAtTop), owner(o)
    {
    }

    void currentTabChanged(int newIndex, const juce::String&) override { owner.currentTabChanged(newIndex); }

private:
    MainContent& owner;
};

// The words of a register whose page does not turn them into controls: kept in the register
// image, so that reads, presets and writes still carry them unchanged.
class MainContent::ImageOwner : public RegisterOwner
{
public:
    explicit ImageOwner(MainContent& o) : owner(o) {}

    // Copies a successful read into the controller's register image, clamped to the image size: a
    // 12-word reply into an 8-word image copies 8, and a negative count copies none. A failed read
    // (non-zero code), null data or a missing controller leaves the image as it was.
    void parameterReceived(int registerIndex, const uint32_t* values, int words, int code) override
    {
        if (code != 0 || values == nullptr || !owner.hasController())
            return;
        auto& image = owner.controller().registerImage[size_t(registerIndex)];
        std::copy_n(values, juce::jlimit(0, int(image.size()), words), image.begin());
    }
    // Writes need no follow-up for registers held only in the image.
    void parameterWritten(int, int) override {}
    // Supplies a write with the image's words, as many as the map gives for the register, and
    // returns that count.
    int valueForRegister(int registerIndex, uint32_t* values) override
    {
        auto& midi = owner.controller();
        const int words = midi.map().registerLength[size_t(registerIndex)];
        std::copy_n(midi.registerImage[size_t(registerIndex)].begin(), words, values);
        return words;
    }

private:
    MainContent& owner;
};

namespace
{
constexpr juce::uint32 kTabColour = 0xFFE5E5E5;
// Captions are listed in tab order. getPage indexes pages by int(Tab), so this order and the
// addTab calls in the constructor must follow the Tab enum.
constexpr const char* kTabNames[kTabCount] = {"Tova",       "Velocity Curves", "Assignments", "Sensitivity",
                                              "Timings",    "Misc.",           "Bluetooth",   "Help",
                                              "ZAN Website"};
// The settings key under which storeResetSerial keeps a serial; resetSerial reads it and
// clearResetSerial removes it.
constexpr const char* kResetSerialKey = "devToResetFromFwUpgrade";

juce::PropertiesFile::Options settingsOptions()
{
    // Shared by the default-file lookup, the explicit-file case and ApplicationProperties, so all
    // three use the same application name and folder.
    juce::PropertiesFile::Options options;
    options.applicationName = "TovaPlus";
    options.osxLibrarySubFolder = "Application Support";
    return options;
}
} // namespace

// Delegates with default options: default settings file, the shared controller, no port backend
// override.
MainContent::MainContent() : MainContent(Options{}) {}

MainContent::MainContent(const Options& options)
{
    setName("mainContent");

    // 1. The tab host and its nine pages, in tab order.
    tabs = std::make_unique<TabbedComponentVirtual>(*this);
    // The bar depth equals the look and feel's kTabHeight, the height its tab pictures and caption
    // layout assume.
    tabs->setTabBarDepth(LookAndFeelCustom::kTabHeight);
    tabs->setOutline(0);
    tabs->setIndent(0);
    addAndMakeVisible(*tabs);
    const juce::Colour tabColour(kTabColour);
    // Passing true gives each page to the tab component, so resetting tabs deletes all nine pages.
    tabs->addTab(kTabNames[0], tabColour, new TovaClass(this), true);
    tabs->addTab(kTabNames[1], tabColour, new VelocityCurvesClass(this), true);
    tabs->addTab(kTabNames[2], tabColour, new AssignmentsClass(this), true);
    tabs->addTab(kTabNames[3], tabColour, new SensitivityClass(this), true);
    tabs->addTab(kTabNames[4], tabColour, new TimingClass(this), true);
    tabs->addTab(kTabNames[5], tabColour, new MiscClass(this), true);
    tabs->addTab(kTabNames[6], tabColour, new BluetoothClass(this), true);
    tabs->addTab(kTabNames[7], tabColour, new WebBrowserClass(this, WebBrowserClass::Page::Help), true);
    tabs->addTab(kTabNames[8], tabColour, new WebBrowserClass(this, WebBrowserClass::Page::Website), true);

    // Created before linkPanels and before any controller callback, since ownerForRegister can
    // return it.
    imageOwner = std::make_unique<ImageOwner>(*this);
    linkPanels();

    // 2. The strip that blanks the tab bar while the keyboard is busy, so no page can be chosen.
    labelHideTab = std::make_unique<juce::Label>("labelHideTab", juce::String());
    labelHideTab->setFont(arialFont(14.0f, juce::Font::italic));
    labelHideTab->setJustificationType(juce::Justification::centredLeft);
    labelHideTab->setEditable(false, false, false);
    labelHideTab->setColour(juce::Label::backgroundColourId, juce::Colour(0xFF000000));
    labelHideTab->setColour(juce::Label::textColourId, juce::Colour(0xFFF4F4F4));
    labelHideTab->setColour(juce::TextEditor::textColourId, juce::Colours::black);
    labelHideTab->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
    labelHideTab->setColour(juce::TextEditor::highlightColourId, juce::Colour(0x00000000));
    // Added hidden; the busy overlay shows it.
    addChildComponent(*labelHideTab);

    // 3. The busy progress bar.
    progressBar = std::make_unique<juce::ProgressBar>(busyProgress);
    progressBar->setName("new component");
    addChildComponent(*progressBar);

    // 4. The look and feel, for this window and every other top-level one.
    lookAndFeel = std::make_unique<LookAndFeelCustom>();
    lookAndFeel->setOwner(this);
    // Made the global default so dialogs and other top-level windows share it. Clearing the
    // typeface cache drops faces resolved before getTypefaceForFont could swap Arial. Every
    // existing desktop window, counted down, is then told its look and feel changed.
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
    juce::Typeface::clearTypefaceCache();
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* c = juce::Desktop::getInstance().getComponent(i))
            c->sendLookAndFeelChange();

    // 5.
    setSize(980, 680);

    // 6. The settings file, checked before the XML reader sees it.
    const auto settingsCheck = checkSettingsFile(
        options.settingsFile != juce::File() ? options.settingsFile : settingsOptions().getDefaultFile());
    // The warning is posted to the event loop so it appears once the window exists; the
    // SafePointer drops it if this component is deleted first.
    if (settingsCheck.message.isNotEmpty())
        juce::MessageManager::callAsync(
            [safe = juce::Component::SafePointer<MainContent>(this), text = settingsCheck.message]
            {
                if (safe != nullptr)
                    safe->showMessageBox(MessageIcon::Warning, "Tova Info", text);
            });
    // A refused file that could not be moved aside stays unopened: no settings this run.
    if (!settingsCheck.openable)
        settingsFile = nullptr;
    else if (options.settingsFile != juce::File())
    {
        // An explicit file is owned here; in the other branch ApplicationProperties owns the file
        // and settingsFile only borrows it. Without a file, settingsFile stays null and every
        // setting reads as empty.
        ownSettingsFile = std::make_unique<juce::PropertiesFile>(options.settingsFile, settingsOptions());
        settingsFile = ownSettingsFile.get();
    }
    else
    {
        settings = std::make_unique<juce::ApplicationProperties>();
        settings->setStorageParameters(settingsOptions());
        settingsFile = settings->getUserSettings();
    }

    // The bar's background is orange.
    progressBar->setColour(juce::ProgressBar::backgroundColourId, juce::Colour(palette::kOrange));
    // The online services: the server from the command line or the settings, the usage log unless
    // turned off there.
    const auto setting = [this](const char* key) -> juce::String
    { return settingsFile != nullptr ? settingsFile->getValue(key) : juce::String(); };
    // This value is stored before firmwareServerBase() is called. The base that call returns is
    // then handed to the Bluetooth page, the usage reporter and both web pages.
    serverSettingValue() = setting("serverAddress");
    const auto server = firmwareServerBase();
    if (auto* bluetooth = getBluetoothPanel())
        bluetooth->setServerBase(server);
    // The reporter receives the stored setting and reports problems through showMessageBox, so a
    // messageBoxHook sees them too.
    usageReporter =
        std::make_unique<UsageReporter>(server, setting(UsageReporter::kSettingKey),
                                        [this](const juce::String& title, const juce::String& text)
                                        { showMessageBox(MessageIcon::Warning, title, text); });
    for (auto* page : {getHelpPage(), getWebsitePage()})
        page->setServerBase(server);

    // 7. The controller: this component is its host from now on.
    if (options.controller != nullptr)
        midi = options.controller;
    else
    {
        // The shared controller is owned by this component and deleted in the destructor; an
        // injected one is only borrowed.
        midi = &MidiController::getInstance();
        ownsController = true;
    }
    if (options.ports != nullptr)
        midi->setPortBackend(options.ports);
    // This component takes every role except the chooser before refreshConnectionState and
    // detection start, so callbacks raised by detection already reach it. The chooser role goes to
    // the device page.
    midi->setConnectionRole(this);
    midi->setTransferRole(this);
    midi->setReporterRole(this);
    midi->setFirmwareRole(this);
    midi->setBluetoothRole(this);
    midi->setChooserRole(getDevicePanel());
    midi->isWindowsXP = getDevicePanel() != nullptr && getDevicePanel()->isWindowsXP;
    refreshConnectionState();
    if (options.startDetection)
        midi->startDetection();
}

// Teardown order: stop the product-name download, close the device-type dialog, save settings,
// detach and possibly delete the controller, drop pages and overlays, then clear the default look
// and feel before deleting it.
MainContent::~MainContent()
{
    // Destroyed first, while the members its completion callback uses still exist.
    productNameThread.reset();
    if (deviceTypeWindow != nullptr)
        delete deviceTypeWindow.getComponent();
    // Saved while settingsFile still points into settings or ownSettingsFile, both released just
    // below.
    if (settingsFile != nullptr)
        settingsFile->saveIfNeeded();
    if (settings != nullptr)
        settings->closeFiles();
    settingsFile = nullptr;
    ownSettingsFile.reset();

    // The controller goes before the pages: it closes the ports, and nothing it does afterwards
    // reaches a page that is gone.
    midi->setHost(nullptr);
    if (ownsController)
        MidiController::deleteInstance();
    midi = nullptr;

    tabs.reset();
    labelHideTab.reset();
    progressBar.reset();

    // Cleared before deletion so no component keeps a default that points at a freed object.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    lookAndFeel.reset();
}

//==============================================================================
juce::Component* MainContent::getPage(Tab tab) const
{
    // Returns null before the tab component exists; JUCE also returns null for an index with no
    // page.
    return tabs != nullptr ? tabs->getTabContentComponent(int(tab)) : nullptr;
}

TovaClass* MainContent::getDevicePanel() const
{
    return dynamic_cast<TovaClass*>(getPage(Tab::Device));
}
VelocityCurvesClass* MainContent::getCurvesPanel() const
{
    return dynamic_cast<VelocityCurvesClass*>(getPage(Tab::Curves));
}
AssignmentsClass* MainContent::getAssignmentsPanel() const
{
    return dynamic_cast<AssignmentsClass*>(getPage(Tab::Assignments));
}
// Returns null when there is no Assignments page.
const AssignmentTable* MainContent::keyboardAssignments() const
{
    auto* assignments = getAssignmentsPanel();
    return assignments != nullptr ? &assignments->keyboardCopy() : nullptr;
}

SensitivityClass* MainContent::getSensitivityPanel() const
{
    return dynamic_cast<SensitivityClass*>(getPage(Tab::Sensitivity));
}
TimingClass* MainContent::getTimingPanel() const
{
    return dynamic_cast<TimingClass*>(getPage(Tab::Timings));
}
MiscClass* MainContent::getMiscPanel() const
{
    return dynamic_cast<MiscClass*>(getPage(Tab::Misc));
}
BluetoothClass* MainContent::getBluetoothPanel() const
{
    return dynamic_cast<BluetoothClass*>(getPage(Tab::Bluetooth));
}
WebBrowserClass* MainContent::getHelpPage() const
{
    return dynamic_cast<WebBrowserClass*>(getPage(Tab::Help));
}
WebBrowserClass* MainContent::getWebsitePage() const
{
    return dynamic_cast<WebBrowserClass*>(getPage(Tab::Website));
}

juce::TabbedComponent& MainContent::getTabs() const
{
    return *tabs;
}
LookAndFeelCustom& MainContent::getLookAndFeelCustom() const
{
    return *lookAndFeel;
}
bool MainContent::isTabShown(Tab tab) const
{
    // Reads the flags the look and feel recorded at its last tab-width computation. Only Misc and
    // Bluetooth can be hidden; every other tab counts as shown.
    if (tab == Tab::Misc)
        return lookAndFeel->miscTabShown;
    if (tab == Tab::Bluetooth)
        return lookAndFeel->bluetoothTabShown;
    return true;
}

void MainContent::showTab(Tab tab)
{
    // A hidden tab's page would show under no tab at all: the device page stands in for it.
    tabs->setCurrentTabIndex(int(isTabShown(tab) ? tab : Tab::Device));
}

//==============================================================================
// Busy overlay

void MainContent::showTransferProgress(int queuePosition)
{
    // The fraction of the queue done: position 3 of a 12-entry queue gives 0.25, and an empty
    // queue gives 0 instead of dividing by zero. Only the first call of a busy period builds the
    // overlay; later calls only move the bar.
    busyProgress = midi->queueLength > 0 ? double(queuePosition) / double(midi->queueLength) : 0.0;
    if (progressBar->isVisible())
        return;

    disablePanels();
    setPanelsEnabled(false);
    // Reads are checked before writes, so the text names a read whenever a read flag is set.
    if (midi->readInProgress || midi->readAllInProgress)
        busyBarText = "   Reading parameters...";
    else if (midi->writeInProgress)
        busyBarText = "   Updating parameters...";
    else
        busyBarText = "   Progress...";
    progressBar->setTextToDisplay(busyBarText);
    labelHideTab->setVisible(true);
    progressBar->setVisible(true);
    // The strip comes forward first and the bar second, leaving the bar on top; false keeps
    // keyboard focus where it was.
    labelHideTab->toFront(false);
    progressBar->toFront(false);
}

void MainContent::showPedalCalibrationProgress(int sampleCount)
{
    // Calibration counts toward 120 samples, so 60 samples show half. Unlike transfers, the
    // parameter pages are not greyed; the Sensitivity page switches to its calibration view
    // instead.
    busyProgress = sampleCount / 120.0;
    if (progressBar->isVisible())
        return;

    disablePanels();
    if (auto* sensitivity = getSensitivityPanel())
        sensitivity->startPedalCalibrationView();
    busyBarText = sampleCount == 0 ? "Waiting for pedal data ..." : "Expression pedal calibration ...";
    progressBar->setTextToDisplay(busyBarText);
    labelHideTab->setVisible(true);
    progressBar->setVisible(true);
    labelHideTab->toFront(false);
    progressBar->toFront(false);
}

void MainContent::hideBusyOverlay()
{
    // Undoes both overlay kinds. Pages regain their enabled look only if a keyboard is connected,
    // through setPanelsEnabled.
    busyProgress = 0.0;
    progressBar->setVisible(false);
    labelHideTab->setVisible(false);
    busyBarText.clear();
    progressBar->setTextToDisplay({});
    enablePanels();
    setPanelsEnabled(true);
}

bool MainContent::isBusyOverlayShown() const
{
    return progressBar->isVisible();
}
juce::String MainContent::busyText() const
{
    // Empty whenever no overlay is shown, whatever text was last set.
    return progressBar->isVisible() ? busyBarText : juce::String();
}

void MainContent::disablePanels()
{
    // Touches only the device and Bluetooth buttons; greying whole pages is setPanelsEnabled's
    // job.
    if (auto* device = getDevicePanel())
        device->disableButtons();
    if (auto* bluetooth = getBluetoothPanel())
        bluetooth->disableButtons();
}

void MainContent::enablePanels()
{
    // The device buttons are recomputed from the controller's state rather than all switched on.
    if (auto* device = getDevicePanel())
        device->updateButtonStates();
    if (auto* bluetooth = getBluetoothPanel())
        bluetooth->enableButtons();
}

void MainContent::setPanelsEnabled(bool enabled)
{
    // Un-greying never enables a panel that has no keyboard to edit.
    const bool on = enabled && midi->isKeyboardConnected();
    // The device and web pages are never greyed.
    for (auto tab :
         {Tab::Sensitivity, Tab::Timings, Tab::Assignments, Tab::Curves, Tab::Misc, Tab::Bluetooth})
        if (auto* page = getPage(tab))
            setPanelEnabledLook(*page, on);
}

//==============================================================================
// Settings

void MainContent::storeResetSerial(const juce::String& serial)
{
    // Does nothing without a settings file. Otherwise the value is written to disk at once, so it
    // survives a restart.
    if (settingsFile == nullptr)
        return;
    juce::PropertySet values;
    values.setValue(kResetSerialKey, serial);
    settingsFile->addAllPropertiesFrom(values);
    settingsFile->saveIfNeeded();
}

juce::String MainContent::resetSerial()
{
    // "NoSerial" is returned both when no settings file is open and when the key is absent.
    if (settingsFile == nullptr || !settingsFile->containsKey(kResetSerialKey))
        return "NoSerial";
    return settingsFile->getValue(kResetSerialKey, "NoSerial");
}

void MainContent::clearResetSerial()
{
    // Does nothing without a settings file; otherwise the removal is saved at once.
    if (settingsFile == nullptr)
        return;
    settingsFile->removeValue(kResetSerialKey);
    settingsFile->saveIfNeeded();
}

//==============================================================================
// Controller host

RegisterOwner* MainContent::ownerForRegister(int index)
{
    // A page that does not turn its registers into controls yet keeps their words in the image.
    auto ownerOn = [this](Tab tab) -> RegisterOwner*
    {
        // A page that implements RegisterOwner gets its registers; any other page's registers go
        // to imageOwner, which keeps the words unchanged.
        if (auto* page = dynamic_cast<RegisterOwner*>(getPage(tab)))
            return page;
        return imageOwner.get();
    };
    // The controller's map and identity decide each register's group. A Timings register, for
    // example, goes to the Timings page; a register in no group gets null, meaning no owner.
    switch (registerGroup(midi->map(), midi->identity(), index))
    {
    case RegisterGroup::Timings:
        return ownerOn(Tab::Timings);
    case RegisterGroup::Misc:
        return ownerOn(Tab::Misc);
    case RegisterGroup::Sensitivity:
        return ownerOn(Tab::Sensitivity);
    case RegisterGroup::Assignments:
        return ownerOn(Tab::Assignments);
    case RegisterGroup::Curves:
        return ownerOn(Tab::Curves);
    case RegisterGroup::None:
        break;
    }
    return nullptr;
}

void MainContent::refreshConnectionState()
{
    auto* device = getDevicePanel();
    auto* bluetooth = getBluetoothPanel();
    const bool keyboard = midi->isKeyboardConnected();
    const bool bootLoader = midi->isBootLoaderConnected();
    // Air counts only for a keyboard in normal mode, so boot-loader mode and no connection are
    // both treated as non-Air.
    const bool air = keyboard && midi->identity().isAir;

    // 1-2. The device panel. In boot-loader mode its progress area stays: an upgrade may be running.
    if (device != nullptr)
    {
        // Device info shows in either mode; only a disconnected state shows the not-connected
        // view.
        if (keyboard || bootLoader)
            device->showDeviceInfo();
        else
            device->showNotConnected();
        if (!bootLoader)
            device->hideProgressArea();
        device->updateButtonStates();
    }
    if (bluetooth != nullptr)
        bluetooth->refreshStatus();

    // 3. The parameter panels edit a keyboard in normal mode only.
    for (auto tab : {Tab::Timings, Tab::Sensitivity, Tab::Assignments, Tab::Curves, Tab::Misc})
        if (auto* page = getPage(tab))
            setPanelEnabledLook(*page, keyboard);

    // 4.
    if (bluetooth != nullptr)
    {
        // Bluetooth buttons follow the keyboard, independently of the page's enabled look set
        // further down.
        if (keyboard)
            bluetooth->enableButtons();
        else
            bluetooth->disableButtons();
    }

    // 5. Layout for the model.
    if (auto* p = getSensitivityPanel())
        p->layoutForModel();
    if (auto* p = getAssignmentsPanel())
        p->layoutForModel();
    if (auto* p = getCurvesPanel())
        p->layoutForModel();
    if (auto* p = getMiscPanel())
        p->applyFirmwareLevel();

    // 6.
    if (bluetooth != nullptr)
    {
        // The not-available notice shows for every non-Air state, including no keyboard at all.
        bluetooth->setNotAvailableShown(!air);
        bluetooth->setAirModel(air);
    }

    // 7. The tab bar: captions, and which tabs are shown.
    auto& bar = tabs->getTabbedButtonBar();
    // Captions come from the connection view at paint time, so each button is repainted.
    // bar.resized() then recomputes widths, and with them the visibility flags that the check
    // below reads; that order matters.
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* button = bar.getTabButton(i))
            button->repaint();
    bar.resized();
    // A hidden tab cannot stay the current one.
    if (!isTabShown(Tab(tabs->getCurrentTabIndex())))
        showTab(Tab::Device);
}

// Identification needs no work here; the layout follows through refreshConnectionState.
void MainContent::keyboardIdentified() {}

void MainContent::fullReadFinished()
{
    // The Assignments tab derives its global options, then has the curves tab show the shared
    // curve (or the model's default one).
    if (auto* assignments = getAssignmentsPanel())
        assignments->fullReadFinished();
    // A usage log goes out after every completed full read.
    usageReporter->sendUsageLog(*midi);
}

void MainContent::showMessageBox(MessageIcon icon, const juce::String& title, const juce::String& text)
{
    // When a hook is set, it replaces the dialog entirely.
    if (messageBoxHook)
    {
        messageBoxHook(icon, title, text);
        return;
    }
    // Any icon other than Info or Question becomes a warning.
    const auto type = icon == MessageIcon::Info       ? juce::MessageBoxIconType::InfoIcon
                      : icon == MessageIcon::Question ? juce::MessageBoxIconType::QuestionIcon
                                                      : juce::MessageBoxIconType::WarningIcon;
    juce::AlertWindow::showMessageBoxAsync(type, title, text);
}

void MainContent::setStatusText(const juce::String& text, juce::uint32 colour)
{
    if (auto* device = getDevicePanel())
        device->setStatusText(text, juce::Colour(colour));
}

void MainContent::updateButtonStates()
{
    if (auto* device = getDevicePanel())
        device->updateButtonStates();
}

void MainContent::factoryResetAfterUpgrade()
{
    // The reset's completion reads everything back; a reset that could not be sent leaves the
    // usual full read to show the keyboard as it is.
    auto* device = getDevicePanel();
    if (device == nullptr || device->resetToFactory() != 0)
        midi->readAllRegisters();
}

void MainContent::resetDone(int status)
{
    if (auto* device = getDevicePanel())
        device->resetDone(status);
}

void MainContent::assignmentsResetResult(int status)
{
    if (auto* assignments = getAssignmentsPanel())
        assignments->assignmentsResetResult(status);
}

void MainContent::transferFinished(TransferKind kind, int code, int registerIndex)
{
    // Only write completions matter here; they go to the device page's presets.
    if (kind != TransferKind::Write)
        return;
    if (auto* device = getDevicePanel())
        device->presets.writeFinished(code, registerIndex);
}

//==============================================================================
// Pages working together

void MainContent::linkPanels()
{
    // Links the Assignments and Curves pages in both directions through callbacks that capture raw
    // page pointers. The pages belong to the tab component, so the links last as long as it does.
    auto* assignments = getAssignmentsPanel();
    auto* curves = getCurvesPanel();
    if (assignments != nullptr && curves != nullptr)
    {
        auto& toCurves = assignments->curves;
        // Reports whether the curves page is editing the aftertouch curve rather than key curves.
        toCurves.editingAftertouchCurve = [curves] { return curves->mode() == CurveMode::Aftertouch; };
        toCurves.showKeyCurve = [curves](int curve)
        {
            // A key curve is shown only while the curves page edits keys, so an aftertouch view is
            // not switched away.
            if (curves->mode() == CurveMode::Keys)
                curves->selectCurve(curve);
        };
        toCurves.showAftertouchFollows = [curves](int follows)
        {
            if (curves->mode() == CurveMode::Aftertouch)
                curves->selectCurve(follows != 0 ? kAftertouchUserSlot : kAftertouchLinearSlot);
        };
        // Points at the first key-curve slot; kOnOffSlot's curve gives the on/off value from its
        // first point.
        toCurves.userCurves = [curves] { return &curves->curves().curve(CurveMode::Keys, 0); };
        toCurves.onOffValue = [curves]
        { return int(curves->curves().curve(CurveMode::Keys, kOnOffSlot)[0]); };

        CurveAssignmentsLink toAssignments;
        toAssignments.globalCurvesOn = [assignments]
        { return assignments->globalCurveToggle().getToggleState(); };
        toAssignments.applyGlobalCurve = [assignments](int slot)
        { return assignments->applyCurveToAllKeys(slot); };
        toAssignments.sharedKeyCurve = [assignments] { return assignments->sharedKeyCurve(); };
        toAssignments.aftertouchFollowsCurve = [assignments]
        { return assignments->aftertouchFollowsToggle().getToggleState(); };
        toAssignments.setAftertouchFollowsCurve = [assignments](bool on)
        { assignments->setAftertouchFollows(on); };
        toAssignments.curvesChanged = [assignments] { assignments->curvesChanged(); };
        // The reverse link is moved into the curves page, which calls back into Assignments
        // through it.
        curves->setAssignmentsLink(std::move(toAssignments));
    }

    if (auto* device = getDevicePanel())
    {
        // The factory reset's steps call back into this component to disable, re-enable and reset
        // page views.
        auto& steps = device->factoryReset.steps;
        steps.disablePanels = [this] { disablePanels(); };
        steps.enablePanels = [this] { enablePanels(); };
        steps.resetPanelViews = [this] { resetPanelViews(); };
    }
}

void MainContent::resetPanelViews()
{
    auto* assignments = getAssignmentsPanel();
    // The global options, the gain editing, the picture's selected control and the selectors.
    if (assignments != nullptr)
        assignments->factoryResetView();
    if (auto* sensitivity = getSensitivityPanel())
        sensitivity->factoryResetDone();
    // The curves tab shows the model's default curve; the read-back that follows redraws it.
    if (auto* curves = getCurvesPanel(); curves != nullptr && curves->mode() == CurveMode::Keys)
        curves->selectCurve(midi->map().defaultCurveIndex);
}

void MainContent::connectionReset()
{
    // The reporter and the Bluetooth page both forget per-connection state.
    usageReporter->connectionReset();
    if (auto* bluetooth = getBluetoothPanel())
        bluetooth->connectionReset();
}

void MainContent::markHelpPageNotLoaded()
{
    getHelpPage()->markNotLoaded();
}

void MainContent::bluetoothUpdateStarted()
{
    // Everything is disabled and greyed first; the Bluetooth page is then un-greyed so its
    // progress stays readable.
    disablePanels();
    setPanelsEnabled(false);
    if (auto* bluetooth = getBluetoothPanel())
    {
        // The page shows the update's progress: only its buttons are disabled.
        setPanelEnabledLook(*bluetooth, true);
        bluetooth->updateStarted();
    }
}

void MainContent::bluetoothStatus(const juce::String& text, juce::uint32 colour)
{
    if (auto* bluetooth = getBluetoothPanel())
        bluetooth->setStatusText(text, colour);
}

void MainContent::bluetoothProgress(int sent, int total)
{
    if (auto* bluetooth = getBluetoothPanel())
        bluetooth->showProgrammingProgress(sent, total);
}

void MainContent::bluetoothResultStatus(const juce::String& line, juce::uint32 colour, bool success)
{
    if (auto* bluetooth = getBluetoothPanel())
        bluetooth->showResultStatus(line, colour, success);
}

void MainContent::showBluetoothResult(const juce::String& text)
{
    // Without a Bluetooth page, the result falls back to an info box.
    if (auto* bluetooth = getBluetoothPanel())
        bluetooth->showResultBox(text);
    else
        showMessageBox(MessageIcon::Info, "Tova Info", text);
}

void MainContent::bluetoothUpdateEnded()
{
    // The reverse of bluetoothUpdateStarted: pages regain their look only with a keyboard
    // connected, then buttons are restored.
    setPanelsEnabled(true);
    enablePanels();
}

void MainContent::bluetoothInfoReceived(const juce::String& serial, const juce::String& firmwareVersion,
                                        const juce::String& stackVersion)
{
    if (auto* bluetooth = getBluetoothPanel())
        bluetooth->showBleInfo(serial, firmwareVersion, stackVersion);
}

void MainContent::bluetoothConnectionReceived(int intervalMin, int intervalMax, int intervalCurrent,
                                              int statusFlags)
{
    if (auto* bluetooth = getBluetoothPanel())
        bluetooth->showConnectionState({intervalMin, intervalMax, intervalCurrent, statusFlags});
}

void MainContent::hideDoNotDisconnect()
{
    if (auto* device = getDevicePanel())
        device->hideDoNotDisconnect();
}

void MainContent::bootLoaderIdentified()
{
    if (auto* device = getDevicePanel())
        device->firmwareUpdate().bootLoaderIdentified();
}

void MainContent::pressFirmwareUpgradeButton()
{
    if (auto* device = getDevicePanel())
        device->pressCheckFirmware();
}

void MainContent::chooseDeviceType(const juce::String& serial)
{
    // Any earlier lookup is destroyed first, so at most one runs at a time.
    productNameThread.reset();
    auto thread = std::make_unique<FileDownloadThread>(
        "TovaProductNameThread", productNameRequest(firmwareServerBase(), serial), this,
        [this](const DownloadResult& r) {
            // A failed or empty reply still opens the dialog, with kUnknownProductName as the
            // product name.
            openDeviceTypeDialog(r.ok() && r.body.getSize() > 0 ? r.text()
                                                                : juce::String(kUnknownProductName));
        },
        size_t(4096));
    thread->startThread();
    // Kept only after it has started, and destroyed by the next call or by the destructor.
    productNameThread = std::move(thread);
}

void MainContent::openDeviceTypeDialog(const juce::String& productName)
{
    // At most one dialog window exists; an open one is deleted before the new content is built.
    if (deviceTypeWindow != nullptr)
        delete deviceTypeWindow.getComponent();
    auto content = std::make_unique<UserSelectTovaClass>();
    auto* dialog = content.get();
    content->onChoice = [this](int keyCount, bool isAir)
    {
        // Every choice immediately sets the model and refreshes the whole window for it.
        midi->chooseModel(keyCount, isAir);
        refreshConnectionState();
    };
    content->onContinue = [this, dialog]
    {
        if (auto* device = getDevicePanel())
            device->pressCheckFirmware();
        if (auto* window = dialog->findParentComponentOfClass<juce::DialogWindow>())
        {
            // Closes the window with modal result 1234.
            window->exitModalState(1234);
            // Without a compositing window manager the area the dialog covered is not always
            // exposed again once it closes: the window draws it anew.
            juce::Timer::callAfterDelay(100,
                                        [safe = juce::Component::SafePointer<MainContent>(this)]
                                        {
                                            if (safe != nullptr)
                                                safe->repaint();
                                        });
        }
        else
            juce::MessageManager::callAsync(
                [safe = juce::Component::SafePointer<MainContent>(this)]
                {
                    // Released on a later message because this lambda belongs to the content;
                    // deleting it inside its own callback would destroy the running function.
                    if (safe != nullptr)
                        safe->unshownDeviceTypeContent.reset();
                });
    };
    // Points at the content whether or not it gets a window.
    deviceTypeContent = dialog;
    // With deviceTypeDialogInWindow false, the content is kept unshown and only preselected, so
    // its choices can be made without a window.
    if (!deviceTypeDialogInWindow)
    {
        unshownDeviceTypeContent = std::move(content);
        dialog->preselect(productName);
        return;
    }
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Tova";
    // The window takes ownership of the content; deviceTypeWindow tracks the window that
    // launchAsync returns.
    options.content.setOwned(content.release());
    options.componentToCentreAround = this;
    options.useNativeTitleBar = false;
    options.resizable = false;
    deviceTypeWindow = options.launchAsync();
    // Preselecting after launch fills the window's choices from the product name.
    dialog->preselect(productName);
}

void MainContent::showErasing()
{
    if (auto* device = getDevicePanel())
        device->firmwareUpdate().showErasing();
}

void MainContent::showProgrammingProgress(int bytesSent, int imageLength)
{
    if (auto* device = getDevicePanel())
        device->firmwareUpdate().showProgrammingProgress(bytesSent, imageLength);
}

//==============================================================================
void MainContent::paint(juce::Graphics& g)
{
    // Black shows in the 5-pixel margin around the tabs and behind the busy strip.
    g.fillAll(juce::Colour(0xFF000000));
}

void MainContent::resized()
{
    const int w = getWidth(), h = getHeight();
    // The tabs sit 5 pixels inside each edge. The strip covers the full width at the tab bar's
    // height of 44, so no tab can be clicked while it shows.
    tabs->setBounds(5, 5, w - 10, h - 10);
    labelHideTab->setBounds(0, 5, w, 44);
    // The bar's width and right edge scale with the window. At 980 pixels, the width is
    // round(675.1) = 675, the right edge is round(958.5) = 959, and the bar starts at x 284.
    const int barWidth = juce::roundToInt(0.6889 * w);
    progressBar->setBounds(juce::roundToInt(0.9781 * w) - barWidth, 18, barWidth, 18);
    // Tab widths follow the content's width.
    tabs->getTabbedButtonBar().resized();
}

void MainContent::currentTabChanged(int newIndex)
{
    switch (Tab(newIndex))
    {
    case Tab::Bluetooth:
        if (auto* bluetooth = getBluetoothPanel())
            bluetooth->tabShown();
        break;
    case Tab::Help:
        // The web pages are asked to load each time their tab becomes current.
        getHelpPage()->load();
        break;
    case Tab::Website:
        getWebsitePage()->load();
        break;
    default:
        break;
    }
}

} // namespace tova
