/*
 * Runs the Bluetooth page: it shows the BLE chip's serial and versions and its connection state,
 * and it runs the chip's firmware update. A timer, started when the page is first shown, asks the
 * controller for the chip info once and for the connection state after that, but only while the
 * page is current and an idle Air keyboard is connected. The update is a chain of steps tracked in
 * updateStage: WaitingForInfo when the chip version is still unknown, Checking on a background
 * download thread, Asking with an OK/Cancel box, Downloading, and Programming, which the
 * controller carries out and reports through updateStarted, showProgrammingProgress,
 * showResultStatus and showResultBox. Each asynchronous answer first checks the stage, so an
 * answer arriving after a reset or a cancel is dropped.
 */
#include "bluetooth/BluetoothClass.h"

#include "core/FirmwareImage.h"
#include "core/Palette.h"
#include "device/MidiController.h"
#include "online/FileDownloadThread.h"
#include "online/ServerAddress.h"
#include "ui/PanelContext.h"
#include "ui/PanelStyle.h"

namespace tova
{

namespace
{
constexpr juce::uint32 kWhite = 0xFFFFFFFF;
constexpr juce::uint32 kGroupOutline = 0xFFFF6E00;
constexpr juce::uint32 kButtonColour = 0xFFFF7C07, kButtonOnColour = 0xFFFF9D44;
// The opacity of disabled controls, applied by setEnabledLook.
constexpr float kDisabledAlpha = 0.7f;

// Layout of the 980 x 680 page.
constexpr int kNotAvailableY = 24, kLineH = 24;
// Two boxes side by side: the info box spans x 83 to 441 and the connection box spans 514 to 872.
constexpr int kInfoGroupX = 83, kConnectionGroupX = 514, kGroupY = 64, kGroupW = 358, kGroupH = 112;
// In each box the caption starts 14 pixels in and the value 146 pixels in, just past the 132-pixel
// caption; rows are 26 pixels apart, starting 22 below the box top, so the third row is at y 138
// and ends at 162, inside the box bottom at 176.
constexpr int kCaptionInset = 14, kCaptionW = 132, kValueInset = 146, kValueW = 204, kFirstRowDy = 22,
              kRowH = 26;
constexpr int kButtonW = 208, kButtonY = 200;
constexpr int kLinkW = 260, kLinkY = 232;
constexpr int kStatusW = 640, kStatusY = 272, kStatusH = 48;
constexpr int kDoNotDisconnectY = 324;
constexpr int kBarW = 560, kBarH = 16, kBarY = 356;

const juce::String kCurrentIntervalTip = "This is the Bluetooth Low Energy Current connection "
                                         "interval\n\n(Lower interval provides lower latency)\n\n"
                                         "This connection interval depends on the BLE host, Tova always try "
                                         "to setup the connection interval as low "
                                         "as possible to reduce MIDI latency";
const juce::String kStatusTip = "This is the Bluetooth Low Energy Current connection status";

void setUpGroup(juce::GroupComponent& group, const juce::String& name, const juce::String& title)
{
    group.setName(name);
    group.setText(title);
    group.setColour(juce::GroupComponent::outlineColourId, juce::Colour(kGroupOutline));
    group.setColour(juce::GroupComponent::textColourId, juce::Colour(panelstyle::kDarkPageText));
}

// Enabled state and opacity change together, so a disabled control shows at 0.7 opacity.
void setEnabledLook(juce::Component& c, bool enabled)
{
    c.setEnabled(enabled);
    c.setAlpha(enabled ? 1.0f : kDisabledAlpha);
}

// The chip's rune: two crossed triangles on a line, as BLE devices are marked.
void drawBluetoothMark(juce::Graphics& g, juce::Rectangle<float> area)
{
    // All points are fractions of the area, so the mark scales with whatever rectangle paint gives
    // it.
    const float w = area.getWidth(), h = area.getHeight();
    const float x = area.getX(), y = area.getY();
    g.setColour(juce::Colour(palette::kOrange).withAlpha(0.85f));
    g.fillRoundedRectangle(area, w * 0.3f);
    juce::Path rune;
    rune.startNewSubPath(x + w * 0.30f, y + h * 0.32f);
    rune.lineTo(x + w * 0.68f, y + h * 0.66f);
    rune.lineTo(x + w * 0.50f, y + h * 0.82f);
    rune.lineTo(x + w * 0.50f, y + h * 0.18f);
    rune.lineTo(x + w * 0.68f, y + h * 0.34f);
    rune.lineTo(x + w * 0.30f, y + h * 0.68f);
    g.setColour(juce::Colours::white);
    g.strokePath(
        rune, juce::PathStrokeType(w * 0.07f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

// server is normalised by setServerBase at the end of the constructor, which also points the
// changes link at it.
BluetoothClass::BluetoothClass(PanelContext* o) : owner(o), server(kServerBase)
{
    setName("bluetoothClass");

    checkButton.setName("checkBluetoothFirmwareButton");
    checkButton.setButtonText("Check new Bluetooth firmware");
    checkButton.setTooltip("Click to check if a new firmware is available for the Bluetooth IC");
    checkButton.setColour(juce::TextButton::buttonColourId, juce::Colour(kButtonColour));
    checkButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(kButtonOnColour));
    checkButton.addListener(this);
    addAndMakeVisible(checkButton);

    panelstyle::styleDarkPageLabel(statusLabel, "bleStatusLabel", {}, {}, juce::Justification::centred);
    panelstyle::styleDarkPageLabel(doNotDisconnectLabel, "bleDoNotDisconnectLabel",
                                   "DO NOT DISCONNECT USB CABLE", {}, juce::Justification::centred);
    // Added hidden; the status line, warning and bar appear only while a check or update runs.
    addChildComponent(statusLabel);
    addChildComponent(doNotDisconnectLabel);
    progressBar.setColour(juce::ProgressBar::foregroundColourId, juce::Colour(palette::kOrange));
    addChildComponent(progressBar);

    changesLink.setButtonText("Bluetooth firmware changes list");
    changesLink.setTooltip("Click to see all Bluetooth firmware changes list");
    changesLink.setFont(juce::Font("Arial", 13.0f, juce::Font::plain), false, juce::Justification::centred);
    changesLink.setColour(juce::HyperlinkButton::textColourId, juce::Colour(palette::kOrange));
    addAndMakeVisible(changesLink);

    panelstyle::styleDarkPageLabel(notAvailableLabel, "bleNotAvailableLabel",
                                   "Bluetooth options are not available for the connected keyboard version",
                                   {}, juce::Justification::centred);
    addAndMakeVisible(notAvailableLabel);

    setUpGroup(infoGroup, "bleInfoGroup", "Bluetooth info");
    setUpGroup(connectionGroup, "bleConnectionGroup", "Connection info");
    addAndMakeVisible(infoGroup);
    addAndMakeVisible(connectionGroup);

    const juce::String serialTip = "The serial number of the Bluetooth IC";
    const juce::String firmwareTip = "The firmware version of the Bluetooth IC";
    const juce::String stackTip = "The firmware version of the Bluetooth stack";
    panelstyle::styleDarkPageLabel(serialLabel, "bleSerialLabel", "Serial number:", serialTip);
    panelstyle::styleDarkPageLabel(serialValue, "bleSerialVal", "-", serialTip);
    panelstyle::styleDarkPageLabel(firmwareLabel, "bleFirmwareLabel", "Firmware version:", firmwareTip);
    panelstyle::styleDarkPageLabel(firmwareValue, "bleFirmwareVal", "-", firmwareTip);
    panelstyle::styleDarkPageLabel(stackLabel, "bleStackLabel", "BLE Stack version:", stackTip);
    panelstyle::styleDarkPageLabel(stackValue, "bleStackVal", "-", stackTip);
    panelstyle::styleDarkPageLabel(
        intervalLabel, "bleIntervalLabel", "Interval Min/Max:",
        "These are the Bluetooth Low Energy connection intervals settings (Min & Max values)");
    panelstyle::styleDarkPageLabel(statusCaption, "bleStatusCaption", "Status:", kStatusTip);
    panelstyle::styleDarkPageLabel(currentIntervalLabel, "bleCurrentIntervalLabel",
                                   "Current interval:", kCurrentIntervalTip);
    panelstyle::styleDarkPageLabel(intervalValue, "bleIntervalVal", {},
                                   "These are the Bluetooth Low Energy Min & Max connection intervals");
    panelstyle::styleDarkPageLabel(currentIntervalValue, "bleCurrentIntervalVal", kBleNotConnected,
                                   kCurrentIntervalTip);
    panelstyle::styleDarkPageLabel(statusValue, "bleConnStatusVal", kBleNotConnected, kStatusTip);
    for (auto* label : {&serialLabel, &serialValue, &firmwareLabel, &firmwareValue, &stackLabel, &stackValue,
                        &intervalLabel, &statusCaption, &currentIntervalLabel, &intervalValue,
                        &currentIntervalValue, &statusValue})
        addAndMakeVisible(*label);
    for (auto* value :
         {&serialValue, &firmwareValue, &stackValue, &intervalValue, &currentIntervalValue, &statusValue})
        value->setColour(juce::Label::textColourId, juce::Colours::white);

    // The fixed size matches the layout constants above; resized centres the controls on the
    // actual width.
    setSize(980, 680);
    clearInfo();
    hideStatusArea();
    progress = 0.0;
    // The page is built before the window has its controller: no keyboard yet, nothing to offer.
    disableButtons();
    layoutForModel();
    setServerBase(server);
    // The timer starts when the page is first shown.
}

BluetoothClass::~BluetoothClass()
{
    stopTimer();
    checkThread.reset();
    downloadThread.reset();
}

MidiController& BluetoothClass::controller() const
{
    return owner->controller();
}

void BluetoothClass::setServerBase(const juce::String& base)
{
    // Ensures a trailing slash: "x" becomes "x/" and "x/" stays as it is.
    server = base.endsWith("/") ? base : base + "/";
    changesLink.setURL(changeLogAddress(server, FirmwareTarget::Bluetooth));
}

//==============================================================================
// Shell calls

void BluetoothClass::enableButtons()
{
    const auto& c = controller();
    // On only for a page set to the Air model with a connected keyboard that reports Air, while
    // the controller runs no BLE update and this page has no step of its own running.
    const bool on = airModel && c.isKeyboardConnected() && c.identity().isAir && !c.btUpdateInProgress &&
                    updateStage == Stage::Idle;
    setEnabledLook(checkButton, on);
    changesLink.setEnabled(on);
}

void BluetoothClass::disableButtons()
{
    setEnabledLook(checkButton, false);
    changesLink.setEnabled(false);
}

void BluetoothClass::refreshStatus()
{
    layoutForModel();
}

void BluetoothClass::connectionReset()
{
    // Polling resumes only on the next tabShown.
    stopTimer();
    // Cleared so the next keyboard's chip info is asked for again.
    infoReceived = false;
    clearInfo();
    // A check or download in flight answers for a keyboard that is gone: its result is dropped.
    if (updateStage != Stage::Idle && updateStage != Stage::Programming)
    {
        checkThread.reset();
        downloadThread.reset();
        updateStage = Stage::Idle;
        hideStatusArea();
    }
}

void BluetoothClass::tabShown()
{
    // A result reported while another tab was shown has been closed already: tidy up.
    if (updateStage == Stage::Idle && !controller().btUpdateInProgress && progressBar.isVisible())
    {
        hideDoNotDisconnect();
        hideStatusArea();
        setButtonsEnabled(true);
    }
    // The timer is stopped only by connectionReset and the destructor, so switching tabs leaves it
    // running; timerCallback ignores polls while the page is not current.
    if (!isTimerRunning())
        startTimer(kPollMs);
}

void BluetoothClass::setAirModel(bool air)
{
    airModel = air;
    layoutForModel();
    setButtonsEnabled(air);
}

void BluetoothClass::setNotAvailableShown(bool shown)
{
    notAvailableShown = shown;
    layoutForModel();
}

void BluetoothClass::layoutForModel()
{
    // The notice and the info boxes are exclusive: with the notice shown, every box, caption and
    // value is hidden.
    notAvailableLabel.setVisible(notAvailableShown);
    // Other models see the one line; the update controls stay, greyed.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &infoGroup, &connectionGroup, &serialLabel, &serialValue, &firmwareLabel, &firmwareValue,
             &stackLabel, &stackValue, &intervalLabel, &statusCaption, &currentIntervalLabel, &intervalValue,
             &currentIntervalValue, &statusValue})
        c->setVisible(!notAvailableShown);
}

//==============================================================================
// Polling

bool BluetoothClass::isCurrentTab() const
{
    // The tab host keeps only the current page as its child.
    return getParentComponent() != nullptr && isVisible();
}

// Any controller traffic in flight holds back both the polls and the info request of a check, so
// requests do not interleave with other transfers.
bool BluetoothClass::keyboardBusy() const
{
    const auto& c = controller();
    return c.readAllInProgress || c.readInProgress || c.writeInProgress || c.btUpdateInProgress ||
           c.fwProgrammingInProgress || c.resetInProgress || c.readingBack();
}

void BluetoothClass::timerCallback()
{
    auto& c = controller();
    if (!isCurrentTab() || !c.isKeyboardConnected() || !c.identity().isAir || keyboardBusy())
        return;
    // The chip info is requested until it has arrived once; after that only the connection state
    // is polled, until connectionReset or a successful update clears infoReceived.
    if (!infoReceived)
        c.requestBluetoothInfo();
    else
        c.requestBluetoothConnection();
}

//==============================================================================
// Display

void BluetoothClass::showBleInfo(const juce::String& serial, const juce::String& firmwareVersion,
                                 const juce::String& stackVersion)
{
    // Kept as numbers for the firmware comparison in bleCheckResult; text that is not a number
    // gives 0.
    bleFirmwareVersion = firmwareVersion.getFloatValue();
    bleStackVersion = stackVersion.getFloatValue();
    serialValue.setText(serial, juce::dontSendNotification);
    firmwareValue.setText(firmwareVersion, juce::dontSendNotification);
    stackValue.setText(stackVersion, juce::dontSendNotification);
    infoReceived = true;
    // A check that was waiting for the chip's version starts as soon as it arrives.
    if (updateStage == Stage::WaitingForInfo)
        startCheck();
    else
        enableButtons();
}

void BluetoothClass::showConnectionState(const BluetoothConnection& c, bool fromChip)
{
    connection = c;
    // False for the cleared state that clearInfo passes, true only for a state reported by the
    // chip.
    connectionReceived = fromChip;
    intervalValue.setText(bleIntervalRangeText(c), juce::dontSendNotification);
    currentIntervalValue.setText(bleCurrentIntervalText(c), juce::dontSendNotification);
    statusValue.setText(bleStatusText(c), juce::dontSendNotification);
}

void BluetoothClass::clearInfo()
{
    bleFirmwareVersion = bleStackVersion = 0.0f;
    for (auto* value : {&serialValue, &firmwareValue, &stackValue})
        value->setText("-", juce::dontSendNotification);
    showConnectionState({}, false);
}

void BluetoothClass::setStatusText(const juce::String& text, juce::uint32 colour)
{
    statusLabel.setText(text, juce::dontSendNotification);
    statusLabel.setColour(juce::Label::textColourId, juce::Colour(colour));
}

void BluetoothClass::showStatusArea()
{
    progressBar.setVisible(false);
    statusLabel.setVisible(true);
    doNotDisconnectLabel.setVisible(false);
    progressBar.setVisible(true);
}

void BluetoothClass::hideStatusArea()
{
    statusLabel.setVisible(false);
    doNotDisconnectLabel.setVisible(false);
    progressBar.setVisible(false);
}

void BluetoothClass::hideDoNotDisconnect()
{
    doNotDisconnectLabel.setVisible(false);
}

//==============================================================================
// Programming, as the controller reports it

void BluetoothClass::updateStarted()
{
    updateStage = Stage::Programming;
    disableButtons();
    statusLabel.setVisible(true);
    progressBar.setVisible(true);
    // The chip is written through the keyboard's USB link: pulling the cable leaves it half done.
    doNotDisconnectLabel.setVisible(true);
}

void BluetoothClass::showProgrammingProgress(int sent, int total)
{
    setStatusText(juce::String::formatted("Programming ... %ld/%d", long(sent), total), palette::kOrange);
    // The bar's fraction: 120 of 480 blocks gives 0.25; a total of 0 shows 0 instead of dividing
    // by zero.
    progress = total > 0 ? double(sent) / double(total) : 0.0;
}

void BluetoothClass::showResultStatus(const juce::String& line, juce::uint32 colour, bool success)
{
    if (success)
        infoReceived = false; // the next poll asks the chip again and shows its new version
    statusLabel.setVisible(true);
    setStatusText(line, colour);
    // The stage returns to Idle, but the status line stays up until the result box is closed or
    // tabShown tidies it.
    updateStage = Stage::Idle;
}

void BluetoothClass::showResultBox(const juce::String& text)
{
    showBox(MessageIcon::Info, "Tova Info", text, [this](bool) { programmingResultClosed(); });
}

void BluetoothClass::programmingResultClosed()
{
    hideDoNotDisconnect();
    hideStatusArea();
    setButtonsEnabled(true);
}

//==============================================================================
// Firmware update

void BluetoothClass::buttonClicked(juce::Button* button)
{
    if (button != &checkButton)
        return;
    const auto& c = controller();
    // Only an Air keyboard has a chip to update; a click without one does nothing.
    if (!c.isKeyboardConnected() || !c.identity().isAir)
        return;
    if (c.identity().viaBle)
    {
        owner->showMessageBox(MessageIcon::Info, "Firmware update",
                              "The keyboard must be connected to USB to allow firmware update\n\nPlease "
                              "disconnect the device from Bluetooth and connect USB cable");
        return;
    }
    // The button stays disabled until endWorkflow or the closing of the result box re-enables it.
    disableButtons();
    checkNewBluetoothFirmware();
}

void BluetoothClass::checkNewBluetoothFirmware()
{
    setStatusText("Checking latest available Bluetooth firmware ... Please wait", kWhite);
    showStatusArea();
    if (!infoReceived)
    {
        // The comparison needs the chip's version: ask for it now; its arrival starts the check.
        updateStage = Stage::WaitingForInfo;
        // When the keyboard is busy no request is sent now; the timer keeps asking for the info,
        // and its arrival in showBleInfo starts the check.
        if (!keyboardBusy())
            controller().requestBluetoothInfo();
        return;
    }
    startCheck();
}

void BluetoothClass::startCheck()
{
    updateStage = Stage::Checking;
    // Any previous check thread is released before its replacement is made.
    checkThread.reset();
    const auto& c = controller();
    const auto url = checkFirmwareRequest(server, currentClientIdentity(c.modelName(), c.identity()),
                                          FirmwareTarget::Bluetooth);
    checkThread = std::make_unique<FileDownloadThread>(
        "BlueToothFileThread", url, this,
        [this](const DownloadResult& result)
        { bleFirmwareInfoReceived(result.ok() ? result.text() : juce::String()); });
    checkThread->startThread(juce::Thread::Priority::low);
}

void BluetoothClass::bleFirmwareInfoReceived(const juce::String& answer)
{
    // Drops an answer that comes after connectionReset or after the workflow has ended.
    if (updateStage != Stage::Checking)
        return;
    const auto parsed = parseFirmwareAnswer(answer);
    const auto result = bleCheckResult(bleFirmwareVersion, parsed);
    setStatusText(result.status, result.colour);
    // A result with no question to ask ends the workflow with the error box as a warning; the
    // status text set above stays visible.
    if (result.question.isEmpty())
    {
        owner->showMessageBox(MessageIcon::Warning, "Error", result.errorBox);
        endWorkflow();
        return;
    }
    // Kept for the download request, the image check and the file error text.
    latest = *parsed;
    updateStage = Stage::Asking;
    showBox(MessageIcon::Question, controller().modelName() + " Bluetooth Firmware", result.question,
            [this](bool ok) { bleUpgradeConfirmed(ok); });
}

void BluetoothClass::bleUpgradeConfirmed(bool ok)
{
    if (updateStage != Stage::Asking)
        return;
    // Cancel, or a keyboard lost while the box was open, ends the workflow.
    if (!ok || !controller().isKeyboardConnected())
    {
        endWorkflow();
        return;
    }
    downloadBleFirmware();
}

void BluetoothClass::downloadBleFirmware()
{
    updateStage = Stage::Downloading;
    const auto& c = controller();
    const auto url = downloadFirmwareRequest(server, currentClientIdentity(c.modelName(), c.identity()),
                                             latest, FirmwareTarget::Bluetooth);
    setStatusText("Downloading latest Bluetooth firmware file ...", palette::kOrange);
    progress = 0.0;
    progressBar.setVisible(true);
    // Cleared so that an error text reports the size of this download, not of an earlier one.
    bleImage.reset();
    // On a thread of its own: the window keeps answering while the image comes.
    downloadThread.reset();
    downloadThread = std::make_unique<FileDownloadThread>(
        "BlueToothDownloadThread", url, this,
        [this](const DownloadResult& result) { bleImageDownloaded(result); }, size_t(kDownloadCap));
    downloadThread->startThread(juce::Thread::Priority::low);
}

void BluetoothClass::bleImageDownloaded(const DownloadResult& result)
{
    if (updateStage != Stage::Downloading)
        return;
    if (!result.ok())
    {
        progressBar.setVisible(false);
        showBleFileError(int(ImageCheck::NoConnection));
        // false keeps the status area up, so the red error text set by showBleFileError stays on
        // screen.
        endWorkflow(false);
        return;
    }
    bleImage = result.body;
    setStatusText("Checking Bluetooth firmware file ... Please wait", kWhite);
    const auto check = checkBluetoothImage(bleImage, latest);
    if (check != ImageCheck::Good)
    {
        progressBar.setVisible(false);
        showBleFileError(int(check));
        endWorkflow(false);
        return;
    }
    setStatusText("File successfully checked", palette::kSuccessGreen);
    progress = 0.0;

    // Programming is set before the controller is asked, so connectionReset keeps this update's
    // status area; a non-zero return is a refusal code turned into text by sysex::errorText.
    updateStage = Stage::Programming;
    const int code = controller().startBluetoothUpdate(bleImage);
    if (code != 0)
        showUpdateRefused(code);
}

void BluetoothClass::showBleFileError(int code)
{
    const auto text =
        imageCheckText(FirmwareTarget::Bluetooth, ImageCheck(code), latest.length, int(bleImage.getSize()));
    setStatusText(text, palette::kFailureRed);
    owner->showMessageBox(MessageIcon::Warning, controller().modelName() + " Error", text);
}

void BluetoothClass::showUpdateRefused(int code)
{
    const auto text = sysex::errorText(code);
    setStatusText(text, palette::kFailureRed);
    progressBar.setVisible(false);
    owner->showMessageBox(MessageIcon::Warning, controller().modelName() + " Error", text);
    endWorkflow(false);
}

void BluetoothClass::endWorkflow(bool hideStatus)
{
    updateStage = Stage::Idle;
    if (hideStatus)
        hideStatusArea();
    enableButtons();
}

void BluetoothClass::showBox(MessageIcon icon, const juce::String& title, const juce::String& text,
                             BoxAnswer answer)
{
    // When set, boxHook receives every box and its answer instead of an alert window.
    if (boxHook)
    {
        boxHook(icon, title, text, std::move(answer));
        return;
    }
    // Tied to the page: a box still open when the page goes calls nothing.
    auto callback = juce::ModalCallbackFunction::create(
        [safe = juce::Component::SafePointer<BluetoothClass>(this), answer = std::move(answer)](int result)
        {
            // The OK/Cancel box reports 1 for OK and 0 for Cancel, so the answer is true only for
            // OK; message boxes report through the same path.
            if (safe != nullptr && answer)
                answer(result != 0);
        });
    if (icon == MessageIcon::Question)
        juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, title, text, "OK",
                                           "Cancel", this, callback);
    else
        juce::AlertWindow::showMessageBoxAsync(icon == MessageIcon::Info
                                                   ? juce::MessageBoxIconType::InfoIcon
                                                   : juce::MessageBoxIconType::WarningIcon,
                                               title, text, "OK", this, callback);
}

//==============================================================================

void BluetoothClass::paint(juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    // A vertical gradient from the top edge to the bottom edge.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF4A4A4A), r.getX(), r.getY(),
                                           juce::Colour(0xFF1C1C1C), r.getX(), r.getBottom(), false));
    g.fillRect(r);
    // A 64-pixel mark centred horizontally, with its centre 120 pixels above the bottom edge.
    drawBluetoothMark(
        g, juce::Rectangle<float>(64.0f, 64.0f).withCentre({r.getCentreX(), r.getBottom() - 120.0f}));
}

