/*
 * Builds the Assignments page: global MIDI and aftertouch options, a viewport scrolling an
 * AssignGraphics keyboard map, the selected control's editors and eight action buttons.
 * assignTable holds the edits and deviceAssignments what the keyboard is known to hold; isModified
 * compares them per control, which sets the markers and enables Save and Cancel. Register traffic
 * goes through the edits helper, which calls back parameterReceived, parameterWritten,
 * showRegister, factoryWords and valueForRegister. An index in the block from map.regAssign is a
 * control; otherwise it may be the MIDI configuration register. layoutForModel, run when a
 * keyboard is identified, sets the map, features and tables the rest reads.
 */
#include "panels/AssignmentsClass.h"

#include "core/MessageNaming.h"
#include "core/Palette.h"
#include "core/SysexCodec.h"
#include "device/MidiController.h"
#include "panels/PanelBackdrop.h"
#include "ui/PanelContext.h"
#include "ui/PanelStyle.h"

#include <algorithm>

namespace tova
{

namespace
{

using panelstyle::kTextGrey;

// Layout: the global options on top, the keyboard map, then the selected control's editors
// with the buttons to their right. The page area below the tab bar is about 626 px high.
constexpr int kMargin = 10;
// Pixel layout of the page, read only by resized.
constexpr int kTopY = 4, kTopHeight = 104;
constexpr int kViewY = 110, kScrollBar = 10;
constexpr int kPictureHeight = 336;
// The editors start below the picture and its scroll bar: 110 + 336 + 10 + 2 = 458, and with
// kEditorsHeight they end at 624.
constexpr int kEditorsY = kViewY + kPictureHeight + kScrollBar + 2;
constexpr int kEditorsHeight = 166;
// The editor group's width; the action buttons fill the page to its right.
constexpr int kEditorsWidth = 700;
// kMarkerWidth is taken from the right end of each editor list for its field marker.
constexpr int kCaptionHeight = 18, kComboHeight = 24, kMarkerWidth = 12;
constexpr int kButtonHeight = 28, kButtonGap = 8;
constexpr int kValueLabelWidth = 90, kValueLabelGap = 10;

// Bold Arial, used for the field markers.
juce::Font boldArial(float height)
{
    return juce::Font("Arial", height, juce::Font::bold);
}

// Name and component ID are the same, so a combo given a fullAssign id is also among the children
// applyFirmwareLevel shows or hides by name.
void setIdentity(juce::Component& c, const juce::String& id)
{
    c.setName(id);
    c.setComponentID(id);
}

// Items get ids 1 to n for indices 0 to n-1; everything else here selects by index, so index 0 of
// the channel list is channel 1.
void fillCombo(juce::ComboBox& combo, const juce::StringArray& items)
{
    combo.clear(juce::dontSendNotification);
    for (int i = 0; i < items.size(); ++i)
        combo.addItem(items[i], i + 1);
}

juce::StringArray channelItems()
{
    juce::StringArray items;
    for (int ch = 1; ch <= 16; ++ch)
        items.add(juce::String(ch));
    return items;
}

// Selects without notifying, so showing a record never re-enters comboBoxChanged and never edits
// the table.
void select(juce::ComboBox& combo, int index)
{
    combo.setSelectedItemIndex(index, juce::dontSendNotification);
}

// The message list's entries whose rows the rules disable on switch controls.
constexpr int kPitchPlusItemId = 5, kPitchMinusItemId = 6, kOnOffItemId = 6;

// Parallel to kFieldMasks: marker i gets an o when the selected control's markedFields mask has
// any bit of kFieldMasks[i]. The seventh mask covers both range ends, so the slider's single
// marker shows a change to either.
constexpr const char* kFieldMarkerIds[7] = {"fullAssign212", "fullAssign214", "fullAssign216",
                                            "fullAssign218", "fullAssign220", "fullAssign227",
                                            "fullAssign229"};
constexpr uint32_t kFieldMasks[7] = {diff::kMode,
                                     diff::kChannel,
                                     diff::kMessageKind,
                                     diff::kNumber,
                                     diff::kInitialValue,
                                     diff::kCurve,
                                     diff::kMinValue | diff::kMaxValue};

} // namespace

AssignmentsClass::AssignmentsClass(PanelContext* o) : owner(o)
{
    // The controller and the message boxes are reached through owner, so it must be set from the
    // start.
    jassert(owner != nullptr);
    background = backdrop::makeBackground();

    // The helpers below style a child and make it visible; combos, toggles and text buttons also
    // get this panel as their listener, so their changes arrive in comboBoxChanged or
    // buttonClicked.
    auto caption = [this](juce::Label& label, const juce::String& id, const juce::String& text)
    {
        panelstyle::styleLabel(label, id, text, 14.0f);
        label.setComponentID(id);
        addAndMakeVisible(label);
    };
    auto combo = [this](juce::ComboBox& box, const juce::String& id, const juce::StringArray& items,
                        const juce::String& tip)
    {
        setIdentity(box, id);
        fillCombo(box, items);
        box.setTooltip(tip);
        box.addListener(this);
        addAndMakeVisible(box);
    };
    auto toggle = [this](juce::ToggleButton& box, const juce::String& id, const juce::String& text,
                         const juce::String& tip)
    {
        panelstyle::styleToggle(box, id, text, tip);
        box.addListener(this);
        addAndMakeVisible(box);
    };
    auto group = [this](juce::GroupComponent& g, const juce::String& id, const juce::String& text)
    {
        panelstyle::styleGroup(g, id, text);
        addAndMakeVisible(g);
    };
    auto textButton =
        [this](juce::TextButton& b, const juce::String& id, const juce::String& text, const juce::String& tip)
    {
        panelstyle::styleTextButton(b, id, text, tip);
        b.setComponentID(id);
        b.addListener(this);
        addAndMakeVisible(b);
    };

    group(globalGroup, "fullAssign203", "Global parameters");
    group(aftertouchGroup, "fullAssign200", "Aftertouch");
    group(individualGroup, "fullAssign210", "Individual parameters");

    setIdentity(view, "new viewport");
    // Only a horizontal scroll bar, kScrollBar thick, matching the extra height resized gives the
    // viewport under the picture.
    view.setScrollBarsShown(false, true);
    view.setScrollBarThickness(kScrollBar);
    graphics = std::make_unique<AssignGraphics>(*this, view);
    // false leaves ownership with graphics; the destructor detaches it before the unique_ptr
    // deletes it.
    view.setViewedComponent(graphics.get(), false);
    addAndMakeVisible(view);

    combo(globalChannelCombo, "midiChannelSegmentComboBox", channelItems(),
          "Select the MIDI channel that Tova will use to send notes");
    caption(globalChannelCaption, "midiChannelLabel", "MIDI Channel");
    caption(moreLaterLabel, "moreAssignLaterLabel",
            "Please update your Tova firmware to get all assignments features");
    moreLaterLabel.setColour(juce::Label::textColourId, juce::Colour(palette::kOrange));

    // The selected index is compared with AftertouchType values elsewhere, so the item order must
    // follow that enumeration.
    combo(aftertouchTypeCombo, "fullAssign209", {"None", "Poly. key pressure", "Channel pressure"},
          "Aftertouch type:\n\nSelect the type of Aftertouch messages sent by the Tova.\n\nSelect 'None' to "
          "disable "
          "Aftertouch. \n\nThis parameter is global, it will affect all the keys.");
    caption(aftertouchTypeCaption, "fullAssign201", "Aftertouch Message");
    combo(
        firstAftertouchCombo, "fullAssign208", {"Zero", "Note velocity"},
        "First Aftertouch value: \n\nSelect the first value of Aftertouch message. \n\nIf 'Zero' is selected "
        "Aftertouch will ramp smoothly from 0 to the key pressure.\n\nIf 'Note velocity' is selected, the "
        "first "
        "value will equal to the note velocity. \n\nThis parameter is global, it will affect all the keys.");
    caption(firstAftertouchCaption, "fullAssign202", "First Aftertouch value");
    toggle(followsBox, "fullAssign207", "AT follows Vel. curve",
           "If this option is checked, Aftertouch message will follow the key velocity curve as defined in "
           "curves "
           "panel. This parameter is global, it will affect all the keys.");
    toggle(globalChannelBox, "fullAssign204", "Global MIDI channel",
           "If this option is checked, each update of the below MIDI channel will affect all keys");
    toggle(globalCurveBox, "fullAssign205", "Global velocity curves",
           "If this option is checked, each update of the below velocity curve will affect all keys");
    toggle(transposeBox, "fullAssign206", "Enable transpose",
           "If this option is checked, keep [SUSTAIN] button pressed and [OCT+/-] buttons will transpose the "
           "note "
           "up/down");
    toggle(
        pitchBox, "fullAssign2060", "Enable Pitch functions",
        "If this option is checked, hold [PITCH +/-] buttons pressed and hit any key to change MIDI channel, "
        "velocity curve or After touch modes on the fly.\n\nNew settings are not saved, they will be "
        "temporarily "
        "used until the keyboard is powered OFF\n\nThis feature is available from firmware V2.0");

    combo(modeCombo, "fullAssign221", {"Switch", "Push"},
          "Select the key or button behavior:\n\nBUTTONS \n- Switch will operate in toggle mode: On->Off->On "
          "\n\n- "
          "Push will operate in push button mode: On<->Off \n\nKEYS\n- Single: Keys will send single MIDI "
          "events "
          "(followed by Aftertouch events if enabled) \n\n- Continuous: Keys will generate continuous MIDI "
          "events "
          "sensitive to the velocity");
    caption(modeCaption, "fullAssign211", "Mode");
    combo(channelCombo, "fullAssign222", channelItems(),
          "Select the MIDI channel for the selected key/button.\n\nIf 'Global MIDI channel' is selected "
          "above, any "
          "update will affect all keys");
    caption(channelCaption, "fullAssign213", "MIDI Channel");
    // The item index is the message kind stored in a record; Pitch + and Pitch - get item ids 5
    // and 6, the ones kPitchPlusItemId and kPitchMinusItemId name.
    combo(messageCombo, "fullAssign223",
          {"None", "Note", "Control Change", "Program Change", "Pitch +", "Pitch -"},
          "Select the MIDI message sent by the selected key.");
    caption(messageCaption, "fullAssign215", "Message");
    combo(numberCombo, "fullAssign224", {},
          "Select the message number (depend on selected message, Note/CC/PC/.. number");
    caption(numberCaption, "fullAssign217", "Number");
    combo(initialCombo, "fullAssign225", {"Min", "Max"},
          "Select the first value sent by the keys or button \n\nMin->Max is the default value. \n\nSelect "
          "Min to "
          "revert the values sent by the keys/buttons");
    caption(initialCaption, "fullAssign219", "Initial value");
    // The selected index is stored as the record's curve, and the On/Off row is item id 6, the one
    // kOnOffItemId enables or disables.
    combo(curveCombo, "fullAssign230", {"User 1", "User 2", "User 3", "User 4", "Linear", "On/Off"},
          "Select the velocity curve to apply to the selected key. \n\nIf 'Global velocity curves' option is "
          "checked "
          "above, updating this control will affect all keys");
    caption(curveCaption, "fullAssign226", "Velocity curve");

    setIdentity(slider, "fullAssign231");
    // Two thumbs over 0 to 127 in steps of 1; showEditorState later raises the lower limit per
    // record.
    slider.setSliderStyle(juce::Slider::TwoValueHorizontal);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange(0.0, 127.0, 1.0);
    slider.setMinAndMaxValues(0.0, 127.0, juce::dontSendNotification);
    slider.setColour(juce::Slider::thumbColourId, juce::Colour(palette::kOrange));
    slider.setTooltip("Select the minimum and maximum values sent by the selected key/button");
    slider.addListener(this);
    addAndMakeVisible(slider);
    caption(sliderLabel, "fullAssign228", "Min & Max values");
    sliderLabel.setTooltip(slider.getTooltip());
    caption(minValueLabel, "fullAssign250", "");
    caption(maxValueLabel, "fullAssignMaxValLabel", "");
    maxValueLabel.setJustificationType(juce::Justification::centredRight);
    caption(patternLabel, "fullAssign108", "-");
    caption(aftertouchPatternText, "fullAssign107", "-");
    // Seven orange field markers, placed in resized beside the six lists and the slider.
    for (size_t i = 0; i < markers.size(); ++i)
    {
        caption(markers[i], kFieldMarkerIds[i], "");
        markers[i].setColour(juce::Label::textColourId, juce::Colour(palette::kOrange));
        markers[i].setFont(boldArial(14.0f));
        markers[i].setBorderSize({});
    }

    textButton(resetAllButton, "resetDefaultButton", "Reset all to default",
               "Click to reset this panel to default values");
    textButton(readAllButton, "readParamsFromTova", "Read all from Tova",
               "Click to read all these parameters from the connected Tova");
    textButton(resetSelectedButton, "fullAssign51", "Reset selected to default",
               "Click to reset the selected key/button to its default value");
    textButton(readSelectedButton, "fullAssign52", "Read selected from Tova",
               "Click to read the selected key/button from the Tova");
    textButton(saveButton, "fullAssign53", "Save modified to Tova",
               "Click to save all modified keys/buttons assignments to Tova");
    textButton(cancelButton, "fullAssign54", "Cancel",
               "Click to cancel the modifications done on the selected key/button");
    textButton(copyButton, "fullAssign55", "Copy", "Click to copy the selected key assignment");
    textButton(pasteButton, "fullAssign56", "Paste", "Click to paste the copied key to the selected key");

    // This setSize runs resized, which lays out every child before the first reset.
    setSize(980, 680);
    // Hidden until applyFirmwareLevel decides whether the keyboard gets only the reduced option
    // set.
    globalChannelCombo.setVisible(false);
    globalChannelCaption.setVisible(false);
    moreLaterLabel.setVisible(false);
    // The device table starts empty; ensureTableSize and initialiseAssignments fill it once a map
    // is known.
    deviceAssignments.clear();
    resetPanel();
    // The page starts with the disabled look.
    setPanelEnabledLook(*this, false);
}

AssignmentsClass::~AssignmentsClass()
{
    // Detaches the picture before the unique_ptr member deletes it, so the viewport never refers
    // to a deleted component.
    view.setViewedComponent(nullptr, false);
}

MidiController& AssignmentsClass::controller() const
{
    return owner->controller();
}

bool AssignmentsClass::keyLike(int control) const
{
    // Keys plus the three controls after them count as key-like: with 25 keys that is controls 0
    // to 27. The editor rule functions are told which kind a control is, and only key-like
    // controls may be copied and pasted.
    return control >= 0 && control < map.keyCount + 3;
}

bool AssignmentsClass::isModified(int control) const
{
    // A control is modified when its edited record differs from the device's; both are read
    // through recordAt.
    return compareAssignments(recordAt(deviceAssignments, control), recordAt(assignTable, control)) != 0;
}

AssignmentRecord& AssignmentsClass::selectedRecord()
{
    // Grows both tables first so the index is in range; callers make sure selectedControl is not
    // kNone.
    ensureTableSize();
    return assignTable[size_t(selectedControl)];
}

void AssignmentsClass::ensureTableSize()
{
    // Never shrinks: both tables are sized to the larger of controlCode::kCount and the model's
    // control count.
    const size_t size = size_t(juce::jmax(controlCode::kCount, map.controlCount));
    if (assignTable.size() < size)
        assignTable.resize(size);
    if (deviceAssignments.size() < size)
        deviceAssignments.resize(size);
}

juce::TextButton& AssignmentsClass::button(const juce::String& id)
{
    for (auto* b : {&resetAllButton, &readAllButton, &resetSelectedButton, &readSelectedButton, &saveButton,
                    &cancelButton, &copyButton, &pasteButton})
        if (b->getComponentID() == id)
            return *b;
    // An unknown id asserts in debug builds and falls back to the reset-all button.
    jassertfalse;
    return resetAllButton;
}

juce::Label& AssignmentsClass::fieldMarker(int field)
{
    // Field indices outside 0 to 6 are clamped to the nearest marker.
    return markers[size_t(juce::jlimit(0, 6, field))];
}

//==============================================================================
// Model and firmware level

void AssignmentsClass::layoutForModel()
{
    // startWrite and writeMidiConfig test this flag before sending anything.
    isKeyboardLinked = true;
    map = controller().map();
    identity = controller().identity();
    feats = features(identity);
    // applyFirmwareLevel also re-lays out the picture for the new map.
    applyFirmwareLevel();
    // Without a live connection the tables keep whatever they held.
    if (controller().isKeyboardConnected())
        initialiseAssignments();
    // The lists a global option drives follow the connection.
    setEditorsEnabled(selectedControl != kNone);
    applyAftertouchEnabling();
}

void AssignmentsClass::initialiseAssignments()
{
    // Both tables start from the model's defaults, so nothing is modified and Save stays off until
    // an edit.
    assignTable = defaultAssignmentTable(map);
    deviceAssignments = assignTable;
    ensureTableSize();
    // Each control's marker is refreshed against the new tables.
    for (int c = 0; c < map.controlCount; ++c)
        refreshMarker(c);
}

void AssignmentsClass::applyFirmwareLevel()
{
    graphics->layoutForModel(map, feats);
    const float fw = identity.firmwareVersion;
    // A page with no keyboard identified shows every control, greyed.
    const bool full = feats.assignmentsReadable || fw == 0.0f;

    // Every child whose name starts with fullAssign belongs to the full set; the global channel
    // list and the firmware notice replace them when the full set is not readable.
    for (auto* c : getChildren())
        if (c->getName().startsWith("fullAssign"))
            c->setVisible(full);
    globalChannelCombo.setVisible(!full);
    globalChannelCaption.setVisible(!full);
    moreLaterLabel.setVisible(!full);
    if (full)
    {
        // The first-value list and the follows box need the start-value feature, or no keyboard
        // identified.
        const bool startValue = feats.aftertouchStartValue || fw == 0.0f;
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &firstAftertouchCombo, &firstAftertouchCaption, &followsBox})
            c->setVisible(startValue);
    }
    // Only the text and tooltip change; configFromControls stores the same follows flag either
    // way.
    if (feats.aftertouchCurve)
    {
        followsBox.setButtonText("AT follows User curve");
        followsBox.setTooltip(
            "If this option is checked, Aftertouch message will follow the aftertouch user curve "
            "as defined in curves panel. This parameter is global, it will affect all the keys.");
    }
    else
    {
        followsBox.setButtonText("AT follows Vel. curve");
        followsBox.setTooltip(
            "If this option is checked, Aftertouch message will follow the key velocity curve as "
            "defined in curves panel. This parameter is global, it will affect all the keys.");
    }

    pitchBox.setEnabled(feats.pitchFunctions);
    // A model without pitch functions must not keep the box checked, so the configuration written
    // back has it off.
    if (!feats.pitchFunctions)
        pitchBox.setToggleState(false, juce::dontSendNotification);
    refreshPitchLayer();
    updatePerControlButtons();
    // Visibility changed, so the layout is redone.
    resized();
}

