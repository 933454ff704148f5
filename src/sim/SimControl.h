#pragma once

#include "sim/BusKeyboard.h"
#include "sim/LivePlaying.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace tova::sim
{

// tova-sim's controls while it is connected: played steps and lines from standard input.

// Waits up to ms, or less when stop is set. False when it is.
bool pause(int ms, const std::atomic<bool>& stop);

// Plays the steps gapMs apart, until stop is set.
void playSteps(BusKeyboard& keyboard, const std::vector<PlayStep>& steps, int gapMs,
               const std::atomic<bool>& stop);

// One line of --commands: "play SCRIPT", "demo", "bt-host INTERVAL", "bt-connection MIN,MAX,CURRENT,FLAGS".
// A line it cannot run is reported on stderr and changes nothing.
void runCommand(BusKeyboard& keyboard, const juce::String& line, int keyCount, int gapMs,
                const std::atomic<bool>& stop);

// Control lines from standard input, read on a thread of their own and run by the main loop.
class CommandReader
{
public:
    void start()
    {
        std::thread(
            [this]
            {
                std::string line;
                while (std::getline(std::cin, line))
                {
                    std::lock_guard<std::mutex> guard(lock);
                    lines.push_back(juce::String::fromUTF8(line.c_str()).trim());
                }
            })
            .detach(); // blocked in a read at exit: the process ends it
    }

    std::vector<juce::String> take()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<juce::String> out(lines.begin(), lines.end());
        lines.clear();
        return out;
    }

private:
    std::mutex lock;
    std::deque<juce::String> lines;
};

} // namespace tova::sim
