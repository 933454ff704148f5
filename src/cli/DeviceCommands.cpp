/*
 * Runs tovactl's keyboard commands without a message loop. runDeviceCommand reads the options,
 * checks the command, its operand count and each command-specific request before anything is
 * opened, and only then builds a Session on the simulated or real ports. Every command except
 * ports then connects to the chosen keyboard. Register transfers follow one pattern: note the
 * request count, markQueueStart, start a read, write or reset queue on the controller, then
 * finishQueue. finishQueue pumps the Session until the HeadlessHost records a finish, and turns
 * that finish, any message boxes and any unmatched replies into an exit code.
 */
#include "cli/DeviceCommands.h"

#include "cli/AssignCommands.h"
#include "cli/BleCommands.h"
#include "cli/CliArgs.h"
#include "cli/CurveCommands.h"
#include "cli/FirmwareCommands.h"
#include "cli/MonitorCommand.h"
#include "cli/PresetCommands.h"
#include "core/LinkCode.h"
#include "core/ServerRequests.h"

#include "device/HeadlessHost.h"
#include "device/MidiController.h"
#include "sim/EditorPorts.h"

#include <iostream>

namespace tova::cli
{

namespace
{
// Exit codes returned to the shell. A helper either returns kOk or returns one of the others after
// printing its reason with fail.
enum Exit
{
    kOk = 0,
    kDeviceError = 1,
    kUsage = 2,
    kNotFound = 3,
};

// Every option the device command line can carry. Options a command cannot use are refused in
// runDeviceCommand, so for any given command most of these stay at their defaults.
struct Options
{
    juce::StringArray simulate;
    juce::String bus;
    int device = 0;
    double waitSeconds = 5.0;
    bool json = false;
    juce::String file;        // curve set --file, ble update --file
    juce::String version;     // ble update --version
    bool yes = false;         // ble update --yes
    double seconds = 0.0;     // monitor --seconds
    int count = 0;            // monitor --count
    FirmwareRequest firmware; // firmware's own options
    juce::StringArray words;  // the command and its arguments
};

// Prints the text to standard error and passes the code through, so a caller can write "return
// fail(kUsage, ...)" in one step.
int fail(int code, const juce::String& text)
{
    std::cerr << text << std::endl;
    return code;
}

// Copies the parsed command line into options. The firmware request gets its own copies of --yes,
// --json and --file, because runFirmware and parseFirmwareRequest see only that request. On a
// parse error, error holds the reason and options stays partly filled.
bool parseOptions(const juce::StringArray& args, Options& options, juce::String& error)
{
    const ParsedCommandLine parsed = deviceCommandLine().parse(args);
    error = parsed.error();
    if (!parsed.ok())
        return false;
    options.simulate = parsed.all("--simulate");
    options.bus = parsed.text("--midi-bus");
    options.device = int(parsed.integer("--device", 0));
    options.waitSeconds = parsed.decimal("--wait", options.waitSeconds);
    options.json = parsed.has("--json");
    options.file = parsed.text("--file");
    options.version = parsed.text("--version");
    options.yes = parsed.has("--yes");
    options.seconds = parsed.decimal("--seconds", 0.0);
    options.count = int(parsed.integer("--count", 0));
    options.firmware.yes = options.yes;
    options.firmware.model = parsed.text("--model");
    options.firmware.server = parsed.text("--server");
    options.firmware.json = options.json;
    options.firmware.file = options.file;
    options.words = parsed.positionals();
    return true;
}

// Formats a register word as eight upper-case hex digits with leading zeros, e.g. 0x1A gives
// "0000001A", so words line up in columns.
juce::String hexWord(uint32_t w)
{
    return juce::String::toHexString(int(w)).paddedLeft('0', 8).toUpperCase();
}

// Accepts a word either as 0x followed by 1 to 8 hex digits, or as plain decimal. Signs, spaces
// inside the text and other bases are refused, and out is written only on success.
bool parseWord(const juce::String& text, uint32_t& out)
{
    const auto t = text.trim();
    if (t.startsWithIgnoreCase("0x"))
    {
        const auto digits = t.substring(2);
        if (digits.isEmpty() || digits.length() > 8 || !digits.containsOnly("0123456789abcdefABCDEF"))
            return false;
        out = uint32_t(digits.getHexValue64());
        return true;
    }
    // At most 10 decimal digits, so getLargeIntValue cannot overflow. The next check then refuses
    // 4294967296 to 9999999999.
    if (t.isEmpty() || t.length() > 10 || !t.containsOnly("0123456789"))
        return false;
    const auto v = t.getLargeIntValue();
    if (v > 0xFFFFFFFFll)
        return false;
    out = uint32_t(v);
    return true;
}

// Rounds the float to one decimal through its text form, so a version stored as 1.2999999 goes
// into JSON as 1.3.
juce::var versionVar(float v)
{
    return juce::String(v, 1).getDoubleValue();
}

// One connection to one keyboard, driven without a message loop: incoming messages are handled
// as soon as they arrive and the controller's tick runs once a second.
class Session : public KeyboardSession
{
public:
    // Identifying the keyboard does not start a read of every register here; each command starts
    // only the reads it needs.
    explicit Session(const Options& o) : options(o) { controller.readAllOnIdentify = false; }

