/*
 * Turns the editor's launch arguments into LaunchOptions. One static CommandLine table declares
 * the accepted options; its parse checks kinds and ranges, then the checks that span several
 * options follow, and out is written only once all of them pass, so on any error it is left
 * untouched and error names the problem.
 */
#include "app/LaunchOptions.h"

#include "app/MainContent.h"
#include "core/CommandLine.h"
#include "core/ServerRequests.h"
#include "sim/SimConfig.h"

namespace tova
{

namespace
{

const CommandLine& launchCommandLine()
{
    // Built once on first use; --tab is limited to 0 through kTabCount - 1, and --simulate is read
    // with all(), one keyboard per occurrence.
    static const CommandLine line({
        {"--simulate", OptionKind::NonEmptyText, 0, 0, "", true},
        {"--midi-bus", OptionKind::NonEmptyText},
        {"--server", OptionKind::NonEmptyText},
        {"--snapshot", OptionKind::NonEmptyText},
        {"--tab", OptionKind::Integer, 0, kTabCount - 1, "a tab number"},
    });
    return line;
}

} // namespace

bool parseLaunchOptions(const juce::StringArray& args, LaunchOptions& out, juce::String& error)
{
    const ParsedCommandLine parsed = launchCommandLine().parse(args);
    if (!parsed.ok())
    {
        error = parsed.error();
        return false;
    }
    // A desktop launcher may hand over blank arguments; they carry nothing.
    for (const auto& extra : parsed.positionals())
        if (extra.trim().isNotEmpty())
        {
            error = "unexpected argument " + extra.quoted();
            return false;
        }
    LaunchOptions options;
    for (const auto& simulated : parsed.all("--simulate"))
    {
        sim::SimConfig config;
        juce::String why;
        // Each value is checked by parsing it into a throwaway config; only the text is kept, and
        // the error names the offending value.
        if (!sim::parseSimulatedKeyboard(simulated, config, why))
        {
            error = "--simulate " + simulated + ": " + why;
            return false;
        }
        options.simulate.add(simulated);
    }
    options.midiBus = parsed.text("--midi-bus");
    options.server = parsed.text("--server");
    // An empty text means --server was not given, so only a given address is checked.
    if (options.server.isNotEmpty() && !isServerAddress(options.server))
    {
        error = "--server takes an http:// or https:// address";
        return false;
    }
    if (parsed.has("--snapshot"))
        options.snapshot = juce::File::getCurrentWorkingDirectory().getChildFile(parsed.text("--snapshot"));
    // --tab only chooses which tab a snapshot shows, so without --snapshot it is refused.
    if (parsed.has("--tab") && !options.isSnapshot())
    {
        error = "--tab goes with --snapshot";
        return false;
    }
    // Without --tab the snapshot shows tab 0.
    options.tab = int(parsed.integer("--tab", 0));
    out = options;
    return true;
}

juce::String launchUsage()
{
    return "usage: TovaRizi [--simulate "
           "MODEL[,bl=X.Y][,fw=X.Y][,serial=HEX24][,latency=MS][,keys=25|37][,air=0|1]]... "
           "[--midi-bus PATH] [--server URL] [--snapshot FILE.png [--tab N]]";
}

} // namespace tova