std::vector<int> AssignmentsClass::assignmentRegisters(const std::vector<int>& controls) const
{
    std::vector<int> registers;
    // One register per control, in the given order.
    for (int c : controls)
        registers.push_back(map.assignRegister(c));
    return registers;
}

std::vector<int> AssignmentsClass::allRegisters() const
{
    // The MIDI configuration register always comes first; assignment registers follow only when
    // the model can read them.
    std::vector<int> registers{map.regMidiConfig};
    if (feats.assignmentsReadable)
        for (int reg : assignmentRegisters(assignmentTransferOrder(map, feats)))
            registers.push_back(reg);
    return registers;
}

void AssignmentsClass::startWrite(const std::vector<int>& registers)
{
    // Nothing is sent before layoutForModel has linked a keyboard.
    if (isKeyboardLinked)
        edits.writeNow(registers);
}

//==============================================================================
// Register owner

int AssignmentsClass::controlOfRegister(int registerIndex) const
{
    // Maps a register to a control by its offset into the assignment block: with regAssign 40 and
    // 45 controls, register 52 is control 12 and register 85 is none.
    if (map.regAssign == kAbsent || registerIndex < map.regAssign ||
        registerIndex >= map.regAssign + map.controlCount)
        return -1;
    return registerIndex - map.regAssign;
}