    // ports is declared after controller, so it is destroyed first. Detaching the controller from
    // ports.all, and dropping the host, before any member is destroyed keeps the controller from
    // holding a pointer to destroyed ports.
    ~Session()
    {
        controller.setPortBackend(nullptr);
        host.reset();
    }

    // Builds the simulated and/or real ports named by --simulate and --midi-bus, then hands their
    // combined backend to the controller. False with the reason when the ports cannot be made.
    bool setUp(juce::String& error)
    {
        if (!sim::makeEditorPorts(options.simulate, options.bus, ports, error))
            return false;
        controller.setPortBackend(ports.all);
        return true;
    }

    // Runs until done() holds or the time is up; true when done.
    template <typename Done> bool runUntil(Done done, double seconds)
    {
        // Each pass waits up to 10 ms for input and handles it, so done() is re-checked at least
        // every few milliseconds. When seconds is 0 the call returns false at once, unless done()
        // already holds.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto nextTick = start + 1000.0;
        auto names = ports.all->inputNames();
        while (!done())
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (now - start >= seconds * 1000.0)
                return false;
            controller.waitForIncoming(10);
            controller.dispatchIncoming();
            if (juce::Time::getMillisecondCounterHiRes() >= nextTick)
            {
                controller.tick();
                // Advancing from the last due time rather than from now keeps one tick per second.
                // If a pass ran late, the missed tick runs on the next pass.
                nextTick += 1000.0;
            }
            // A keyboard that plugs in (a bus device connecting) is tried at once.
            if (!controller.isConnected())
            {
                auto nowNames = ports.all->inputNames();
                if (nowNames != names)
                {
                    names = nowNames;
                    controller.connectNow();
                }
            }
        }
        return true;
    }

    // Identifies the chosen keyboard. Returns 0, or the exit code after reporting the failure.
    int connect()
    {
        // The controller is asked to connect, and runUntil keeps it going until the chosen
        // keyboard is identified or --wait runs out. Example: --device 2 with two keyboards found
        // gives chooserCount 2; since 2 < 2 fails, the loop never succeeds and the command ends
        // with "No keyboard #2: 2 found".
        host->chosenKeyboard = options.device;
        controller.connectNow();
        const auto identified = [&]
        { return controller.isKeyboardConnected() || controller.isBootLoaderConnected(); };
        // A choice beyond the last scan's list names no keyboard: the controller would fall back
        // to the first port, so it is never taken as found.
        const auto keyboardsFound = [&] { return std::max(0, host->chooserCount); };
        const bool found = runUntil(
            [&]
            {
                if (identified() && controller.selectedDevice == options.device &&
                    options.device < keyboardsFound())
                    return true;
                // Several keyboards: the first scan fills the chooser; the next takes the choice.
                if (host->chooserCount > 1 && controller.selectedDevice != options.device &&
                    options.device < host->chooserCount)
                    controller.connectNow();
                return false;
            },
            options.waitSeconds);
        if (found)
            return kOk;
        // With the default device 0 the controller's own error text is shown instead of a count.
        if (options.device > 0)
            return fail(kNotFound, "No keyboard #" + juce::String(options.device) + ": " +
                                       juce::String(keyboardsFound()) + " found");
        return fail(kNotFound, sysex::errorText(17));
    }

    int requireNormalMode()
    {
        if (controller.isKeyboardConnected())
            return kOk;
        return fail(kDeviceError, "The keyboard is running its boot loader: its registers cannot be read");
    }

    // Marks where the next transfer starts: its end and what came after it are looked for from here.
    void markQueueStart()
    {
        finishesAtStart = host->finishes.size();
        unmatchedAtStart = host->unmatched.size();
        boxesAtStart = host->messageBoxes.size();
    }

