#include "app/MainContent.h"

#include "app/LookAndFeelCustom.h"
#include "app/PageClasses.h"
#include "app/SettingsFileCheck.h"
#include "core/Palette.h"
#include "device/MidiController.h"
#include "maintenance/UserSelectTovaClass.h"
#include "online/FileDownloadThread.h"
#include "online/ServerAddress.h"

namespace tova
{

class MainContent::TabbedComponentVirtual : public juce::TabbedComponent
{
public:
    explicit TabbedComponentVirtual(MainContent& o)
        : TabbedComponent(juce::TabbedButtonBar::TabsAtTop), owner(o)
    {
    }

    void currentTabChanged(int newIndex, const juce::String&) override { owner.currentTabChanged(newIndex); }

private:
    MainContent& owner;
};

namespace
{
constexpr juce::uint32 kTabColour = 0xFFE5E5E5;
constexpr const char* kTabNames[kTabCount] = {"Tova",       "Velocity Curves", "Assignments", "Sensitivity",
                                              "Timings",    "Misc.",           "Bluetooth",   "Help",
                                              "ZAN Website"};
constexpr const char* kResetSerialKey = "devToResetFromFwUpgrade";

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "TovaPlus";
    options.osxLibrarySubFolder = "Application Support";
    return options;
}
} // namespace

MainContent::MainContent() : MainContent(Options{}) {}

MainContent::MainContent(const Options& options)
{
    setName("mainContent");

    // 1. The tab host and its nine pages, in tab order.
    tabs = std::make_unique<TabbedComponentVirtual>(*this);
    tabs->setTabBarDepth(LookAndFeelCustom::kTabHeight);
    tabs->setOutline(0);
    tabs->setIndent(0);
    addAndMakeVisible(*tabs);
    const juce::Colour tabColour(kTabColour);
    tabs->addTab(kTabNames[0], tabColour, new TovaClass(this), true);
    tabs->addTab(kTabNames[1], tabColour, new VelocityCurvesClass(this), true);
    tabs->addTab(kTabNames[2], tabColour, new AssignmentsClass(this), true);
    tabs->addTab(kTabNames[3], tabColour, new SensitivityClass(this), true);
    tabs->addTab(kTabNames[4], tabColour, new TimingClass(this), true);
    tabs->addTab(kTabNames[5], tabColour, new MiscClass(this), true);
    tabs->addTab(kTabNames[6], tabColour, new BluetoothClass(this), true);
    tabs->addTab(kTabNames[7], tabColour, new WebBrowserClass(this, WebBrowserClass::Page::Help), true);
    tabs->addTab(kTabNames[8], tabColour, new WebBrowserClass(this, WebBrowserClass::Page::Website), true);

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
    addChildComponent(*labelHideTab);

    // 3. The busy progress bar.
    progressBar = std::make_unique<juce::ProgressBar>(busyProgress);
    progressBar->setName("new component");
    addChildComponent(*progressBar);

    // 4. The look and feel, for this window and every other top-level one.
    lookAndFeel = std::make_unique<LookAndFeelCustom>();
    lookAndFeel->setOwner(this);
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
        ownSettingsFile = std::make_unique<juce::PropertiesFile>(options.settingsFile, settingsOptions());
        settingsFile = ownSettingsFile.get();
    }
    else
    {
        settings = std::make_unique<juce::ApplicationProperties>();
        settings->setStorageParameters(settingsOptions());
        settingsFile = settings->getUserSettings();
    }

    progressBar->setColour(juce::ProgressBar::backgroundColourId, juce::Colour(palette::kOrange));

    // 7. The controller: this component is its host from now on.
    if (options.controller != nullptr)
        midi = options.controller;
    else
    {
        midi = &MidiController::getInstance();
        ownsController = true;
    }
    if (options.ports != nullptr)
        midi->setPortBackend(options.ports);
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

MainContent::~MainContent()
{
    productNameThread.reset();
    if (deviceTypeWindow != nullptr)
        delete deviceTypeWindow.getComponent();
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

    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    lookAndFeel.reset();
}