void AssignmentsClass::parameterReceived(int registerIndex, const uint32_t* values, int words, int code)
{
    const int c = controlOfRegister(registerIndex);
    // Registers outside the block and other than the MIDI configuration belong to another page.
    if (c < 0 && registerIndex != map.regMidiConfig)
        return;
    // The helper hears every reply, failed ones too, before this page uses the words.
    edits.received(registerIndex, values, words, code);
    if (code != 0 || values == nullptr || words < 1)
        return;
    ensureTableSize();
    if (c >= 0)
    {
        // A read sets both tables, so the control counts as unmodified and any unsaved edit to it
        // is replaced by what the keyboard holds.
        const auto record = unpackAssignment(values, words);
        assignTable[size_t(c)] = record;
        deviceAssignments[size_t(c)] = record;
        if (c == selectedControl)
            refreshEditors(c);
        refreshMarker(c);
    }
    else
    {
        // The current controls are passed in alongside the word when it is decomposed.
        showMidiConfig(decomposeMidiConfig(values[0], feats, configFromControls()));
    }
    // Every marker and the Save and Cancel states are refreshed, and the curves page follows the
    // new values.
    recomputeAllMarkers();
    synchroniseCurves();
}

void AssignmentsClass::parameterWritten(int registerIndex, int code)
{
    const int c = controlOfRegister(registerIndex);
    if (c < 0 && registerIndex != map.regMidiConfig)
        return;
    ensureTableSize();
    // A refused write: the helper puts back the image and shows what the keyboard holds.
    refusedRegister = code != 0 ? registerIndex : -1;
    edits.written(registerIndex, code);
    refusedRegister = -1;

    if (code == 0 && c >= 0)
    {
        // A written edit is now what the device holds, which clears its modified state and marker.
        deviceAssignments[size_t(c)] = assignTable[size_t(c)];
        refreshMarker(c);
    }
    else if (code == 0)
    {
        // The image keeps the global channel list's channel and every field.
        controller().registerImage[size_t(registerIndex)][0] = midiConfigImageWord(configFromControls());
    }
    recomputeAllMarkers();
    synchroniseCurves();
}

void AssignmentsClass::showRegister(int registerIndex, const std::vector<uint32_t>& words)
{
    // An empty word list changes nothing.
    if (words.empty())
        return;
    const int c = controlOfRegister(registerIndex);
    if (c >= 0)
    {
        ensureTableSize();
        const auto held = unpackAssignment(words.data(), int(words.size()));
        // The device table always takes the held value, so the control's modified state is
        // recomputed against it.
        deviceAssignments[size_t(c)] = held;
        // Only the refused control's edit is replaced; other controls keep their unsaved edits.
        if (registerIndex == refusedRegister)
        {
            assignTable[size_t(c)] = held;
            if (c == selectedControl)
                refreshEditors(c);
        }
        refreshMarker(c);
    }
    else if (registerIndex == map.regMidiConfig)
    {
        showMidiConfig(decomposeMidiConfig(words[0], feats, configFromControls()));
    }
}

