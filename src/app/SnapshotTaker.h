#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tova
{

class MainContent;

// Waits until the keyboard has been identified and its full read has ended (or, with no
// keyboard to be found, a few seconds), shows the chosen tab and writes a PNG of the window's
// content. It polls the controller on a timer, so the program keeps running normally meanwhile.
class SnapshotTaker : private juce::Timer
{
public:
    // done is called once, with true when the picture was written.
    SnapshotTaker(MainContent& content, juce::File file, int tab, std::function<void(bool)> done);
    ~SnapshotTaker() override;

    void start(); // begins polling every 100 ms

    // One poll; tests call it with their own clock. True once the picture has been taken.
    bool poll(double elapsedMs);

    // How long to wait for a keyboard when none is identified, and at most in any case.
    static constexpr double kNoKeyboardMs = 3000.0;
    static constexpr double kGiveUpMs = 30000.0;

    // Writes the picture of `content` showing `tab` to file now.
    static bool writeSnapshot(MainContent& content, int tab, const juce::File& file);

private:
    void timerCallback() override;
    bool ready(double elapsedMs) const;

    MainContent& content;
    juce::File file;
    int tab;
    std::function<void(bool)> done;
    double startMs = 0.0;
    bool finished = false;
};

} // namespace tova
