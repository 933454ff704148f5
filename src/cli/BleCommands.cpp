/*
 * Runs `ble info` and `ble update` against the Bluetooth chip of a connected Air keyboard.
 * parseBleRequest checks the operands and loads any --file image before a keyboard is looked for.
 * runBleRequest refuses keyboards that cannot do the request, then installs a ChipReports as the
 * controller's Bluetooth role and hands over to showInfo or update. Each step sends a request and
 * then spins the session with runUntil until the matching ChipReports field is filled, so that
 * object is the only state shared between the controller's callbacks and the waiting code.
 */
#include "cli/BleCommands.h"

#include "cli/CliArgs.h"
#include "core/BluetoothDisplay.h"
#include "core/FirmwareImage.h"
#include "core/LinkCode.h"
#include "core/ServerRequests.h"

#include <iostream>
#include <optional>

namespace tova::cli
{

namespace
{
constexpr int kExitFailed = 1;
constexpr double kChipAnswerSeconds = 4.0; // beyond the link's own three-tick time-out
constexpr int kServerTimeoutMs = 10000;
// An update always ends with a report (a step that is not answered times out), so this bound is
// only a guard against a link that neither answers nor goes away.
constexpr double kUpdateSeconds = 3600.0;

const char* const kNotAvailable = "Bluetooth options are not available for the connected keyboard version";
const char* const kUsbOnly =
    "The keyboard must be connected to USB to allow firmware update\n\nPlease disconnect "
    "the device from Bluetooth and connect USB cable";

// What the controller tells the Bluetooth panel, kept for the command.
struct ChipReports : BluetoothRole
{
    // Each optional stays empty until its report arrives; the waiting code tests has_value to
    // learn that the chip answered. serial, firmware and stack are filled by the same callback, so
    // one wait covers all three.
    std::optional<juce::String> serial, firmware, stack;
    std::optional<BluetoothConnection> connection;
    std::optional<juce::String> result;
    // success comes from bluetoothResultStatus and ended from bluetoothUpdateEnded; update reads
    // both only after its wait returns.
    bool success = false, ended = false;
    int lastShownPercent = -1;