std::vector<uint32_t> AssignmentsClass::factoryWords(int registerIndex) const
{
    const int c = controlOfRegister(registerIndex);
    if (c >= 0)
    {
        // An assignment register's factory value is the packed default of the control's default
        // code, two words.
        const auto words = packAssignment(defaultAssignment(defaultCodeOf(map, c)));
        return {words[0], words[1]};
    }
    // Any other register gets the single word 0x10, the same word resetPanel stores for the MIDI
    // configuration.
    return {0x10};
}

int AssignmentsClass::valueForRegister(int registerIndex, uint32_t* values)
{
    // values must have room for two words; the return is how many were filled, 0 for a null buffer
    // or a register this page does not own.
    if (values == nullptr)
        return 0;
    if (const int c = controlOfRegister(registerIndex); c >= 0)
    {
        // An assignment register sends the edited record, modified or not.
        const auto words = packAssignment(recordAt(assignTable, c));
        values[0] = words[0];
        values[1] = words[1];
        return 2;
    }
    if (registerIndex == map.regMidiConfig)
    {
        // The MIDI configuration word is composed from the controls as they stand.
        values[0] = composeMidiConfig(configFromControls(), feats);
        return 1;
    }
    return 0;
}

//==============================================================================
// After reads, resets

void AssignmentsClass::fullReadFinished()
{
    // After a full read the global boxes are derived from the table instead of kept from before.
    deriveGlobalChannelOption();
    const int curve = deriveGlobalCurveOption();
    // The curves page shows the shared curve, or the model's default when the keys differ.
    if (curves.showKeyCurve)
        curves.showKeyCurve(curve >= 0 ? curve : map.defaultCurveIndex);
}

void AssignmentsClass::deriveGlobalChannelOption()
{
    // The box is checked exactly when sharedChannel finds a common channel; the list stays usable
    // if it does or if a control is selected.
    const auto shared = sharedChannel(assignTable, map, feats);
    globalChannelBox.setToggleState(shared.has_value(), juce::dontSendNotification);
    channelCombo.setEnabled(shared.has_value() || selectedControl != kNone);
    if (shared)
        select(channelCombo, *shared);
}

int AssignmentsClass::deriveGlobalCurveOption()
{
    const auto shared = sharedCurve(assignTable, map);
    globalCurveBox.setToggleState(shared.has_value(), juce::dontSendNotification);
    curveCombo.setEnabled(shared.has_value() || selectedControl != kNone);
    // With nothing selected the curve list shows the shared curve, or the default when the keys
    // differ; with a selection it keeps the record's curve.
    if (selectedControl == kNone)
        select(curveCombo, shared ? *shared : map.defaultCurveIndex);
    // -1 tells fullReadFinished there is no shared curve.
    return shared ? *shared : -1;
}

void AssignmentsClass::assignmentsResetResult(int code)
{
    // A failed reset changes nothing on the page.
    if (code != 0)
    {
        owner->showMessageBox(MessageIcon::Warning, map.modelName + " Error",
                              "[Reset all assignments]\n\n" + sysex::errorText(code));
        return;
    }
    // The curves page is told about the default only when the box was already checked, before it
    // is forced on below.
    if (globalCurveBox.getToggleState() && curves.showKeyCurve)
        curves.showKeyCurve(map.defaultCurveIndex);
    globalCurveBox.setToggleState(true, juce::dontSendNotification);
    globalChannelBox.setToggleState(true, juce::dontSendNotification);
    graphics->deselectAll();
    resetGlobalControls();
    // The page then reads everything back, so the tables show what the reset left on the keyboard.
    readAll();
}

void AssignmentsClass::factoryResetView()
{
    // Unlike assignmentsResetResult, this keeps the selection and only refreshes its editors.
    globalChannelBox.setToggleState(true, juce::dontSendNotification);
    globalCurveBox.setToggleState(true, juce::dontSendNotification);
    if (selectedControl != kNone)
        refreshEditors(selectedControl);
    resetGlobalControls();
}

//==============================================================================
// The curve link

std::vector<int> AssignmentsClass::applyCurveToAllKeys(int slot)
{
    ensureTableSize();
    // applyGlobalCurve returns the controls it changed, for their markers, and those whose
    // registers need writing, which go back to the caller as register indices.
    const auto change = applyGlobalCurve(assignTable, map, slot);
    for (int c : change.changed)
        refreshMarker(c);
    // Only slots 0 to kCurveOnOff exist in the list; other slots leave its selection alone.
    if (slot >= 0 && slot <= kCurveOnOff)
        select(curveCombo, slot);
    if (selectedControl != kNone)
        refreshEditors(selectedControl);
    recomputeAllMarkers();
    return assignmentRegisters(change.toWrite);
}

std::optional<int> AssignmentsClass::sharedKeyCurve() const
{
    return sharedCurve(assignTable, map);
}

void AssignmentsClass::setAftertouchFollows(bool on)
{
    followsBox.setToggleState(on, juce::dontSendNotification);
    // Sets the box quietly, then queues the MIDI configuration write that carries the new flag.
    writeMidiConfig();
}

void AssignmentsClass::curvesChanged()
{
    applyCurveSlider();
}

//==============================================================================
// Selection and editors

void AssignmentsClass::selectControl(int control, int code)
{
    // Indices outside this model's controls are ignored.
    if (control < 0 || control >= map.controlCount)
        return;
    // Editors are enabled first; refreshEditors then narrows what the record's kind allows.
    setEditorsEnabled(true);
    selectedControl = control;
    // The code is kept for the default comparisons of the field markers and for resetSelected.
    selectedCode = code;
    refreshEditors(control);
    updatePerControlButtons();
}

void AssignmentsClass::deselectControl()
{
    // Both go back to kNone; the number list is rebuilt for the message list's first item, which
    // clearEditors selected.
    selectedControl = selectedCode = kNone;
    clearEditors();
    updatePerControlButtons();
    setEditorsEnabled(false);
    recomputeAllMarkers();
    fillNumberList();
}

void AssignmentsClass::setEditorsEnabled(bool enabled)
{
    // These five lists only mean something for one control.
    for (juce::Component* c : std::initializer_list<juce::Component*>{&messageCombo, &modeCombo, &numberCombo,
                                                                      &slider, &initialCombo})
        c->setEnabled(enabled);
    // With a control selected, the channel and curve lists edit its record.
    if (enabled)
    {
        channelCombo.setEnabled(true);
        curveCombo.setEnabled(true);
        return;
    }
    // With none, they act on all keys, so they stay usable only with their global box checked and
    // a keyboard connected.
    const bool connected = owner != nullptr && isKeyboardLinked && controller().isKeyboardConnected();
    channelCombo.setEnabled(globalChannelBox.getToggleState() && connected);
    curveCombo.setEnabled(globalCurveBox.getToggleState() && connected);
    // On/Off is offered again because no record restricts it.
    curveCombo.setItemEnabled(kOnOffItemId, true);
}

void AssignmentsClass::showRecord(const AssignmentRecord& r)
{
    select(modeCombo, r.mode);
    select(messageCombo, r.messageKind);
    select(curveCombo, r.curve);
    select(channelCombo, r.channel);
    // The number is selected only when the list has more than one entry, as fillNumberList does.
    if (numberCombo.getNumItems() > 1)
        select(numberCombo, r.number);
    select(initialCombo, r.initialValue);
    slider.setMinAndMaxValues(r.minValue, r.maxValue, juce::dontSendNotification);
    followThumbs();
}

