#include "cli/Commands.h"
#include "cli/DeviceCommands.h"

#include <juce_events/juce_events.h>

namespace tova::cli
{
namespace
{

// Every command tovactl knows, in the order --help lists them.
const Command kCommands[] = {
    {"map", "--keys 25|37 [--air] --bl X.Y --fw X.Y [--json]",
     "the register map of a keyboard with these versions", nullptr, runMap},
    {"sysex encode", "--keys 25|37 [--air] --bl X.Y --fw X.Y [--device-byte B] REQUEST [ARGS]",
     "the SysEx bytes the editor sends for a request",
     "REQUEST: identify | read REG | write REG WORD... | reset | restart-bootloader |\n"
     "         start-programming | erase | finish-programming | bt-status | bt-params |\n"
     "         bt-start | bt-finish | motion-calibrate\n"
     "REG is a register name as `tovactl map` shows it, or its index; WORD is decimal or 0x-hex.",
     runSysexEncode},
    {"sysex decode", "[--words N] [--json] [--fw X.Y] HEX...",
     "what the editor makes of one reply from the keyboard",
     "--words: the length of the register a read reply answers (default: from the reply's length)\n"
     "--fw: the keyboard's firmware, which sets the reset acknowledge's layout (default 0.0)",
     runSysexDecode},
};

juce::StringArray nameWords(const Command& c)
{
    return juce::StringArray::fromTokens(c.name, " ", "");
}

juce::String usageLine(const Command& c)
{
    return "usage: tovactl " + juce::String(c.name) + " " + c.usage;
}

juce::String helpText()
{
    juce::String text =
        "tovactl: the Tova keyboards from a terminal\n\nusage: tovactl COMMAND [ARGS]\n\ncommands:\n";
    for (const auto& c : kCommands)
        text << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
    text << "\ncommands that talk to a keyboard:\n" << deviceCommandsUsage();
    text << "\n'tovactl COMMAND --help' shows a command's details.\n"
         << "Exit codes: 0 success, 1 the keyboard or the link reported an error, 2 usage error or refused\n"
         << "request (the reason is on stderr), 3 no keyboard found in time.";
    return text;
}

juce::String commandHelp(const Command& c)
{
    juce::String text = usageLine(c) + "\n" + c.summary;
    if (c.details != nullptr)
        text << "\n\n" << c.details;
    return text;
}

// The command whose name takes the most leading words of the command line.
const Command* findCommand(const juce::StringArray& args, int& wordsUsed)
{
    const Command* best = nullptr;
    wordsUsed = 0;
    for (const auto& c : kCommands)
    {
        const juce::StringArray words = nameWords(c);
        if (words.size() <= wordsUsed || words.size() > args.size())
            continue;
        bool match = true;
        for (int i = 0; i < words.size() && match; ++i)
            match = args[i] == words[i];
        if (match)
        {
            best = &c;
            wordsUsed = words.size();
        }
    }
    return best;
}

// The first word that is neither a global device option nor its value names the command.
bool talksToKeyboard(const juce::StringArray& args)
{
    static const juce::StringArray withValue{"--simulate", "--midi-bus", "--device", "--wait"};
    for (int i = 0; i < args.size(); ++i)
    {
        if (withValue.contains(args[i]))
            ++i;
        else if (args[i] != "--json")
            return isDeviceCommand(args[i]);
    }
    return false;
}

int run(const juce::StringArray& args)
{
    if (args.isEmpty())
    {
        printErr(helpText());
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help")
    {
        printOut(helpText());
        return kExitOk;
    }

    if (talksToKeyboard(args))
    {
        // The controller's timers and async updates need a message manager, though tovactl
        // drives them itself.
        juce::ScopedJuceInitialiser_GUI juce;
        return runDeviceCommand(args);
    }

    int wordsUsed = 0;
    const Command* command = findCommand(args, wordsUsed);
    if (command == nullptr)
    {
        juce::StringArray near;
        for (const auto& c : kCommands)
            if (nameWords(c)[0] == args[0])
                near.add(c.name);
        if (near.isEmpty())
            printErr("tovactl: unknown command " + args[0].quoted() + " (tovactl --help lists them)");
        else
            printErr("tovactl: " + args[0] + " needs one of: " + near.joinIntoString(", "));
        return kExitUsage;
    }

    const juce::StringArray rest(args.strings.begin() + wordsUsed, args.size() - wordsUsed);
    if (rest.contains("--help") || rest.contains("-h"))
    {
        printOut(commandHelp(*command));
        return kExitOk;
    }
    return command->run(*command, rest);
}

} // namespace

int usageError(const Command& command, const juce::String& reason)
{
    printErr("tovactl " + juce::String(command.name) + ": " + reason);
    printErr(usageLine(command));
    return kExitUsage;
}

} // namespace tova::cli

int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));
    return tova::cli::run(args);
}
