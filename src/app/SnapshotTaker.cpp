#include "app/SnapshotTaker.h"

#include "app/MainContent.h"
#include "bluetooth/BluetoothClass.h"
#include "device/MidiController.h"
#include "maintenance/KeyboardChooserItems.h"

#include <iostream>

namespace tova
{

SnapshotTaker::SnapshotTaker(MainContent& c, juce::File f, int t, std::function<void(bool)> d)
    : content(c), file(std::move(f)), tab(t), done(std::move(d))
{
}

SnapshotTaker::~SnapshotTaker()
{
    stopTimer();
}

void SnapshotTaker::start()
{
    startMs = juce::Time::getMillisecondCounterHiRes();
    startTimer(100);
}

void SnapshotTaker::timerCallback()
{
    poll(juce::Time::getMillisecondCounterHiRes() - startMs);
}

bool SnapshotTaker::ready(double elapsedMs) const
{
    const auto& midi = content.controller();
    const bool busy = midi.isBusy() || content.isBusyOverlayShown();
    if ((midi.isKeyboardConnected() || midi.isBootLoaderConnected()) && !busy)
        return true;
    if (elapsedMs >= kGiveUpMs)
        return true;
    // Nothing identified yet: wait only while a keyboard port is there to be identified.
    auto* ports = midi.portBackend();
    const bool keyboardListed = ports != nullptr && !keyboardPortNames(ports->inputNames()).isEmpty();
    return elapsedMs >= kNoKeyboardMs && !keyboardListed && !midi.isConnected();
}

bool SnapshotTaker::poll(double elapsedMs)
{
    if (finished || !ready(elapsedMs))
        return finished;
    // The Bluetooth page shows what its own polls bring: the page is shown first and the picture
    // waits for the chip's identity and connection.
    if (auto* bluetooth = content.getBluetoothPanel();
        tab == int(Tab::Bluetooth) && bluetooth != nullptr && content.controller().isKeyboardConnected() &&
        content.controller().identity().isAir && elapsedMs < kGiveUpMs)
    {
        if (content.getTabs().getCurrentTabIndex() != tab)
            content.showTab(Tab(tab));
        if (!bluetooth->isInfoReceived() || !bluetooth->isConnectionShown())
            return false;
    }
    finished = true;
    stopTimer();
    const bool written = writeSnapshot(content, tab, file);
    if (done)
        done(written);
    return true;
}

bool SnapshotTaker::writeSnapshot(MainContent& content, int tab, const juce::File& file)
{
    content.showTab(Tab(tab));
    if (content.getTabs().getCurrentTabIndex() != tab)
    {
        // The keyboard has no such tab (Bluetooth on a model without it, Misc on old firmware):
        // a picture of another page would pass for it.
        std::cerr << "TovaRizi: tab " << tab << " is not shown for this keyboard" << std::endl;
        return false;
    }
    const auto image = content.createComponentSnapshot(content.getLocalBounds(), true, 1.0f);
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream(image, out) && out.getStatus().wasOk();
}

} // namespace tova