void AssignmentsClass::showEditorState(const EditorState& s)
{
    modeCombo.setEnabled(s.modeEnabled);
    channelCombo.setEnabled(s.channelEnabled);
    numberCombo.setEnabled(s.numberEnabled);
    curveCombo.setEnabled(s.curveListEnabled);
    slider.setEnabled(s.sliderEnabled);
    initialCombo.setEnabled(s.initialValueEnabled);
    curveCombo.setItemEnabled(kOnOffItemId, s.onOffItemEnabled);
    // The slider's lower limit comes from the rules, so the thumbs cannot go below it.
    slider.setRange(double(s.sliderLowest), 127.0, 1.0);
    sliderLabel.setText(s.groupLabel, juce::dontSendNotification);
    followThumbs();
}

void AssignmentsClass::refreshEditors(int control)
{
    if (control < 0 || control >= map.controlCount)
        return;
    ensureTableSize();
    auto& r = assignTable[size_t(control)];

    // The mode list's two texts and the Pitch message rows depend on the control's category.
    const auto items =
        modeItems(controlCategory(control, map.keyCount, identity.isAir, identity.bootLoaderVersion));
    modeCombo.changeItemText(1, items.off);
    modeCombo.changeItemText(2, items.on);
    messageCombo.setItemEnabled(kPitchPlusItemId, items.pitchMessagesEnabled);
    messageCombo.setItemEnabled(kPitchMinusItemId, items.pitchMessagesEnabled);

    // Rules are computed from the stored record; the steps below then show it.
    editorState = refreshedEditorState(r, keyLike(control));
    // The message kind is selected before fillNumberList, which reads it to choose the number
    // entries.
    select(messageCombo, r.messageKind);
    fillNumberList();
    showRecord(r);
    showEditorState(editorState);
    // applyCurveSlider comes after showRecord, since it may replace the record's range with the
    // curve's.
    applyCurveSlider();
    updateRangeTexts();
    updateMessagePatterns();
    recomputeAllMarkers();
}

void AssignmentsClass::applyCurveSlider()
{
    // When versionAbove rejects the firmware against 1.15, the slider is left as showRecord set
    // it.
    if (!versionAbove(identity.firmwareVersion, 1.15))
        return;
    // With nothing selected only the curve is filled in, from the curve list, 0 when it has no
    // selection.
    AssignmentRecord shown;
    if (selectedControl != kNone)
        shown = recordAt(assignTable, selectedControl);
    else
        shown.curve = uint8_t(juce::jmax(0, curveCombo.getSelectedItemIndex()));
    const Curve* user = curves.userCurves ? curves.userCurves() : nullptr;
    // Without callbacks from the curves page there are no user curves and the On/Off value is 127.
    const int onOff = curves.onOffValue ? curves.onOffValue() : 127;
    const auto thumbs =
        curveSliderThumbs(shown, selectedControl != kNone, onOff, user, globalCurveBox.getToggleState());
    // A selected record on the linear curve keeps its own range, already shown.
    if (shown.curve == kCurveLinear && selectedControl != kNone)
        return; // the record's own range, shown with the record
    slider.setMinAndMaxValues(thumbs.minimum, thumbs.maximum, juce::dontSendNotification);
    followThumbs();
    // With a control selected its message kind decides; otherwise the curve does.
    if (selectedControl == kNone)
        slider.setEnabled(thumbs.enabled);
}

void AssignmentsClass::fillNumberList()
{
    const int kind = messageCombo.getSelectedItemIndex();
    numberCombo.clear(juce::dontSendNotification);
    // An unselected message list counts as the first kind.
    const auto entries = numberListEntries(juce::jmax(0, kind));
    for (size_t i = 0; i < entries.size(); ++i)
        numberCombo.addItem(entries[i], int(i) + 1);
    // With nothing selected the number list shows its first entry.
    if (entries.size() > 1)
        select(numberCombo, selectedControl != kNone ? recordAt(assignTable, selectedControl).number : 0);
}

void AssignmentsClass::updateMessagePatterns()
{
    if (selectedControl == kNone)
    {
        patternLabel.setText("-", juce::dontSendNotification);
        aftertouchPatternText.setText("-", juce::dontSendNotification);
        return;
    }
    const int kind = messageCombo.getSelectedItemIndex();
    // Lists without a selection count as index 0 in the patterns.
    const int channel = juce::jmax(0, channelCombo.getSelectedItemIndex());
    const int number = juce::jmax(0, numberCombo.getSelectedItemIndex());
    patternLabel.setText(messagePattern(kind, channel, number), juce::dontSendNotification);
    aftertouchPatternText.setText(
        aftertouchPattern(kind, juce::jmax(0, aftertouchTypeCombo.getSelectedItemIndex()), channel, number),
        juce::dontSendNotification);
}

void AssignmentsClass::updateRangeTexts()
{
    // rangeTexts also reports whether the slider or curve list must be disabled; those apply even
    // when the texts are not.
    const auto r = recordAt(assignTable, selectedControl);
    const auto t = rangeTexts(messageCombo.getSelectedItemIndex(), curveCombo.getSelectedItemIndex(),
                              selectedControl != kNone, !keyLike(selectedControl), r.minValue, r.maxValue);
    if (t.sliderDisabled)
        slider.setEnabled(false);
    if (t.curveListDisabled)
        curveCombo.setEnabled(false);
    if (!t.apply)
        return;
    minValueLabel.setText(t.first, juce::dontSendNotification);
    maxValueLabel.setText(t.second, juce::dontSendNotification);
}

void AssignmentsClass::clearEditors()
{
    select(messageCombo, 0);
    // With the global curve box checked the curve list keeps showing the curve applied to all
    // keys.
    if (!globalCurveBox.getToggleState())
        select(curveCombo, map.defaultCurveIndex);
    // Save and Cancel stay off until recomputeAllMarkers or recomputeSelectedMarkers finds a
    // change.
    saveButton.setEnabled(false);
    cancelButton.setEnabled(false);
    messageCombo.setItemEnabled(kPitchPlusItemId, true);
    messageCombo.setItemEnabled(kPitchMinusItemId, true);
    minValueLabel.setText({}, juce::dontSendNotification);
    maxValueLabel.setText({}, juce::dontSendNotification);
    updateMessagePatterns();
}

void AssignmentsClass::updatePerControlButtons()
{
    if (selectedControl == kNone)
    {
        // With no selection nothing can be read, copied, pasted or reset individually.
        for (auto* b : {&readSelectedButton, &copyButton, &pasteButton, &resetSelectedButton})
            b->setEnabled(false);
        return;
    }
    readSelectedButton.setEnabled(true);
    resetSelectedButton.setEnabled(true);
    if (keyLike(selectedControl))
    {
        copyButton.setEnabled(true);
        // Paste is offered only after a copy, and copy and paste only for key-like controls.
        if (copySource != kNone)
            pasteButton.setEnabled(true);
    }
    else
    {
        copyButton.setEnabled(false);
        pasteButton.setEnabled(false);
    }
}

//==============================================================================
// Editing

