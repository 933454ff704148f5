/*
 * Runs tova-sim's typed commands against a BusKeyboard. runCommand splits a line into a command
 * word and the rest; it plays the demo phrase or a parsed script through playSteps, or changes the
 * Bluetooth chip's state through keyboard.change. playSteps waits gapMs between steps with pause,
 * which keeps polling the stop flag so a long wait ends early. Failures are reported on standard
 * error.
 */
#include "sim/SimControl.h"

#include <iostream>

namespace tova::sim
{

bool pause(int ms, const std::atomic<bool>& stop)
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
    while (!stop && juce::Time::getMillisecondCounterHiRes() < until)
        juce::Thread::sleep(int(std::min(20.0, until - juce::Time::getMillisecondCounterHiRes()) + 1));
    // False when stopped, telling the caller to give up.
    return !stop;
}

void playSteps(BusKeyboard& keyboard, const std::vector<PlayStep>& steps, int gapMs,
               const std::atomic<bool>& stop)
{
    for (size_t i = 0; i < steps.size(); ++i)
    {
        // There is no pause before the first step; a stop during any gap abandons the remaining
        // steps.
        if (i > 0 && !pause(gapMs, stop))
            return;
        const auto& step = steps[i];
        if (step.release)
            keyboard.release(step.controlCode);
        else
            keyboard.play(step.controlCode, step.value);
    }
}

void runCommand(BusKeyboard& keyboard, const juce::String& line, int keyCount, int gapMs,
                const std::atomic<bool>& stop)
{
    const auto word = line.upToFirstOccurrenceOf(" ", false, false);
    const auto rest = line.fromFirstOccurrenceOf(" ", false, false).trim();
    juce::String error;
    // A blank line does nothing.
    if (word.isEmpty())
        return;
    if (word == "demo")
    {
        playSteps(keyboard, demoPhrase(), gapMs, stop);
        return;
    }
    if (word == "play")
    {
        std::vector<PlayStep> steps;
        if (parsePlayScript(rest, keyCount, steps, error))
            playSteps(keyboard, steps, gapMs, stop);
        else
            std::cerr << "tova-sim: " << error << "\n";
        return;
    }
    if (word == "bt-host" || word == "bt-connection")
    {
        // done carries success out of the lambda; on failure error holds the reason.
        bool done = false;
        keyboard.change(
            [&](KeyboardSimulator& sim)
            {
                auto* chip = sim.bluetooth();
                if (chip == nullptr)
                {
                    error = "this model has no Bluetooth chip";
                    return;
                }
                if (word == "bt-host")
                {
                    // Up to five digits and at most 16383, the same range the chip's intervals
                    // allow.
                    if (rest.isEmpty() || !rest.containsOnly("0123456789") || rest.length() > 5 ||
                        rest.getIntValue() > 0x3FFF)
                    {
                        error = "bad interval \"" + rest + "\" (expected 0-16383)";
                        return;
                    }
                    chip->connectHost(uint16_t(rest.getIntValue()));
                    done = true;
                    return;
                }
                SimConfig parsedConnection;
                // Reuses the btconn checks on a scratch config, then copies only its four
                // connection fields into the chip's state.
                if (!applySimOption("btconn", rest, parsedConnection, error))
                    return;
                auto& state = chip->state();
                state.intervalMin = uint16_t(parsedConnection.btIntervalMin);
                state.intervalMax = uint16_t(parsedConnection.btIntervalMax);
                state.intervalCurrent = uint16_t(parsedConnection.btIntervalCurrent);
                state.flags = uint8_t(parsedConnection.btFlags);
                done = true;
            });
        if (!done)
            std::cerr << "tova-sim: " << word << ": " << error << "\n";
        return;
    }
    std::cerr << "tova-sim: unknown command \"" << word
              << "\" (expected play, demo, bt-host or bt-connection)\n";
}

} // namespace tova::sim
