#pragma once

#include "core/CurveRules.h"
#include "core/CurveStore.h"
#include "device/ControllerHost.h"
#include "panels/CurveDrawComponent.h"
#include "panels/OnOffCurveDragComponent.h"
#include "ui/RegisterEdits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace tova
{

class PanelContext;
class MidiController;

// What the curves panel and the Assignments tab tell each other. Which curve a key uses is part
// of its assignment: with "Global velocity curves" on, choosing a key curve here changes every
// key there, and choosing the aftertouch curve sets "AT follows User curve". The shell fills
// these in; unset, the option reads as off and nothing is changed.
struct CurveAssignmentsLink
{
    std::function<bool()> globalCurvesOn;
    // Sets the curve field of every key to slot, shows slot in the curve list and refreshes the
    // keys; returns the assignment registers of the keys that changed and validate.
    std::function<std::vector<int>(int slot)> applyGlobalCurve;
    // The curve every key uses, or none when they differ.
    std::function<std::optional<int>()> sharedKeyCurve;
    std::function<bool()> aftertouchFollowsCurve;
    // Sets the toggle without notification and writes the MIDI options word alone.
    std::function<void(bool)> setAftertouchFollowsCurve;
    // A curve register was read or written: the Assignments tab refreshes itself.
    std::function<void()> curvesChanged;
};

// The "Velocity Curves" tab: shows the key curves (four drawable user curves, linear, on/off) or
// the aftertouch curves, lets the user redraw a user curve and drag the on/off value, and reads,
// resets and writes the curve registers. The curves live in a CurveStore; the edits helper keeps
// what the keyboard holds, so a refused write shows the keyboard's curve again.
class VelocityCurvesClass : public juce::Component,
                            public RegisterOwner,
                            private RegisterView,
                            private juce::ComboBox::Listener,
                            private juce::Button::Listener
{
public:
    explicit VelocityCurvesClass(PanelContext* owner);
    ~VelocityCurvesClass() override;

    // The connected model changed: cursor and mode choice for its firmware. A newly identified
    // keyboard also gets the factory curves until its registers are read.
    void layoutForModel();

    void applyDefaults();   // mode, cursor, selection and curves at their factory state
    void resetCurveStore(); // the factory curves for the identified firmware, into the register image
    void readAll();         // "Read all from Tova"
    void resetAll();        // "Reset all to default": defaults, written at once
    void resetThis();       // "Reset this to default"

    // Selects a curve without writing (after a full read, from the Assignments tab), then
    // updates hint, cursor and display.
    void selectCurve(int position);
    // Takes the selection from the Assignments tab's state (AT follows, or the shared key curve).
    void synchroniseSelection();

    void setAssignmentsLink(CurveAssignmentsLink newLink) { link = std::move(newLink); }

    CurveMode mode() const;
    int selectedSlot() const;
    const CurveStore& curves() const { return store; }

    // RegisterOwner
    void parameterReceived(int registerIndex, const uint32_t* values, int words, int code) override;
    void parameterWritten(int registerIndex, int code) override;
    int valueForRegister(int registerIndex, uint32_t* values) override;

    juce::ComboBox& modeCombo() { return modeComboBox; }
    juce::ComboBox& curveCombo() { return curveComboBox; }
    juce::Label& hint() { return hintLabel; }
    juce::TextButton& resetAllButton() { return resetAll_; }
    juce::TextButton& resetThisButton() { return resetThis_; }
    juce::TextButton& readAllButton() { return readAll_; }
    CurveDrawComponent& editor() { return drawComponent; }
    OnOffCurveDragComponent& cursor() { return onOffCursor; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void enablementChanged() override { edits.keyboardMayHaveChanged(); }

private:
    // RegisterView
    void showRegister(int registerIndex, const std::vector<uint32_t>& words) override;
    std::vector<uint32_t> factoryWords(int registerIndex) const override;
    bool ownsRegister(int registerIndex) const;

    void comboBoxChanged(juce::ComboBox* combo) override;
    void buttonClicked(juce::Button* button) override;

    MidiController& controller() const;
    KeyboardFeatures keyboard() const;

    void rebuildCurveItems();
    void curveSelectionChanged();
    void updateHintCursorAndDisplay();
    void updateHint();
    void updateCursor();
    void updateDisplay();
    void writeList(const std::vector<int>& registers);

    // Editors.
    bool curveDrawn(const Curve& curve);
    void drawnCurveDue();
    void onOffReleased(int value);
    void onOffDue();

    void storeCurveWords(int registerIndex, const Curve& curve);

    PanelContext* owner;
    CurveAssignmentsLink link;

    juce::ComboBox modeComboBox, curveComboBox;
    juce::Label hintLabel, zeroLabel, topLabel;
    CurveDrawComponent drawComponent;
    OnOffCurveDragComponent onOffCursor;
    juce::TextButton resetAll_, resetThis_, readAll_;
    juce::Image background;

    RegisterEdits edits{*owner, *this};
    CurveStore store;            // the curves shown and edited
    int drawnRegister = kAbsent; // the curve register the pending drawn write is for
    // The shell builds its pages before it links the controller; the first call from the shell
    // or the controller means the link exists.
    bool linkedToController = false;
    juce::String identifiedSerial;
    float identifiedFirmware = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelocityCurvesClass)
};

} // namespace tova