//==============================================================================
juce::Component* MainContent::getPage(Tab tab) const
{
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
    busyProgress = midi->queueLength > 0 ? double(queuePosition) / double(midi->queueLength) : 0.0;
    if (progressBar->isVisible())
        return;

    disablePanels();
    setPanelsEnabled(false);
    if (midi->readInProgress || midi->readAllInProgress)
        busyBarText = "   Reading parameters...";
    else if (midi->writeInProgress)
        busyBarText = "   Updating parameters...";
    else
        busyBarText = "   Progress...";
    progressBar->setTextToDisplay(busyBarText);
    labelHideTab->setVisible(true);
    progressBar->setVisible(true);
    labelHideTab->toFront(false);
    progressBar->toFront(false);
}

void MainContent::showPedalCalibrationProgress(int sampleCount)
{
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
    return progressBar->isVisible() ? busyBarText : juce::String();
}

void MainContent::disablePanels()
{
    if (auto* device = getDevicePanel())
        device->disableButtons();
    if (auto* bluetooth = getBluetoothPanel())
        bluetooth->disableButtons();
}

void MainContent::enablePanels()
{
    if (auto* device = getDevicePanel())
        device->updateButtonStates();
    if (auto* bluetooth = getBluetoothPanel())
        bluetooth->enableButtons();
}

void MainContent::setPanelsEnabled(bool enabled)
{
    // Un-greying never enables a panel that has no keyboard to edit.
    const bool on = enabled && midi->isKeyboardConnected();
    for (auto tab :
         {Tab::Sensitivity, Tab::Timings, Tab::Assignments, Tab::Curves, Tab::Misc, Tab::Bluetooth})
        if (auto* page = getPage(tab))
            setPanelEnabledLook(*page, on);
}

//==============================================================================
// Settings

void MainContent::storeResetSerial(const juce::String& serial)
{
    if (settingsFile == nullptr)
        return;
    juce::PropertySet values;
    values.setValue(kResetSerialKey, serial);
    settingsFile->addAllPropertiesFrom(values);
    settingsFile->saveIfNeeded();
}

juce::String MainContent::resetSerial()
{
    if (settingsFile == nullptr || !settingsFile->containsKey(kResetSerialKey))
        return "NoSerial";
    return settingsFile->getValue(kResetSerialKey, "NoSerial");
}

void MainContent::clearResetSerial()
{
    if (settingsFile == nullptr)
        return;
    settingsFile->removeValue(kResetSerialKey);
    settingsFile->saveIfNeeded();
}

//==============================================================================
// Controller host

RegisterOwner* MainContent::ownerForRegister(int index)
{
    const auto& map = midi->map();
    if (!map.isPresent(index))
        return nullptr;

    auto ownerOn = [this](Tab tab) { return dynamic_cast<RegisterOwner*>(getPage(tab)); };
    auto in = [index](uint8_t first, int count)
    { return first != kAbsent && index >= first && index < first + count; };
    const auto id = midi->identity();
    const bool pedals = versionAbove(id.bootLoaderVersion, 1.5) && !id.isAir;

    for (auto reg : {map.regNoteToNoteLockTime, map.regNoteOnToNoteOffTime, map.regNoteToAftertouchLockTime,
                     map.regAftertouchPeriodTime, map.regModPitchPeriodTime, map.regSmoothNoteTriggerTime})
        if (reg != kAbsent && index == reg)
            return ownerOn(Tab::Timings);
    if (map.regMiscOptions != kAbsent && index == map.regMiscOptions)
        return versionAbove(id.bootLoaderVersion, 1.5) ? ownerOn(Tab::Misc) : nullptr;
    if (in(map.regGain, map.padControlCount) || (pedals && index == map.regExprPedalGain) ||
        index == map.regNoiseFloor || index == map.regAdcFilter)
        return ownerOn(Tab::Sensitivity);
    if (in(map.regAssign, map.controlCount) || index == map.regMidiConfig)
        return ownerOn(Tab::Assignments);
    for (auto reg : {map.regVelocityCurveIndex, map.regOnOffCurveValue, map.regUserCurve1, map.regUserCurve2,
                     map.regUserCurve3, map.regUserCurve4, map.regAftertouchCurve})
        if (reg != kAbsent && index == reg)
            return ownerOn(Tab::Curves);
    return nullptr;
}

