// tovactl talking to keyboards, as a user types it: in-process simulated keyboards, and tova-sim
// in another process on the virtual MIDI bus.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{

struct Run
{
    int exitCode = -1;
    juce::String out, err;
};

Run tovactl(juce::StringArray args)
{
    args.insert(0, TOVACTL_BINARY);
    juce::TemporaryFile errFile;
    // Standard error goes to a file so that one run gives both streams.
    juce::StringArray shell{"/bin/sh", "-c", "\"$0\" \"$@\" 2>\"$ERRFILE\""};
    shell.addArray(args);
    juce::ChildProcess process;
    Run run;
    setenv("ERRFILE", errFile.getFile().getFullPathName().toRawUTF8(), 1);
    if (!process.start(shell, juce::ChildProcess::wantStdOut))
        return run;
    run.out = process.readAllProcessOutput();
    process.waitForProcessToFinish(20000);
    run.exitCode = int(process.getExitCode());
    run.err = errFile.getFile().loadFileAsString();
    return run;
}

struct Case
{
    juce::StringArray args;
    int exitCode;
    const char* inOut;
    const char* inErr;
};

TEST(TovactlDevice, CommandsAgainstSimulatedKeyboards)
{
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
    ASSERT_EQ(last["words"].getArray()->size(), 32);
    EXPECT_EQ((*last["words"].getArray())[0].toString().length(), 8);
}

TEST(TovactlDevice, InfoFromTovaSimOnTheBus)
{
    juce::TemporaryFile socket{".sock"};
    const auto path = socket.getFile().getFullPathName();
    juce::ChildProcess editor;
    ASSERT_TRUE(
        editor.start(juce::StringArray{TOVACTL_BINARY, "--midi-bus", path, "--wait", "10", "info", "--json"},
                     juce::ChildProcess::wantStdOut));
    // The keyboard plugs in once the editor listens.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (!socket.getFile().exists() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::yield();
    juce::ChildProcess keyboard;
    ASSERT_TRUE(keyboard.start(
        juce::StringArray{TOVA_SIM_BINARY, "--midi-bus", path, "--model", "Tova Air 25 BLE", "--fw", "2.0"},
        0));
    const auto out = editor.readAllProcessOutput();
    editor.waitForProcessToFinish(10000);
    EXPECT_EQ(editor.getExitCode(), 0u) << out;
    const auto info = juce::JSON::parse(out);
    EXPECT_EQ(info["modelName"].toString(), "Tova Air 25");
    EXPECT_EQ(int(info["registerCount"]), 75);
    EXPECT_EQ(int(info["deviceByte"]), 3);
    EXPECT_FALSE(bool(info["viaBle"]));
    keyboard.kill();
}

} // namespace
