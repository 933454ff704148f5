/*
 * Dispatches tovactl's command line. Commands that need no keyboard sit in kCommands with their
 * own run function; commands that talk to a keyboard sit in kDeviceCommands with a null run
 * function and are handed the whole line through runDeviceCommand. run first answers an empty line
 * and top-level help. It then looks for a keyboard command after any global device options,
 * answering --help before a port is opened. Otherwise it takes the longest command name at the
 * start of the line and passes the remaining words to that command. The general help, each
 * command's help and usage errors are all built from these two tables.
 */
#include "cli/Commands.h"
#include "cli/DeviceCommands.h"
#include "cli/PresetCommands.h"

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
    {"preset show", "FILE [--json]", "what a preset file holds, checked without a keyboard",
     "Prints the keyboard the file was saved from, its versions and every register with its words,\n"
     "after the checks a load makes against a keyboard of that kind (exit 2 and the reason when one\n"
     "fails). --json: {\"deviceByte\", \"modelName\", \"firmwareVersion\", \"bootLoaderVersion\", \"date\",\n"
     "\"appVersion\", \"registers\": [{\"index\", \"name\", \"words\"}, ...]}.",
     runPresetShow},
};

const char* const kCurveHelp =
    "NAME: user1 | user2 | user3 | user4 | aftertouch (firmware 2.1 or later).\n"
    "get prints the curve's 128 values (the output for each input velocity 0-127), 16 to a line;\n"
    "--json: {\"curve\": NAME, \"values\": [...]}.\n"
    "set writes 128 values 0-127, given on the line or in a file (separated by spaces, commas or\n"
    "new lines: the output of get reads back), then reads the curve back. Anything else is refused\n"
    "and nothing is written.\n"
    "onoff shows the on/off curve's value, or sets it to VALUE (1-127; firmware 1.2 or later).";

