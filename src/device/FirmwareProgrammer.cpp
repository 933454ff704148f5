/*
 * Drives firmware programming through the keyboard's boot loader: a restart into it, then start,
 * erase, data blocks and finish. Each step is sent through the controller and advanced by
 * acknowledged() according to the controller's fwStep. Every end, whether success, error status,
 * failed send or timeout, goes through reportResult(), which clears the busy flags, sets
 * fwTimedOut so late acknowledges are ignored, and reports to the firmware, transfer and chooser
 * roles. The controller's flags (fwProgrammingInProgress, blConnected, kbdConnected) are shared
 * state read and written here.
 */
#include "device/FirmwareProgrammer.h"

#include "core/LinkCode.h"
#include "core/Palette.h"
#include "core/ResultText.h"
#include "device/MidiController.h"

namespace tova
{

namespace
{
constexpr int kEraseTicks = 10;   // the erase alone may take seconds
constexpr int kRestartTicks = 10; // the keyboard re-enumerates as its boot loader
// Every other step waits as long as the controller's ordinary replies.
constexpr int kStepTicks = MidiController::kReplyTicks;

// The programming steps (the controller's fwStep).
enum class Step : int
{
    Idle = 0,
    Started = 1, // boot loader reached; its start command answers next
    Erasing = 2,
    Programming = 3,
    Finishing = 4,
};

constexpr int step(Step s)
{
    return static_cast<int>(s);
}
} // namespace

void FirmwareProgrammer::setImage(std::vector<uint8_t> newImage)
{
    firmware = std::move(newImage);
    // A new image always starts from byte 0, and only a non-empty one counts as checked.
    cursor = 0;
    c.firmwareFileChecked = !firmware.empty();
}

int FirmwareProgrammer::restartIntoBootLoader()
{
    c.fwTimedOut = false;
    if (!c.kbdConnected && !c.blConnected)
        return code(LinkCode::NotFound);
    c.fwProgrammingInProgress = true;
    // A boot loader that is already connected stays marked busy and waits for startBootLoader().
    if (c.blConnected)
        return 0;

    const bool detecting = c.isTimerRunning();
    // The detection timer is stopped during the restart request and started again only if it had
    // been running.
    c.stopTimer();
    const int result = c.send(sysex::buildRestartBootLoader(c.requestContext()), kRestartTicks);
    if (result == 0)
    {
        c.connection->refreshConnectionState();
        if (c.isWindowsXP)
            c.firmware->setStatusText(
                "Waiting Tova Boot Loader mode ... Please re-scan MIDI IN & OUT devices if required",
                palette::kOrange);
        else
            c.firmware->setStatusText("Restarting Tova in Boot Loader mode ...", palette::kWhite);
        c.blConnected = c.kbdConnected = false;
        c.connected = false;
    }
    if (c.isWindowsXP)
    {
        c.chooser->xpClearPortSelectors();
        c.resetConnection(false);
        c.chooser->xpOfferRescan();
    }
    // The next tick looks for the boot loader. Tests and tovactl tick by hand: the timer only
    // comes back where it ran.
    c.scanBootLoader = false;
    if (detecting)
        c.startTimer(1000);
    // A failed send must not leave programming marked as running.
    if (result != 0)
        c.fwProgrammingInProgress = false;
    return result;
}

int FirmwareProgrammer::startBootLoader()
{
    if (!c.blConnected)
        return code(LinkCode::NotFound);
    c.fwTimedOut = false;
    c.fwProgrammingInProgress = true;
    // A run that failed earlier may have left its step behind: the boot loader starts over.
    c.fwStep = step(Step::Started);
    cursor = 0;
    c.firmware->setStatusText("Initializing Boot Loader ...", palette::kWhite);
    const int result = c.send(sysex::buildStartProgramming(c.requestContext()), kStepTicks);
    if (result != 0)
        c.fwProgrammingInProgress = false;
    return result;
}

void FirmwareProgrammer::acknowledged(int status)
{
    if (!c.fwProgrammingInProgress)
        return; // nothing asked for it
    // A non-zero status ends the run at any step.
    if (status != 0)
    {
        reportResult(status);
        return;
    }

    switch (static_cast<Step>(c.fwStep))
    {
    case Step::Started:
        c.fwStep = step(Step::Erasing);
        // The erase gets the longer kEraseTicks wait.
        if (const int result = c.send(sysex::buildEraseFlash(c.requestContext()), kEraseTicks); result != 0)
            reportResult(result);
        else
            c.firmware->showErasing();
        break;
    case Step::Erasing:
        cursor = 0;
        c.fwStep = step(Step::Programming);
        sendBlock();
        break;
    // Blocks continue while cursor is below the image size, after which the finish command is
    // sent.
    case Step::Programming:
        if (cursor < firmware.size())
        {
            sendBlock();
            break;
        }
        c.fwStep = step(Step::Finishing);
        if (const int result = c.send(sysex::buildFinishProgramming(c.requestContext()), kStepTicks);
            result != 0)
            reportResult(result);
        break;
    case Step::Finishing:
        reportResult(0);
        break;
    case Step::Idle:
        // An acknowledge with no step running is reported as a sequence error.
        reportResult(code(LinkCode::Sequence));
        break;
    }
}

void FirmwareProgrammer::sendBlock()
{
    const int result = c.send(
        sysex::buildProgramBlock(c.requestContext(), firmware.data(), firmware.size(), cursor), kStepTicks);
    if (result != 0)
    {
        reportResult(result);
        return;
    }
    // The check reads cursor after the send: at 256 (0x100) bit 7 is clear and progress shows, at
    // 384 (0x180) it is set and nothing shows.
    if ((cursor & 0x80u) == 0) // every second block: every 256 bytes
        c.firmware->showProgrammingProgress(int(cursor), int(firmware.size()));
}

void FirmwareProgrammer::timedOut()
{
    // The timeout goes through the same report as any other failure, so the busy flags are cleared
    // and a new update can start.
    reportResult(code(LinkCode::NoAnswer));
}

void FirmwareProgrammer::reportResult(int code)
{
    // The first busy flag that is set names what failed.
    const auto running = c.fwProgrammingInProgress ? RunningOperation::FirmwareProgramming
                         : c.readAllInProgress     ? RunningOperation::ReadAll
                         : c.readInProgress        ? RunningOperation::Read
                         : c.writeInProgress       ? RunningOperation::Write
                         : c.btUpdateInProgress    ? RunningOperation::BluetoothUpdate
                                                   : RunningOperation::None;
    const auto result = operationResultText(code, c.currentIdentity.isAir, running, c.currentRegister);

    const bool programming = c.fwProgrammingInProgress;
    c.fwProgrammingInProgress = false;
    c.firmwareFileChecked = false;
    c.fwTimedOut = true; // late acknowledges are ignored
    if (programming)
    {
        c.fwStep = step(Step::Idle);
        // Only a run that was programming resets its step and gate, since a failure of another
        // operation does not own them.
        c.gate.clear(); // nothing of the dialogue is still awaited
    }
    c.firmware->setStatusText(result.statusLine, result.colour);
    c.firmware->updateButtonStates();
    c.transfer->hideBusyOverlay();
    c.reportMessage(result.report, code);
    c.firmware->hideDoNotDisconnect();
    // Only a success stores the serial.
    if (code == 0)
        c.firmware->storeResetSerial(c.currentIdentity.serial);
    if (c.isWindowsXP)
    {
        c.chooser->xpClearPortSelectors();
        c.resetConnection(false);
        c.chooser->xpOfferRescan();
    }
}

} // namespace tova
