// tovactl talking to keyboards, as a user types it: in-process simulated keyboards, and tova-sim
// in another process on the virtual MIDI bus.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include "ProgramRun.h"

namespace
{

using tova::test::Run;
using tova::test::tovactl;

// One command line and what it must produce; inOut and inErr are looked for as substrings of
// stdout and stderr.
struct Case
{
    juce::StringArray args;
    int exitCode;
    const char* inOut;
    const char* inErr;
};

TEST(TovactlDevice, CommandsAgainstSimulatedKeyboards)
{
    // Exit codes: 0 success, 2 a refused command or value, 3 no keyboard or no keyboard at the
    // --device index.
    const Case cases[] = {
        {{"--simulate", "Tova37", "info"}, 0, "Model:        Tova37", ""},
        {{"--simulate", "Tova Air 25 BLE,bl=1.6,fw=2.0", "info", "--json"}, 0, "\"registerCount\": 75", ""},
        {{"--simulate", "Tova37", "--simulate", "Tova25", "--device", "1", "info"}, 0, "Tova25", ""},
        {{"--simulate", "Tova37", "get", "regMidiConfig"}, 0, "regMidiConfig", ""},
        {{"--simulate", "Tova37", "set", "regNoteToNoteLockTime", "30"}, 0, "written", ""},
        {{"--simulate", "Tova37", "set", "regNoteToNoteLockTime", "11"},
         2,
         "",
         "Note to Note lock time must be multiple of 2 ms"},
        {{"--simulate", "Tova37", "set", "regGain.0", "340"}, 2, "", "Tova37 Param 4 update error"},
        {{"--simulate", "Tova37", "set", "regMidiConfig", "1", "2"},
         2,
         "",
         "Wrong parameter length (should be 1)"},
        {{"--simulate", "Tova37", "get", "regNothing"}, 2, "", "Unknown register"},
        {{"--simulate", "Tova37", "get"}, 2, "", "Usage"},
        {{"--simulate", "Tova37", "--wait", "0", "info"}, 2, "", "--wait"},
        {{"--simulate", "Tova37,bl=x", "info"}, 2, "", "--simulate"},
        {{"--wait", "1", "info"}, 3, "", "Keyboard not found !"},
        {{"--simulate", "Tova37", "--device", "2", "--wait", "1", "info"}, 3, "", "No keyboard #2"},
        {{"--simulate", "Tova37", "reset"}, 0, "Factory reset done", ""},
        {{"--simulate", "Tova Air 37 USB", "ports"}, 0, "simulator:\n  in  0: Tova Air 37 USB", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.joinIntoString(" "));
        const auto run = tovactl(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_TRUE(run.out.contains(c.inOut)) << run.out;
        EXPECT_TRUE(run.err.contains(c.inErr)) << run.err;
    }
}

// A keyboard that goes wrong at one request (1: the identity request; a dump of a Tova37 reads
// its 102 registers with requests 2 to 103, a reset's dump with 3 to 104): the command fails with
// exit code 1 and says why (and, for a dump, at which register), and prints no value it did not
// receive. The runs go in parallel: most of them wait out a reply time-out.
TEST(TovactlDevice, EveryKeyboardFaultFailsTheCommandWithoutInventedValues)
{
    struct FaultCase
    {
        const char* command; // and its operands
        const char* fault;   // appended to the --simulate description
        int exitCode;
        juce::StringArray inErr;
    };
    // Texts the error output must contain; the register names locate a dump failure at its first,
    // middle or last register.
    const char* lost = "No Sysex answer received from Tova !";
    const char* gone = "Keyboard not found !";
    const char* checksum = "Checksum mismatch";
    const char* status = "Address is out of range";
    const char* first = "register 53 (regNoiseFloor)";
    const char* middle = "register 45 (regMidiConfig)";
    const char* last = "register 102 (regAftertouchCurve)";
    // A fault is "kind=count,from=request" or "unplug=request", counting requests from 1, where
    // request 1 is the identity request. In a dump, request 2 reads regNoiseFloor, 52
    // regMidiConfig and 103 regAftertouchCurve; a reset is request 2, so its dump is shifted by
    // one.
    const FaultCase cases[] = {
        {"get regMidiConfig", "drop=1,from=2", 1, {middle, lost}},
        {"get regMidiConfig", "checksum=1,from=2", 1, {middle, checksum}},
        {"get regMidiConfig", "status=5,from=2", 0, {}}, // a read reply carries no status
        {"get regMidiConfig", "unplug=2", 1, {middle, gone}},
        {"get regMidiConfig", "duplicate=1,from=2", 1, {"answered no request"}},
        {"set regNoteToNoteLockTime 30", "drop=1,from=2", 1, {"Writing register 47", lost}},
        {"set regNoteToNoteLockTime 30", "checksum=1,from=2", 0, {}}, // an acknowledge has none
        {"set regNoteToNoteLockTime 30", "status=5,from=2", 1, {status}},
        {"set regNoteToNoteLockTime 30", "unplug=2", 1, {gone}},
        {"dump", "drop=1,from=2", 1, {first, lost}},
        {"dump", "drop=1,from=52", 1, {middle, lost}},
        {"dump", "drop=1,from=103", 1, {last, lost}},
        {"dump", "checksum=1,from=2", 1, {first, checksum}},
        {"dump", "checksum=1,from=52", 1, {middle, checksum}},
        {"dump", "checksum=1,from=103", 1, {last, checksum}},
        {"dump", "status=5,from=52", 0, {}},
        {"dump", "unplug=2", 1, {first, gone}},
        {"dump", "unplug=52", 1, {middle, gone}},
        {"dump", "unplug=103", 1, {last, gone}},
        {"dump", "duplicate=1,from=52", 1, {"answered no request"}},
        {"reset", "drop=1,from=2", 1, {"Resetting the keyboard failed", lost}},
        {"reset", "status=5,from=2", 1, {status}},
        {"reset", "unplug=2", 1, {gone}},
        {"reset", "checksum=1,from=2", 1, {first, checksum}}, // the first read reply after it
        {"reset", "drop=1,from=3", 1, {first, lost}},
        {"reset", "drop=1,from=53", 1, {middle, lost}},
        {"reset", "drop=1,from=104", 1, {last, lost}},
        {"reset", "checksum=1,from=53", 1, {middle, checksum}},
        {"reset", "unplug=104", 1, {last, gone}},
        {"reset", "status=5,from=3", 0, {}},
    };

    // ChildProcess and TemporaryFile sit behind unique_ptr so the vector can move entries that
    // cannot be copied.
    struct Running
    {
        const FaultCase* c;
        std::unique_ptr<juce::ChildProcess> process;
        std::unique_ptr<juce::TemporaryFile> err;
    };
    std::vector<Running> runs;
    for (const auto& c : cases)
    {
        Running r{&c, std::make_unique<juce::ChildProcess>(), std::make_unique<juce::TemporaryFile>()};
        // The shell runs "$0" (the tovactl binary) with the remaining arguments and sends stderr
        // to $ERRFILE, so stderr lands in a file and stdout alone comes back through the pipe.
        juce::StringArray args{"/bin/sh",      "-c",         "\"$0\" \"$@\" 2>\"$ERRFILE\"",
                               TOVACTL_BINARY, "--simulate", juce::String("Tova37,") + c.fault};
        args.addTokens(c.command, " ", "");
        // The environment is read when the child starts, so each run gets its own file name even
        // though the variable is overwritten for the next one.
        setenv("ERRFILE", r.err->getFile().getFullPathName().toRawUTF8(), 1);
        ASSERT_TRUE(r.process->start(args, juce::ChildProcess::wantStdOut));
        runs.push_back(std::move(r));
    }
    // All runs were started before any is waited for, so their reply time-outs overlap instead of
    // adding up.
    for (auto& r : runs)
    {
        SCOPED_TRACE(juce::String(r.c->command) + " / " + r.c->fault);
        const auto out = r.process->readAllProcessOutput();
        // A run still going after 30 s fails here instead of blocking the test.
        ASSERT_TRUE(r.process->waitForProcessToFinish(30000));
        const auto err = r.err->getFile().loadFileAsString();
        EXPECT_EQ(int(r.process->getExitCode()), r.c->exitCode) << out << err;
        for (const auto& part : r.c->inErr)
            EXPECT_TRUE(err.contains(part)) << part << " not in:\n" << err;
        // Register lines name their register; a failed command prints none.
        if (r.c->exitCode != 0)
            EXPECT_FALSE(out.contains("reg")) << out;
        else
            EXPECT_TRUE(out.contains("reg") || out.contains("written")) << out;
    }
}

// A Tova37 dump lists 102 registers, starting at register index 53.
TEST(TovactlDevice, DumpJsonHasEveryRegisterOfTheFullRead)
{
    const auto run = tovactl({"--simulate", "Tova37", "dump", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto json = juce::JSON::parse(run.out);
    const auto* registers = json["registers"].getArray();
    ASSERT_NE(registers, nullptr);
    ASSERT_EQ(registers->size(), 102);
    EXPECT_EQ((*registers)[0]["name"].toString(), "regNoiseFloor");
    EXPECT_EQ(int((*registers)[0]["index"]), 53);
    const auto& last = (*registers)[101];
    EXPECT_EQ(last["name"].toString(), "regAftertouchCurve");
    // The aftertouch curve register is 32 words, each printed as an eight-character string.
    ASSERT_EQ(last["words"].getArray()->size(), 32);
    EXPECT_EQ((*last["words"].getArray())[0].toString().length(), 8);
}

TEST(TovactlDevice, InfoFromTovaSimOnTheBus)
{
    // Only the file name is used, as the socket path that the editor creates.
    juce::TemporaryFile socket{".sock"};
    const auto path = socket.getFile().getFullPathName();
    juce::ChildProcess editor;
    ASSERT_TRUE(
        editor.start(juce::StringArray{TOVACTL_BINARY, "--midi-bus", path, "--wait", "10", "info", "--json"},
                     juce::ChildProcess::wantStdOut));
    // The keyboard plugs in once the editor listens.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    // The wait is bounded at ten seconds, so a failed editor cannot hang the test.
    while (!socket.getFile().exists() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::yield();
    juce::ChildProcess keyboard;
    ASSERT_TRUE(keyboard.start(
        juce::StringArray{TOVA_SIM_BINARY, "--midi-bus", path, "--model", "Tova Air 25 BLE", "--fw", "2.0"},
        0));
    // Reads until the editor ends; its --wait 10 gives the simulator time to appear on the bus.
    const auto out = editor.readAllProcessOutput();
    editor.waitForProcessToFinish(10000);
    EXPECT_EQ(editor.getExitCode(), 0u) << out;
    const auto info = juce::JSON::parse(out);
    // The model name has no connection suffix, and registerCount 75 matches the simulated Air 25
    // in CommandsAgainstSimulatedKeyboards.
    EXPECT_EQ(info["modelName"].toString(), "Tova Air 25");
    EXPECT_EQ(int(info["registerCount"]), 75);
    EXPECT_EQ(int(info["deviceByte"]), 3);
    // A keyboard reached over the bus reports viaBle false, even for a BLE model.
    EXPECT_FALSE(bool(info["viaBle"]));
    // The simulator runs until killed; here it is stopped after the checks.
    keyboard.kill();
}

} // namespace