void AssignmentsClass::comboBoxChanged(juce::ComboBox* combo)
{
    const int index = combo->getSelectedItemIndex();
    // The channel and curve lists double as global editors, so they go to the global handlers
    // before the selection check.
    if (combo == &channelCombo)
        return globalChannelChanged();
    if (combo == &curveCombo)
        return globalCurveChanged();
    // These only change the MIDI configuration register.
    if (combo == &globalChannelCombo || combo == &firstAftertouchCombo)
        return writeMidiConfig();
    if (combo == &aftertouchTypeCombo)
    {
        // The aftertouch type changes which options are usable and the shown aftertouch pattern
        // before it is written.
        applyAftertouchEnabling();
        updateMessagePatterns();
        return writeMidiConfig();
    }
    // The remaining lists edit the selected record; a list with no selection changes nothing.
    if (selectedControl == kNone || index < 0)
        return;

    auto& r = selectedRecord();
    const bool key = keyLike(selectedControl);
    if (combo == &modeCombo)
    {
        // modeEdited may change other fields and the editor state, so the record and rules are
        // shown again in full.
        modeEdited(r, index, key, editorState);
        showRecord(r);
        showEditorState(editorState);
        updateRangeTexts();
        updateMessagePatterns();
    }
    else if (combo == &messageCombo)
    {
        // The message kind decides the number list, so it is rebuilt before the record is shown.
        messageKindEdited(r, index, key, editorState);
        fillNumberList();
        showRecord(r);
        showEditorState(editorState);
        updateRangeTexts();
        updateMessagePatterns();
    }
    else if (combo == &numberCombo)
    {
        r.number = uint8_t(index);
        updateMessagePatterns();
    }
    else if (combo == &initialCombo)
    {
        // Only the low bit is kept: 0 for Min, 1 for Max.
        r.initialValue = uint8_t(index & 1);
    }
    // Only the selected control's marker and the Save and Cancel states need updating.
    recomputeSelectedMarkers();
}

void AssignmentsClass::sliderValueChanged(juce::Slider*)
{
    if (selectedControl == kNone)
        return;
    auto& r = selectedRecord();
    // The record follows the thumbs live, clamped to 0 to 127.
    r.minValue = uint8_t(juce::jlimit(0, 127, int(slider.getMinValue())));
    r.maxValue = uint8_t(juce::jlimit(0, 127, int(slider.getMaxValue())));
    followThumbs();
    updateRangeTexts();
}

void AssignmentsClass::sliderDragEnded(juce::Slider*)
{
    if (selectedControl == kNone)
        return;
    auto& r = selectedRecord();
    // Qualified to call the rule function rather than this member of the same name; it may adjust
    // the range and the slider's lower limit once the drag ends.
    tova::sliderDragEnded(r, keyLike(selectedControl), editorState);
    // The slider is refitted to the adjusted limit and values without a notification, so
    // sliderValueChanged does not run again.
    slider.setRange(double(editorState.sliderLowest), 127.0, 1.0);
    slider.setMinAndMaxValues(r.minValue, r.maxValue, juce::dontSendNotification);
    updateRangeTexts();
    recomputeSelectedMarkers();
}

void AssignmentsClass::followThumbs()
{
    // Before the first layout the slider has no width and no thumb positions.
    if (slider.getWidth() > 0)
        moveValueLabels(float(slider.getPositionOfValue(slider.getMinValue())),
                        float(slider.getPositionOfValue(slider.getMaxValue())));
}

void AssignmentsClass::moveValueLabels(float minThumbX, float maxThumbX)
{
    const int x = slider.getX();
    // The min text starts 10 px right of the min thumb and the max text ends 10 px left of the max
    // thumb; with the slider at x 150 and the min thumb at 0, the min text starts at x 160.
    minValueLabel.setTopLeftPosition(x + int(minThumbX) + kValueLabelGap, minValueLabel.getY());
    maxValueLabel.setTopLeftPosition(x + int(maxThumbX) - kValueLabelGap - maxValueLabel.getWidth(),
                                     maxValueLabel.getY());
}

//==============================================================================
// Markers

void AssignmentsClass::refreshMarker(int control)
{
    // Controls without a picture area have no marker.
    if (auto* label = graphics->labelFor(control))
    {
        // The marker text compares the device record, the edit and the factory default.
        const auto factory = defaultAssignment(defaultCodeOf(map, control));
        label->setText(
            assignmentMarker(recordAt(deviceAssignments, control), recordAt(assignTable, control), factory),
            juce::dontSendNotification);
    }
}

void AssignmentsClass::refreshFieldMarkers()
{
    uint32_t mask = 0;
    // With nothing selected the mask is 0 and every field marker is cleared.
    if (selectedControl != kNone)
        mask = markedFields(recordAt(deviceAssignments, selectedControl),
                            recordAt(assignTable, selectedControl), defaultAssignment(selectedCode));
    for (size_t i = 0; i < markers.size(); ++i)
        markers[i].setText((mask & kFieldMasks[i]) != 0 ? "o" : "", juce::dontSendNotification);
}

void AssignmentsClass::recomputeAllMarkers()
{
    bool any = false;
    // Walks the controls in transfer order, refreshing each marker and noting whether any is
    // modified.
    for (int c : assignmentTransferOrder(map, feats))
    {
        refreshMarker(c);
        any = any || isModified(c);
    }
    // Save writes every modified control, so it is on while any one is.
    saveButton.setEnabled(any);
    // Cancel only ever acts on the selected control.
    cancelButton.setEnabled(selectedControl != kNone && isModified(selectedControl));
    refreshFieldMarkers();
    checkTranspose();
    refreshOctaveMarker();
}

void AssignmentsClass::recomputeSelectedMarkers()
{
    if (selectedControl == kNone)
        return;
    refreshMarker(selectedControl);
    // Cancel acts on the selected control; Save writes every modified one, so it stays offered
    // while any control waits to be saved.
    bool any = false;
    // Save's state is recomputed over every control, since this edit may have undone the last
    // change.
    for (int c : assignmentTransferOrder(map, feats))
        any = any || isModified(c);
    saveButton.setEnabled(any);
    cancelButton.setEnabled(isModified(selectedControl));
    refreshFieldMarkers();
    // Transpose and octave checks are skipped after a key-like control's edit.
    if (!keyLike(selectedControl))
    {
        checkTranspose();
        refreshOctaveMarker();
    }
}

void AssignmentsClass::checkTranspose()
{
    // Transpose stays on while the table allows it; otherwise it is switched off, hidden and
    // written.
    if (!transposeBox.getToggleState() || transposeAllowed(assignTable, map))
        return;
    transposeBox.setToggleState(false, juce::dontSendNotification);
    graphics->setTransposeShown(false);
    writeMidiConfig();
}

void AssignmentsClass::refreshOctaveMarker()
{
    bool disabled = false;
    // The x appears when either OCT control differs from its default; a model lacking one skips
    // it.
    for (uint8_t c : {map.ctlOctUp, map.ctlOctDown})
        if (c != kAbsent &&
            compareAssignments(recordAt(assignTable, c), defaultAssignment(defaultCodeOf(map, c))) != 0)
            disabled = true;
    graphics->setOctaveMarker(disabled);
}

//==============================================================================
// Global options

void AssignmentsClass::globalChannelChanged()
{
    const int channel = juce::jmax(0, channelCombo.getSelectedItemIndex());
    const bool global = globalChannelBox.getToggleState();
    const bool none = selectedControl == kNone;
    if (global)
    {
        // With the global box checked, the channel goes to every control applyGlobalChannel
        // covers.
        channelCombo.setEnabled(true);
        ensureTableSize();
        const auto changed = applyGlobalChannel(assignTable, map, feats, channel);
        for (int c : changed)
            refreshMarker(c);
        // Sent at once only with nothing selected; with a selection the changes wait for Save.
        if (none && !changed.empty())
            startWrite(assignmentRegisters(changed));
    }
    else if (none)
    {
        // Without the global box and without a selection the list has nothing to edit.
        channelCombo.setEnabled(false);
        return;
    }
    else
    {
        // Otherwise only the selected record's channel changes.
        selectedRecord().channel = uint8_t(channel);
    }
    updateMessagePatterns();
    recomputeAllMarkers();
}

