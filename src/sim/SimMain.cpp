// tova-sim: one simulated keyboard on the virtual MIDI bus.
#include "sim/BusKeyboard.h"

#include "core/CommandLine.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace
{

using tova::sim::BusKeyboard;
using tova::sim::SimConfig;

std::atomic<bool> stopRequested{false};

extern "C" void onStopSignal(int)
{
    stopRequested = true;
}

const char* const kUsage =
    "usage: tova-sim --midi-bus PATH --model NAME [--bl X.Y] [--fw X.Y] [--serial HEX24] [--latency-ms N]\n"
    "                [--drop-replies N] [--late-replies N] [--late-ms MS] [--duplicate-replies N]\n"
    "                [--bad-checksum-replies N] [--error-status S] [--unplug-after N] [--replug-ms MS]\n"
    "                [--connect-wait S] [--verbose]\n"
    "\n"
    "Plugs one simulated keyboard into the virtual MIDI bus at PATH, under the port name NAME\n"
    "(\"Tova37\", \"Tova25\", \"Tova Air 25 BLE\", \"Tova Air 37 USB\", \"Tova\", ...), and answers the\n"
    "editor until the editor closes the bus or tova-sim is stopped (SIGINT, SIGTERM).\n"
    "\n"
    "Faults: the next N replies are lost, held back for --late-ms (default 4000), sent twice, or sent\n"
    "with a bad checksum (reads); the next write or reset is acknowledged with status S; the keyboard\n"
    "unplugs when the N-th request arrives, and plugs in again after --replug-ms if given.\n"
    "\n"
    "It keeps trying to connect for --connect-wait seconds (default 5) when nobody listens yet.\n"
    "\n"
    "Exit codes: 0 stopped or closed by the editor, 1 cannot connect, 2 usage error.\n";

int usageError(const juce::String& text)
{
    std::cerr << "tova-sim: " << text << "\n\n" << kUsage;
    return 2;
}

struct Arguments
{
    juce::String busPath;
    SimConfig config;
    BusKeyboard::Options options;
    tova::sim::KeyboardSimulator::Faults faults;
    bool help = false;
    double connectWaitSeconds = 5.0;
};

using tova::OptionKind;
using Faults = tova::sim::KeyboardSimulator::Faults;

constexpr double kMaxFaultCount = 1000000;
constexpr double kMaxDelayMs = 3600000; // an hour
constexpr double kMaxConnectWaitSeconds = 3600;

// Simulator options shared with --simulate descriptions, by flag; SimConfig checks their values.
struct SharedFlag
{
    const char* flag;
    const char* key;
};
constexpr SharedFlag kSharedFlags[] = {
    {"--bl", "bl"}, {"--fw", "fw"}, {"--serial", "serial"}, {"--latency-ms", "latency"}};

struct FaultFlag
{
    const char* flag;
    int Faults::*fault;
};
constexpr FaultFlag kFaultFlags[] = {
    {"--drop-replies", &Faults::dropReplies},
    {"--late-replies", &Faults::lateReplies},
    {"--duplicate-replies", &Faults::duplicateReplies},
    {"--bad-checksum-replies", &Faults::badChecksumReplies},
    {"--error-status", &Faults::errorStatus},
    {"--unplug-after", &Faults::unplugAfterRequests},
};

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
    });
    return line;
}

// Returns an error text, empty when the command line is good.
juce::String parseArguments(int argc, char** argv, Arguments& args)
{
    juce::StringArray words;
    for (int i = 1; i < argc; ++i)
        words.add(juce::String::fromUTF8(argv[i]));
    if (words.contains("--help") || words.contains("-h"))
    {
        args.help = true;
        return {};
    }
    const tova::ParsedCommandLine parsed = commandLine().parse(words);
    if (!parsed.ok())
        return parsed.error();
    if (!parsed.positionals().isEmpty())
        return "unexpected argument " + parsed.positionals()[0].quoted();

    args.options.verbose = parsed.has("--verbose");
    args.busPath = parsed.text("--midi-bus");
    args.connectWaitSeconds = parsed.decimal("--connect-wait", args.connectWaitSeconds);
    args.options.lateMs = int(parsed.integer("--late-ms", args.options.lateMs));
    args.options.replugMs = int(parsed.integer("--replug-ms", args.options.replugMs));
    for (const auto& f : kFaultFlags)
        args.faults.*(f.fault) = int(parsed.integer(f.flag, args.faults.*(f.fault)));
    for (const auto& f : kSharedFlags)
    {
        juce::String error;
        if (parsed.has(f.flag) && !tova::sim::applySimOption(f.key, parsed.text(f.flag), args.config, error))
            return error;
    }
    if (args.busPath.isEmpty())
        return "--midi-bus PATH is required";
    if (!parsed.has("--model"))
        return "--model NAME is required";
    const juce::String model = parsed.text("--model");
    SimConfig named; // the name's checks only; the versions come from their own flags
    juce::String error;
    if (model.containsChar(',') || !tova::sim::parseSimulatedKeyboard(model, named, error))
        return "bad model name \"" + model + "\"" + (error.isEmpty() ? juce::String() : ": " + error);
    args.config.portName = named.portName;
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    const auto error = parseArguments(argc, argv, args);
    if (args.help)
    {
        std::cout << kUsage;
        return 0;
    }
    if (error.isNotEmpty())
        return usageError(error);

    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGPIPE, SIG_IGN); // a host that went away is seen as a closed connection

    BusKeyboard keyboard(args.config, args.options);
    keyboard.keyboard().faults = args.faults;
    // A keyboard may be plugged in before the editor listens: keep trying for a while.
    const auto giveUp = juce::Time::getMillisecondCounterHiRes() + args.connectWaitSeconds * 1000.0;
    bool connected = keyboard.connect(args.busPath);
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
    while (!stopRequested && !keyboard.waitUntilFinished(50))
    {
    }
    keyboard.disconnect();
    return keyboard.exitCode();
}
