#include "app/LaunchOptions.h"

#include "app/MainContent.h"
#include "sim/SimConfig.h"

namespace tova
{

bool parseLaunchOptions(const juce::StringArray& args, LaunchOptions& out, juce::String& error)
{
    LaunchOptions options;
    bool tabGiven = false;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto arg = args[i].trim();
        if (arg.isEmpty())
            continue;
        auto value = [&](juce::String& v)
        {
            if (i + 1 >= args.size() || args[i + 1].startsWith("--"))
            {
                error = arg + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        juce::String v;
        if (arg == "--simulate")
        {
            if (!value(v))
                return false;
            sim::SimConfig config;
            juce::String why;
            if (!sim::parseSimulatedKeyboard(v, config, why))
            {
                error = "--simulate " + v + ": " + why;
                return false;
            }
            options.simulate.add(v);
        }
        else if (arg == "--midi-bus")
        {
            if (!value(options.midiBus))
                return false;
        }
        else if (arg == "--snapshot")
        {
            if (!value(v))
                return false;
            options.snapshot = juce::File::getCurrentWorkingDirectory().getChildFile(v);
        }
        else if (arg == "--tab")
        {
            if (!value(v))
                return false;
            if (v.isEmpty() || !v.containsOnly("0123456789") || v.getIntValue() >= kTabCount)
            {
                error = "--tab takes a tab number from 0 to " + juce::String(kTabCount - 1);
                return false;
            }
            options.tab = v.getIntValue();
            tabGiven = true;
        }
        else
        {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (tabGiven && !options.isSnapshot())
    {
        error = "--tab goes with --snapshot";
        return false;
    }
    out = options;
    return true;
}

juce::String launchUsage()
{
    return "usage: TovaRizi [--simulate "
           "MODEL[,bl=X.Y][,fw=X.Y][,serial=HEX24][,latency=MS][,keys=25|37][,air=0|1]]... "
           "[--midi-bus PATH] [--snapshot FILE.png [--tab N]]";
}

} // namespace tova
