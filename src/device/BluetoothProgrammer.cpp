#include "device/BluetoothProgrammer.h"

#include "core/LinkCode.h"
#include "core/Palette.h"
#include "core/ResultText.h"
#include "device/MidiController.h"

namespace tova
{

namespace
{
constexpr juce::uint32 kWhite = 0xFFFFFFFF;
// The largest image the chip's flash takes; the block builder's cursor is 32 bits.
constexpr size_t kLargestImage = 262144;
} // namespace

int BluetoothProgrammer::start(const juce::MemoryBlock& newImage)
{
    c.btTimedOut = false;
    if (c.blConnected || !c.kbdConnected)
        return code(LinkCode::NotFound);
    if (!c.currentIdentity.isAir)
        return code(LinkCode::BluetoothNotFound);
    if (newImage.getSize() == 0 || newImage.getSize() > kLargestImage)
        return code(LinkCode::UnknownCommand);

    image = newImage;
    transferCursor = 0;
    c.btUpdateInProgress = true;
    c.bluetooth->bluetoothUpdateStarted();
    c.btStep = kStarted;
    const int sent = c.send(sysex::buildBtStartUpdate(c.requestContext(), 1), MidiController::kReplyTicks);
    if (sent != 0)
    {
        // Refused before anything went out: nothing runs, so nothing may stay busy.
        c.btStep = kIdle;
        c.btUpdateInProgress = false;
        c.bluetooth->bluetoothUpdateEnded();
        return sent;
    }
    c.bluetooth->bluetoothStatus("Starting Bluetooth firmware update ...", kWhite);
    return 0;
}

void BluetoothProgrammer::acknowledged(int status)
{
    if (!c.btUpdateInProgress)
        return; // nothing running: an acknowledge of nothing
    switch (c.btStep)
    {
    case kStarted:
        if (status != 0)
            return finish(status);
        c.btStep = kSendingBlocks;
        transferCursor = 0;
        sendBlock();
        break;
    case kSendingBlocks:
        if (status != 0)
            return finish(status);
        if (transferCursor < image.getSize())
        {
            sendBlock();
            break;
        }
        c.btStep = kFinishing;
        if (const int sent =
                c.send(sysex::buildBtFinishUpdate(c.requestContext()), MidiController::kReplyTicks);
            sent != 0)
            finish(sent);
        break;
    case kFinishing:
        finish(status);
        break;
    default:
        break;
    }
}

void BluetoothProgrammer::sendBlock()
{
    const auto* data = static_cast<const uint8_t*>(image.getData());
    const int sent =
        c.send(sysex::buildBtDataBlock(c.requestContext(), data, image.getSize(), transferCursor),
               MidiController::kReplyTicks);
    if (sent != 0)
        return finish(sent);
    // The padding of a last short block may carry the cursor past the image's end.
    const auto done = std::min<size_t>(transferCursor, image.getSize());
    if (done % kProgressBytes == 0 || done == image.getSize())
        c.bluetooth->bluetoothProgress(int(done), int(image.getSize()));
}

void BluetoothProgrammer::reportResult(int code)
{
    // While the update still counts as running, code 7 reads as the Bluetooth chip's error.
    const auto result = bluetoothResultText(code, c.btUpdateInProgress);
    c.bluetooth->bluetoothResultStatus(result.statusLine, result.colour, result.success);
    c.bluetooth->showBluetoothResult(result.report);
    c.btTimedOut = true; // late acknowledges are ignored
    c.btUpdateInProgress = false;
    c.btStep = kIdle;
    c.bluetooth->bluetoothUpdateEnded();
}

} // namespace tova