    void bluetoothInfoReceived(const juce::String& s, const juce::String& f, const juce::String& st) override
    {
        serial = s;
        firmware = f;
        stack = st;
    }
    void bluetoothConnectionReceived(int mn, int mx, int cur, int flags) override
    {
        connection = BluetoothConnection{mn, mx, cur, flags};
    }
    void bluetoothStatus(const juce::String& text, juce::uint32) override { printErr(text); }
    // A total of 0 counts as 100 percent, so the division never sees a zero divisor.
    void bluetoothProgress(int sent, int total) override
    {
        // One line per tenth: a terminal or a log stays readable.
        const int percent = total > 0 ? sent * 100 / total : 100;
        // The comparison works on tens: at 250/1000 (25, tens 2) a report is skipped until the
        // percent reaches 30, while the final report (sent == total) always prints.
        if (percent / 10 == lastShownPercent / 10 && sent != total)
            return;
        lastShownPercent = percent;
        printErr(juce::String::formatted("Programming ... %ld/%d", long(sent), total));
    }
    // Only the ok flag is kept; the text that is shown arrives separately through
    // showBluetoothResult.
    void bluetoothResultStatus(const juce::String&, juce::uint32, bool ok) override { success = ok; }
    void showBluetoothResult(const juce::String& text) override { result = text; }
    void bluetoothUpdateEnded() override { ended = true; }
};

// Installs the reports for the command's lifetime.
struct ReportsInstalled
{
    // The destructor sets the role back to nullptr, and runBleRequest declares reports before this
    // object, so the role is cleared before reports is destroyed.
    ReportsInstalled(MidiController& c, ChipReports& r) : controller(c) { controller.setBluetoothRole(&r); }
    ~ReportsInstalled() { controller.setBluetoothRole(nullptr); }
    MidiController& controller;
};

// Prints the reason and passes the code through, so callers can fail in a single return statement.
int fail(int code, const juce::String& text)
{
    printErr(text);
    return code;
}

// Only an Air keyboard has a chip, and only over USB can it be updated.
int refusal(const MidiController& c, bool update)
{
    // Both info and update end here with the usage code 2 when the keyboard is not an Air.
    if (!c.identity().isAir)
        return fail(kExitUsage, kNotAvailable);
    if (update && c.identity().viaBle)
        return fail(kExitUsage, kUsbOnly);
    return 0;
}

// A nonzero return from the request is a send error and is printed as such; if the firmware report
// does not arrive within kChipAnswerSeconds, the time-out is reported as BluetoothNotFound.
int askIdentity(KeyboardSession& session, ChipReports& reports)
{
    auto& c = session.keyboard();
    if (const int sent = c.requestBluetoothInfo())
        return fail(kExitFailed, sysex::errorText(sent));
    if (!session.runUntil([&] { return reports.firmware.has_value(); }, kChipAnswerSeconds))
        return fail(kExitFailed, sysex::errorText(code(LinkCode::BluetoothNotFound)));
    return 0;
}

int showInfo(KeyboardSession& session, ChipReports& reports)
{
    auto& c = session.keyboard();
    if (const int code = askIdentity(session, reports))
        return code;
    if (const int sent = c.requestBluetoothConnection())
        return fail(kExitFailed, sysex::errorText(sent));
    // This time-out is reported as NoAnswer rather than BluetoothNotFound, because the chip has
    // already answered the identity request.
    if (!session.runUntil([&] { return reports.connection.has_value(); }, kChipAnswerSeconds))
        return fail(kExitFailed, sysex::errorText(code(LinkCode::NoAnswer)));

    const auto& link = *reports.connection;
    if (session.jsonOutput())
    {
        auto obj = std::make_unique<juce::DynamicObject>();
        obj->setProperty("serial", *reports.serial);
        obj->setProperty("firmwareVersion", *reports.firmware);
        obj->setProperty("stackVersion", *reports.stack);
        obj->setProperty("status", bleStatusText(link));
        // The raw flag bits are given as booleans in addition to the formatted status text.
        obj->setProperty("connected", (link.statusFlags & BluetoothConnection::kConnected) != 0);
        obj->setProperty("advertising", (link.statusFlags & BluetoothConnection::kAdvertising) != 0);
        obj->setProperty("intervalMin", link.intervalMin);
        obj->setProperty("intervalMax", link.intervalMax);
        obj->setProperty("intervalCurrent", link.intervalCurrent);
        obj->setProperty("interval", bleIntervalRangeText(link));
        obj->setProperty("currentInterval", bleCurrentIntervalText(link));
        // release() hands the DynamicObject to the reference-counted var, which then owns it.
        printOut(juce::JSON::toString(juce::var(obj.release()), true));
        return 0;
    }
    printOut("Serial number:     " + *reports.serial);
    printOut("Firmware version:  " + *reports.firmware);
    printOut("BLE Stack version: " + *reports.stack);
    printOut("Status:            " + bleStatusText(link));
    printOut("Interval Min/Max:  " + bleIntervalRangeText(link));
    printOut("Current interval:  " + bleCurrentIntervalText(link));
    return 0;
}

// Yields nothing when no stream opens, when the HTTP status is 400 or above, or when the body
// grows beyond kDownloadCap; query parameters go in the address.
std::optional<juce::MemoryBlock> fetch(const juce::URL& url)
{
    int status = 0;
    auto stream = url.createInputStream(juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                                            .withConnectionTimeoutMs(kServerTimeoutMs)
                                            .withStatusCode(&status));
    if (stream == nullptr || status >= 400)
        return std::nullopt;
    juce::MemoryBlock body;
    // Never more than the largest image, plus a margin to see an oversized one as such.
    while (!stream->isExhausted() && body.getSize() <= size_t(kDownloadCap))
    {
        char buffer[8192];
        const int n = stream->read(buffer, sizeof(buffer));
        if (n <= 0)
            break;
        body.append(buffer, size_t(n));
    }
    if (body.getSize() > size_t(kDownloadCap))
        return std::nullopt;
    return body;
}

// Anything other than "y" or "yes" (case-insensitive, after trimming) counts as no, and so does
// end of input on stdin.
bool confirmed(const juce::String& question)
{
    printOut(question + " [y/N]");
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    const auto a = juce::String(answer).trim().toLowerCase();
    return a == "y" || a == "yes";
}

// Reads the chip's current version first, then takes an image from --file or from the server,
// checks it, programs it, and waits for the update-ended report.
int update(KeyboardSession& session, ChipReports& reports, const BleRequest& request)
{
    auto& c = session.keyboard();
    if (const int code = askIdentity(session, reports))
        return code;
    // The version text is read as a float, e.g. "1.6" becomes 1.6, both for the server comparison
    // and for the "V" message.
    const float current = reports.firmware->getFloatValue();

    juce::MemoryBlock image;
    FirmwareInfo announced;
    // With --file, the announced length and checksum are computed from the image itself, so the
    // check compares the image against its own figures and the --version value. A bad image exits
    // with 2 because the user supplied it.
    if (request.fromFile)
    {
        image = request.image;
        announced.version = request.version;
        announced.length = int(image.getSize());
        announced.checksum = imageChecksum(image);
        const auto check = checkBluetoothImage(image, announced);
        if (check != ImageCheck::Good)
            return fail(kExitUsage, imageCheckText(FirmwareTarget::Bluetooth, check, announced.length,
                                                   int(image.getSize())));
        printErr("Bluetooth firmware V" + juce::String(current, 1) + " will be replaced by V" +
                 juce::String(request.version, 1));
    }
    else
    {
        // If the fetch fails, answer stays empty, and bleCheckResult still receives it. An empty
        // question ends the command with errorBox as the message.
        const auto base = serverBaseAddress(request.server, {});
        const auto client = currentClientIdentity(c.modelName(), c.identity());
        std::optional<FirmwareInfo> answer;
        if (const auto body = fetch(checkFirmwareRequest(base, client, FirmwareTarget::Bluetooth)))
            answer = parseFirmwareAnswer(answerText(body->getData(), body->getSize()));
        const auto result = bleCheckResult(current, answer);
        if (result.question.isEmpty())
            return fail(kExitFailed, result.errorBox);
        // --yes skips the prompt; declining exits with 1.
        if (!request.yes && !confirmed(result.question))
            return fail(kExitFailed, "Bluetooth firmware update cancelled");
        announced = *answer;
        printErr("Downloading latest Bluetooth firmware file ...");
        const auto body = fetch(downloadFirmwareRequest(base, client, announced, FirmwareTarget::Bluetooth));
        if (!body)
            return fail(kExitFailed,
                        imageCheckText(FirmwareTarget::Bluetooth, ImageCheck::NoConnection, 0, 0));
        // The downloaded image is checked against the length, checksum and version the server
        // announced; a mismatch here exits with 1, not 2.
        image = *body;
        const auto check = checkBluetoothImage(image, announced);
        if (check != ImageCheck::Good)
            return fail(kExitFailed, imageCheckText(FirmwareTarget::Bluetooth, check, announced.length,
                                                    int(image.getSize())));
        printErr("File successfully checked");
    }

    // Only a BluetoothNotFound refusal counts as a usage exit (2); every other refusal exits with
    // 1.
    if (const int refused = c.startBluetoothUpdate(image))
        return fail(is(refused, LinkCode::BluetoothNotFound) ? kExitUsage : kExitFailed,
                    sysex::errorText(refused));
    // The return value of runUntil is ignored; the next line tests ended and result directly.
    session.runUntil([&] { return reports.ended; }, kUpdateSeconds);
    // Both the end report and a result text are needed; if either is missing, the link is reported
    // as not answering.
    if (!reports.ended || !reports.result)
        return fail(kExitFailed, sysex::errorText(code(LinkCode::NoAnswer)));
    // On failure the chip's own result text becomes the error message.
    if (!reports.success)
        return fail(kExitFailed, *reports.result);
    printOut(*reports.result);
    return 0;
}
} // namespace

// Checks run in a fixed order: the action, then the options info forbids, then that --file and
// --version come as a pair. Without them, the update goes to the server. request.server is not set
// here.
bool parseBleRequest(const juce::StringArray& operands, bool yes, const juce::String& file,
                     const juce::String& version, BleRequest& request, juce::String& error)
{
    if (operands.size() != 1 || (operands[0] != "info" && operands[0] != "update"))
    {
        error = "expected info or update";
        return false;
    }
    request.action = operands[0] == "info" ? BleRequest::Action::Info : BleRequest::Action::Update;
    request.yes = yes;
    if (request.action == BleRequest::Action::Info)
    {
        if (yes || file.isNotEmpty() || version.isNotEmpty())
        {
            error = "info takes no --yes, --file or --version";
            return false;
        }
        return true;
    }
    if (file.isEmpty() != version.isEmpty())
    {
        error = "--file and --version go together";
        return false;
    }
    if (file.isEmpty())
        return true;
    // The version must parse and stay below 10.0: "9.9" passes, "10.0" is refused.
    if (!parseVersion(version, request.version) || request.version >= 10.0f)
    {
        error = "not a version X.Y: " + version;
        return false;
    }
    const juce::File f = juce::File::getCurrentWorkingDirectory().getChildFile(file);
    if (!f.existsAsFile())
    {
        error = "no such file: " + file;
        return false;
    }
    // The size is checked before loading, so an oversized file is never read into memory.
    if (f.getSize() > kDownloadCap || !f.loadFileAsData(request.image))
    {
        error =
            f.getSize() > kDownloadCap ? "too large for a Bluetooth image: " + file : "cannot read " + file;
        return false;
    }
    request.fromFile = true;
    return true;
}

// refusal runs before any reports are installed, so a refused request sends nothing to the chip.
int runBleRequest(KeyboardSession& session, const BleRequest& request)
{
    auto& c = session.keyboard();
    const bool updating = request.action == BleRequest::Action::Update;
    if (const int refused = refusal(c, updating))
        return refused;
    ChipReports reports;
    ReportsInstalled installed(c, reports);
    return updating ? update(session, reports, request) : showInfo(session, reports);
}

} // namespace tova::cli
