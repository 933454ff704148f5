#pragma once

#include "core/CurveMath.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tova
{

// The curve display and freehand editor of the curves panel: a 128 x 128 grid of 4 px cells on
// which a user curve is redrawn with the mouse. A finished stroke fills the columns the mouse
// skipped, is stored at once and written 1.25 s later, so a few quick strokes make one write.
class CurveDrawComponent : public juce::Component, private juce::Timer
{
public:
    CurveDrawComponent();
    ~CurveDrawComponent() override;

    static constexpr int kWidth = 800, kHeight = 532;
    static constexpr int kWriteDelayMs = 1250;

    // What the editor asks of the panel that holds it.
    std::function<bool()> canDraw; // the selected curve is a user curve
    // A stroke ended and drew a curve: the panel stores it. True when the keyboard is there to
    // take it, which arms the delayed write.
    std::function<bool(const Curve&)> onCurveDrawn;
    // A stroke that drew no point: the panel shows the curve it holds again.
    std::function<void()> onNothingDrawn;
    std::function<void()> onWriteDue; // the write delay has passed

    // The display update: shows a curve as one smooth line.
    void showCurve(const Curve& curve);
    void clearModified() { modified = false; }
    bool isModified() const { return modified; }

    // The delayed write. The timer calls writeDelayExpired in the program; tests call it directly.
    bool isWritePending() const { return isTimerRunning(); }
    void cancelWrite() { stopTimer(); }
    void writeDelayExpired();

    bool isShown() const { return shown; }
    bool isSmooth() const { return smooth; }
    const Stroke& rows() const { return points; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

private:
    void timerCallback() override { writeDelayExpired(); }
    bool editable() const { return canDraw && canDraw(); }

    Stroke points = emptyStroke(); // row per column, kUndrawn where nothing is drawn
    bool shown = false, smooth = false, modified = false;
    bool stroking = false; // pressed on the grid of a user curve: drags draw points
    juce::Point<int> downPosition{-1, -1};
    juce::Image grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CurveDrawComponent)
};

} // namespace tova