void AssignmentsClass::globalCurveChanged()
{
    const int curve = curveCombo.getSelectedItemIndex();
    const bool global = globalCurveBox.getToggleState();
    const bool none = selectedControl == kNone;
    // An unselected curve list changes nothing.
    if (curve < 0)
        return;
    if (global)
    {
        curveCombo.setEnabled(true);
        ensureTableSize();
        const auto change = applyGlobalCurve(assignTable, map, curve);
        for (int c : change.changed)
            refreshMarker(c);
        // The curves page shows the curve now applied to all keys.
        if (curves.showKeyCurve)
            curves.showKeyCurve(curve);
        // Written at once only with nothing selected, as for the channel.
        if (none && !change.toWrite.empty())
            startWrite(assignmentRegisters(change.toWrite));
        recomputeAllMarkers();
    }
    else if (none)
    {
        curveCombo.setEnabled(false);
        return;
    }
    else
    {
        selectedRecord().curve = uint8_t(curve);
        recomputeSelectedMarkers();
    }

    if (none)
    {
        applyCurveSlider();
        return;
    }
    auto& r = selectedRecord();
    // A curve change can change what the record's kind allows, so the rules are reapplied and
    // shown.
    applyKindRules(r, keyLike(selectedControl), editorState);
    showRecord(r);
    showEditorState(editorState);
    applyCurveSlider();
    updateRangeTexts();
    // A global change can touch every marker, a local one only the selected control's.
    if (global)
        recomputeAllMarkers();
    else
        recomputeSelectedMarkers();
}

void AssignmentsClass::transposeClicked()
{
    // Turning transpose on is refused, with a message, when the table does not allow it; the box
    // is unchecked again.
    if (transposeBox.getToggleState() && !transposeAllowed(assignTable, map))
    {
        transposeBox.setToggleState(false, juce::dontSendNotification);
        graphics->setTransposeShown(false);
        owner->showMessageBox(MessageIcon::Info, "Tova Info", kTransposeRefused);
        return;
    }
    graphics->setTransposeShown(transposeBox.getToggleState());
    writeMidiConfig();
}

void AssignmentsClass::applyAftertouchEnabling()
{
    // The first-value list and follows box are usable only with an aftertouch type other than None
    // and a linked, connected keyboard.
    const bool on = aftertouchTypeCombo.getSelectedItemIndex() != int(AftertouchType::None) &&
                    isKeyboardLinked && controller().isKeyboardConnected();
    firstAftertouchCombo.setEnabled(on);
    followsBox.setEnabled(on);
}

void AssignmentsClass::refreshPitchLayer()
{
    // The pitch layer needs firmware that versionAbove accepts against 1.95 and the box checked.
    graphics->setPitchLayerShown(versionAbove(identity.firmwareVersion, 1.95) && pitchBox.getToggleState());
}

MidiConfig AssignmentsClass::configFromControls() const
{
    MidiConfig c;
    // Lists without a selection count as index 0.
    c.globalChannel = juce::jmax(0, globalChannelCombo.getSelectedItemIndex());
    c.controlChannel = juce::jmax(0, channelCombo.getSelectedItemIndex());
    c.aftertouchType = juce::jmax(0, aftertouchTypeCombo.getSelectedItemIndex());
    c.transpose = transposeBox.getToggleState();
    c.firstAftertouchValue = juce::jmax(0, firstAftertouchCombo.getSelectedItemIndex());
    c.aftertouchFollowsCurve = followsBox.getToggleState();
    c.pitchFunctions = pitchBox.getToggleState();
    return c;
}

void AssignmentsClass::showMidiConfig(const MidiConfig& c)
{
    select(globalChannelCombo, c.globalChannel);
    select(aftertouchTypeCombo, c.aftertouchType);
    transposeBox.setToggleState(c.transpose, juce::dontSendNotification);
    select(firstAftertouchCombo, c.firstAftertouchValue);
    followsBox.setToggleState(c.aftertouchFollowsCurve, juce::dontSendNotification);
    // The stored pitch flag is shown only on models with pitch functions.
    pitchBox.setToggleState(c.pitchFunctions && feats.pitchFunctions, juce::dontSendNotification);
    applyAftertouchEnabling();
    updateMessagePatterns();
    graphics->setTransposeShown(transposeBox.getToggleState());
    refreshPitchLayer();
}

void AssignmentsClass::writeMidiConfig()
{
    // Nothing is queued on a model without the register or before linking; valueForRegister
    // composes the word from the controls.
    if (map.regMidiConfig == kAbsent || !isKeyboardLinked)
        return;
    startWrite({map.regMidiConfig});
}

void AssignmentsClass::synchroniseCurves()
{
    // While the curves page edits the aftertouch curve it is shown the follows flag, and key
    // curves are left alone.
    if (curves.editingAftertouchCurve && curves.editingAftertouchCurve())
    {
        if (curves.showAftertouchFollows)
            curves.showAftertouchFollows(followsBox.getToggleState() ? 1 : 0);
        return;
    }
    if (!curves.showKeyCurve)
        return;
    const auto shared = sharedCurve(assignTable, map);
    // Otherwise it shows the shared curve when the global box is checked and the keys agree, else
    // the linear curve.
    curves.showKeyCurve(globalCurveBox.getToggleState() && shared ? *shared : kCurveLinear);
}

//==============================================================================
// Buttons

void AssignmentsClass::buttonClicked(juce::Button* b)
{
    // Action buttons and the option toggles all report here.
    if (b == &resetAllButton)
        resetAll();
    else if (b == &readAllButton)
        readAll();
    else if (b == &resetSelectedButton)
        resetSelected();
    else if (b == &readSelectedButton)
        readSelected();
    else if (b == &saveButton)
        saveModified();
    else if (b == &cancelButton)
        cancelSelected();
    else if (b == &copyButton)
        copySelected();
    else if (b == &pasteButton)
        pasteToSelected();
    else if (b == &globalChannelBox)
        globalChannelChanged();
    else if (b == &globalCurveBox)
        globalCurveChanged();
    else if (b == &transposeBox)
        transposeClicked();
    else if (b == &pitchBox)
    {
        // The pitch box changes both the picture's layer and the MIDI configuration.
        refreshPitchLayer();
        writeMidiConfig();
    }
    else if (b == &followsBox)
    {
        writeMidiConfig();
        synchroniseCurves();
    }
}

void AssignmentsClass::resetGlobalControls()
{
    // Defaults of the global options: channel index 0, poly key pressure, first value Note
    // velocity, and the model's follows flag and curve.
    select(globalChannelCombo, 0);
    select(aftertouchTypeCombo, int(AftertouchType::PolyKeyPressure));
    select(firstAftertouchCombo, 1);
    followsBox.setToggleState(map.defaultAftertouchFollowsCurve != 0, juce::dontSendNotification);
    select(curveCombo, map.defaultCurveIndex);
    select(channelCombo, 0);
    graphics->setOctaveMarker(false);
}

void AssignmentsClass::resetPanel()
{
    resetGlobalControls();
    // The register image gets 0x10, the word factoryWords returns for non-assignment registers,
    // only once a keyboard is linked and has the register.
    if (isKeyboardLinked && map.regMidiConfig != kAbsent)
        controller().registerImage[size_t(map.regMidiConfig)][0] = 0x10;
    // Any copy is forgotten, so Paste stays off until the next Copy.
    copySource = kNone;
    graphics->deselectAll();
    selectedControl = selectedCode = kNone;
    updatePerControlButtons();
    globalChannelBox.setToggleState(true, juce::dontSendNotification);
    globalCurveBox.setToggleState(true, juce::dontSendNotification);
    transposeBox.setToggleState(false, juce::dontSendNotification);
    pitchBox.setToggleState(false, juce::dontSendNotification);
    graphics->setTransposeShown(false);
    refreshPitchLayer();
    setEditorsEnabled(false);
    clearEditors();
    applyAftertouchEnabling();
    fillNumberList();
}

