#pragma once

#include "core/ServerAnswers.h"
#include "online/FileDownloadThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tova
{

class TovaClass;

// The device panel's firmware update: ask the server, ask the user, download and check the
// image, send the keyboard to its boot loader and follow its programming on the status line and
// progress bar. Every step runs on the message thread; the two requests run on download threads
// whose results come back to it, and the question box is asynchronous and tied to the panel.
class FirmwareUpdate
{
public:
    explicit FirmwareUpdate(TovaClass& owner) : panel(owner) {}

    void checkNewFirmware();                                 // step 1
    void firmwareInfoReceived(const DownloadResult& answer); // step 2
    void upgradeConfirmed(int result);                       // step 4 (the box's result: 1 = OK)
    void firmwareFileReceived(const DownloadResult& file);   // step 5
    int checkFirmwareFile();
    void showFirmwareFileError(int code);

    // Calls of the programming.
    void bootLoaderIdentified();
    void showErasing();
    void showProgrammingProgress(int bytesSent, int imageLength);

    FirmwareInfo announced;
    bool questionOpen() const { return asking; }

    // Tests answer the question box themselves: it gets the message instead of a box.
    std::function<void(const juce::String& title, const juce::String& message)> questionHook;

private:
    void confirmUpgrade(const juce::String& message); // step 3
    void failCheck(const juce::String& text);
    juce::String modelName() const;

    TovaClass& panel;
    std::unique_ptr<FileDownloadThread> downloadThread;
    bool asking = false;
};

} // namespace tova