    // Runs the transfer the controller has started until the controller says it ended, then
    // listens a moment longer for replies that answer nothing (a second copy of a reply, a late
    // one): after such a reply the values read may belong to other registers. Returns 0 or the
    // exit code after printing what went wrong.
    int finishQueue(int requestsBefore)
    {
        // The wait is four seconds longer than --wait. The stray-reply listen on the next line
        // always runs for kStraySeconds, even when the transfer did not end, so late message boxes
        // are still printed before any failure.
        const bool ended = runUntil([&] { return host->finishes.size() > finishesAtStart; },
                                    options.waitSeconds + 4.0); // a lost reply takes three ticks
        runUntil([] { return false; }, kStraySeconds);
        controller.dispatchIncoming(); // shows a pending "Tova Info" box
        for (size_t i = boxesAtStart; i < host->messageBoxes.size(); ++i)
            std::cerr << host->messageBoxes[i].title << ": " << host->messageBoxes[i].text << std::endl;
        boxesAtStart = host->messageBoxes.size();

        if (!ended)
            return fail(kDeviceError, sysex::errorText(code(LinkCode::NoAnswer)));
        // The first finish after markQueueStart is the one for this transfer, even if more have
        // come since.
        const auto finish = host->finishes[finishesAtStart];
        // When the controller sent no request at all (requestCount unchanged) and the code is not
        // NotFound, the value given was refused. The function then returns 2 and prints nothing
        // further here.
        if (finish.code != 0)
        {
            // Refused before anything went out: the value given was wrong, not the link.
            if (controller.requestCount() == requestsBefore && !is(finish.code, LinkCode::NotFound))
                return kUsage;
            return fail(kDeviceError, failureText(finish));
        }
        // Only the first unmatched reply since the mark is named in the message.
        if (host->unmatched.size() > unmatchedAtStart)
            return fail(kDeviceError, "A " + sysex::replyKindName(host->unmatched[unmatchedAtStart]) +
                                          " reply came that answered no request: the values read may "
                                          "belong to other registers, so none are shown. Try again");
        return kOk;
    }

    // Builds the failure message. Example: a failed write of register 12 reads "Writing register
    // 12 (its name) failed", then a new line with the error text. A reset, or a finish with no
    // register index, names no register.
    juce::String failureText(const HeadlessHost::Finish& finish) const
    {
        juce::String what;
        switch (finish.kind)
        {
        case TransferKind::Read:
        case TransferKind::FullRead:
            what = "Reading";
            break;
        case TransferKind::Write:
            what = "Writing";
            break;
        case TransferKind::Reset:
            what = "Resetting the keyboard";
            break;
        }
        if (finish.kind != TransferKind::Reset && finish.registerIndex >= 0)
            what << " register " << finish.registerIndex << " ("
                 << registerName(controller.map(), finish.registerIndex) << ")";
        return what + " failed\n" + sysex::errorText(finish.code);
    }

    // Replies that answer nothing come right after the ones they copy; this long is enough to
    // hear them without slowing a command down noticeably.
    static constexpr double kStraySeconds = 0.2;

    MidiController& keyboard() override { return controller; }
    // The KeyboardSession entry point used by the other command files. It forwards to the template
    // so both share one loop.
    bool runUntil(const std::function<bool()>& done, double seconds) override
    {
        return runUntil<const std::function<bool()>&>(done, seconds);
    }
    // Gives the controller back its HeadlessHost after a command, such as firmware, has run it
    // with other roles.
    void restoreHost() override { controller.setHost(host.get()); }
    bool jsonOutput() const override { return options.json; }
    // Reads the given registers into the controller's register image, with the same end and
    // stray-reply checks as get.
    int readRegisters(const std::vector<int>& registers) override
    {
        const int before = controller.requestCount();
        markQueueStart();
        controller.startReadQueue(registers);
        return finishQueue(before);
    }
    // The write queue takes each register's words from host->valuesToWrite, so they are stored
    // there before the queue starts.
    int writeRegisters(const RegisterWords& values) override
    {
        std::vector<int> registers;
        for (const auto& [index, words] : values)
        {
            host->valuesToWrite[index] = words;
            registers.push_back(index);
        }
        const int before = controller.requestCount();
        markQueueStart();
        controller.startWriteQueue(registers);
        return finishQueue(before);
    }

