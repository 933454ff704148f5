#pragma once

#include "core/AssignmentEditorRules.h"
#include "core/AssignmentTable.h"
#include "core/KeyboardFeatures.h"
#include "core/MidiConfig.h"
#include "device/ControllerHost.h"
#include "panels/AssignGraphics.h"
#include "ui/RegisterEdits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tova
{

class PanelContext;
class MidiController;

// What the Assignments page needs of the Velocity Curves page. The curves page fills these in
// when it exists; until then the page works with the linear curve and no curve display.
struct CurvesLink
{
    std::function<bool()> editingAftertouchCurve; // "Edit After touch curve" is selected
    std::function<void(int curve)> showKeyCurve;  // show this key curve (0-3 user, 4 linear, 5 on/off)
    std::function<void(int follows)> showAftertouchFollows;
    std::function<const Curve*()> userCurves; // the four user curves, or nullptr
    std::function<int()> onOffValue;          // the on/off threshold
};

// The "Assignments" tab: what every key, pad, button and pedal sends, and the global MIDI
// options. Edits change the assignment table only; "Save modified to Tova" writes the controls
// that differ from what the keyboard holds, one register each, in the keyboard's order.
class AssignmentsClass : public juce::Component,
                         public RegisterOwner,
                         private juce::ComboBox::Listener,
                         private juce::Button::Listener,
                         private juce::Slider::Listener,
                         private RegisterView
{
public:
    explicit AssignmentsClass(PanelContext* owner);
    ~AssignmentsClass() override;

    static constexpr int kNone = 0xFFFF;

    // The connected model changed: defaults for every control (after an identification), the
    // firmware level's controls and the picture's layout.
    void layoutForModel();
    void initialiseAssignments();
    void applyFirmwareLevel();

    // The end of a full read: "Global MIDI channel" and "Global velocity curves" from what the
    // keyboard holds. Returns the curve shown by the curves page.
    void fullReadFinished();
    void deriveGlobalChannelOption();
    int deriveGlobalCurveOption(); // the curve all keys share, or -1
    // The keyboard's answer to an all-assignments reset.
    void assignmentsResetResult(int code);
    // After a factory reset, before the read-back: both global options on, the selected
    // control's editors refreshed, the global selectors at their defaults.
    void factoryResetView();

    // The Velocity Curves tab's side of the curve link.
    // Every key takes curve slot; the curve list shows it; the registers of the keys that
    // changed and validate, for the curves tab to write.
    std::vector<int> applyCurveToAllKeys(int slot);
    std::optional<int> sharedKeyCurve() const;
    // "AT follows" set without notification, then the MIDI options word written alone.
    void setAftertouchFollows(bool on);
    // A curve register was read or written: the curve-driven range of the editors follows it.
    void curvesChanged();

    // RegisterOwner
    void parameterReceived(int registerIndex, const uint32_t* values, int words, int code) override;
    void parameterWritten(int registerIndex, int code) override;
    int valueForRegister(int registerIndex, uint32_t* values) override;

    // Selection, driven by the picture.
    void selectControl(int control, int code);
    void deselectControl();
    int selectedControlIndex() const { return selectedControl; }
    int selectedCodeValue() const { return selectedCode; }
    void setEditorsEnabled(bool enabled);

    // The buttons' actions.
    void resetAll();
    void readAll();
    void resetSelected();
    void readSelected();
    void saveModified();
    void cancelSelected();
    void copySelected();
    void pasteToSelected();

    const AssignmentTable& table() const { return assignTable; }
    const AssignmentTable& keyboardCopy() const { return deviceAssignments; }
    bool isModified(int control) const;
    const MidiConfig& midiConfig() const { return config; }

    CurvesLink curves;

    AssignGraphics& picture() { return *graphics; }
    juce::Viewport& viewport() { return view; }
    juce::ComboBox& modeList() { return modeCombo; }
    juce::ComboBox& channelList() { return channelCombo; }
    juce::ComboBox& messageList() { return messageCombo; }
    juce::ComboBox& numberList() { return numberCombo; }
    juce::ComboBox& initialValueList() { return initialCombo; }
    juce::ComboBox& curveList() { return curveCombo; }
    juce::ComboBox& globalChannelList() { return globalChannelCombo; }
    juce::ComboBox& aftertouchTypeList() { return aftertouchTypeCombo; }
    juce::ComboBox& firstAftertouchList() { return firstAftertouchCombo; }
    juce::Slider& rangeSlider() { return slider; }
    juce::ToggleButton& globalChannelToggle() { return globalChannelBox; }
    juce::ToggleButton& globalCurveToggle() { return globalCurveBox; }
    juce::ToggleButton& transposeToggle() { return transposeBox; }
    juce::ToggleButton& pitchFunctionsToggle() { return pitchBox; }
    juce::ToggleButton& aftertouchFollowsToggle() { return followsBox; }
    juce::TextButton& button(const juce::String& componentId);
    juce::Label& fieldMarker(int field); // 0 mode ... 6 min/max, in the editors' order
    juce::Label& rangeLabel(bool second) { return second ? maxValueLabel : minValueLabel; }
    juce::Label& messagePatternLabel() { return patternLabel; }
    juce::Label& aftertouchPatternLabel() { return aftertouchPatternText; }
    juce::Label& sliderGroupLabel() { return sliderLabel; }

    // The two labels under the min/max slider follow its thumbs (positions within the slider).
    void moveValueLabels(float minThumbX, float maxThumbX);

    // Writes wait while the keyboard is busy with another queue and go out when it is free (the
    // helper's timer in the program; tests call retryExpired directly).
    void retryExpired() { edits.debounceExpired(); }
    const std::vector<int>& pendingRegisterWrites() const { return edits.pendingWrites(); }

    void enablementChanged() override { edits.keyboardMayHaveChanged(); }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void comboBoxChanged(juce::ComboBox* combo) override;
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* s) override;
    void sliderDragEnded(juce::Slider* s) override;

    // RegisterView: what the keyboard holds, put back after a refused write.
    void showRegister(int registerIndex, const std::vector<uint32_t>& words) override;
    std::vector<uint32_t> factoryWords(int registerIndex) const override;
    int controlOfRegister(int registerIndex) const; // -1 for a register that is not an assignment

    MidiController& controller() const;
    bool keyLike(int control) const;
    AssignmentRecord& selectedRecord();
    void ensureTableSize();

    // Editors.
    void refreshEditors(int control);
    void showEditorState(const EditorState& state);
    void showRecord(const AssignmentRecord& r);
    void applyCurveSlider();
    void fillNumberList();
    void updateMessagePatterns();
    void updateRangeTexts();
    void followThumbs();
    void clearEditors();
    void updatePerControlButtons();

    // Markers and Save/Cancel.
    void refreshMarker(int control);
    void recomputeAllMarkers();
    void recomputeSelectedMarkers();
    void refreshFieldMarkers();
    void checkTranspose();
    void refreshOctaveMarker();

    // Global options.
    void globalChannelChanged();
    void globalCurveChanged();
    void transposeClicked();
    void applyAftertouchEnabling();
    void refreshPitchLayer();
    void showMidiConfig(const MidiConfig& c);
    MidiConfig configFromControls() const;
    void writeMidiConfig();
    void synchroniseCurves();
    void resetPanel();
    void resetGlobalControls();

    std::vector<int> assignmentRegisters(const std::vector<int>& controls) const;
    std::vector<int> allRegisters() const;
    void startWrite(const std::vector<int>& registers);

    PanelContext* owner;
    juce::Viewport view;
    std::unique_ptr<AssignGraphics> graphics;

    juce::GroupComponent individualGroup, aftertouchGroup, globalGroup;
    juce::ComboBox globalChannelCombo, aftertouchTypeCombo, firstAftertouchCombo;
    juce::Label globalChannelCaption, moreLaterLabel, aftertouchTypeCaption, firstAftertouchCaption;
    juce::ToggleButton followsBox, globalChannelBox, globalCurveBox, transposeBox, pitchBox;
    juce::ComboBox modeCombo, channelCombo, messageCombo, numberCombo, initialCombo, curveCombo;
    juce::Label modeCaption, channelCaption, messageCaption, numberCaption, initialCaption, curveCaption;
    juce::Slider slider;
    juce::Label sliderLabel, minValueLabel, maxValueLabel, patternLabel, aftertouchPatternText;
    std::array<juce::Label, 7> markers;
    juce::TextButton resetAllButton, readAllButton, resetSelectedButton, readSelectedButton, saveButton,
        cancelButton, copyButton, pasteButton;
    juce::Image background;

    // The keyboard the page lays out for, taken from the controller at each identification.
    RegisterMap map;
    DeviceIdentity identity;
    KeyboardFeatures feats;
    bool isKeyboardLinked = false; // the shell has linked the controller

    AssignmentTable assignTable;       // what is being edited
    AssignmentTable deviceAssignments; // what the keyboard holds as far as the page knows
    int selectedControl = kNone, selectedCode = kNone, copySource = kNone;
    MidiConfig config;
    EditorState editorState;
    int refusedRegister = -1; // the write being reported as refused
    RegisterEdits edits{*owner, *this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AssignmentsClass)
};

} // namespace tova