// The commands that talk to a keyboard. They run through runDeviceCommand, which takes the whole
// line because their options may stand before the command's name; this table gives their help.
const Command kDeviceCommands[] = {
    {"ports", "", "the MIDI port pairs seen, backend by backend",
     "Lists the input and output ports of every backend in the order the editor scans them: the\n"
     "operating system's, the simulated keyboards' and the virtual MIDI bus's. Needs no keyboard.",
     nullptr},
    {"info", "[--json]", "identify the keyboard",
     "Prints the model, serial number, firmware and boot-loader versions and the register count.\n"
     "--json: the same as one JSON object.",
     nullptr},
    {"dump", "[--json]", "read every register",
     "Reads the registers in the order of the editor's full read and prints each with its words.\n"
     "--json: {\"registers\": [{\"index\", \"name\", \"words\"}, ...]}.",
     nullptr},
    {"get", "REG", "read one register", "REG is a register name as `tovactl map` shows it, or its index.",
     nullptr},
    {"set", "REG WORD...", "write one register",
     "REG is a register name as `tovactl map` shows it, or its index; WORD is decimal or 0x-hex,\n"
     "one for each word of the register. A value the keyboard's rules refuse is not sent.",
     nullptr},
    {"assign", "list | set CONTROL FIELD=VALUE... | reset CONTROL|all",
     "what each key, button and pedal sends",
     "list: reads every assignment and prints one control per line in control order, with the\n"
     "  texts of the Assignments panel. --json: {\"controls\": [{\"control\", \"code\", \"message\",\n"
     "  \"number\", \"channel\", \"min\", \"max\", \"mode\", \"initial\", \"curve\", \"numberText\",\n"
     "  \"pattern\", \"default\", \"words\"}, ...]}.\n"
     "set: changes fields of one control and writes its register, then prints it as list does.\n"
     "  FIELD: message, number, channel (1-16), min, max (0-127), mode, initial, curve. VALUE: as\n"
     "  list prints it, in any case (\"message=Control Change\", curve=linear), or as a number.\n"
     "  The editor rules of the panel apply; stderr says what they changed. A record the panel\n"
     "  would not save (\"Min value is higher than Max value\") is refused and nothing is written.\n"
     "reset: writes the factory assignment of one control, or of every control (all).\n"
     "CONTROL is a control index as list prints it: keys first, then the buttons and pedals.",
     nullptr},
    {"preset save", "FILE", "save every register to a preset file (.tvs)",
     "Reads the registers of the editor's full read and writes them to FILE, which is replaced only\n"
     "once the new file is complete.",
     nullptr},
    {"preset load", "FILE", "write a preset file's registers, then read them back",
     "Checks the whole file against the keyboard first: a file that fails any check is refused with\n"
     "its \"Preset error\" text (exit 2) and nothing is written. A load whose writes stop early says how\n"
     "many registers were written (exit 1).",
     nullptr},
    {"preset diff", "FILE [--json]", "the registers where the keyboard differs from a preset file",
     "One line per register that differs, with the file's words and the keyboard's. Exit 0 when they\n"
     "match, 4 when they differ. --json: {\"differences\": [{\"index\", \"name\", \"file\",\n"
     "\"keyboard\"}, ...]}.",
     nullptr},
    {"curve", "get NAME [--json] | set NAME (V0 ... V127 | --file F) | onoff [VALUE]",
     "read or write a velocity curve or the on/off value", kCurveHelp, nullptr},
    {"ble", "info [--json] | update [--yes] [--server URL] [--file IMAGE --version X.Y]",
     "an Air keyboard's Bluetooth chip",
     "info: the chip's serial number, firmware and BLE stack versions, its connection status and\n"
     "  intervals, as the Bluetooth tab shows them. --json: {\"serial\", \"firmwareVersion\",\n"
     "  \"stackVersion\", \"status\", \"connected\", \"advertising\", \"intervalMin\", \"intervalMax\",\n"
     "  \"intervalCurrent\", \"interval\", \"currentInterval\"} (intervals in units of 1.25 ms).\n"
     "update: asks the firmware server for the latest chip firmware, asks before installing it\n"
     "  (--yes: does not ask), downloads and checks it, then programs the chip. --file IMAGE\n"
     "  --version X.Y: programs that image instead, once it passes the same checks.\n"
     "Keyboards without a Bluetooth chip, and keyboards connected over Bluetooth, are refused (exit 2).",
     nullptr},
    {"monitor", "[--seconds S] [--count N] [--json]", "show what the keyboard plays, control by control",
     "Reads the assignments, then prints one line per message the keyboard sends: its bytes, the\n"
     "control that sent it (index and name, or none) and how hard it was played in percent. Ends\n"
     "after S seconds or N messages, or at Ctrl-C (exit 0). --json: one object per line,\n"
     "{\"bytes\": \"90 35 7F\", \"control\": 5, \"name\": \"key 6\", \"percent\": 100} (control -1: none).",
     nullptr},
    {"firmware", "check [--json] | update [--yes] [--file IMAGE --version X.Y] [--model NAME]",
     "ask the firmware server for the latest firmware, or update the keyboard",
     "check: the server's latest firmware (version, what's new, length, checksum) and how it\n"
     "  compares with the keyboard's. --json: {\"version\", \"whatsNew\", \"length\", \"checksum\",\n"
     "  \"keyboardVersion\", \"comparison\": \"newer\"|\"same\"|\"older\"}.\n"
     "update: check, ask (not with --yes), download and check the image, restart the keyboard into\n"
     "  its boot loader, program it and wait for it to come back. --file IMAGE --version X.Y programs\n"
     "  an image from disk instead. A keyboard already in its boot loader is programmed directly;\n"
     "  from boot loader 1.5 on it does not say its model: give --model Tova25|Tova37|\"Tova Air 25\"|\n"
     "  \"Tova Air 37\" (refused for a keyboard in normal mode). USB only: refused over Bluetooth.\n"
     "--server URL: the firmware server (default: the local reference server).",
     nullptr},
    {"reset", "", "factory reset, then read every register",
     "Restores the keyboard's factory defaults, then prints every register as dump does.", nullptr},
};

