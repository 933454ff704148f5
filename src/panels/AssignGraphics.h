#pragma once

#include "core/KeyboardGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tova
{

class AssignmentsClass;

// The keyboard map of the Assignments page: the keyboard drawn from its geometry, one clickable
// area over every key, button and pedal input, and a marker label beside each. It is wider than
// the page's viewport: a sideways drag anywhere on it scrolls, a click without movement selects.
class AssignGraphics : public juce::Component, public juce::Button::Listener
{
public:
    // A clickable area. The picture underneath shows through; a selected area is drawn over with
    // its highlight. A press followed by a drag scrolls the viewport and selects nothing.
    class ImageButtonDraggable : public juce::ImageButton
    {
    public:
        ImageButtonDraggable(AssignGraphics& owner, const juce::String& name, const juce::String& id);

        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

        ControlShape shape = ControlShape::Button;
        bool selected = false;

    private:
        AssignGraphics& picture;
        int viewXAtPress = 0;
    };

    // A marker or legend label; a click on a marker selects the control it belongs to.
    class LabelDraggable : public juce::Label
    {
    public:
        LabelDraggable(AssignGraphics& owner, const juce::String& name, const juce::String& id,
                       ImageButtonDraggable* button);

        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;

        ImageButtonDraggable* const button;

    private:
        AssignGraphics& picture;
        int viewXAtPress = 0;
        bool dragged = false;
    };

    AssignGraphics(AssignmentsClass& panel, juce::Viewport& viewport);
    ~AssignGraphics() override;

    // The connected model: key count, pedal inputs, Air. Clears the selection.
    void layoutForModel(const RegisterMap& map, const KeyboardFeatures& features);

    void showSelected(int control, bool on);
    void deselectAll();
    void setTransposeShown(bool on);
    void setOctaveMarker(bool disabled); // "x" beside the OCT buttons
    void setPitchLayerShown(bool on);
    bool isPitchLayerShown() const { return pitchLayer; }
    bool isTransposeShown() const { return transposeShown; }

    // The control's clickable area and marker label, or nullptr when this model has none.
    ImageButtonDraggable* buttonFor(int control) const;
    LabelDraggable* labelFor(int control) const;
    juce::Label& octaveMarker() { return *octaveLabel; }

    // The selection entry point: a click on an area (or on its marker) without movement.
    void buttonClicked(juce::Button* button) override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

private:
    struct Area
    {
        std::unique_ptr<ImageButtonDraggable> button;
        std::unique_ptr<LabelDraggable> label;
        int code = -1; // the fixed code naming the control, whatever its index on the model
    };

    void startScroll(int& viewX) const;
    void scrollBy(int viewXAtPress, int distance) const;
    // (control index, code) of an area on the current model; control -1 when it has none.
    int controlOf(const Area& area) const;
    Area* areaOf(const juce::Button* button);
    Area* areaOfControl(int control) const;
    void renderPicture();

    AssignmentsClass& panel;
    juce::Viewport& view;

    std::vector<Area> areas; // keys 0-36, then the six buttons, then the two pedals
    std::unique_ptr<ImageButtonDraggable> motionX, motionY, motionZ;
    std::unique_ptr<LabelDraggable> motionXLabel, motionYLabel, motionTitle;
    std::unique_ptr<LabelDraggable> exprTitle, sustainTitle;
    std::unique_ptr<LabelDraggable> transposeText, octaveLabel;
    std::unique_ptr<LabelDraggable> legendOctave, legendUnsaved, legendDefault;
    std::unique_ptr<juce::ImageButton> transposeBracket;

    RegisterMap map;
    KeyboardFeatures features;
    KeyboardGeometry geometry;
    juce::Image keyboardImage, pitchLayerImage;
    bool pitchLayer = false, transposeShown = false;
    int pressViewX = 0; // the view position when the picture itself was pressed

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AssignGraphics)
};

} // namespace tova
