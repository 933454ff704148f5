#pragma once

#include "core/SysexCodec.h"
#include "device/RegisterOwner.h"

#include <juce_core/juce_core.h>

namespace tova
{

// What the controller needs of the shell, one small interface per role. The controller holds one
// pointer per role (a null object when unset); every call arrives on the message thread.

enum class MessageIcon
{
    Info,
    Warning,
    Question
};

// The operations of the transfer engine, as their end is reported.
enum class TransferKind
{
    Read,     // a read queue (or a single read)
    FullRead, // the full read of every listed register
    Write,    // a write queue (or a single write)
    Reset,    // a factory reset or an assignments reset
};

// Identification and disconnection.
class ConnectionRole
{
public:
    virtual ~ConnectionRole() = default;

    // Identification or disconnection changed what the panels show.
    virtual void refreshConnectionState() = 0;

    // The help page is chosen by the keyboard's versions: after every identification it is
    // fetched again the next time its tab is shown.
    virtual void markHelpPageNotLoaded() {}

    // A keyboard was identified in normal mode and its map rebuilt: panels lay out for the model
    // (gain slider range, assignments, curve picture) before the full read starts.
    virtual void keyboardIdentified() {}

    // The connection went away: per-connection state of the shell (usage report, Bluetooth
    // panel) starts over.
    virtual void connectionReset() {}
};

// The transfer engine's register owners, its busy overlay and the end of every transfer.
class TransferRole
{
public:
    virtual ~TransferRole() = default;

    // The owner of a register for the current map, or nullptr.
    virtual RegisterOwner* ownerForRegister(int registerIndex) = 0;

    virtual void showTransferProgress(int queuePosition) = 0;
    virtual void hideBusyOverlay() = 0;

    // The end of a successful full read (derived options, curve selection, usage report).
    virtual void fullReadFinished() {}

    // The end of a transfer, once, whatever ended it: code 0 when every register was done, else
    // the code that stopped it (a device status, a refusal, 17 when the keyboard went away, 999
    // when it stopped answering) with the register it stopped at (-1: none).
    virtual void transferFinished(TransferKind kind, int code, int registerIndex)
    {
        juce::ignoreUnused(kind, code, registerIndex);
    }

    // A reply that answers no request waiting: a second copy, a late answer, or a reply of
    // another kind or length. Values read since it came may belong to other registers.
    virtual void unmatchedReply(sysex::ReplyKind kind) { juce::ignoreUnused(kind); }
};

// The controller's message boxes.
class ReporterRole
{
public:
    virtual ~ReporterRole() = default;

    // An asynchronous message box.
    virtual void showMessageBox(MessageIcon icon, const juce::String& title, const juce::String& text) = 0;
};

// The device panel's firmware workflow, its status line and buttons, and the reset acknowledges.
class FirmwareRole
{
public:
    virtual ~FirmwareRole() = default;

    // A keyboard answered from its boot loader while a firmware update waits for it (the
    // programming step has just become 1): the device panel shows its progress area; the
    // controller then starts the boot loader.
    virtual void bootLoaderIdentified() {}

    // Programming under way: the erase was sent ("DO NOT DISCONNECT USB CABLE" from here on), and
    // then every 256 bytes, how many of the image's bytes were sent.
    virtual void showErasing() {}
    virtual void showProgrammingProgress(int bytesSent, int imageLength)
    {
        juce::ignoreUnused(bytesSent, imageLength);
    }

    // A keyboard answered from its boot loader with no checked image waiting. An original board
    // (boot loader below 1.5) has its firmware-upgrade button pressed on the user's behalf; a
    // later one asks the user which device it is (the product name looked up for the serial is
    // preselected in "Please select your device").
    virtual void pressFirmwareUpgradeButton() {}
    virtual void chooseDeviceType(const juce::String& serial) { juce::ignoreUnused(serial); }

    // Device panel status line and buttons (operation results).
    virtual void setStatusText(const juce::String& text, juce::uint32 colour)
    {
        juce::ignoreUnused(text, colour);
    }
    virtual void updateButtonStates() {}