// Printed after each keyboard command's details and after the list of keyboard commands in the
// general help.
const char* const kDeviceOptions =
    "OPTIONS:\n"
    "  --simulate MODEL[,bl=X.Y][,fw=X.Y][,serial=HEX24][,latency=MS]   an in-process keyboard (twice for "
    "two)\n"
    "                     faults: drop=N, late=N, duplicate=N, checksum=N (replies),\n"
    "                     status=S (the next acknowledge), unplug=N (at the N-th request),\n"
    "                     from=N (the faults start with the N-th request; 1 = identity)\n"
    "  --midi-bus PATH    listen for keyboards on the virtual MIDI bus\n"
    "  --device N         the keyboard to use when several are attached (0 = first)\n"
    "  --wait S           seconds to wait for a keyboard (default 5)\n";

// Closes both the general help and the help of every keyboard command.
const char* const kExitCodes =
    "Exit codes: 0 success, 1 the keyboard or the link reported an error, 2 usage error or refused\n"
    "request (the reason is on stderr), 3 no keyboard found in time, 4 preset diff found differences.";

// A null run function is what marks a keyboard command: every entry of kDeviceCommands has one,
// and no entry of kCommands does.
bool isKeyboardCommand(const Command& c)
{
    return c.run == nullptr;
}

// trimEnd drops the space left when the usage is empty, as for "ports" and "reset".
juce::String nameAndUsage(const Command& c)
{
    return (juce::String(c.name) + " " + c.usage).trimEnd();
}

// Multi-word names such as "sysex encode" become one word each, so they can be compared with the
// arguments word by word.
juce::StringArray nameWords(const Command& c)
{
    return juce::StringArray::fromTokens(c.name, " ", "");
}

// Keyboard commands accept the global OPTIONS before their name, so only their usage line shows
// them.
juce::String usageLine(const Command& c)
{
    return juce::String("usage: tovactl ") + (isKeyboardCommand(c) ? "[OPTIONS] " : "") + nameAndUsage(c);
}

juce::String helpText()
{
    juce::String text =
        "tovactl: the Tova keyboards from a terminal\n\nusage: tovactl COMMAND [ARGS]\n\ncommands:\n";
    for (const auto& c : kCommands)
        text << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
    text << "\ncommands that talk to a keyboard:\n" << deviceCommandsUsage();
    text << "\n'tovactl COMMAND --help' shows a command's details.\n" << kExitCodes;
    return text;
}

// Every command gets its usage line and summary, plus its details when it has any; keyboard
// commands also get the device options and the exit codes.
juce::String commandHelp(const Command& c)
{
    juce::String text = usageLine(c) + "\n" + c.summary;
    if (c.details != nullptr)
        text << "\n\n" << c.details;
    if (isKeyboardCommand(c))
        text << "\n\n" << kDeviceOptions << "\n" << kExitCodes;
    return text;
}

