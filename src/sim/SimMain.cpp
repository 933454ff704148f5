// tova-sim: one simulated keyboard on the virtual MIDI bus.
#include "sim/BusKeyboard.h"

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

// A non-negative whole number no larger than limit.
bool parseCount(const juce::String& text, int limit, int& out)
{
    if (text.isEmpty() || text.length() > 7 || !text.containsOnly("0123456789") || text.getIntValue() > limit)
        return false;
    out = text.getIntValue();
    return true;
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

// Returns an error text, empty when the command line is good.
juce::String parseArguments(int argc, char** argv, Arguments& args)
{
    bool haveModel = false;
    // Simulator options shared with --simulate descriptions, by flag.
    struct SimFlag
    {
        const char* flag;
        const char* key;
    };
    constexpr SimFlag kSimFlags[] = {
        {"--bl", "bl"}, {"--fw", "fw"}, {"--serial", "serial"}, {"--latency-ms", "latency"}};
    struct CountFlag
    {
        const char* flag;
        int limit;
        int tova::sim::KeyboardSimulator::Faults::*fault;
    };
    using F = tova::sim::KeyboardSimulator::Faults;
    const CountFlag kCountFlags[] = {
        {"--drop-replies", 1000000, &F::dropReplies},
        {"--late-replies", 1000000, &F::lateReplies},
        {"--duplicate-replies", 1000000, &F::duplicateReplies},
        {"--bad-checksum-replies", 1000000, &F::badChecksumReplies},
        {"--error-status", 127, &F::errorStatus},
        {"--unplug-after", 1000000, &F::unplugAfterRequests},
    };

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        if (arg == "--help" || arg == "-h")
        {
            args.help = true;
            return {};
        }
        if (arg == "--verbose")
        {
            args.options.verbose = true;
            continue;
        }
        if (i + 1 >= argc)
            return "missing value after " + arg;
        const juce::String value = juce::String::fromUTF8(argv[++i]);

        if (arg == "--midi-bus")
        {
            args.busPath = value;
            continue;
        }
        if (arg == "--connect-wait")
        {
            if (value.isEmpty() || !value.containsOnly("0123456789.") || value.getDoubleValue() > 3600)
                return "--connect-wait takes a number of seconds";
            args.connectWaitSeconds = value.getDoubleValue();
            continue;
        }
        if (arg == "--model")
        {
            SimConfig named; // the name's checks only; versions may come before or after it
            juce::String error;
            if (value.containsChar(',') || !tova::sim::parseSimulatedKeyboard(value, named, error))
                return "bad model name \"" + value + "\"" + (error.isEmpty() ? juce::String() : ": " + error);
            args.config.portName = named.portName;
            haveModel = true;
            continue;
        }
        bool known = false;
        for (const auto& f : kSimFlags)
            if (arg == f.flag)
            {
                juce::String error;
                if (!tova::sim::applySimOption(f.key, value, args.config, error))
                    return error;
                known = true;
            }
        for (const auto& f : kCountFlags)
            if (arg == f.flag)
            {
                int n = 0;
                if (!parseCount(value, f.limit, n))
                    return "bad value \"" + value + "\" for " + arg;
                args.faults.*(f.fault) = n;
                known = true;
            }
        if (arg == "--late-ms" || arg == "--replug-ms")
        {
            int n = 0;
            if (!parseCount(value, 3600000, n))
                return "bad value \"" + value + "\" for " + arg;
            (arg == "--late-ms" ? args.options.lateMs : args.options.replugMs) = n;
            known = true;
        }
        if (!known)
            return "unknown option " + arg;
    }
    if (args.busPath.isEmpty())
        return "--midi-bus PATH is required";
    if (!haveModel)
        return "--model NAME is required";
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
