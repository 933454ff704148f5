#pragma once

#include "device/ControllerHost.h"
#include "device/MidiController.h"

#include <map>
#include <optional>

namespace tova
{

// The controller's host without a window: tovactl and the device tests. Its one register owner
// keeps the raw words, and every message box is recorded (and optionally printed).
class HeadlessHost : public ControllerHost, private RegisterOwner
{
public:
    explicit HeadlessHost(MidiController& controller);
    ~HeadlessHost() override;

    struct MessageBox
    {
        MessageIcon icon;
        juce::String title, text;
    };
    std::vector<MessageBox> messageBoxes;
    std::function<void(const MessageBox&)> onMessageBox;

    // Words the next write of a register sends; without an entry the register image is sent.
    std::map<int, std::vector<uint32_t>> valuesToWrite;

    // What the controller told the shell.
    int chooserCount = -1;
    int chosenKeyboard = 0;
    int refreshCount = 0, identifiedCount = 0, fullReadsFinished = 0, overlayHides = 0;
    std::vector<int> progress;
    std::vector<int> registersReceived;
    std::vector<std::pair<int, int>> writeResults; // register, code
    juce::StringArray ownerCalls;                  // "written R C", "received R", in order
    std::optional<int> resetStatus, assignmentsResetStatus;
    juce::String statusText;
    juce::String storedResetSerial{"NoSerial"};

    // Transfers as they ended, and replies that answered nothing.
    struct Finish
    {
        TransferKind kind;
        int code, registerIndex;
    };
    std::vector<Finish> finishes;
    std::vector<sysex::ReplyKind> unmatched;

    // The shell calls in the order they came ("refresh", "hide", "box TITLE", ...), for tests of
    // the order of effects.
    juce::StringArray events;

    // Windows XP: the device panel's port selectors and the user's choice in them.
    juce::StringArray xpInputs, xpOutputs;
    int xpInput = 0, xpOutput = 0;

    RegisterOwner* ownerForRegister(int registerIndex) override;
    void refreshConnectionState() override
    {
        ++refreshCount;
        events.add("refresh");
    }
    void markHelpPageNotLoaded() override { events.add("helpPageNotLoaded"); }
    void keyboardIdentified() override { ++identifiedCount; }
    void bootLoaderIdentified() override { events.add("bootLoaderIdentified"); }
    void pressFirmwareUpgradeButton() override { events.add("pressFirmwareUpgradeButton"); }
    void chooseDeviceType(const juce::String& serial) override { events.add("chooseDeviceType " + serial); }
    void fullReadFinished() override { ++fullReadsFinished; }
    void transferFinished(TransferKind kind, int code, int registerIndex) override
    {
        finishes.push_back({kind, code, registerIndex});
    }
    void unmatchedReply(sysex::ReplyKind kind) override { unmatched.push_back(kind); }
    void showTransferProgress(int position) override { progress.push_back(position); }
    void hideBusyOverlay() override
    {
        ++overlayHides;
        events.add("hide");
    }
    void showMessageBox(MessageIcon icon, const juce::String& title, const juce::String& text) override;
    void fillKeyboardChooser(int count) override { chooserCount = count; }
    int selectedKeyboard() override { return chosenKeyboard; }
    void setStatusText(const juce::String& text, juce::uint32) override { statusText = text; }
    void enablePanels() override { events.add("enablePanels"); }
    void hideDoNotDisconnect() override { events.add("hideDoNotDisconnect"); }
    void bluetoothResultStatus(const juce::String& line, juce::uint32, bool) override
    {
        events.add("bluetoothStatus " + line);
    }
    void bluetoothUpdateEnded() override { events.add("bluetoothUpdateEnded"); }
    void bluetoothInfoReceived(const juce::String& serial, const juce::String& firmware,
                               const juce::String& stack) override
    {
        events.add("bluetoothInfo " + serial + " " + firmware + " " + stack);
    }
    void bluetoothConnectionReceived(int intervalMin, int intervalMax, int intervalCurrent,
                                     int flags) override
    {
        events.add("bluetoothConnection " + juce::String(intervalMin) + " " + juce::String(intervalMax) +
                   " " + juce::String(intervalCurrent) + " " + juce::String(flags));
    }
    void connectionReset() override { events.add("connectionReset"); }
    juce::String resetSerial() override { return storedResetSerial; }
    void clearResetSerial() override { storedResetSerial = "NoSerial"; }
    void storeResetSerial(const juce::String& serial) override { storedResetSerial = serial; }
    void resetDone(int status) override { resetStatus = status; }
    void assignmentsResetResult(int status) override { assignmentsResetStatus = status; }
    bool xpPortListsEmpty() override { return xpInputs.isEmpty() || xpOutputs.isEmpty(); }
    void xpFillPortSelectors(const juce::StringArray& inputs, const juce::StringArray& outputs) override;
    int xpSelectedInput() override { return xpInput; }
    int xpSelectedOutput() override { return xpOutput; }
    void xpClearPortSelectors() override;
    void xpOfferRescan() override { events.add("xpOfferRescan"); }

private:
    void parameterReceived(int registerIndex, const uint32_t* values, int words, int code) override;
    void parameterWritten(int registerIndex, int code) override;
    int valueForRegister(int registerIndex, uint32_t* values) override;

    MidiController& controller;
};

} // namespace tova