    const Options& options;
    MidiController controller;
    // Built from controller, which is declared earlier and so already exists when this initialiser
    // runs.
    std::unique_ptr<HeadlessHost> host = std::make_unique<HeadlessHost>(controller);
    sim::EditorPorts ports;
    // Sizes of the host's finish, unmatched-reply and message-box lists when markQueueStart last
    // ran. finishQueue looks only at entries after these.
    size_t finishesAtStart = 0, unmatchedAtStart = 0, boxesAtStart = 0;
};

// Keyboards already connecting to the bus are listed once they have said who they are, so that
// the list and the keyboard numbers do not depend on how quickly each of them announced itself.
void waitForBusAnnouncements(Session& session)
{
    // Sleeps in 5 ms steps until the bus has no device still announcing itself, or --wait runs
    // out. Without a bus it returns at once.
    const auto& bus = session.ports.bus;
    const auto giveUp = juce::Time::getMillisecondCounterHiRes() + session.options.waitSeconds * 1000.0;
    while (bus != nullptr && bus->pendingCount() > 0 && juce::Time::getMillisecondCounterHiRes() < giveUp)
        juce::Thread::sleep(5); // no port is open yet: nothing else to handle meanwhile
}

// Prints every backend with its numbered inputs and outputs, or " none" beside a backend that has
// neither. No keyboard is connected for this, but up to one second (less if --wait is shorter) is
// first spent waiting for a bus device to show an input.
int listPorts(Session& session)
{
    // Bus devices connect on their own time: give them a moment to announce themselves.
    if (session.ports.bus != nullptr)
        session.runUntil([&] { return !session.ports.bus->inputNames().isEmpty(); },
                         std::min(1.0, session.options.waitSeconds));
    waitForBusAnnouncements(session);
    for (const auto& part : session.ports.all->parts())
    {
        const auto inputs = part->inputNames();
        const auto outputs = part->outputNames();
        std::cout << part->backendName() << ":" << (inputs.isEmpty() && outputs.isEmpty() ? " none" : "")
                  << "\n";
        for (int i = 0; i < inputs.size(); ++i)
            std::cout << "  in  " << i << ": " << inputs[i] << "\n";
        for (int i = 0; i < outputs.size(); ++i)
            std::cout << "  out " << i << ": " << outputs[i] << "\n";
    }
    return kOk;
}

// Shows what the keyboard said when it was identified. Nothing is read from it. Versions keep one
// decimal, and the device byte is cast to int so it prints as a number rather than a character.
int showInfo(Session& session)
{
    const auto& id = session.controller.identity();
    const auto& map = session.controller.map();
    if (session.options.json)
    {
        auto obj = std::make_unique<juce::DynamicObject>();
        obj->setProperty("modelName", map.modelName);
        obj->setProperty("serial", id.serial);
        obj->setProperty("firmwareVersion", versionVar(id.firmwareVersion));
        obj->setProperty("bootLoaderVersion", versionVar(id.bootLoaderVersion));
        obj->setProperty("bootLoaderMode", id.bootLoaderMode);
        obj->setProperty("keyCount", id.keyCount);
        obj->setProperty("isAir", id.isAir);
        obj->setProperty("viaBle", id.viaBle);
        obj->setProperty("viaVexlink", id.viaVexlink);
        obj->setProperty("deviceByte", int(session.controller.deviceByte));
        obj->setProperty("registerCount", map.registerCount);
        std::cout << juce::JSON::toString(juce::var(obj.release()), true) << std::endl;
        return kOk;
    }
    auto yes = [](bool b) { return b ? "yes" : "no"; };
    std::cout << "Model:        " << map.modelName << "\n"
              << "Serial:       " << id.serial << "\n"
              << "Firmware:     " << juce::String(id.firmwareVersion, 1) << "\n"
              << "Boot loader:  " << juce::String(id.bootLoaderVersion, 1)
              << (id.bootLoaderMode ? " (running)" : "") << "\n"
              << "Keys:         " << id.keyCount << "\n"
              << "Air:          " << yes(id.isAir) << "\n"
              << "Via BLE:      " << yes(id.viaBle) << "\n"
              << "Via Vexlink:  " << yes(id.viaVexlink) << "\n"
              << "Device byte:  " << int(session.controller.deviceByte) << "\n"
              << "Registers:    " << map.registerCount << std::endl;
    return kOk;
}

// Prints registers from the controller's image, as JSON or as text lines. Each register shows its
// map length in words, in hex. Every index must be valid for the map, since registerLength and
// registerImage are indexed without a check.
void printRegisters(Session& session, const std::vector<int>& registers)
{
    const auto& map = session.controller.map();
    if (session.options.json)
    {
        juce::Array<juce::var> list;
        for (int r : registers)
        {
            auto obj = std::make_unique<juce::DynamicObject>();
            obj->setProperty("index", r);
            obj->setProperty("name", registerName(map, r));
            juce::Array<juce::var> words;
            for (int w = 0; w < map.registerLength[size_t(r)]; ++w)
                words.add(hexWord(session.controller.registerImage[size_t(r)][size_t(w)]));
            obj->setProperty("words", words);
            list.add(juce::var(obj.release()));
        }
        auto root = std::make_unique<juce::DynamicObject>();
        root->setProperty("registers", list);
        std::cout << juce::JSON::toString(juce::var(root.release()), true) << std::endl;
        return;
    }
    for (int r : registers)
    {
        // Text layout: index right-aligned in 3 columns, two spaces, then the name padded to 28,
        // then the words. trimEnd removes the name padding when a register has no words.
        juce::String line =
            juce::String(r).paddedLeft(' ', 3) + "  " + registerName(map, r).paddedRight(' ', 28);
        for (int w = 0; w < map.registerLength[size_t(r)]; ++w)
            line << " " << hexWord(session.controller.registerImage[size_t(r)][size_t(w)]);
        std::cout << line.trimEnd() << "\n";
    }
    std::cout.flush();
}

// Reads every register, then prints them in the order of the list taken before the read. Nothing
// is printed when the read fails.
int dumpAll(Session& session)
{
    const auto list = session.controller.fullRegisterList();
    const int before = session.controller.requestCount();
    session.markQueueStart();
    session.controller.readAllRegisters();
    if (const int code = session.finishQueue(before))
        return code;
    printRegisters(session, list);
    return kOk;
}

// Looks a register up by its name in this model's map. Returns 2 after a message when the name is
// not in the map.
int registerArgument(Session& session, const juce::String& text, int& index)
{
    index = registerIndexFromName(session.controller.map(), text);
    if (index < 0)
        return fail(kUsage, "Unknown register \"" + text + "\" for a " + session.controller.modelName() +
                                " (tovactl map lists them)");
    return kOk;
}

int getRegister(Session& session, const juce::String& name)
{
    int index = 0;
    if (const int code = registerArgument(session, name, index))
        return code;
    const int before = session.controller.requestCount();
    session.markQueueStart();
    session.controller.startReadQueue({index});
    if (const int code = session.finishQueue(before))
        return code;
    printRegisters(session, {index});
    return kOk;
}

// Checks the register name, every word and the word count, then checkAssignmentWrite, all before
// any byte goes out. The first word that does not parse stops the command, and its text is shown
// in the message.
int setRegister(Session& session, const juce::String& name, const juce::StringArray& wordTexts)
{
    int index = 0;
    if (const int code = registerArgument(session, name, index))
        return code;
    std::vector<uint32_t> words;
    for (const auto& t : wordTexts)
    {
        uint32_t w = 0;
        if (!parseWord(t, w))
            return fail(kUsage, "Not a 32-bit word: " + t);
        words.push_back(w);
    }
    if (words.empty() || words.size() > size_t(kMaxRegisterWords))
        return fail(kUsage, "set takes 1 to 32 words");
    if (const int code = checkAssignmentWrite(session.controller, index, words))
        return code;

    // Stored before the queue starts, because the write queue reads its words from the host.
    session.host->valuesToWrite[index] = words;
    const int before = session.controller.requestCount();
    session.markQueueStart();
    session.controller.startWriteQueue({index});
    if (const int code = session.finishQueue(before))
        return code;
    std::cout << registerName(session.controller.map(), index) << " written" << std::endl;
    return kOk;
}

// Resets everything on the keyboard, then reads and prints every register, so the output shows the
// state after the reset.
int factoryReset(Session& session)
{
    const int before = session.controller.requestCount();
    session.markQueueStart();
    // A nonzero result from sendReset means it was refused before any transfer began, so
    // finishQueue is not run.
    if (const int refused = session.controller.sendReset(sysex::kResetEverything))
        return fail(kDeviceError, sysex::errorText(refused));
    const int code = session.finishQueue(before);
    // Cleared whether the reset succeeded or failed, before the result is looked at.
    session.controller.resetInProgress = false;
    if (code != 0)
        return code;
    std::cout << "Factory reset done" << std::endl;
    return dumpAll(session);
}
} // namespace

