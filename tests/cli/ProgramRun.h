#pragma once

// Runs tovactl (or tova-sim) as a user does from a shell, keeping what it printed on each stream
// and its exit code.

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace tova::test
{

struct Run
{
    int exitCode = -1;
    juce::String out, err;
};

// A program started with its standard error going to a file, so that one run gives both streams,
// and an empty standard input: a question on the terminal is answered by its end. The file is
// named through an environment variable of the shell that starts the program.
class RunningProgram
{
public:
    explicit RunningProgram(const juce::StringArray& args, int streams = juce::ChildProcess::wantStdOut)
    {
        juce::StringArray shell{"/bin/sh", "-c", "\"$0\" \"$@\" 2>\"$TOVA_TEST_ERRFILE\" </dev/null"};
        shell.addArray(args);
        setenv("TOVA_TEST_ERRFILE", errFile.getFile().getFullPathName().toRawUTF8(), 1);
        started = process.start(shell, streams);
    }

    bool isStarted() const { return started; }
    juce::ChildProcess& child() { return process; }
    // What the program wrote on standard error so far (a log, for a program still running).
    juce::String errText() const { return errFile.getFile().loadFileAsString(); }

    Run finish(int timeoutMs = 60000)
    {
        Run run;
        if (!started)
            return run;
        run.out = process.readAllProcessOutput();
        process.waitForProcessToFinish(timeoutMs);
        run.exitCode = int(process.getExitCode());
        run.err = errText();
        return run;
    }

private:
    juce::TemporaryFile errFile;
    juce::ChildProcess process;
    bool started = false;
};

inline Run tovactl(juce::StringArray args)
{
    args.insert(0, TOVACTL_BINARY);
    return RunningProgram(args).finish();
}

// One tovactl command against one tova-sim keyboard on a fresh virtual MIDI bus: the keyboard
// plugs in once tovactl listens, and stops when tovactl closes the bus. requests holds what the
// keyboard received (the "<-" lines of its log).
struct BusRun
{
    Run editor;
    juce::StringArray requests;
};

inline BusRun tovactlWithTovaSim(const juce::StringArray& command, const juce::StringArray& simArguments)
{
    juce::TemporaryFile socket{".sock"};
    const auto path = socket.getFile().getFullPathName();
    juce::StringArray editorArgs{TOVACTL_BINARY, "--midi-bus", path, "--wait", "10"};
    editorArgs.addArray(command);
    BusRun run;
    RunningProgram editor(editorArgs);
    if (!editor.isStarted())
        return run;
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (!socket.getFile().exists() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::yield();
    juce::StringArray simArgs{TOVA_SIM_BINARY, "--midi-bus", path, "--verbose"};
    simArgs.addArray(simArguments);
    RunningProgram keyboard(simArgs, 0);
    run.editor = editor.finish();
    if (!keyboard.child().waitForProcessToFinish(10000))
        keyboard.child().kill();
    for (const auto& line : juce::StringArray::fromLines(keyboard.errText()))
        if (line.startsWith("<-"))
            run.requests.add(line.substring(3));
    return run;
}

} // namespace tova::test
