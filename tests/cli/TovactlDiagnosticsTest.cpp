/*
 * Runs the tovactl binary as a child process and checks its exit code, standard output and
 * standard error against expected text. tovactl() splits one command line into arguments and runs
 * the program twice, once for each stream, and both runs must end with the same exit code. The
 * kCases table drives the first test, which covers help texts, register maps, sysex encoding and
 * decoding, and refused usage. Two more tests parse the JSON register map and check its members,
 * their order and chosen values.
 */
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace
{

// One run's outcome. exitCode keeps -1 when the process could not be started, so any case
// expecting a real code then fails.
struct Result
{
    int exitCode = -1;
    juce::String out, err;
};

// Starts the process with only the given stream captured and reads it to the end, then waits up to
// 10 s and stores the exit code. When start fails, a placeholder text comes back and exitCode is
// left untouched.
juce::String capture(const juce::StringArray& args, int streams, int& exitCode)
{
    juce::ChildProcess process;
    if (!process.start(args, streams))
        return "<could not start " + args[0] + ">";
    const juce::String text = process.readAllProcessOutput();
    process.waitForProcessToFinish(10000);
    // getExitCode returns an unsigned value; it is cast so it compares directly with the int codes
    // in the table.
    exitCode = int(process.getExitCode());
    return text;
}

// tovactl as a user runs it; standard output and standard error are captured by separate runs
// so that each can be checked on its own.
Result tovactl(const juce::String& commandLine)
{
    // Splits on spaces but keeps quoted runs whole. For example, sysex decode "F0002063 0F00"
    // gives three tokens, the last still wrapped in quotes until unquoted() below strips them.
    juce::StringArray args = juce::StringArray::fromTokens(commandLine, " ", "\"");
    // An empty command line yields an empty token; dropping it leaves only the binary, which is
    // what the "no command" case needs.
    args.removeEmptyStrings();
    for (auto& a : args)
        a = a.unquoted();
    // The binary goes first because ChildProcess takes the program as element 0.
    args.insert(0, TOVACTL_BINARY);

    Result r;
    int errExit = -1;
    // Both runs use the same args, so their outputs can be checked separately without
    // interleaving.
    r.out = capture(args, juce::ChildProcess::wantStdOut, r.exitCode);
    r.err = capture(args, juce::ChildProcess::wantStdErr, errExit);
    // Catches a program whose exit code differs from run to run, which would make the per-stream
    // checks disagree.
    EXPECT_EQ(r.exitCode, errExit) << "exit code differs between runs";
    return r;
}

constexpr const char* kId37 = "--keys 37 --bl 1.6 --fw 2.1";

// One row of the table. An empty outHas always matches, because juce::String::contains is true for
// "". An empty outExact requires that the trimmed output be empty.
struct CliCase
{
    const char* label;
    juce::String commandLine;
    int exitCode;
    const char* outExact; // whole standard output, trimmed; nullptr: not checked
    const char* outHas;   // a part of standard output
    const char* errHas;   // a part of standard error; "" means standard error must be empty
};

const juce::String id37(kId37);
// The trailing space lets each case append its request directly.
const juce::String encode37 = "sysex encode " + id37 + " ";

// clang-format off
const CliCase kCases[] = {
    {"help", "--help", 0, nullptr, "sysex decode [--words N]", ""},
    {"help lists the commands that talk to a keyboard", "--help", 0, nullptr,
     "  tovactl [OPTIONS] get REG               read one register\n", ""},
    // Every command explains itself, and one that talks to a keyboard does so without one.
    {"map help", "map --help", 0, nullptr, "usage: tovactl map --keys 25|37", ""},
    {"encode help", "sysex encode -h", 0, nullptr, "REQUEST: identify | read REG", ""},
    {"decode help", "sysex decode --help", 0, nullptr, "--words: the length of the register", ""},
    {"ports help", "ports --help", 0, nullptr, "usage: tovactl [OPTIONS] ports\n", ""},
    {"info help", "info --help", 0, nullptr, "usage: tovactl [OPTIONS] info [--json]\n", ""},
    {"dump help", "dump --help", 0, nullptr, "usage: tovactl [OPTIONS] dump [--json]\n", ""},
    {"get help", "get --help", 0, nullptr, "usage: tovactl [OPTIONS] get REG\nread one register", ""},
    {"set help", "set -h", 0, nullptr, "usage: tovactl [OPTIONS] set REG WORD...\n", ""},
    {"reset help", "reset --help", 0, nullptr, "usage: tovactl [OPTIONS] reset\n", ""},
    {"help after the options", "--midi-bus /nowhere --device 1 --wait 30 get regMidiConfig --help", 0, nullptr,
     "--wait S           seconds to wait for a keyboard", ""},
    {"map as a table", "map " + id37, 0, nullptr, "  102  regAftertouchCurve", ""},
    {"encode a read", encode37 + "read regMidiConfig", 0,
     "F0 00 20 63 0F 00 07 01 04 2A 00 02 04 F7", "", ""},
    {"encode a read by index", encode37 + "read 45", 0,
     "F0 00 20 63 0F 00 07 01 04 2A 00 02 04 F7", "", ""},
    {"encode a write", encode37 + "--device-byte 2 write regGain.0 0x1F4", 0,
     "F0 00 20 63 0F 02 09 04 01 04 1F 00 00 00 23 F7", "", ""},
    {"encode identify", encode37 + "--device-byte 3 identify", 0, "F0 00 20 63 0F 00 00 F7", "", ""},
    // Every request without arguments, wired to its own builder; the Bluetooth chip's requests
    // go to device 5 whatever device byte the keyboard has.
    {"encode reset", encode37 + "--device-byte 2 reset", 0, "F0 00 20 63 0F 02 0B 11 F7", "", ""},
    {"encode reset for firmware 1.2", "sysex encode --keys 25 --bl 1.4 --fw 1.2 reset", 0,
     "F0 00 20 63 0F 00 0B F7", "", ""},
    {"encode restart-bootloader", encode37 + "restart-bootloader", 0, "F0 00 20 63 0F 00 08 33 44 55 F7", "", ""},
    {"encode start-programming", encode37 + "start-programming", 0, "F0 00 20 63 0F 00 01 7A 7C 55 F7", "", ""},
    {"encode erase", encode37 + "erase", 0, "F0 00 20 63 0F 00 04 70 72 74 F7", "", ""},
    {"encode finish-programming", encode37 + "finish-programming", 0, "F0 00 20 63 0F 00 06 55 7C 7A F7", "", ""},
    {"encode bt-status", encode37 + "--device-byte 2 bt-status", 0, "F0 00 20 63 0F 05 14 F7", "", ""},
    {"encode bt-params", encode37 + "--device-byte 2 bt-params", 0, "F0 00 20 63 0F 05 17 F7", "", ""},
    {"encode bt-start", encode37 + "--device-byte 2 bt-start", 0, "F0 00 20 63 0F 02 10 01 7C 7A 55 F7", "", ""},
    {"encode bt-finish", encode37 + "bt-finish", 0, "F0 00 20 63 0F 00 13 55 7A 7C F7", "", ""},
    {"encode motion-calibrate", encode37 + "motion-calibrate", 0, "F0 00 20 63 0F 00 0F 33 F7", "", ""},
    {"refused bt-start at boot loader 1.5", "sysex encode --keys 25 --bl 1.5 --fw 2.1 bt-start", 2, "", "",
     "Error While communicating with keyboard:\n\nUnknown command"},
    {"refused gain", encode37 + "write regGain.0 340", 2, "", "",
     "Key gain is out of range\nError While communicating with keyboard:\n\nWrong parameter index"},
    {"refused timing", encode37 + "write regNoteToNoteLockTime 11", 2, "", "",
     "Note to Note lock time must be multiple of 2 ms"},
    {"refused without a message", "sysex encode --keys 37 --bl 1.5 --fw 2.1 write regMiscOptions 1", 2, "", "",
     "Error While communicating with keyboard:\n\nWrong parameter index"},
    {"refused write past the map", encode37 + "write 103 1", 2, "", "", "Wrong parameter address (out of range)"},
    {"refused write without words", encode37 + "write regMidiConfig", 2, "", "", "Missing parameter value !"},
    {"refused motion calibration", "sysex encode --keys 25 --air --bl 1.5 --fw 2.1 motion-calibrate", 2, "", "",
     "Unknown command"},
    {"decode a read reply", "sysex decode F0 00 20 63 0F 00 47 04 1F 00 00 00 23 F7", 0, nullptr,
     "kind: read\ncode: 0\n", ""},
    {"decode a read reply's words", "sysex decode \"F0002063 0F00 47 041F000000 23 F7\"", 0, nullptr,
     "words: 0x000001F4 (500)", ""},
    {"decode an identity reply",
     "sysex decode F0 00 20 63 0F 02 40 01 00 00 00 00 02 00 00 00 00 0B 0A 00 00 00 31 2E 36 32 2E 31 00 F7", 0,
     nullptr, "kind: identity\ncode: 0\ndeviceByte: 2\ncommand: 0x00\nbootLoaderFlag: no\n"
     "serial: 0000000100000002000000AB\nbootLoaderVersion: 1.6\nfirmwareVersion: 2.1\nbootLoaderMode: no", ""},
    {"decode a bad checksum", "sysex decode F0 00 20 63 0F 00 47 04 1F 00 00 00 24 F7", 0, nullptr,
     "code: 2\nerror: Checksum mismatch", ""},
    {"decode a truncated acknowledge", "sysex decode --json F0 00 20 63 0F 00 4A 00 00", 0, nullptr,
     "\"kind\": \"write-ack\", \"code\": 9, \"error\": \"Corrupted SYSEX\"", ""},
    {"decode a 32-word read with the wrong length", "sysex decode --words 32 F0 00 20 63 0F 00 47 04 1F 00 00 00 23 F7",
     0, nullptr, "code: 9", ""},
    {"no command", "", 2, "", "", "usage: tovactl COMMAND"},
    {"unknown command", "flash", 2, "", "", "unknown command \"flash\""},
    {"incomplete command", "sysex", 2, "", "", "sysex encode"},
    {"bad key count", "map --keys 26 --bl 1.6 --fw 2.1", 2, "", "", "--keys must be 25 or 37"},
    {"missing versions", "map --keys 37 --bl 1.6", 2, "", "", "usage: tovactl map"},
    {"unknown option", "map " + id37 + " --jsn", 2, "", "", "unknown option --jsn"},
    {"unknown register", encode37 + "read regNothing", 2, "", "", "unknown register \"regNothing\""},
    {"unknown request", encode37 + "format", 2, "", "", "unknown request \"format\""},
    {"word too large", encode37 + "write regMidiConfig 0x100000000", 2, "", "", "not a 32-bit word"},
    {"device byte too large", encode37 + "--device-byte 128 identify", 2, "", "", "--device-byte must be 0-127"},
    {"not hexadecimal", "sysex decode F0 0G", 2, "", "", "not hexadecimal bytes: 0G"},
    {"nothing to decode", "sysex decode --json", 2, "", "", "no bytes to decode"},
};
// clang-format on

TEST(TovactlDiagnostics, CommandLines)
{
    // Each case starts fresh processes, so no state carries over between rows.
    for (const auto& c : kCases)
    {
        // Labels every failure below with the case it came from.
        SCOPED_TRACE(c.label);
        const Result r = tovactl(c.commandLine);
        EXPECT_EQ(r.exitCode, c.exitCode);
        if (c.outExact != nullptr)
        {
            EXPECT_EQ(r.out.trim(), c.outExact);
        }
        // Runs even when outExact was checked; cases with nothing to look for pass "" here.
        EXPECT_TRUE(r.out.contains(c.outHas)) << r.out;
        // Standard error is compared untrimmed, so a stray newline alone fails a case marked "".
        if (juce::String(c.errHas).isEmpty())
        {
            EXPECT_EQ(r.err, "");
        }
        else
        {
            EXPECT_TRUE(r.err.contains(c.errHas)) << r.err;
        }
    }
}

// Checks the JSON map of a 37-key keyboard: its summary values, the exact member order, the eight
// controls and a sample of registers.
TEST(TovactlDiagnostics, MapAsJson)
{
    const Result r = tovactl("map " + id37 + " --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const juce::var map = juce::JSON::parse(r.out);
    // Asserted so that getDynamicObject() below returns a non-null object.
    ASSERT_TRUE(map.isObject()) << r.out;

    EXPECT_EQ(map["modelName"].toString(), "Tova37");
    EXPECT_EQ(int(map["registerCount"]), 103);
    EXPECT_EQ(int(map["padControlCount"]), 40);
    EXPECT_EQ(int(map["keyGainOffset"]), 25);
    EXPECT_EQ(int(map["defaultKeyGain"]), 818);
    EXPECT_EQ(int(map["controls"]["ctlExprPedal"]), 40);
    EXPECT_EQ(int(map["controls"]["ctlSustainPedal"]), 44);

    // Exactly the members a script reads, in this order, and the eight control index fields.
    const juce::StringArray members{
        "modelName",        "registerCount",  "padControlCount",   "timeStep",
        "keyGainOffset",    "defaultKeyGain", "defaultCurveIndex", "defaultAftertouchFollowsCurve",
        "defaultAdcFilter", "controls",       "registers"};
    // The parsed object keeps members in the order they appear in the text, so comparing names by
    // position checks the output order.
    const juce::NamedValueSet& props = map.getDynamicObject()->getProperties();
    // Equal sizes together with the positional checks mean there are no extra or missing members.
    ASSERT_EQ(props.size(), members.size());
    for (int i = 0; i < members.size(); ++i)
        EXPECT_EQ(props.getName(i).toString(), members[i]);
    EXPECT_EQ(int(map["timeStep"]), 2);
    EXPECT_EQ(int(map["defaultCurveIndex"]), 1);
    EXPECT_EQ(int(map["defaultAftertouchFollowsCurve"]), 1);
    EXPECT_EQ(int(map["defaultAdcFilter"]), 1);
    const std::pair<const char*, int> controls[] = {
        {"ctlPitchMinus", 37}, {"ctlPitchPlus", 38}, {"ctlMod", 39},     {"ctlExprPedal", 40},
        {"ctlOctUp", 41},      {"ctlOctDown", 42},   {"ctlSustain", 43}, {"ctlSustainPedal", 44},
    };
    // Same positional check for the controls object: names in this order with their index values.
    const juce::NamedValueSet& controlProps = map["controls"].getDynamicObject()->getProperties();
    ASSERT_EQ(controlProps.size(), int(std::size(controls)));
    for (size_t i = 0; i < std::size(controls); ++i)
    {
        EXPECT_EQ(controlProps.getName(int(i)).toString(), controls[i].first);
        EXPECT_EQ(int(controlProps.getValueAt(int(i))), controls[i].second) << controls[i].first;
    }

    // getArray gives nullptr when "registers" is not an array, hence the assertion before it is
    // dereferenced.
    const juce::Array<juce::var>* regs = map["registers"].getArray();
    ASSERT_NE(regs, nullptr);
    ASSERT_EQ(regs->size(), 103);
    struct Expected
    {
        int index;
        const char* name;
        int words;
        juce::int64 address;
    };
    const Expected expected[] = {
        {0, "regUserCurve1", 32, 0x08080000},
        {4, "regGain.0", 1, 0x08080200},
        {44, "regExprPedalGain", 1, 0x080802A0},
        {45, "regMidiConfig", 1, 0x080802A4},
        {56, "regAssign.0", 2, 0x080802D0},
        {100, "regAssign.44", 2, 0x08080430},
        {102, "regAftertouchCurve", 32, 0x080804BC - 128},
    };
    for (const auto& e : expected)
    {
        // Each sample is taken by array position, and its "index" field must match, so array
        // position and register index agree.
        const juce::var& reg = (*regs)[e.index];
        const juce::NamedValueSet& fields = reg.getDynamicObject()->getProperties();
        // Every register entry has exactly these four fields, in this order.
        ASSERT_EQ(fields.size(), 4);
        EXPECT_EQ(fields.getName(0).toString() + " " + fields.getName(1).toString() + " " +
                      fields.getName(2).toString() + " " + fields.getName(3).toString(),
                  "index name words address");
        EXPECT_EQ(int(reg["index"]), e.index);
        EXPECT_EQ(reg["name"].toString(), e.name);
        EXPECT_EQ(int(reg["words"]), e.words);
        // The address is read as 64-bit so values are compared without narrowing.
        EXPECT_EQ(juce::int64(reg["address"]), e.address) << e.name;
    }
}

// A 25-key Air model has a shorter map; its two pedal controls carry 255 instead of an index, and
// the last of its 75 registers (index 74) is regMiscOptions.
TEST(TovactlDiagnostics, MapOfAnAirKeyboardMarksMissingPedals)
{
    const Result r = tovactl("map --keys 25 --air --bl 1.6 --fw 2.0 --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const juce::var map = juce::JSON::parse(r.out);
    EXPECT_EQ(map["modelName"].toString(), "Tova Air 25");
    EXPECT_EQ(int(map["registerCount"]), 75);
    EXPECT_EQ(int(map["controls"]["ctlExprPedal"]), 255);
    EXPECT_EQ(int(map["controls"]["ctlSustainPedal"]), 255);
    EXPECT_EQ(map["registers"][74]["name"].toString(), "regMiscOptions");
}

} // namespace
