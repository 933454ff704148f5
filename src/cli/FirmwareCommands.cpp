/*
 * Checks for and installs keyboard firmware from tovactl. parseFirmwareRequest checks the options
 * before any keyboard is looked for. runFirmware then refuses cases it cannot serve and gets the
 * firmware description, either from the update server or from a local file plus --version. It
 * compares that version with the keyboard's. A check prints the comparison; an update asks for
 * confirmation unless --yes, downloads and checks the image, and makes TerminalFirmwareRole the
 * controller's firmware and reporter roles. It then pumps the session until the result box
 * arrives, waits for the keyboard to come back, and gives the controller its usual host again.
 */
#include "cli/FirmwareCommands.h"

#include "cli/CliArgs.h"
#include "core/FirmwareImage.h"
#include "core/LinkCode.h"
#include "core/ServerAnswers.h"
#include "core/ServerRequests.h"
#include "device/HostRoles.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace tova::cli
{
namespace
{
enum Exit
{
    kOk = 0,
    kFailed = 1,
    kRefused = 2,
};

// Applies only to connecting to the server; reading the body has no limit here.
constexpr int kConnectTimeoutMs = 10000;
constexpr double kProgrammingSeconds = 600.0; // the controller reports a silent step itself
// After a successful programming, the command waits this long for the keyboard to reconnect before
// it ends.
constexpr double kComeBackSeconds = 15.0;     // the keyboard restarts after its verification

// The model names accepted by --model, in the spelling passed on to the server request.
const char* const kModels[] = {"Tova25", "Tova37", "Tova Air 25", "Tova Air 37"};

const juce::String kCheckFailed =
    "Error while searching latest available firmware\n\nPlease check your Internet connexion";
const juce::String kNoFirmware = "There is no firmware available for the connected keyboard";

int fail(int code, const juce::String& text)
{
    std::cerr << text << std::endl;
    return code;
}

// A GET of at most cap bytes; false when it could not be fetched. Runs on tovactl's one thread,
// before any programming starts.
bool fetch(const juce::URL& url, size_t cap, juce::MemoryBlock& body)
{
    juce::WebInputStream web(url, false);
    web.withConnectionTimeout(kConnectTimeoutMs);
    if (!web.connect(nullptr) || web.getStatusCode() <= 0 || web.getStatusCode() >= 400)
        return false;
    juce::MemoryOutputStream out;
    char chunk[4096];
    for (;;)
    {
        const int n = web.read(chunk, int(sizeof(chunk)));
        if (n <= 0)
            break;
        if (out.getDataSize() + size_t(n) > cap)
            return false;
        out.write(chunk, size_t(n));
    }
    if (web.isError())
        return false;
    body = out.getMemoryBlock();
    return true;
}

// Ignores case, spaces, hyphens and underscores, so "tova-air_25" matches "Tova Air 25". Returns
// the table's spelling, or an empty string for an unknown model.
juce::String canonicalModel(const juce::String& text)
{
    const auto squeezed = text.removeCharacters(" -_");
    for (const char* m : kModels)
        if (squeezed.equalsIgnoreCase(juce::String(m).removeCharacters(" ")))
            return m;
    return {};
}

// How the announced version compares with the keyboard's, in the device panel's words.
struct Comparison
{
    juce::String headline, question;
};

// The versions are compared exactly as floats, so equal is reported only for identical values.
Comparison compare(float announced, float keyboard)
{
    if (announced > keyboard)
        return {"A newer version of firmware is available", "Would you like to upgrade it now ?"};
    if (announced < keyboard)
        return {"You already have a newer firmware version than the latest available !",
                "Would you like to upgrade it anyway ?"};
    return {"You already have the latest available firmware", "Would you like to upgrade it anyway ?"};
}

juce::String versionText(float v)
{
    return juce::String(v, 1);
}

// Anything but y or yes, in any case and with spaces around it, means no. So does end of input, so
// a run with no terminal input never goes ahead.
bool askOnTerminal(const juce::String& question)
{
    std::cout << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    const auto a = juce::String(answer).trim().toLowerCase();
    return a == "y" || a == "yes";
}

// The programming's calls, as lines on the terminal: status lines, progress, and its result.
class TerminalFirmwareRole : public FirmwareRole, public ReporterRole
{
public:
    // Closes an open progress line first, so the status text does not land after a "\r" counter.
    // Line breaks in the status become " - " to keep one line each.
    void setStatusText(const juce::String& text, juce::uint32) override
    {
        endProgressLine();
        std::cout << text.replace("\n", " - ") << std::endl;
    }
    void showErasing() override { std::cout << "Erasing flash memory ..." << std::endl; }
    // Non-interactive example: sent 16384 prints a line, while sent 16000 prints nothing.
    void showProgrammingProgress(int sent, int length) override
    {
        // On a terminal one line counts up; into a file or pipe, a line every 8 KiB.
        if (interactive)
        {
            std::cout << "\rProgramming ... " << sent << "/" << length << std::flush;
            progressShown = true;
        }
        else if (sent % kProgressLineBytes == 0)
            std::cout << "Programming ... " << sent << "/" << length << std::endl;
    }
    void hideDoNotDisconnect() override { ended = true; }
    // The icon alone decides success: an Info box is success and any other icon is failure. The
    // title is ignored, and the text is kept for the failure message.
    void showMessageBox(MessageIcon icon, const juce::String&, const juce::String& text) override
    {
        reported = true;
        success = icon == MessageIcon::Info;
        resultText = text;
    }

    bool ended = false, reported = false, success = false;
    juce::String resultText;

private:
    void endProgressLine()
    {
        if (progressShown)
            std::cout << std::endl;
        progressShown = false;
    }
    static constexpr int kProgressLineBytes = 8192;
    // Decided once, when the role is built, from whether standard output is a terminal.
    const bool interactive = isatty(fileno(stdout)) != 0;
    bool progressShown = false;
};

} // namespace

// Returns an empty string when the request is usable, otherwise the reason. request.yes and
// request.file are already filled from the command line. A valid --model is replaced in place by
// its canonical spelling.
juce::String parseFirmwareRequest(const juce::StringArray& operands, const juce::String& versionText,
                                  FirmwareRequest& request)
{
    if (operands.size() != 1 || (operands[0] != "check" && operands[0] != "update"))
        return "expected check or update";
    request.update = operands[0] == "update";
    if (!request.update && (request.yes || request.file.isNotEmpty() || versionText.isNotEmpty()))
        return "--yes, --file and --version are for firmware update";
    if (request.file.isNotEmpty() != versionText.isNotEmpty())
        return "--file and --version go together";
    if (versionText.isNotEmpty() && !parseVersion(versionText, request.version))
        return "bad version " + versionText.quoted() + " (expected X.Y)";
    if (request.model.isNotEmpty())
    {
        const auto model = canonicalModel(request.model);
        if (model.isEmpty())
            return "unknown model " + request.model.quoted() +
                   " (expected Tova25, Tova37, \"Tova Air 25\" or " + "\"Tova Air 37\")";
        request.model = model;
    }
    if (request.server.isNotEmpty() && !isServerAddress(request.server))
        return "--server takes an http:// or https:// address";
    return {};
}

// Programming is refused over BLE. --model is accepted only in the boot loader, where that name
// replaces the one the keyboard gives. Exit codes: 0 done, 1 failed or declined at the prompt, 2
// refused before anything was fetched.
int runFirmware(KeyboardSession& session, const FirmwareRequest& request)
{
    auto& c = session.keyboard();
    const DeviceIdentity keyboard = c.identity();
    const bool inBootLoader = c.isBootLoaderConnected();

    if (keyboard.viaBle)
        return fail(kRefused, sysex::errorText(19));
    if (!inBootLoader && request.model.isNotEmpty())
        return fail(kRefused,
                    "--model is for a keyboard in its boot loader: this one says it is a " + c.modelName());
    // A boot loader from 1.5 on does not tell the model; the server's image depends on it.
    if (inBootLoader && versionAbove(keyboard.bootLoaderVersion, 1.45) && request.model.isEmpty())
        return fail(kRefused, "The keyboard runs its boot loader " + versionText(keyboard.bootLoaderVersion) +
                                  ", which does not say which model it is: give --model NAME");
    const juce::String modelName = request.model.isNotEmpty() ? request.model : c.modelName();

    FirmwareInfo info;
    juce::MemoryBlock image;
    const auto base = serverBaseAddress(request.server, {});
    const auto client = currentClientIdentity(modelName, keyboard);
    if (request.file.isEmpty())
    {
        juce::MemoryBlock answer;
        if (!fetch(checkFirmwareRequest(base, client, FirmwareTarget::Keyboard), 64 * 1024, answer))
            return fail(kFailed, kCheckFailed);
        const auto parsed = parseFirmwareAnswer(answerText(answer.getData(), answer.getSize()));
        if (!parsed)
            return fail(kFailed, kCheckFailed);
        if (!parsed->available())
            return fail(kFailed, kNoFirmware);
        info = *parsed;
    }
    else
    {
        // A relative --file is resolved from the current directory. The size is checked against
        // kDownloadCap before anything is loaded, and the description fields are filled from the
        // file and --version instead of from the server.
        const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(request.file);
        if (!file.existsAsFile())
            return fail(kRefused, "No such file: " + file.getFullPathName());
        if (file.getSize() > juce::int64(kDownloadCap))
            return fail(kFailed, imageCheckText(FirmwareTarget::Keyboard, ImageCheck::SizeOutOfRange, 0,
                                                int(file.getSize())));
        if (!file.loadFileAsData(image))
            return fail(kFailed, "Cannot read " + file.getFullPathName());
        info.version = request.version;
        info.note = "file";
        info.length = int(image.getSize());
        info.checksum = imageChecksum(image);
    }

    const auto comparison = compare(info.version, keyboard.firmwareVersion);
    if (!request.update)
    {
        if (request.json)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty("version", versionText(info.version).getDoubleValue());
            o->setProperty("whatsNew", info.whatsNew);
            o->setProperty("length", info.length);
            o->setProperty("checksum", info.checksum);
            o->setProperty("keyboardVersion", versionText(keyboard.firmwareVersion).getDoubleValue());
            // Each version goes through versionText, so the JSON carries one-decimal numbers
            // rather than float noise.
            o->setProperty("comparison", info.version > keyboard.firmwareVersion   ? "newer"
                                         : info.version < keyboard.firmwareVersion ? "older"
                                                                                   : "same");
            printOut(juce::JSON::toString(juce::var(o), true));
            return kOk;
        }
        printOut(comparison.headline);
        printOut("Your keyboard firmware is V" + versionText(keyboard.firmwareVersion));
        printOut("Latest firmware is V" + versionText(info.version));
        printOut("What's new: " + info.whatsNew);
        printOut("Length: " + juce::String(info.length) + " bytes, checksum " + juce::String(info.checksum));
        return kOk;
    }

    if (!request.yes)
    {
        printOut(comparison.headline + "\nYour keyboard firmware is V" +
                 versionText(keyboard.firmwareVersion) + "\nLatest firmware is V" +
                 versionText(info.version));
        if (!askOnTerminal(comparison.question))
            return fail(kFailed, "Nothing was changed");
    }

    // The download happens only after confirmation, and only when no file was given. The image is
    // checked against the description and the keyboard's boot loader version in both cases.
    if (request.file.isEmpty())
    {
        printOut("Downloading latest firmware file ...");
        if (!fetch(downloadFirmwareRequest(base, client, info, FirmwareTarget::Keyboard),
                   size_t(kDownloadCap), image))
            return fail(kFailed,
                        imageCheckText(FirmwareTarget::Keyboard, ImageCheck::NoConnection, info.length, 0));
    }
    printOut("Checking firmware file ... Please wait");
    if (const auto check = checkKeyboardImage(image, info, keyboard.bootLoaderVersion);
        check != ImageCheck::Good)
        return fail(kFailed,
                    imageCheckText(FirmwareTarget::Keyboard, check, info.length, int(image.getSize())));
    printOut("File successfully checked");

    TerminalFirmwareRole terminal;
    c.setFirmwareRole(&terminal);
    c.setReporterRole(&terminal);
    const auto* bytes = static_cast<const uint8_t*>(image.getData());
    // updateFirmware returns 0 when programming has started. The && means the session is pumped
    // only then, for up to kProgrammingSeconds, until the role sees the result box.
    const int started = c.updateFirmware(std::vector<uint8_t>(bytes, bytes + image.getSize()));
    bool reported = started == 0 && session.runUntil(
                                        [&]
                                        {
                                            c.dispatchIncoming(); // the result box is shown asynchronously
                                            return terminal.reported;
                                        },
                                        kProgrammingSeconds);
    // The wait for reconnection runs only after a reported success; its result is judged by
    // backAgain.
    if (reported && terminal.success)
        session.runUntil([&] { return c.isKeyboardConnected(); }, kComeBackSeconds);
    // With two keyboards the link may come back to the other one: only this one's return is told.
    auto backAgain = [&] { return c.isKeyboardConnected() && c.identity().serial == keyboard.serial; };
    // Done before any return below, so the controller has its usual host back whatever the
    // outcome.
    session.restoreHost();

    if (started != 0)
        return fail(kFailed, sysex::errorText(started));
    if (!reported)
        return fail(kFailed, sysex::errorText(code(LinkCode::NoAnswer)));
    if (!terminal.success)
        return fail(kFailed, terminal.resultText);
    // The keyboard's return is only reported; when it does not come back within kComeBackSeconds,
    // the command still returns 0.
    if (backAgain())
        printOut("The keyboard is back with firmware V" + versionText(c.identity().firmwareVersion));
    return kOk;
}

} // namespace tova::cli
