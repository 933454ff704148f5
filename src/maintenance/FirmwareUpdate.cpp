/*
 * Drives a keyboard firmware update from the panel: ask the server which firmware exists, compare
 * it with the connected keyboard's version, ask the user, download the image, check it, and hand
 * its bytes to the controller. Each network step runs on a FileDownloadThread whose callback
 * starts the next step, so the chain is checkNewFirmware, firmwareInfoReceived, confirmUpgrade,
 * upgradeConfirmed, firmwareFileReceived. The server's announcement is kept in announced and used
 * later to build the download request and to check the image; the downloaded bytes are kept in the
 * panel's firmwareImage. The last three methods only update the panel's status, progress bar and
 * labels for the later stages.
 */
#include "maintenance/FirmwareUpdate.h"

#include "core/FirmwareImage.h"
#include "core/Palette.h"
#include "device/MidiController.h"
#include "maintenance/TovaClass.h"
#include "online/ServerAddress.h"

namespace tova
{

namespace
{
const juce::Colour kRed{palette::kFailureRed}, kGreen{palette::kSuccessGreen}, kOrange{palette::kOrange},
    kWhite{palette::kWhite};
// 64 KiB caps only the check answer; the image download below passes no cap.
constexpr size_t kAnswerCap = 64 * 1024; // a check answer is a line of text
} // namespace

juce::String FirmwareUpdate::modelName() const
{
    return panel.controllerForWorkflows().modelName();
}

void FirmwareUpdate::checkNewFirmware()
{
    auto& midi = panel.controllerForWorkflows();
    panel.setStatusText("Checking latest available firmware ... Please wait", kRed);
    panel.showProgressArea();
    panel.progressBar.setVisible(false);
    const auto client = currentClientIdentity(panel.firmwareModelName(), midi.identity());
    const auto url = checkFirmwareRequest(firmwareServerBase(), client, FirmwareTarget::Keyboard);
    // Any earlier download thread object is released before the new one takes its place, so only
    // one is held at a time.
    downloadThread.reset();
    downloadThread = std::make_unique<FileDownloadThread>(
        "TovaFirmwareFileThread", url, &panel, [this](const DownloadResult& r) { firmwareInfoReceived(r); },
        kAnswerCap);
    downloadThread->startThread(juce::Thread::Priority::low);
}

void FirmwareUpdate::failCheck(const juce::String& text)
{
    panel.setStatusText(text, kRed);
    panel.showWorkflowMessage(MessageIcon::Warning, "Error", text);
    panel.hideProgressArea();
    panel.updateButtonStates();
}

void FirmwareUpdate::firmwareInfoReceived(const DownloadResult& answer)
{
    // A failed download and an unparsable answer both end up in the same connection-error message.
    const auto parsed = answer.ok() ? parseFirmwareAnswer(answer.text()) : std::nullopt;
    if (!parsed)
    {
        failCheck("Error while searching latest available firmware\n\nPlease check your Internet connexion");
        return;
    }
    if (!parsed->available())
    {
        failCheck("There is no firmware available for the connected keyboard");
        return;
    }
    // Kept for the download request and the image check, which both need what the server
    // announced.
    announced = *parsed;

    const float latest = announced.version;
    const float mine = panel.controllerForWorkflows().identity().firmwareVersion;
    const auto versions = [&](const char* format)
    { return juce::String::formatted(format, double(mine), double(latest)); };
    juce::String message;
    // An equal or older version still leads to the question, only with another headline: for
    // example keyboard V1.4 and server V1.3 gives the red "newer" headline, and V1.3 against V1.3
    // the orange one.
    if (latest < mine || latest == mine)
    {
        const juce::String headline =
            latest < mine ? "You already have a newer firmware version than the latest available !"
                          : "You already have the latest available firmware";
        panel.setStatusText(headline, latest < mine ? kRed : kOrange);
        message =
            headline + versions("\n\nYour keyboard firmware is V%.1f\nLatest firmware is V%.1f\n\nWould you "
                                "like to upgrade it anyway ?");
    }
    else
    {
        const juce::String headline = "A newer version of firmware is available";
        panel.setStatusText(headline, kGreen);
        message = headline +
                  versions("\n\nYour keyboard firmware is V%.1f\nLatest firmware is V%.1f\nWhat's new:\n") +
                  announced.whatsNew + "\nWould you like to upgrade it now ?";
    }
    confirmUpgrade(message);
}

void FirmwareUpdate::confirmUpgrade(const juce::String& message)
{
    // Stays true until upgradeConfirmed runs, whichever of the two paths asks the question.
    asking = true;
    const auto title = modelName() + " Firmware";
    if (questionHook)
    {
        // When a hook is set it takes the place of the dialog, and the hook's side must call
        // upgradeConfirmed itself.
        questionHook(title, message);
        return;
    }
    // Tied to the panel: a box still open when the window closes calls nothing back.
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, title, message, {}, {}, &panel,
                                       juce::ModalCallbackFunction::forComponent(
                                           +[](int result, TovaClass* p)
                                           {
                                               if (p != nullptr)
                                                   p->firmwareUpdate().upgradeConfirmed(result);
                                           },
                                           &panel));
}