void MainContent::refreshConnectionState()
{
    auto* device = getDevicePanel();
    auto* bluetooth = getBluetoothPanel();
    const bool keyboard = midi->isKeyboardConnected();
    const bool bootLoader = midi->isBootLoaderConnected();
    const bool air = keyboard && midi->identity().isAir;

    // 1-2. The device panel. In boot-loader mode its progress area stays: an upgrade may be running.
    if (device != nullptr)
    {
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
        bluetooth->setNotAvailableShown(!air);
        bluetooth->setAirModel(air);
    }

    // 7. The tab bar: captions, and which tabs are shown.
    auto& bar = tabs->getTabbedButtonBar();
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* button = bar.getTabButton(i))
            button->repaint();
    bar.resized();
    // A hidden tab cannot stay the current one.
    if (!isTabShown(Tab(tabs->getCurrentTabIndex())))
        showTab(Tab::Device);
}

void MainContent::keyboardIdentified() {}

void MainContent::fullReadFinished() {}

void MainContent::showMessageBox(MessageIcon icon, const juce::String& title, const juce::String& text)
{
    if (messageBoxHook)
    {
        messageBoxHook(icon, title, text);
        return;
    }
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
    // The factory reset workflow is not built yet: the keyboard keeps its settings, and the
    // usual full read shows them.
    midi->readAllRegisters();
}

void MainContent::connectionReset()
{
    if (auto* bluetooth = getBluetoothPanel())
        bluetooth->connectionReset();
}

void MainContent::showBluetoothResult(const juce::String& text)
{
    showMessageBox(MessageIcon::Info, "Tova Info", text);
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
    productNameThread.reset();
    auto thread = std::make_unique<FileDownloadThread>(
        "TovaProductNameThread", productNameRequest(firmwareServerBase(), serial), this,
        [this](const DownloadResult& r) {
            openDeviceTypeDialog(r.ok() && r.body.getSize() > 0 ? r.text()
                                                                : juce::String(kUnknownProductName));
        },
        size_t(4096));
    thread->startThread();
    productNameThread = std::move(thread);
}

void MainContent::openDeviceTypeDialog(const juce::String& productName)
{
    if (deviceTypeWindow != nullptr)
        delete deviceTypeWindow.getComponent();
    auto content = std::make_unique<UserSelectTovaClass>();
    auto* dialog = content.get();
    content->onChoice = [this](int keyCount, bool isAir)
    {
        midi->chooseModel(keyCount, isAir);
        refreshConnectionState();
    };
    content->onContinue = [this, dialog]
    {
        if (auto* device = getDevicePanel())
            device->pressCheckFirmware();
        if (auto* window = dialog->findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState(1234);
        else
            juce::MessageManager::callAsync(
                [safe = juce::Component::SafePointer<MainContent>(this)]
                {
                    if (safe != nullptr)
                        safe->unshownDeviceTypeContent.reset();
                });
    };
    deviceTypeContent = dialog;
    if (!deviceTypeDialogInWindow)
    {
        unshownDeviceTypeContent = std::move(content);
        dialog->preselect(productName);
        return;
    }
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Tova";
    options.content.setOwned(content.release());
    options.componentToCentreAround = this;
    options.useNativeTitleBar = false;
    options.resizable = false;
    deviceTypeWindow = options.launchAsync();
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
    g.fillAll(juce::Colour(0xFF000000));
}

void MainContent::resized()
{
    const int w = getWidth(), h = getHeight();
    tabs->setBounds(5, 5, w - 10, h - 10);
    labelHideTab->setBounds(0, 5, w, 44);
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
        if (!helpLoaded)
            if (auto* page = getHelpPage())
                helpLoaded = page->load();
        break;
    case Tab::Website:
        if (!websiteLoaded)
            if (auto* page = getWebsitePage())
                websiteLoaded = page->load();
        break;
    default:
        break;
    }
}

} // namespace tova
