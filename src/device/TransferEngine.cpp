#include "device/TransferEngine.h"

#include "core/LinkCode.h"
#include "device/MidiController.h"

namespace tova
{

namespace
{
const juce::String kNoAnswerText{"The keyboard does not answer.\n\nCheck its cable and try again"};
} // namespace

void TransferEngine::timedOut(bool unanswered)
{
    const int noAnswer = code(LinkCode::NoAnswer);
    if (!unanswered)
    {
        // Its reply came with an error, which ended the operation already.
        emptyQueue();
        c.readAllInProgress = c.writeInProgress = c.readInProgress = false;
        c.transfer->hideBusyOverlay();
        return;
    }
    if (c.readBackRunning)
    {
        // Neither the write nor the read after it was answered: the control cannot show what the
        // keyboard holds, so the user hears of it, once.
        c.readBackRunning = c.readInProgress = false;
        emptyQueue();
        c.transfer->hideBusyOverlay();
        c.reporter->showMessageBox(MessageIcon::Warning, "Tova Info", kNoAnswerText);
        c.transfer->transferFinished(TransferKind::Write, noAnswer, c.currentRegister);
        return;
    }
    if (c.writeInProgress)
    {
        // The keyboard may or may not hold the value: the owner hears of the failure, then the
        // register is read back so its control shows what the keyboard holds.
        if (auto* owner = c.transfer->ownerForRegister(c.currentRegister))
            owner->parameterWritten(c.currentRegister, noAnswer);
        readBack();
        return;
    }
    const bool reading = c.readInProgress;
    const auto kind = c.readKind();
    const bool resetting = c.resetInProgress;
    // An unanswered reset is over: the keyboard is free for the next request.
    c.resetInProgress = false;
    emptyQueue();
    c.readAllInProgress = c.writeInProgress = c.readInProgress = false;
    c.transfer->hideBusyOverlay();
    if (reading)
        c.transfer->transferFinished(kind, noAnswer, c.currentRegister);
    else if (resetting)
        c.transfer->transferFinished(TransferKind::Reset, noAnswer, -1);
}

void TransferEngine::readBack()
{
    c.writeInProgress = false;
    emptyQueue();
    c.readBackRunning = c.readInProgress = true;
    if (!c.kbdConnected)
    {
        finishReadBack(code(LinkCode::NotFound));
        return;
    }
    const int sent =
        c.send(sysex::buildReadRegister(c.requestContext(), c.currentRegister), MidiController::kReplyTicks);
    if (sent != 0)
        finishReadBack(sent);
}

// The read-back ends the write it follows: the write failed whatever the read brought.
void TransferEngine::finishReadBack(int code)
{
    c.readBackRunning = c.readInProgress = false;
    emptyQueue();
    c.transfer->hideBusyOverlay();
    if (code != 0)
        c.reporter->showMessageBox(MessageIcon::Warning,
                                   c.registerMap.modelName + " Param " + juce::String(c.currentRegister) +
                                       " read error",
                                   sysex::errorText(code));
    c.transfer->transferFinished(TransferKind::Write, code != 0 ? code : tova::code(LinkCode::NoAnswer),
                                 c.currentRegister);
}

void TransferEngine::emptyQueue()
{
    c.transferQueue[0] = MidiController::kQueueEnd;
    c.queuePosition = 0;
    c.queueLength = -1;
}

bool TransferEngine::queueAtEnd() const
{
    return c.queuePosition < 0 || c.queuePosition >= int(c.transferQueue.size()) ||
           c.transferQueue[size_t(c.queuePosition)] == MidiController::kQueueEnd ||
           c.queuePosition == c.queueLength;
}

void TransferEngine::countQueue()
{
    if (c.queueLength != -1)
        return;
    int n = 0;
    while (n < c.registerMap.registerCount && n < int(c.transferQueue.size()) &&
           c.transferQueue[size_t(n)] != MidiController::kQueueEnd)
        ++n;
    c.queueLength = n;
    c.transfer->showTransferProgress(c.queuePosition);
}

// A new queue: the registers, the terminator, position 0 and not yet counted.
void TransferEngine::loadQueue(const std::vector<int>& registers)
{
    const size_t n = std::min(registers.size(), c.transferQueue.size() - 1);
    for (size_t i = 0; i < n; ++i)
        c.transferQueue[i] = uint8_t(registers[i]);
    c.transferQueue[n] = MidiController::kQueueEnd;
    c.queueLength = -1;
    c.queuePosition = 0;
}

void TransferEngine::startReadQueue(const std::vector<int>& registers)
{
    loadQueue(registers);
    startRead();
}

void TransferEngine::startWriteQueue(const std::vector<int>& registers)
{
    loadQueue(registers);
    startWrite();
}

void TransferEngine::startRead()
{
    if (!c.kbdConnected)
    {
        // The read queue stops here: a full read that never started must not stay marked, or
        // the next read queue's end would be taken for its end.
        const auto kind = c.readKind();
        c.readInProgress = c.readAllInProgress = false;
        emptyQueue();
        c.transfer->hideBusyOverlay();
        c.transfer->transferFinished(kind, code(LinkCode::NotFound), -1);
        return;
    }
    if (queueAtEnd())
    {
        finishRead();
        return;
    }
    c.readInProgress = true; // before the progress is shown: the overlay names the operation
    countQueue();
    readRegister(c.transferQueue[size_t(c.queuePosition)]);
}

void TransferEngine::readRegister(int index)
{
    c.currentRegister = uint8_t(index);
    if (!c.kbdConnected)
    {
        readDone(code(LinkCode::NotFound));
        return;
    }
    c.readInProgress = true;
    const int code = c.send(sysex::buildReadRegister(c.requestContext(), index), MidiController::kReplyTicks);
    if (code != 0)
        readDone(code);
}

void TransferEngine::readDone(int code)
{
    if (c.readBackRunning)
    {
        if (code == 0)
            takeReadValue();
        finishReadBack(code);
        return;
    }

    // The flag stays set while the queue moves on, and is cleared where the queue stops, so a
    // disconnection always finds the read it interrupts.
    if (code != 0)
    {
        const auto kind = c.readKind();
        c.readInProgress = c.readAllInProgress = false;
        c.transfer->hideBusyOverlay();
        c.reporter->showMessageBox(MessageIcon::Warning,
                                   c.registerMap.modelName + " Param " + juce::String(c.currentRegister) +
                                       " read error",
                                   sysex::errorText(code));
        c.transfer->transferFinished(kind, code, c.currentRegister);
        return;
    }

    takeReadValue();
    if (queueAtEnd())
    {
        finishRead();
        return;
    }
    ++c.queuePosition;
    if (c.queueLength != -1)
        c.transfer->showTransferProgress(c.queuePosition);
    startRead();
}

// The words of c.receiveArea become c.currentRegister's image and go to its owner.
void TransferEngine::takeReadValue()
{
    const int words = c.registerMap.registerLength[c.currentRegister];
    std::copy(c.receiveArea.begin(), c.receiveArea.begin() + words,
              c.registerImage[c.currentRegister].begin());
    if (auto* owner = c.transfer->ownerForRegister(c.currentRegister))
        owner->parameterReceived(c.currentRegister, c.receiveArea.data(), words, 0);
}

void TransferEngine::finishRead()
{
    const auto kind = c.readKind();
    c.readInProgress = false;
    emptyQueue();
    c.transfer->hideBusyOverlay();
    if (c.readAllInProgress)
    {
        c.readAllInProgress = false;
        c.transfer->fullReadFinished();
    }
    c.transfer->transferFinished(kind, 0, -1);
}

void TransferEngine::startWrite()
{
    if (c.kbdConnected && !queueAtEnd())
    {
        c.writeInProgress = true; // before the progress is shown: the overlay names the operation
        countQueue();
        writeRegister(c.transferQueue[size_t(c.queuePosition)], true);
        return;
    }
    c.writeInProgress = false;
    emptyQueue();
    c.transfer->hideBusyOverlay();
    c.transfer->transferFinished(TransferKind::Write, c.kbdConnected ? 0 : code(LinkCode::NotFound), -1);
}

void TransferEngine::writeRegister(int index, bool send)
{
    c.currentRegister = uint8_t(index);
    auto* owner = c.transfer->ownerForRegister(index);
    if (owner == nullptr)
    {
        // Nothing can say what this register should hold: end the queue instead of hanging it.
        if (send)
            writeDone(code(LinkCode::NoOwner));
        return;
    }

    std::array<uint32_t, kMaxRegisterWords> values{};
    const int words = juce::jlimit(0, kMaxRegisterWords, owner->valueForRegister(index, values.data()));
    std::copy(values.begin(), values.begin() + words, c.registerImage[size_t(index)].begin());
    if (!send)
        return;

    if (!c.kbdConnected)
    {
        writeDone(code(LinkCode::NotFound));
        return;
    }
    c.writeInProgress = true;
    const auto request = sysex::buildWriteRegister(c.requestContext(), index, values.data(), words);
    if (!request.ok())
    {
        if (request.message.isNotEmpty())
            c.reportMessage(request.message, request.code);
        writeDone(request.code);
        return;
    }
    c.send(request, MidiController::kReplyTicks);
}

void TransferEngine::writeDone(int code)
{
    if (auto* owner = c.transfer->ownerForRegister(c.currentRegister))
        owner->parameterWritten(c.currentRegister, code);

    if (code != 0)
    {
        c.writeInProgress = false;
        c.transfer->hideBusyOverlay();
        c.reporter->showMessageBox(MessageIcon::Warning,
                                   c.registerMap.modelName + " Param " + juce::String(c.currentRegister) +
                                       " update error",
                                   sysex::errorText(code));
        c.transfer->transferFinished(TransferKind::Write, code, c.currentRegister);
        return;
    }

    if (queueAtEnd())
    {
        c.writeInProgress = false;
        emptyQueue();
        c.transfer->hideBusyOverlay();
        c.transfer->transferFinished(TransferKind::Write, 0, -1);
        return;
    }
    ++c.queuePosition;
    if (c.queueLength != -1)
        c.transfer->showTransferProgress(c.queuePosition);
    startWrite();
}

void TransferEngine::readAllRegisters()
{
    c.readAllInProgress = true;
    loadQueue(c.fullRegisterList());
    startRead();
}

} // namespace tova