// The command whose name takes the most leading words of the command line.
const Command* findCommand(const juce::StringArray& args, int& wordsUsed)
{
    // An entry is only tried when it has more words than the best match so far and no more words
    // than the line. For "sysex decode 90 35", "sysex encode" fails on its second word and "sysex
    // decode" matches with wordsUsed 2. On a tie the earlier entry stays, and wordsUsed is 0 when
    // nothing matches.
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

// The first word that is neither a global device option nor its value names a command that talks
// to a keyboard, or nothing.
const Command* keyboardCommand(const juce::StringArray& args)
{
    // Only the first word that is not an option decides the result; the loop never looks past it.
    const CommandLine& options = deviceCommandLine();
    for (int i = 0; i < args.size(); ++i)
    {
        // A value is skipped only when the next word does not start with "--". In "--wait 3 info",
        // both --wait and 3 are skipped and "info" is matched.
        if (const OptionDefinition* option = options.find(args[i]))
        {
            // As the parser does, an option is never taken for a value.
            if (option->takesValue() && i + 1 < args.size() && !args[i + 1].startsWith("--"))
                ++i;
            continue;
        }
        // All words of a keyboard command must follow in order, so "preset save F" matches while a
        // lone "preset" does not.
        for (const auto& c : kDeviceCommands)
        {
            const juce::StringArray words = nameWords(c);
            bool match = i + words.size() <= args.size();
            for (int w = 0; w < words.size() && match; ++w)
                match = args[i + w] == words[w];
            if (match)
                return &c;
        }
        // A keyboard command's first word with a wrong second one ("preset copy"): its own checks
        // say what is wrong, unless the words name a command that needs no keyboard.
        int used = 0;
        // For "preset copy X", no table entry matches, so the first keyboard command starting with
        // "preset" is returned and its own checks report the error. For "preset show F",
        // findCommand finds the command that needs no keyboard, so nullptr is returned and run
        // takes the normal path.
        if (findCommand(juce::StringArray(args.strings.begin() + i, args.size() - i), used) == nullptr)
            for (const auto& c : kDeviceCommands)
                if (nameWords(c)[0] == args[i])
                    return &c;
        // A first word that names no keyboard command leaves the line to kCommands.
        return nullptr;
    }
    return nullptr;
}

// The flag is honoured anywhere on the line, not only directly after the command name.
bool asksForHelp(const juce::StringArray& args)
{
    return args.contains("--help") || args.contains("-h");
}

int run(const juce::StringArray& args)
{
    // A bare "tovactl" is a usage error: the help goes to stderr and the exit code is kExitUsage,
    // whereas an explicit help request below goes to stdout with kExitOk.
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

    // Keyboard commands are checked first because their options may stand before the name, where
    // findCommand, which only matches leading words, would not see them.
    if (const Command* command = keyboardCommand(args))
    {
        // Help needs no keyboard: it is answered before any port is opened.
        if (asksForHelp(args))
        {
            printOut(commandHelp(*command));
            return kExitOk;
        }
        // The controller's timers and async updates need a message manager, though tovactl
        // drives them itself.
        juce::ScopedJuceInitialiser_GUI juce;
        // The full argument list, options included, goes on, because runDeviceCommand parses the
        // options itself.
        return runDeviceCommand(args);
    }

    int wordsUsed = 0;
    const Command* command = findCommand(args, wordsUsed);
    // A line such as "foo --help" names no command, so it gets the general help instead of an
    // error.
    if (command == nullptr && asksForHelp(args))
    {
        printOut(helpText());
        return kExitOk;
    }
    if (command == nullptr)
    {
        // Commands sharing the first word are offered. For a lone "sysex", the message is "needs
        // one of: sysex encode, sysex decode".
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

    // Only the words after the command name are passed on and searched for --help.
    const juce::StringArray rest(args.strings.begin() + wordsUsed, args.size() - wordsUsed);
    if (asksForHelp(rest))
    {
        printOut(commandHelp(*command));
        return kExitOk;
    }
    // The command receives its own table entry so that it can build usage errors with usageError.
    return command->run(*command, rest);
}

} // namespace

// Only the first word is compared, so "preset" and "curve" count as device commands whatever
// follows them.
bool isDeviceCommand(const juce::String& name)
{
    for (const auto& c : kDeviceCommands)
        if (name == nameWords(c)[0])
            return true;
    return false;
}

juce::String deviceCommandsUsage()
{
    juce::String text;
    for (const auto& c : kDeviceCommands)
        text << "  tovactl [OPTIONS] " << nameAndUsage(c).paddedRight(' ', 22) << c.summary << "\n";
    return text + kDeviceOptions;
}

// Prints the reason, then the usage line, both on stderr, and returns the usage exit code so that
// callers can return it directly.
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
    // argv[0] is skipped, and every argument is read as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));
    return tova::cli::run(args);
}