    // The device and Bluetooth panels' buttons come back after an operation that disabled them
    // (the parameter panels are left as they are).
    virtual void enablePanels() { updateButtonStates(); }

    // A firmware result was reported: the device panel's "DO NOT DISCONNECT USB CABLE" line goes.
    virtual void hideDoNotDisconnect() {}

    // Settings file key "devToResetFromFwUpgrade": the serial of a keyboard to factory-reset once
    // it is next identified after a firmware upgrade.
    virtual juce::String resetSerial() { return "NoSerial"; }
    virtual void clearResetSerial() {}
    virtual void storeResetSerial(const juce::String& serial) { juce::ignoreUnused(serial); }
    virtual void factoryResetAfterUpgrade() {}

    // Reset acknowledges: 0x11 (everything) to the device panel, 0x22 (assignments) to the
    // Assignments panel. status 0 = done.
    virtual void resetDone(int status) { juce::ignoreUnused(status); }
    virtual void assignmentsResetResult(int status) { juce::ignoreUnused(status); }
};

// The Bluetooth panel: the chip's identity, its connection and the end of its firmware update.
class BluetoothRole
{
public:
    virtual ~BluetoothRole() = default;

    // The end of a Bluetooth-chip update. First the Bluetooth panel's status line (after a
    // success it also asks the chip for its identity again) and its refresh; then the result box
    // ("Tova Info", info icon; its closing tells the Bluetooth panel); then, with the update no
    // longer running, the panels' buttons come back and the parameter panels are un-greyed.
    virtual void bluetoothResultStatus(const juce::String& line, juce::uint32 colour, bool success)
    {
        juce::ignoreUnused(line, colour, success);
    }
    virtual void showBluetoothResult(const juce::String& text) = 0;
    virtual void bluetoothUpdateEnded() = 0;

    // A Bluetooth-chip update began: the parameter panels are greyed and the device and
    // Bluetooth panels' buttons disabled until bluetoothUpdateEnded.
    virtual void bluetoothUpdateStarted() {}
    // The Bluetooth panel's status line while the update runs.
    virtual void bluetoothStatus(const juce::String& text, juce::uint32 colour)
    {
        juce::ignoreUnused(text, colour);
    }
    // Bytes of the chip image sent so far, of total.
    virtual void bluetoothProgress(int sent, int total) { juce::ignoreUnused(sent, total); }

    // The Bluetooth chip's identity: its serial (ten characters), firmware and stack versions
    // ("2.1"). The Bluetooth panel shows them and may start a firmware check waiting for them.
    virtual void bluetoothInfoReceived(const juce::String& serial, const juce::String& firmwareVersion,
                                       const juce::String& stackVersion)
    {
        juce::ignoreUnused(serial, firmwareVersion, stackVersion);
    }

    // The Bluetooth connection's intervals and status flags, for the Bluetooth panel.
    virtual void bluetoothConnectionReceived(int intervalMin, int intervalMax, int intervalCurrent,
                                             int statusFlags)
    {
        juce::ignoreUnused(intervalMin, intervalMax, intervalCurrent, statusFlags);
    }
};

// The device panel's keyboard chooser, and on Windows XP its port selectors.
class ChooserRole
{
public:
    virtual ~ChooserRole() = default;

    virtual void fillKeyboardChooser(int count) = 0;
    virtual int selectedKeyboard() const = 0;

    // Windows XP only: port names do not tell the model there, so the user picks the ports in
    // the device panel's MIDI In and MIDI Out selectors.
    virtual bool xpPortListsEmpty() { return true; }
    virtual void xpFillPortSelectors(const juce::StringArray& inputs, const juce::StringArray& outputs)
    {
        juce::ignoreUnused(inputs, outputs);
    }
    virtual int xpSelectedInput() { return -1; }
    virtual int xpSelectedOutput() { return -1; }

    // Windows XP, after an operation result: the selectors are emptied before the connection is
    // dropped (the next tick refills them), then the device panel offers its rescan button.
    virtual void xpClearPortSelectors() {}
    virtual void xpOfferRescan() {}
};

} // namespace tova
