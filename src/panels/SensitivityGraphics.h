#pragma once

#include "core/KeyboardGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tova
{

class SensitivityClass;

// The gain picture of the Sensitivity page: the keyboard drawn from its geometry, one clickable
// area over every key, the three pads and the expression pedal, and a gain label under each.
// Right of the keyboard the expression pedal group holds the pedal's offset slider and its
// calibration. While the page shows, what the keyboard sends is echoed on the label of the
// control that sent it for 1.5 s. The picture is wider than the page's viewport: a sideways drag
// scrolls it, a click without movement selects.
class SensitivityGraphics : public juce::Component,
                            public juce::Button::Listener,
                            private juce::Slider::Listener,
                            private juce::Timer
{
public:
    // A clickable area: the picture shows through; a selected area is drawn over in orange.
    class ImageButtonDraggable : public juce::ImageButton
    {
    public:
        ImageButtonDraggable(SensitivityGraphics& owner, const juce::String& name, const juce::String& id);

        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

        ControlShape shape = ControlShape::Button;
        bool selected = false;

    private:
        SensitivityGraphics& picture;
        int viewXAtPress = 0;
    };

    enum class Calibration
    {
        Idle = 0,
        Waiting = 1,    // started, no pedal value yet
        Collecting = 2, // pedal values arriving
    };

    static constexpr int kLiveMs = 1500;
    static constexpr int kNoControl = 255;

    SensitivityGraphics(SensitivityClass& owner, juce::Viewport& viewport);
    ~SensitivityGraphics() override;

    // The connected model: key count, pads, pedal. Ends a calibration without writing anything.
    void layoutForModel(const RegisterMap& map, const KeyboardFeatures& features);

    // Labels: a control's gain from the owner's keyboard gains, or a percentage being edited.
    void refreshLabel(int control);
    void refreshSelectedLabels();
    void refreshAllLabels();
    void showPercent(int control, int percent);
    void showSelected(int control, bool on);

    // Live playing: control `control` was played at `percent`. The label shows it in orange for
    // kLiveMs; pedal values also feed a running calibration.
    void showLive(int control, int percent);
    void liveDisplayExpired(); // the 1.5 s timer; tests call it directly
    int lastEchoedControl() const { return lastEchoed; }
    bool isLiveDisplayRunning() const { return isTimerRunning(); }

    // Expression pedal calibration.
    void calibrateClicked();     // the Calibrate / Abort button
    void calibrationBoxClosed(); // the start box was closed: waiting for pedal data
    void endCalibration(bool restorePrevious);
    Calibration calibrationState() const { return calibration; }
    int calibrationSamples() const { return samples; }
    int calibrationLowest() const { return lowest; }
    int calibrationHighest() const { return highest; }

    // Every control button, while the pedal is calibrated.
    void setControlsLocked(bool locked);

    juce::Slider& offsetSlider() { return *offset; }
    juce::TextButton& calibrateButton() { return *calibrate; }
    ImageButtonDraggable* buttonFor(int control) const;
    juce::Label* labelFor(int control) const;

    // The message boxes of the calibration (asynchronous); `closed` runs when the user closes
    // it. Tests replace it to see the boxes and close them.
    std::function<void(const juce::String& title, const juce::String& text, std::function<void()> closed)>
        messageBox;

    void buttonClicked(juce::Button* button) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

private:
    struct Area
    {
        std::unique_ptr<ImageButtonDraggable> button;
        std::unique_ptr<juce::Label> label;
        int code = -1; // keys by index, then the pads' and the pedal's fixed codes
    };

    void sliderValueChanged(juce::Slider* slider) override;
    void timerCallback() override { liveDisplayExpired(); }

    int controlOf(const Area& area) const;
    Area* areaOf(const juce::Button* button);
    Area* areaOfControl(int control) const;
    uint32_t defaultGainOf(int control) const;
    void setLabel(int control, uint32_t gainRegister);
    void feedCalibration(int percent);
    void showBox(const juce::String& title, const juce::String& text, std::function<void()> closed);
    void startScroll(int& viewX) const;
    void scrollBy(int viewXAtPress, int distance) const;
    void renderPicture();
    void placePedalGroup();

    SensitivityClass& panel;
    juce::Viewport& view;

    std::vector<Area> areas; // keys 0-36, Pitch -, Pitch +, Mod, the expression pedal
    std::unique_ptr<juce::GroupComponent> pedalGroup, motionGroup;
    std::unique_ptr<juce::Label> offsetTitle;
    std::unique_ptr<juce::Slider> offset;
    std::unique_ptr<juce::TextButton> calibrate;
    std::vector<std::unique_ptr<juce::Component>> motionParts; // built hidden, never shown

    RegisterMap map;
    KeyboardFeatures features;
    KeyboardGeometry geometry;
    juce::Image keyboardImage;
    int pressViewX = 0;

    int lastEchoed = kNoControl;
    Calibration calibration = Calibration::Idle;
    int samples = 0;
    int lowest = 0, highest = 0;
    bool boxOpen = false; // the start box is showing: a second press starts nothing
    int heldOffset = 10;  // what the keyboard held before the calibration: an abort restores it
    uint32_t heldGain = 974;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SensitivityGraphics)
};

} // namespace tova