// Every usage check below comes before the Session is built, so a refused command opens no port
// and touches no keyboard.
int runDeviceCommand(const juce::StringArray& args)
{
    Options options;
    juce::String error;
    if (!parseOptions(args, options, error))
        return fail(kUsage, error);
    if (options.words.isEmpty() || !isDeviceCommand(options.words[0]))
        return fail(kUsage, "Usage:\n" + deviceCommandsUsage());

    const auto command = options.words[0];
    // The operands are every positional after the command word.
    const auto operands = juce::StringArray(options.words.strings.begin() + 1, options.words.size() - 1);
    // Only get, set and the commands without operands are counted here. assign, preset, ble,
    // firmware and curve check their own operands below.
    const bool wrongCount = (command == "get" && operands.size() != 1) ||
                            (command == "set" && operands.size() < 2) ||
                            ((command == "ports" || command == "info" || command == "dump" ||
                              command == "reset" || command == "monitor") &&
                             !operands.isEmpty());
    if (wrongCount)
        return fail(kUsage, "Usage:\n" + deviceCommandsUsage());
    if (command == "assign")
        if (const auto assignError = assignUsageError(operands); assignError.isNotEmpty())
            return fail(kUsage, "tovactl assign: " + assignError);
    if (command == "preset")
        if (const auto presetError = presetUsageError(operands); presetError.isNotEmpty())
            return fail(kUsage, "tovactl preset: " + presetError);
    if (options.file.isNotEmpty() && command != "curve" && command != "ble" && command != "firmware")
        return fail(kUsage, "--file is for curve set, ble update and firmware update");
    if ((options.yes || options.version.isNotEmpty()) && command != "ble" && command != "firmware")
        return fail(kUsage, "--yes and --version are for ble update and firmware update");
    if (options.firmware.model.isNotEmpty() && command != "firmware")
        return fail(kUsage, "--model is for firmware update");
    if (options.firmware.server.isNotEmpty() && command != "firmware" && command != "ble")
        return fail(kUsage, "--server is for firmware and ble");
    // --server for ble is checked and copied here; for firmware, parseFirmwareRequest checks it.
    BleRequest bleRequest;
    if (command == "ble" &&
        !parseBleRequest(operands, options.yes, options.file, options.version, bleRequest, error))
        return fail(kUsage, "tovactl ble: " + error);
    if (command == "ble" && options.firmware.server.isNotEmpty())
    {
        if (!isServerAddress(options.firmware.server))
            return fail(kUsage, "--server takes an http:// or https:// address");
        bleRequest.server = options.firmware.server;
    }
    if (command == "firmware")
        if (const auto firmwareError = parseFirmwareRequest(operands, options.version, options.firmware);
            firmwareError.isNotEmpty())
            return fail(kUsage, "tovactl firmware: " + firmwareError);
    if ((options.seconds > 0.0 || options.count > 0) && command != "monitor")
        return fail(kUsage, "--seconds and --count are for monitor");
    // A curve command is checked whole before any keyboard is looked for.
    CurveRequest curveRequest;
    if (command == "curve" && !parseCurveRequest(operands, options.file, curveRequest, error))
        return fail(kUsage, "tovactl curve: " + error);

    Session session(options);
    if (!session.setUp(error))
        return fail(kUsage, error);
    if (command == "ports")
        return listPorts(session);

    // info, ble and firmware run before requireNormalMode, so they also work with a keyboard in
    // its boot loader. Every command after that check needs normal mode.
    waitForBusAnnouncements(session);
    if (const int code = session.connect())
        return code;
    if (command == "info")
        return showInfo(session);
    if (command == "ble")
        return runBleRequest(session, bleRequest);
    if (command == "firmware")
        return runFirmware(session, options.firmware);
    if (const int code = session.requireNormalMode())
        return code;
    if (command == "dump")
        return dumpAll(session);
    if (command == "get")
        return getRegister(session, operands[0]);
    if (command == "assign")
        return runAssign(session, operands);
    if (command == "preset")
        return runPreset(session, operands);
    if (command == "curve")
        return runCurveRequest(session, curveRequest);
    if (command == "monitor")
        return runMonitor(session, options.seconds, options.count);
    if (command == "set")
        return setRegister(session, operands[0],
                           juce::StringArray(operands.strings.begin() + 1, operands.size() - 1));
    // Reached by every command not handled above, which includes reset.
    return factoryReset(session);
}

} // namespace tova::cli