void BluetoothClass::resized()
{
    const int w = getWidth();
    notAvailableLabel.setBounds(0, kNotAvailableY, w, kLineH);
    infoGroup.setBounds(kInfoGroupX, kGroupY, kGroupW, kGroupH);
    connectionGroup.setBounds(kConnectionGroupX, kGroupY, kGroupW, kGroupH);
    // Places caption and value pairs row by row from the top of the box at groupX, one row pitch
    // apart.
    auto rows = [](int groupX, std::initializer_list<std::pair<juce::Label*, juce::Label*>> pairs)
    {
        int y = kGroupY + kFirstRowDy;
        for (const auto& [caption, value] : pairs)
        {
            caption->setBounds(groupX + kCaptionInset, y, kCaptionW, kLineH);
            value->setBounds(groupX + kValueInset, y, kValueW, kLineH);
            y += kRowH;
        }
    };
    rows(kInfoGroupX,
         {{&serialLabel, &serialValue}, {&firmwareLabel, &firmwareValue}, {&stackLabel, &stackValue}});
    rows(kConnectionGroupX, {{&intervalLabel, &intervalValue},
                             {&currentIntervalLabel, &currentIntervalValue},
                             {&statusCaption, &statusValue}});
    // Each of these is centred horizontally: (w - width) / 2 puts the 208-pixel button at x 386 on
    // a 980-pixel page.
    checkButton.setBounds((w - kButtonW) / 2, kButtonY, kButtonW, kLineH);
    changesLink.setBounds((w - kLinkW) / 2, kLinkY, kLinkW, kLineH);
    statusLabel.setBounds((w - kStatusW) / 2, kStatusY, kStatusW, kStatusH);
    doNotDisconnectLabel.setBounds((w - kStatusW) / 2, kDoNotDisconnectY, kStatusW, kLineH);
    progressBar.setBounds((w - kBarW) / 2, kBarY, kBarW, kBarH);
}

} // namespace tova