void FirmwareUpdate::upgradeConfirmed(int result)
{
    asking = false;
    auto& midi = panel.controllerForWorkflows();
    // The OK/Cancel box reports 0 for Cancel: the progress area goes away and nothing is
    // downloaded.
    if (result == 0)
    {
        panel.hideProgressArea();
        panel.updateButtonStates();
        return;
    }
    const auto client = currentClientIdentity(panel.firmwareModelName(), midi.identity());
    const auto url =
        downloadFirmwareRequest(firmwareServerBase(), client, announced, FirmwareTarget::Keyboard);
    // The controller's checked flag is cleared before a new image is fetched.
    midi.firmwareFileChecked = false;
    panel.setStatusText("Downloading latest firmware file ...", kOrange);
    panel.progress = 0.0;
    panel.progressBar.setVisible(true);
    // The previous image is dropped so a failed download cannot leave old bytes to be checked.
    panel.firmwareImage.reset();
    downloadThread.reset();
    downloadThread =
        std::make_unique<FileDownloadThread>("TovaFirmwareDownloadThread", url, &panel,
                                             [this](const DownloadResult& r) { firmwareFileReceived(r); });
    downloadThread->startThread(juce::Thread::Priority::low);
}

void FirmwareUpdate::firmwareFileReceived(const DownloadResult& file)
{
    // Starts at the connection failure code, so a failed download reports through the same
    // image-error text as a bad file.
    int code = int(ImageCheck::NoConnection);
    if (file.ok())
    {
        panel.firmwareImage = file.body;
        code = checkFirmwareFile();
    }
    if (code != 0)
    {
        panel.progressBar.setVisible(false);
        showFirmwareFileError(code);
        panel.updateButtonStates();
        return;
    }

    auto& midi = panel.controllerForWorkflows();
    panel.setStatusText("File successfully checked", kGreen);
    panel.progress = 0.0;
    const auto* bytes = static_cast<const uint8_t*>(panel.firmwareImage.getData());
    // The image is copied into a vector for the controller; a non-zero result means the update did
    // not start.
    const int started =
        midi.updateFirmware(std::vector<uint8_t>(bytes, bytes + panel.firmwareImage.getSize()));
    if (started != 0)
    {
        panel.progressBar.setVisible(false);
        panel.setStatusText(sysex::errorText(started), kRed);
        panel.showWorkflowMessage(MessageIcon::Warning, modelName() + " Error", sysex::errorText(started));
        panel.updateButtonStates();
        return;
    }
    panel.updateButtonStates();
}

int FirmwareUpdate::checkFirmwareFile()
{
    panel.setStatusText("Checking firmware file ... Please wait", kWhite);
    // The image is checked against what the server announced and against the boot loader version
    // the keyboard reported.
    return int(checkKeyboardImage(panel.firmwareImage, announced,
                                  panel.controllerForWorkflows().identity().bootLoaderVersion));
}

void FirmwareUpdate::showFirmwareFileError(int code)
{
    // The announced length and the actual size go with the code so the message can state both.
    const auto text = imageCheckText(FirmwareTarget::Keyboard, ImageCheck(code), announced.length,
                                     int(panel.firmwareImage.getSize()));
    panel.setStatusText(text, kRed);
    panel.showWorkflowMessage(MessageIcon::Warning, modelName() + " Error", text);
}

void FirmwareUpdate::bootLoaderIdentified()
{
    panel.showProgressArea();
}

void FirmwareUpdate::showErasing()
{
    panel.doNotDisconnectLabel.setVisible(true);
    panel.progress = 0.0;
    panel.progressBar.setVisible(true);
    panel.setStatusText("Erasing flash memory ...", kOrange);
}

void FirmwareUpdate::showProgrammingProgress(int bytesSent, int imageLength)
{
    // The byte count is cast to long to match the %ld in the format.
    panel.setStatusText(juce::String::formatted("Programming ... %ld/%d", long(bytesSent), imageLength),
                        kOrange);
    // For example 32768 of 65536 bytes gives 0.5; a zero length gives 0 rather than a division by
    // zero.
    panel.progress = imageLength > 0 ? double(bytesSent) / double(imageLength) : 0.0;
}

} // namespace tova
