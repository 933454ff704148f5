// tova-sim: one simulated keyboard on the virtual MIDI bus.
#include "sim/BusKeyboard.h"
#include "sim/LivePlaying.h"
#include "sim/SimControl.h"

#include "core/CommandLine.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace
{

using tova::sim::BusKeyboard;
using tova::sim::SimConfig;

// Set by the signal handler and polled by every wait loop in main; it is also passed to pause,
// playSteps and runCommand so they end early once a stop is asked for.
std::atomic<bool> stopRequested{false};

// C linkage for std::signal; the handler does nothing but set the flag, and the loops read it.
extern "C" void onStopSignal(int)
{
    stopRequested = true;
}

// Printed to stdout for --help, and to stderr after the message of each usage error.
const char* const kUsage =
    "usage: tova-sim --midi-bus PATH --model NAME [--bl X.Y] [--fw X.Y] [--serial HEX24] [--latency-ms N]\n"
    "                [--keys 25|37] [--air 0|1]\n"
    "                [--drop-replies N] [--late-replies N] [--late-ms MS] [--duplicate-replies N]\n"
    "                [--bad-checksum-replies N] [--error-status S] [--unplug-after N] [--replug-ms MS]\n"
    "                [--bl-error-step N] [--bl-error-status S] [--bl-drop-step N] [--bl-unplug-block N]\n"
    "                [--bl-skip-restarts N]\n"
    "                [--bt-fw X.Y] [--bt-stack X.Y] [--bt-connection MIN,MAX,CURRENT,FLAGS]\n"
    "                [--bt-error-step N] [--bt-error-status S] [--bt-drop-step N] [--bt-unplug-block N]\n"
    "                [--play SCRIPT] [--demo-play] [--play-after-ms MS] [--play-gap-ms MS] [--commands]\n"
    "                [--connect-wait S] [--verbose]\n"
    "\n"
    "Plugs one simulated keyboard into the virtual MIDI bus at PATH, under the port name NAME\n"
    "(\"Tova37\", \"Tova25\", \"Tova Air 25 BLE\", \"Tova Air 37 USB\", \"Tova\", \"ZAN BL\", ...), and "
    "answers\n"
    "the editor until the editor closes the bus or tova-sim is stopped (SIGINT, SIGTERM).\n"
    "\n"
    "Faults: the next N replies are lost, held back for --late-ms (default 4000), sent twice, or sent\n"
    "with a bad checksum (reads); the next write or reset is acknowledged with status S; the keyboard\n"
    "unplugs when the N-th request arrives, and plugs in again after --replug-ms if given.\n"
    "\n"
    "Firmware programming: the restart request reconnects the keyboard as \"ZAN BL\"; its boot loader\n"
    "takes start, erase, blocks and finish, checks the image (first word, version marker for its boot\n"
    "loader) and reconnects under NAME with the image's version. An erased keyboard whose programming\n"
    "was cut short comes back as \"ZAN BL\". A model named \"ZAN BL\" (its model given by --keys and\n"
    "--air, else taken from NAME) starts without a firmware. Programming faults count the steps of one\n"
    "session (1 = start, then erase, each block, finish) and fire once: --bl-error-step refuses step N\n"
    "with --bl-error-status (default 7), --bl-drop-step loses its acknowledge, --bl-unplug-block\n"
    "unplugs at the N-th block; --bl-skip-restarts makes the next N restarts come back running the\n"
    "firmware instead of the boot loader. The --bt-... faults do the same for the Bluetooth chip's "
    "programming\n"
    "(1 = start, then each block, finish).\n"
    "\n"
    "Bluetooth chip (Air models): firmware and stack versions (default 1.2 and 3.1) and the connection\n"
    "it reports: intervals in units of 1.25 ms (0-16383; CURRENT 0 = no host) and flags (bit 0\n"
    "connected, bit 1 advertising); default 6,12,0,2.\n"
    "\n"
    "Live playing: --play-after-ms (default 500) after the editor's first request, the keyboard plays\n"
    "SCRIPT, steps --play-gap-ms apart (default 100), each sending what the control's assignment says.\n"
    "A step is CONTROL:VALUE, with CONTROL a key 0-36 or pitch-, pitch+, mod, expr, oct+, oct-,\n"
    "sustain, pedal, and VALUE 0-127 (a note at 0 is a note off) or off (let go), e.g.\n"
    "--play \"5:100,5:off\". --demo-play plays a short phrase of keys, pitch bend, modulation, sustain.\n"
    "\n"
    "--commands reads lines from standard input while connected: \"play SCRIPT\", \"demo\",\n"
    "\"bt-host INTERVAL\" (a BLE host connects at INTERVAL; 0 = it leaves), \"bt-connection\n"
    "MIN,MAX,CURRENT,FLAGS\".\n"
    "\n"
    "It keeps trying to connect for --connect-wait seconds (default 5) when nobody listens yet.\n"
    "\n"
    "Exit codes: 0 stopped or closed by the editor, 1 cannot connect, 2 usage error.\n";

// Returns 2, the usage-error exit code, which main returns as it is.
int usageError(const juce::String& text)
{
    std::cerr << "tova-sim: " << text << "\n\n" << kUsage;
    return 2;
}

// Filled by parseArguments. The values here and in the member types' own defaults are kept when a
// flag is absent, because each lookup passes the current value as its fallback.
struct Arguments
{
    juce::String busPath;
    SimConfig config;
    BusKeyboard::Options options;
    tova::sim::KeyboardSimulator::Faults faults;
    bool help = false;
    double connectWaitSeconds = 5.0;
    std::vector<tova::sim::PlayStep> play;
    int playAfterMs = 500;
    int playGapMs = 100;
    bool commands = false;
};

using tova::OptionKind;
using Faults = tova::sim::KeyboardSimulator::Faults;

// Upper bounds handed to CommandLine for the Integer and Decimal options; a value outside its
// range is a usage error.
constexpr double kMaxFaultCount = 1000000;
constexpr double kMaxDelayMs = 3600000; // an hour
constexpr double kMaxConnectWaitSeconds = 3600;

// Simulator options shared with --simulate descriptions, by flag; SimConfig checks their values.
struct SharedFlag
{
    // The spelling on tova-sim's command line.
    const char* flag;
    // The option name applySimOption takes, the same one a --simulate description uses.
    const char* key;
};
// These flags are Text options, so CommandLine checks no range; each value present is checked by
// applySimOption under its key.
constexpr SharedFlag kSharedFlags[] = {
    {"--bl", "bl"},
    {"--fw", "fw"},
    {"--serial", "serial"},
    {"--latency-ms", "latency"},
    {"--bt-fw", "btfw"},
    {"--bt-stack", "btstack"},
    {"--bt-connection", "btconn"},
    {"--keys", "keys"},
    {"--air", "air"},
};

using tova::sim::ProgrammingFaults;
// Two pointers to members select which machine's ProgrammingFaults (boot loader or Bluetooth chip)
// and which field of it a flag sets.
struct ProgrammingFaultFlag
{
    const char* flag;
    ProgrammingFaults Faults::*machine;
    int ProgrammingFaults::*fault;
};
// Drives the loop in parseArguments, so adding a programming fault flag means one row here plus
// one entry in commandLine().
constexpr ProgrammingFaultFlag kProgrammingFaultFlags[] = {
    {"--bl-error-step", &Faults::bootLoader, &ProgrammingFaults::errorAtStep},
    {"--bl-error-status", &Faults::bootLoader, &ProgrammingFaults::errorStatus},
    {"--bl-drop-step", &Faults::bootLoader, &ProgrammingFaults::dropAtStep},
    {"--bl-unplug-block", &Faults::bootLoader, &ProgrammingFaults::unplugAtBlock},
    {"--bt-error-step", &Faults::bluetooth, &ProgrammingFaults::errorAtStep},
    {"--bt-error-status", &Faults::bluetooth, &ProgrammingFaults::errorStatus},
    {"--bt-drop-step", &Faults::bluetooth, &ProgrammingFaults::dropAtStep},
    {"--bt-unplug-block", &Faults::bluetooth, &ProgrammingFaults::unplugAtBlock},
};

struct FaultFlag
{
    const char* flag;
    int Faults::*fault;
};
// Each row names the Faults field a count or status flag writes; the bounds come from
// commandLine().
constexpr FaultFlag kFaultFlags[] = {
    {"--drop-replies", &Faults::dropReplies},
    {"--late-replies", &Faults::lateReplies},
    {"--duplicate-replies", &Faults::duplicateReplies},
    {"--bad-checksum-replies", &Faults::badChecksumReplies},
    {"--error-status", &Faults::errorStatus},
    {"--unplug-after", &Faults::unplugAfterRequests},
    {"--bl-skip-restarts", &Faults::restartsIgnored},
};

// Built once, on the first call, as a function-local static. Entries with no kind are switches
// that take no value.
const tova::CommandLine& commandLine()
{
    static const tova::CommandLine line({
        {"--verbose"},
        {"--midi-bus", OptionKind::NonEmptyText},
        {"--model", OptionKind::NonEmptyText},
        {"--bl", OptionKind::Text},
        {"--fw", OptionKind::Text},
        {"--serial", OptionKind::Text},
        {"--latency-ms", OptionKind::Text},
        {"--drop-replies", OptionKind::Integer, 0, kMaxFaultCount, "a count"},
        {"--late-replies", OptionKind::Integer, 0, kMaxFaultCount, "a count"},
        {"--duplicate-replies", OptionKind::Integer, 0, kMaxFaultCount, "a count"},
        {"--bad-checksum-replies", OptionKind::Integer, 0, kMaxFaultCount, "a count"},
        {"--error-status", OptionKind::Integer, 0, 127, "a status"},
        {"--unplug-after", OptionKind::Integer, 0, kMaxFaultCount, "a request count"},
        {"--late-ms", OptionKind::Integer, 0, kMaxDelayMs, "a time in ms"},
        {"--replug-ms", OptionKind::Integer, 0, kMaxDelayMs, "a time in ms"},
        {"--connect-wait", OptionKind::Decimal, 0, kMaxConnectWaitSeconds, "a number of seconds"},
        {"--keys", OptionKind::Text},
        {"--air", OptionKind::Text},
        {"--bt-fw", OptionKind::Text},
        {"--bt-stack", OptionKind::Text},
        {"--bt-connection", OptionKind::Text},
        {"--bl-error-step", OptionKind::Integer, 1, kMaxFaultCount, "a step number"},
        {"--bl-error-status", OptionKind::Integer, 0, 127, "a status"},
        {"--bl-drop-step", OptionKind::Integer, 1, kMaxFaultCount, "a step number"},
        {"--bl-unplug-block", OptionKind::Integer, 1, kMaxFaultCount, "a block number"},
        {"--bl-skip-restarts", OptionKind::Integer, 0, kMaxFaultCount, "a count"},
        {"--bt-error-step", OptionKind::Integer, 1, kMaxFaultCount, "a step number"},
        {"--bt-error-status", OptionKind::Integer, 0, 127, "a status"},
        {"--bt-drop-step", OptionKind::Integer, 1, kMaxFaultCount, "a step number"},
        {"--bt-unplug-block", OptionKind::Integer, 1, kMaxFaultCount, "a block number"},
        {"--play", OptionKind::NonEmptyText},
        {"--demo-play"},
        {"--play-after-ms", OptionKind::Integer, 0, kMaxDelayMs, "a time in ms"},
        {"--play-gap-ms", OptionKind::Integer, 0, kMaxDelayMs, "a time in ms"},
        {"--commands"},
    });
    return line;
}

// Returns an error text, empty when the command line is good.
juce::String parseArguments(int argc, char** argv, Arguments& args)
{
    // argv[0] is the program name and is skipped.
    juce::StringArray words;
    for (int i = 1; i < argc; ++i)
        words.add(juce::String::fromUTF8(argv[i]));
    // Checked before parsing, so --help works even next to arguments that would fail; help is set
    // and the error stays empty.
    if (words.contains("--help") || words.contains("-h"))
    {
        args.help = true;
        return {};
    }
    const tova::ParsedCommandLine parsed = commandLine().parse(words);
    if (!parsed.ok())
        return parsed.error();
    // tova-sim takes no positional words; the first one found is reported.
    if (!parsed.positionals().isEmpty())
        return "unexpected argument " + parsed.positionals()[0].quoted();

    args.options.verbose = parsed.has("--verbose");
    args.busPath = parsed.text("--midi-bus");
    args.connectWaitSeconds = parsed.decimal("--connect-wait", args.connectWaitSeconds);
    // The fallback is the current value, so BusKeyboard::Options' own defaults survive when
    // --late-ms or --replug-ms is absent.
    args.options.lateMs = int(parsed.integer("--late-ms", args.options.lateMs));
    args.options.replugMs = int(parsed.integer("--replug-ms", args.options.replugMs));
    // Writes through the member pointer, e.g. "--drop-replies 3" sets args.faults.dropReplies to
    // 3.
    for (const auto& f : kFaultFlags)
        args.faults.*(f.fault) = int(parsed.integer(f.flag, args.faults.*(f.fault)));
    for (const auto& f : kProgrammingFaultFlags)
    {
        // For "--bl-error-step" this is a reference to args.faults.bootLoader.errorAtStep.
        int& value = args.faults.*(f.machine).*(f.fault);
        value = int(parsed.integer(f.flag, value));
    }
    args.playAfterMs = int(parsed.integer("--play-after-ms", args.playAfterMs));
    args.playGapMs = int(parsed.integer("--play-gap-ms", args.playGapMs));
    args.commands = parsed.has("--commands");
    // Applied in table order; the first value applySimOption rejects ends parsing with its error.
    for (const auto& f : kSharedFlags)
    {
        juce::String error;
        if (parsed.has(f.flag) && !tova::sim::applySimOption(f.key, parsed.text(f.flag), args.config, error))
            return error;
    }
    // The required-flag checks come after option parsing, so a malformed option is reported ahead
    // of a missing --midi-bus or --model.
    if (args.busPath.isEmpty())
        return "--midi-bus PATH is required";
    if (!parsed.has("--model"))
        return "--model NAME is required";
    const juce::String model = parsed.text("--model");
    // Only the port name is copied out of named, so anything else the name parser sets cannot
    // override the values from --bl, --fw, --keys and the other shared flags.
    SimConfig named; // the name's checks only; the versions come from their own flags
    juce::String error;
    // A name containing a comma is refused without parsing; the parser's error is appended only
    // when it has one.
    if (model.containsChar(',') || !tova::sim::parseSimulatedKeyboard(model, named, error))
        return "bad model name \"" + model + "\"" + (error.isEmpty() ? juce::String() : ": " + error);
    args.config.portName = named.portName;
    if (parsed.has("--play") && parsed.has("--demo-play"))
        return "--play and --demo-play exclude each other";
    if (parsed.has("--demo-play"))
        args.play = tova::sim::demoPhrase();
    // Taken from the config after the shared flags are applied, so --keys sets the highest key
    // number a --play script may use.
    const int keyCount = tova::sim::KeyboardModel::fromConfig(args.config).keyCount;
    if (parsed.has("--play") &&
        !tova::sim::parsePlayScript(parsed.text("--play"), keyCount, args.play, error))
        return "bad --play script: " + error;
    return {};
}

} // namespace