void AssignmentsClass::resetAll()
{
    // Pending writes are dropped first so earlier edits are not sent after the reset.
    edits.dropPending();
    initialiseAssignments();
    resetPanel();
    recomputeAllMarkers();
    // Every register, MIDI configuration first, is written with the default values.
    startWrite(allRegisters());
}

void AssignmentsClass::readAll()
{
    edits.readNow(allRegisters());
}

void AssignmentsClass::resetSelected()
{
    if (selectedControl == kNone)
        return;
    // The record gets its code's default, and saveModified then writes every modified control, not
    // only this one.
    selectedRecord() = defaultAssignment(selectedCode);
    refreshEditors(selectedControl);
    saveModified();
}

void AssignmentsClass::readSelected()
{
    if (selectedControl == kNone)
        return;
    edits.readNow({map.assignRegister(selectedControl)});
}

void AssignmentsClass::saveModified()
{
    std::vector<int> registers;
    for (int c : assignmentTransferOrder(map, feats))
    {
        if (!isModified(c))
            continue;
        // The first invalid modified record stops the save with a message, and nothing is written.
        if (const int error = validateAssignment(recordAt(assignTable, c)); error != 0)
        {
            owner->showMessageBox(MessageIcon::Warning, map.modelName + " Assign Error",
                                  assignmentErrorText(error));
            return;
        }
        registers.push_back(map.assignRegister(c));
    }
    if (!registers.empty())
        startWrite(registers);
}

void AssignmentsClass::cancelSelected()
{
    if (selectedControl == kNone)
        return;
    // Cancel restores the device's record for the selected control only.
    selectedRecord() = recordAt(deviceAssignments, selectedControl);
    refreshEditors(selectedControl);
}

void AssignmentsClass::copySelected()
{
    if (selectedControl == kNone || !keyLike(selectedControl))
        return;
    // Only the index is kept, so a paste copies the source's record as it is then, edits included.
    copySource = selectedControl;
    updatePerControlButtons();
}

void AssignmentsClass::pasteToSelected()
{
    if (selectedControl == kNone || copySource == kNone)
        return;
    selectedRecord() = recordAt(assignTable, copySource);
    refreshEditors(selectedControl);
}

//==============================================================================
// Drawing

void AssignmentsClass::paint(juce::Graphics& g)
{
    // The background image is scaled to the whole page.
    g.drawImage(background, getLocalBounds().toFloat());
}

void AssignmentsClass::resized()
{
    const int width = getWidth();

    // Global options and aftertouch side by side.
    const int globalWidth = 470;
    globalGroup.setBounds(kMargin, kTopY, globalWidth, kTopHeight);
    // With the page 980 wide, the aftertouch group starts at x 490 and is 480 wide.
    aftertouchGroup.setBounds(kMargin + globalWidth + kMargin, kTopY, width - globalWidth - 3 * kMargin,
                              kTopHeight);
    const int toggleWidth = 220, toggleHeight = 24;
    globalChannelBox.setBounds(kMargin + 14, kTopY + 24, toggleWidth, toggleHeight);
    globalCurveBox.setBounds(kMargin + 14, kTopY + 60, toggleWidth, toggleHeight);
    transposeBox.setBounds(kMargin + 14 + toggleWidth, kTopY + 24, toggleWidth, toggleHeight);
    pitchBox.setBounds(kMargin + 14 + toggleWidth, kTopY + 60, toggleWidth, toggleHeight);
    // The caption and list overlap the global channel box; applyFirmwareLevel shows only one set
    // at a time.
    globalChannelCaption.setBounds(kMargin + 14, kTopY + 24, 110, toggleHeight);
    globalChannelCombo.setBounds(kMargin + 130, kTopY + 24, 80, toggleHeight);
    moreLaterLabel.setBounds(kMargin + 14, kTopY + 60, globalWidth - 20, toggleHeight);

    const int atX = aftertouchGroup.getX() + 14;
    aftertouchTypeCaption.setBounds(atX, kTopY + 20, 150, 22);
    aftertouchTypeCombo.setBounds(atX + 155, kTopY + 20, 170, 22);
    firstAftertouchCaption.setBounds(atX, kTopY + 46, 150, 22);
    firstAftertouchCombo.setBounds(atX + 155, kTopY + 46, 170, 22);
    followsBox.setBounds(atX, kTopY + 72, 300, 24);

    // The viewport gets the scroll bar's height beneath the picture.
    view.setBounds(kMargin, kViewY, width - 2 * kMargin, kPictureHeight + kScrollBar);

    // The selected control's editors: a row of lists, the range slider, the message patterns.
    individualGroup.setBounds(kMargin, kEditorsY, kEditorsWidth, kEditorsHeight);
    juce::ComboBox* combos[] = {&modeCombo,   &channelCombo, &messageCombo,
                                &numberCombo, &initialCombo, &curveCombo};
    juce::Label* captions[] = {&modeCaption,   &channelCaption, &messageCaption,
                               &numberCaption, &initialCaption, &curveCaption};
    const int rowX = kMargin + 10, captionY = kEditorsY + 18, comboY = captionY + kCaptionHeight;
    // Widths sum to 654, so the row runs from x 20 to 674 inside the 700-wide group.
    const int widths[] = {98, 78, 128, 160, 84, 106};
    int x = rowX;
    for (size_t i = 0; i < 6; ++i)
    {
        captions[i]->setBounds(x, captionY, widths[i], kCaptionHeight);
        combos[i]->setBounds(x, comboY, widths[i] - kMarkerWidth, kComboHeight);
        // The marker of the mode ... curve lists, in the order of kFieldMarkerIds.
        const size_t marker = i < 4 ? i : (i == 4 ? 4 : 5);
        // Each list leaves its right-most 12 px to its field marker.
        markers[marker].setBounds(x + widths[i] - kMarkerWidth, comboY, kMarkerWidth, kComboHeight);
        x += widths[i];
    }

    // With kEditorsY 458 the lists sit at y 494 and the slider row at 530.
    const int sliderY = comboY + kComboHeight + 12;
    sliderLabel.setBounds(rowX, sliderY, 130, 24);
    slider.setBounds(rowX + 130, sliderY, kEditorsWidth - 180, 24);
    // The seventh marker goes just right of the slider, at x 672 for a slider from 150 to 670.
    markers[6].setBounds(slider.getRight() + 2, sliderY, kMarkerWidth, 24);
    // Value labels hang under the slider; followThumbs then moves them with the thumbs.
    minValueLabel.setBounds(slider.getX() + kValueLabelGap, sliderY + 24, kValueLabelWidth * 3, 18);
    maxValueLabel.setBounds(slider.getRight() - kValueLabelGap - kValueLabelWidth, sliderY + 24,
                            kValueLabelWidth, 18);

    const int patternY = sliderY + 46;
    patternLabel.setBounds(rowX, patternY, 330, 22);
    aftertouchPatternText.setBounds(rowX + 340, patternY, 330, 22);
    // The labels can follow the thumbs only once the slider has its size.
    followThumbs();

    // Buttons in two columns right of the editors.
    juce::TextButton* buttons[] = {&resetAllButton, &readAllButton, &resetSelectedButton, &readSelectedButton,
                                   &saveButton,     &cancelButton,  &copyButton,          &pasteButton};
    // Two columns right of the editors: with width 980 they start at x 724, each 119 wide, so Read
    // selected (index 3) lands at x 851, y 502.
    const int buttonsX = kMargin + kEditorsWidth + kMargin + 4;
    const int columnWidth = (width - buttonsX - kMargin - kButtonGap) / 2;
    for (int i = 0; i < 8; ++i)
        buttons[i]->setBounds(buttonsX + (i % 2) * (columnWidth + kButtonGap),
                              kEditorsY + 8 + (i / 2) * (kButtonHeight + kButtonGap), columnWidth,
                              kButtonHeight);
}

} // namespace tova
