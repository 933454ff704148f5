#pragma once

#include "core/BluetoothDisplay.h"
#include "core/ServerAnswers.h"
#include "device/HostRoles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tova
{

class PanelContext;
class MidiController;
class FileDownloadThread;
struct DownloadResult;

// The Bluetooth page of an Air keyboard: the chip's identity, its connection intervals and status,
// and its firmware update (check on the server, question, download, image check, programming by
// the controller). Other models get one line saying that there is nothing to set.
//
// While the page is the current tab it polls the chip every 1500 ms (identity until it has come,
// then the connection), and never while the keyboard is busy with anything else.
class BluetoothClass : public juce::Component, private juce::Timer, private juce::Button::Listener
{
public:
    explicit BluetoothClass(PanelContext* owner);
    ~BluetoothClass() override;

    static constexpr int kPollMs = 1500;

    // The shell's calls.
    void enableButtons();  // only an identified Air keyboard, with no Bluetooth update running
    void disableButtons(); // always: a disabled page never offers an update
    void setButtonsEnabled(bool enabled) { enabled ? enableButtons() : disableButtons(); }
    void refreshStatus();
    void connectionReset(); // the keyboard went away: polling stops, the chip's display clears
    void tabShown();        // the page became the current tab: polling starts, once
    void setAirModel(bool air);
    void setNotAvailableShown(bool shown);
    bool isAirModel() const { return airModel; }
    bool isNotAvailableShown() const { return notAvailableShown; }
    // The firmware server's base address (ending in "/").
    void setServerBase(const juce::String& base);
    const juce::String& serverBase() const { return server; }

    // The controller's reports, forwarded by the shell.
    void showBleInfo(const juce::String& serial, const juce::String& firmwareVersion,
                     const juce::String& stackVersion);
    void showConnectionState(const BluetoothConnection& connection, bool fromChip = true);
    void clearInfo();
    void updateStarted();
    void setStatusText(const juce::String& text, juce::uint32 colour);
    void showProgrammingProgress(int sent, int total);
    void showResultStatus(const juce::String& line, juce::uint32 colour, bool success);
    void showResultBox(const juce::String& text);
    void programmingResultClosed();

    void showStatusArea();
    void hideStatusArea();
    void hideDoNotDisconnect();

    // The 1500 ms poll, also called by tests instead of waiting for the timer.
    void timerCallback() override;
    bool isPolling() const { return isTimerRunning(); }

    // Boxes that wait for an answer (the upgrade question, the result box). Tests answer them
    // here instead of opening them: icon, title, text, and the answer's callback (true: OK).
    using BoxAnswer = std::function<void(bool ok)>;
    std::function<void(MessageIcon, const juce::String&, const juce::String&, BoxAnswer)> boxHook;

    // What the panel shows, for tests and snapshots.
    juce::String statusText() const { return statusLabel.getText(); }
    bool isStatusShown() const { return statusLabel.isVisible(); }
    double getProgress() const { return progress; }
    bool isInfoReceived() const { return infoReceived; }
    bool isConnectionShown() const { return connectionReceived; } // the chip's since the last clear
    const juce::MemoryBlock& image() const { return bleImage; }
    // Where the firmware update stands on this side (programming itself is the controller's).
    enum class Stage
    {
        Idle,
        WaitingForInfo, // a check waits for the chip's identity
        Checking,
        Asking,
        Downloading,
        Programming,
    };
    Stage stage() const { return updateStage; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void buttonClicked(juce::Button* button) override;
    MidiController& controller() const;
    bool isCurrentTab() const;
    bool keyboardBusy() const;

    void checkNewBluetoothFirmware();
    void startCheck();
    void bleFirmwareInfoReceived(const juce::String& answer);
    void bleUpgradeConfirmed(bool ok);
    void downloadBleFirmware();
    void bleImageDownloaded(const DownloadResult& result);
    void showBleFileError(int code);
    void showUpdateRefused(int code);
    void endWorkflow(bool hideStatus = true); // back to idle after a failure or a cancel
    void showBox(MessageIcon icon, const juce::String& title, const juce::String& text, BoxAnswer answer);
    void layoutForModel();

    juce::MemoryBlock bleImage;
    BluetoothConnection connection;
    PanelContext* owner;
    bool infoReceived = false;
    bool connectionReceived = false;
    Stage updateStage = Stage::Idle;
    float bleFirmwareVersion = 0.0f, bleStackVersion = 0.0f;
    FirmwareInfo latest;
    double progress = 0.0;
    std::unique_ptr<FileDownloadThread> checkThread, downloadThread;
    juce::String server;
    bool airModel = false;
    bool notAvailableShown = true;

    juce::TextButton checkButton;
    juce::Label statusLabel, doNotDisconnectLabel;
    juce::ProgressBar progressBar{progress};
    juce::HyperlinkButton changesLink;
    juce::Label notAvailableLabel;
    juce::GroupComponent infoGroup, connectionGroup;
    juce::Label serialLabel, serialValue, firmwareLabel, firmwareValue, stackLabel, stackValue;
    juce::Label intervalLabel, statusCaption, currentIntervalLabel, intervalValue, currentIntervalValue,
        statusValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BluetoothClass)
};

} // namespace tova