// Exits 0 for --help, 2 on a usage error, 1 when the bus cannot be reached in time, otherwise the
// keyboard's own exit code.
int main(int argc, char** argv)
{
    Arguments args;
    const auto error = parseArguments(argc, argv, args);
    // Checked before the error, because parseArguments returns right after setting help and leaves
    // the error empty.
    if (args.help)
    {
        std::cout << kUsage;
        return 0;
    }
    if (error.isNotEmpty())
        return usageError(error);

    // Both signals only set stopRequested; the loops below notice it within about 50 ms and fall
    // through to disconnect.
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGPIPE, SIG_IGN); // a host that went away is seen as a closed connection

    BusKeyboard keyboard(args.config, args.options);
    // The faults go into the simulator before connecting, so even the first request can be
    // affected by them.
    keyboard.keyboard().faults = args.faults;
    // A keyboard may be plugged in before the editor listens: keep trying for a while.
    const auto giveUp = juce::Time::getMillisecondCounterHiRes() + args.connectWaitSeconds * 1000.0;
    bool connected = keyboard.connect(args.busPath);
    // Retries every 50 ms until it connects, a stop is asked for, or the deadline passes.
    while (!connected && !stopRequested && juce::Time::getMillisecondCounterHiRes() < giveUp)
    {
        juce::Thread::sleep(50);
        connected = keyboard.connect(args.busPath);
    }
    if (!connected)
    {
        std::cerr << "tova-sim: cannot connect to the MIDI bus at " << args.busPath << "\n";
        return 1;
    }
    // Constructed even without --commands; take() then returns nothing and the loop at the end
    // runs no command.
    tova::sim::CommandReader commands;
    // The same key count parseArguments used for --play, so command scripts get the same limit.
    const int keyCount = tova::sim::KeyboardModel::fromConfig(args.config).keyCount;
    if (args.commands)
        commands.start();
    if (!args.play.empty())
    {
        // Played into the void until the editor listens: wait for its first request.
        while (!stopRequested && !keyboard.waitUntilAsked(50) && !keyboard.waitUntilFinished(0))
        {
        }
        // pause returns false once a stop is set, so the script is skipped; lines typed during the
        // script wait in the reader until the main loop takes them.
        if (tova::sim::pause(args.playAfterMs, stopRequested))
            tova::sim::playSteps(keyboard, args.play, args.playGapMs, stopRequested);
    }
    // Runs queued command lines on this thread between 50 ms waits, so they are handled one after
    // another.
    while (!stopRequested && !keyboard.waitUntilFinished(50))
    {
        for (const auto& line : commands.take())
            tova::sim::runCommand(keyboard, line, keyCount, args.playGapMs, stopRequested);
    }
    // Reached on a signal as well as when the editor closes the bus; the exit code is whatever the
    // keyboard reports.
    keyboard.disconnect();
    return keyboard.exitCode();
}
