#pragma once

#include "device/ControllerHost.h"
#include "device/MidiPortBackend.h"
#include "maintenance/UserSelectTovaClass.h"
#include "ui/PanelContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tova
{

class MidiController;
class LookAndFeelCustom;
class TovaClass;

class VelocityCurvesClass;
class AssignmentsClass;
class SensitivityClass;
class TimingClass;
class MiscClass;
class BluetoothClass;
class WebBrowserClass;
class UsageReporter;

// The tab pages in the order of the tab bar.
enum class Tab
{
    Device = 0,
    Curves = 1,
    Assignments = 2,
    Sensitivity = 3,
    Timings = 4,
    Misc = 5,
    Bluetooth = 6,
    Help = 7,
    Website = 8
};
constexpr int kTabCount = 9;

// The window's content: the tab host with the nine pages, the busy overlay (a progress bar and a
// black strip that blanks the tab bar), the settings file and the look and feel. It is the
// controller's host for the connection, transfers, message boxes, the firmware workflow and the
// Bluetooth results (the device panel is its chooser): the controller reaches the panels only
// through them. Every page is built with a pointer to it and finds its siblings through the
// accessors below.
class MainContent : public juce::Component,
                    public ConnectionRole,
                    public TransferRole,
                    public ReporterRole,
                    public FirmwareRole,
                    public BluetoothRole,
                    public PanelContext
{
public:
    struct Options
    {
        // The controller to host. Null: the process-wide instance, deleted with this component.
        MidiController* controller = nullptr;
        // Ports to use; null keeps the controller's own.
        std::shared_ptr<MidiPortBackend> ports;
        // Starts the controller's one-second detection tick (tests drive tick() themselves).
        bool startDetection = true;
        // The settings file; empty: the platform's default place for "TovaPlus".
        juce::File settingsFile;
    };

    MainContent();
    explicit MainContent(const Options& options);
    ~MainContent() override;

    MidiController& controller() const override { return *midi; }
    const AssignmentTable* keyboardAssignments() const override;
    bool hasController() const { return midi != nullptr; } // false while the window is being built

    // Pages. Null when the page at that index is not of the expected class.
    TovaClass* getDevicePanel() const;
    VelocityCurvesClass* getCurvesPanel() const;
    AssignmentsClass* getAssignmentsPanel() const;
    SensitivityClass* getSensitivityPanel() const;
    TimingClass* getTimingPanel() const;
    MiscClass* getMiscPanel() const;
    BluetoothClass* getBluetoothPanel() const;
    WebBrowserClass* getHelpPage() const;
    WebBrowserClass* getWebsitePage() const;
    juce::Component* getPage(Tab tab) const;

    juce::TabbedComponent& getTabs() const;
    LookAndFeelCustom& getLookAndFeelCustom() const;
    // Brings a tab to the front; a tab the tab bar hides brings the device tab instead.
    void showTab(Tab tab);
    bool isTabShown(Tab tab) const; // as of the tab bar's last layout

    // Busy overlay.
    void showTransferProgress(int queuePosition) override;
    void showPedalCalibrationProgress(int sampleCount) override;
    void hideBusyOverlay() override;
    bool isBusyOverlayShown() const;
    juce::String busyText() const; // the progress bar's text, "" when hidden
    double getBusyProgress() const { return busyProgress; }

    void disablePanels(); // device and Bluetooth panel buttons
    void enablePanels() override;
    void setPanelsEnabled(bool enabled); // the parameter panels and the Bluetooth panel

    // Settings file ("TovaPlus", one key).
    void storeResetSerial(const juce::String& serial) override;
    juce::String resetSerial() override;
    void clearResetSerial() override;
    juce::PropertiesFile* getSettingsFile() const { return settingsFile; }

    // The controller's roles.
    RegisterOwner* ownerForRegister(int registerIndex) override;
    void refreshConnectionState() override;
    void keyboardIdentified() override;
    void fullReadFinished() override;
    void showMessageBox(MessageIcon icon, const juce::String& title, const juce::String& text) override;
    void setStatusText(const juce::String& text, juce::uint32 colour) override;
    void updateButtonStates() override;
    void factoryResetAfterUpgrade() override;
    void resetDone(int status) override;
    void assignmentsResetResult(int status) override;
    void transferFinished(TransferKind kind, int code, int registerIndex) override;
    void connectionReset() override;
    // The Bluetooth chip's update and polling answers go to the Bluetooth panel.
    void bluetoothUpdateStarted() override;
    void bluetoothStatus(const juce::String& text, juce::uint32 colour) override;
    void bluetoothProgress(int sent, int total) override;
    void bluetoothResultStatus(const juce::String& line, juce::uint32 colour, bool success) override;
    void showBluetoothResult(const juce::String& text) override;
    void bluetoothUpdateEnded() override;
    void bluetoothInfoReceived(const juce::String& serial, const juce::String& firmwareVersion,
                               const juce::String& stackVersion) override;
    void bluetoothConnectionReceived(int intervalMin, int intervalMax, int intervalCurrent,
                                     int statusFlags) override;
    void markHelpPageNotLoaded() override;
    void hideDoNotDisconnect() override;
    // The firmware programming, on the device panel.
    void bootLoaderIdentified() override;
    void pressFirmwareUpgradeButton() override;
    // A keyboard in its boot loader from 1.5 on: the product name of its serial is looked up
    // off the message thread, then "The connected device is:" asks the user for its model.
    void chooseDeviceType(const juce::String& serial) override;
    void openDeviceTypeDialog(const juce::String& productName);
    // The dialog's content while it is open (nullptr otherwise).
    UserSelectTovaClass* deviceTypeDialog() const { return deviceTypeContent.getComponent(); }
    // Tests set this to keep the dialog's content here instead of opening a window.
    bool deviceTypeDialogInWindow = true;
    void showErasing() override;
    void showProgrammingProgress(int bytesSent, int imageLength) override;

    UsageReporter& getUsageReporter() const { return *usageReporter; }

    // Tests set this to see message boxes instead of opening them.
    std::function<void(MessageIcon, const juce::String& title, const juce::String& text)> messageBoxHook;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The page changed (tab bar click or showTab).
    void currentTabChanged(int newIndex);

private:
    class TabbedComponentVirtual;
    class ImageOwner;

    // The pages that work together: the curves tab and the Assignments tab keep each other in
    // step; the device panel's factory reset resets the parameter panels' views.
    void linkPanels();
    void resetPanelViews();

    MidiController* midi = nullptr;
    bool ownsController = false;

    std::unique_ptr<juce::ApplicationProperties> settings;
    juce::PropertiesFile* settingsFile = nullptr; // owned by settings
    juce::TooltipWindow tooltipWindow;
    std::unique_ptr<LookAndFeelCustom> lookAndFeel;
    double busyProgress = 0.0;
    std::unique_ptr<TabbedComponentVirtual> tabs;
    std::unique_ptr<juce::Label> labelHideTab;
    std::unique_ptr<juce::ProgressBar> progressBar;
    juce::String busyBarText;
    std::unique_ptr<UsageReporter> usageReporter;
    std::unique_ptr<juce::PropertiesFile> ownSettingsFile; // Options::settingsFile
    std::unique_ptr<ImageOwner> imageOwner;                // registers of a page that does not own them yet
    std::unique_ptr<juce::Thread> productNameThread;
    juce::Component::SafePointer<juce::DialogWindow> deviceTypeWindow;
    juce::Component::SafePointer<UserSelectTovaClass> deviceTypeContent;
    std::unique_ptr<UserSelectTovaClass> unshownDeviceTypeContent; // deviceTypeDialogInWindow false

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainContent)
};

} // namespace tova
