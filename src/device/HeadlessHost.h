#pragma once

#include "device/ControllerHost.h"
#include "device/MidiController.h"

#include <map>
#include <vector>

namespace tova
{

// The controller's host without a window, for tovactl: its one register owner keeps the raw
// words, message boxes are kept for printing, and the end of every transfer is recorded.
class HeadlessHost : public ControllerHost, protected RegisterOwner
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

    // Words the next write of a register sends; without an entry the register image is sent.
    std::map<int, std::vector<uint32_t>> valuesToWrite;

    // The keyboard chooser: how many keyboards the last scan offered, and which one to use.
    int chooserCount = -1;
    int chosenKeyboard = 0;

    // Transfers as they ended, and replies that answered nothing.
    struct Finish
    {
        TransferKind kind;
        int code, registerIndex;
    };
    std::vector<Finish> finishes;
    std::vector<sysex::ReplyKind> unmatched;

    RegisterOwner* ownerForRegister(int registerIndex) override;
    void refreshConnectionState() override {}
    void showTransferProgress(int) override {}
    void hideBusyOverlay() override {}
    void transferFinished(TransferKind kind, int code, int registerIndex) override
    {
        finishes.push_back({kind, code, registerIndex});
    }
    void unmatchedReply(sysex::ReplyKind kind) override { unmatched.push_back(kind); }
    void showMessageBox(MessageIcon icon, const juce::String& title, const juce::String& text) override
    {
        messageBoxes.push_back({icon, title, text});
    }
    void fillKeyboardChooser(int count) override { chooserCount = count; }
    int selectedKeyboard() const override { return chosenKeyboard; }

protected:
    void parameterReceived(int, const uint32_t*, int, int) override {}
    void parameterWritten(int, int) override {}
    int valueForRegister(int registerIndex, uint32_t* values) override;

    MidiController& controller;
};

} // namespace tova
