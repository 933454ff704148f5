#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tova
{

// The on/off curve's cursor: a bar over the curve grid, dragged by the handle at its right end
// in 4 px steps, one per value. Its lowest position gives 1: an on/off curve at 0 would silence
// every key. The value is written 0.5 s after the last release, so several quick moves make one
// write.
class OnOffCurveDragComponent : public juce::Component, private juce::Timer
{
public:
    OnOffCurveDragComponent();
    ~OnOffCurveDragComponent() override;

    static constexpr int kWidth = 622, kHeight = 53;
    static constexpr int kWriteDelayMs = 500;

    // Where the cursor's track starts in its parent: value v sits at origin + (0, 4 * (133 - v)).
    void setTrackOrigin(juce::Point<int> origin);
    // Moves the bar to the value's row and shows the value ("%03d").
    void setValue(int value);
    int getValue() const { return value; }
    // Hidden: the bar waits on the top row, keeping its value.
    void park();

    std::function<void(int)> onReleased; // a drag ended at this value: the panel stores it
    std::function<void()> onWriteDue;    // the write delay has passed

    bool isWritePending() const { return isTimerRunning(); }
    void cancelWrite() { stopTimer(); }
    void writeDelayExpired();

    juce::Label& valueLabel() { return label; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    void timerCallback() override { writeDelayExpired(); }

    int value = 127;
    bool dragging = false;
    int yAtMouseDown = 0; // the bar's track position when the handle was taken
    juce::Point<int> trackOrigin;
    juce::Label label;
    juce::Image bar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OnOffCurveDragComponent)
};

} // namespace tova
