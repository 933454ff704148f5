/*
 * Runs the velocity and aftertouch curve page. The mode combo picks keys or aftertouch curves, and
 * the curve combo picks a slot whose item index is the slot number. The draw component and the
 * on/off cursor edit `store`, and `edits` writes the changed registers right away. When a register
 * is written, valueForRegister packs the value from the store or the controls. Registers the
 * keyboard sends come back through parameterReceived and `edits` to showRegister, which fills the
 * store and the combo. Until one of the controller calls sets `linkedToController`, keyboard()
 * returns default features, and every write goes only to registers present in the model's map.
 */
#include "panels/VelocityCurvesClass.h"

#include "device/MidiController.h"
#include "panels/PanelBackdrop.h"
#include "ui/PanelContext.h"

namespace tova
{

namespace
{

// Index i is slot i: rebuildCurveItems gives item i the ID i + 1, so the selected item index and
// the slot number are the same.
const char* const kKeyCurveItems[kKeyCurveSlots] = {"User curve 1", "User curve 2", "User curve 3",
                                                    "User curve 4", "Linear curve", "On/Off curve"};
const char* const kAftertouchItems[kAftertouchCurveSlots] = {"After touch linear curve",
                                                             "After touch user curve"};

constexpr const char* kModeTooltip = "Select here if you want to edit keys velocity curves or After touch "
                                     "curve\n\nAT curve edition requires firmware V2.1 or higher\n";
constexpr const char* kCurveTooltip =
    "Keys curves:\n\nSelect here which curve to edit (only User curves can be edited).\nIf 'Use global "
    "curves' option is checked in the Assignments panel, updating this control will change the global "
    "curve to use\n\nAftertouch curve:\n\nSelect here if Aftertouch messages should follow a user curve or "
    "should be linear.\nThis parameter was introduced in firmware V2.1";

// Layout. The page below the tab bar is about 970 x 626: the grid is centred, the cursor's handle
// passes below the combo boxes, and the buttons sit along the bottom edge.
constexpr int kMargin = 10, kComboY = 4, kComboWidth = 200, kComboHeight = 24;
// The editor's top edge, which every other vertical position here is measured from, for example
// the end labels at 44 + 525 = 569.
constexpr int kEditorY = 44; // the cursor at 127 starts just below the combo boxes
constexpr int kGridLeft = 141, kGridRight = 659, kGridBottom = 525; // the grid picture in the editor
// The cursor's track origin as an offset from the editor's top-left corner; resized adds these to
// the editor position.
constexpr int kCursorDX = 91, kCursorDY = -39; // the cursor's track in editor coordinates
constexpr int kEndLabelWidth = 40, kEndLabelHeight = 22;
constexpr int kButtonWidth = 190, kButtonHeight = 28, kButtonGap = 20, kBottomMargin = 4;
// Opaque ARGB grey, shared by the hint label and the two end labels.
constexpr juce::uint32 kTextGrey = 0xFF505050;

// Every label on this page uses this face; only the height and style change.
juce::Font arial(float height, int style = juce::Font::plain)
{
    return juce::Font("Arial", height, style);
}

} // namespace

VelocityCurvesClass::VelocityCurvesClass(PanelContext* ownerContent) : owner(ownerContent)
{
    jassert(owner != nullptr);
    setName("velocityCurvesClass");
    // paint stretches this image over the whole page.
    background = backdrop::makeBackground();

    // Item IDs 1 and 2 give indexes 0 and 1; mode() treats index 1 as aftertouch and anything else
    // as keys.
    modeComboBox.setComponentID("atKeyCurveSegment");
    modeComboBox.setName("atKeyCurveSegment");
    modeComboBox.addItem("Edit keys curve", 1);
    modeComboBox.addItem("Edit After touch curve", 2);
    modeComboBox.setTextWhenNothingSelected("Select keys or AT curve");
    modeComboBox.setTextWhenNoChoicesAvailable("Select a curve");
    modeComboBox.setTooltip(kModeTooltip);
    modeComboBox.addListener(this);
    addAndMakeVisible(modeComboBox);

    curveComboBox.setComponentID("curveIndexSegment");
    curveComboBox.setName("curveIndexSegment");
    curveComboBox.setTextWhenNothingSelected("Select curve to edit");
    curveComboBox.setTextWhenNoChoicesAvailable("Select a curve");
    curveComboBox.setTooltip(kCurveTooltip);
    curveComboBox.addListener(this);
    addAndMakeVisible(curveComboBox);

    hintLabel.setName("curveHintLabel");
    hintLabel.setFont(arial(15.0f, juce::Font::italic));
    hintLabel.setJustificationType(juce::Justification::centred);
    hintLabel.setColour(juce::Label::textColourId, juce::Colour(kTextGrey));
    addAndMakeVisible(hintLabel);

    // The "0" and "127" labels; resized centres them under the grid's left and right edges.
    for (auto* end : {&zeroLabel, &topLabel})
    {
        end->setFont(arial(17.0f));
        end->setColour(juce::Label::textColourId, juce::Colour(kTextGrey));
        end->setJustificationType(juce::Justification::centred);
        addAndMakeVisible(*end);
    }
    zeroLabel.setText("0", juce::dontSendNotification);
    topLabel.setText("127", juce::dontSendNotification);

    // The drawing component asks this before each stroke, so only curves that curveEditable
    // accepts for the current mode and slot can be drawn.
    drawComponent.canDraw = [this] { return curveEditable(mode(), selectedSlot()); };
    // The bool returned tells the draw component whether a write should follow; curveDrawn returns
    // false when no keyboard is connected or the slot has no register.
    drawComponent.onCurveDrawn = [this](const Curve& c) { return curveDrawn(c); };
    drawComponent.onNothingDrawn = [this] { updateDisplay(); };
    drawComponent.onWriteDue = [this] { drawnCurveDue(); };
    addAndMakeVisible(drawComponent);

    onOffCursor.onReleased = [this](int v) { onOffReleased(v); };
    onOffCursor.onWriteDue = [this] { onOffDue(); };
    // Added hidden; updateCursor shows it only for the slot whose hint asks for the cursor.
    addChildComponent(onOffCursor);

    resetAll_.setButtonText("Reset all to default");
    resetAll_.setTooltip("Click to reset this panel to default values");
    resetThis_.setButtonText("Reset this to default");
    resetThis_.setComponentID("resetCurveButton");
    resetThis_.setTooltip("Click to reset the selected curve to default");
    readAll_.setButtonText("Read all from Tova");
    readAll_.setTooltip("Click to read all these parameters from the connected Tova");
    for (auto* b : {&resetAll_, &resetThis_, &readAll_})
    {
        b->addListener(this);
        addAndMakeVisible(*b);
    }

    setSize(980, 680);
    // The page looks disabled until the shell enables it.
    setPanelEnabledLook(*this, false);

    // The shell builds its pages before it links the controller: until then the factory state
    // of a keyboard the panel knows nothing of, and no register image to fill.
    modeComboBox.setSelectedItemIndex(0, juce::dontSendNotification);
    // The items must exist before the next lines select an index: selecting an index in an empty
    // combo selects nothing.
    rebuildCurveItems();
    onOffCursor.setValue(kDefaultOnOffValue);
    // A default-constructed map supplies the factory curve index, because controller() may not be
    // linked yet.
    curveComboBox.setSelectedItemIndex(RegisterMap{}.defaultCurveIndex, juce::dontSendNotification);
    // Reset this stays disabled until curveDrawn enables it after a drawing.
    resetThis_.setEnabled(false);
    updateHintCursorAndDisplay();
}

VelocityCurvesClass::~VelocityCurvesClass()
{
    modeComboBox.removeListener(this);
    curveComboBox.removeListener(this);
    for (auto* b : {&resetAll_, &resetThis_, &readAll_})
        b->removeListener(this);
}

MidiController& VelocityCurvesClass::controller() const
{
    return owner->controller();
}

// Before any link call, this returns default features and never reaches the controller's identity.
KeyboardFeatures VelocityCurvesClass::keyboard() const
{
    return linkedToController ? features(controller().identity()) : KeyboardFeatures{};
}

CurveMode VelocityCurvesClass::mode() const
{
    return modeComboBox.getSelectedItemIndex() == 1 ? CurveMode::Aftertouch : CurveMode::Keys;
}

// -1 when nothing is selected; updateDisplay and selectCurve check the slot with validSlot before
// using it.
int VelocityCurvesClass::selectedSlot() const
{
    return curveComboBox.getSelectedItemIndex();
}

//==============================================================================
// Model and defaults

void VelocityCurvesClass::layoutForModel()
{
    // Runs every time the shell lays the page out for a model; a new keyboard is one whose serial
    // or firmware differs from the last one seen.
    linkedToController = true;
    const auto& id = controller().identity();
    if (controller().isKeyboardConnected() &&
        (id.serial != identifiedSerial || id.firmwareVersion != identifiedFirmware))
    {
        // A keyboard the panel has not seen: its curves are the factory ones until it is read.
        identifiedSerial = id.serial;
        identifiedFirmware = id.firmwareVersion;
        // Pending writes belong to the previous keyboard, so they are dropped before the store and
        // register image go back to factory curves.
        drawComponent.cancelWrite();
        onOffCursor.cancelWrite();
        resetCurveStore();
        // The model's factory choice, until the keyboard's own assignments say otherwise.
        if (mode() == CurveMode::Keys)
            curveComboBox.setSelectedItemIndex(controller().map().defaultCurveIndex,
                                               juce::dontSendNotification);
    }

    const auto f = keyboard();
    // Without an aftertouch curve the page is forced back to keys mode and the mode combo is
    // disabled; the curve items and selection are rebuilt first, so the combo matches keys mode.
    if (!f.aftertouchCurve)
    {
        if (mode() != CurveMode::Keys)
        {
            modeComboBox.setSelectedItemIndex(0, juce::dontSendNotification);
            rebuildCurveItems();
            synchroniseSelection();
        }
        modeComboBox.setEnabled(false);
    }
    else
    {
        modeComboBox.setEnabled(true);
    }
    updateHintCursorAndDisplay();
}

// Puts the controls, the store and the controller's register image back to factory values without
// writing anything; resetAll writes afterwards.
void VelocityCurvesClass::applyDefaults()
{
    linkedToController = true;
    auto& image = controller().registerImage;
    const auto& map = controller().map();

    modeComboBox.setSelectedItemIndex(0, juce::dontSendNotification);
    rebuildCurveItems();

    // This must come before resetCurveStore, which seeds the store from the cursor's current
    // value.
    onOffCursor.setValue(kDefaultOnOffValue);
    if (map.isPresent(map.regOnOffCurveValue))
        image[map.regOnOffCurveValue][0] = kDefaultOnOffValue;

    curveComboBox.setSelectedItemIndex(map.defaultCurveIndex, juce::dontSendNotification);
    if (map.isPresent(map.regVelocityCurveIndex))
        image[map.regVelocityCurveIndex][0] = uint32_t(map.defaultCurveIndex);

    resetCurveStore();
    resetThis_.setEnabled(false);
    updateHintCursorAndDisplay();
}

// Rebuilds every curve from factory values and copies each user key curve, plus the aftertouch
// user curve where supported, into the register image.
void VelocityCurvesClass::resetCurveStore()
{
    linkedToController = true;
    const auto& map = controller().map();
    const auto f = keyboard();
    store.reset(uint8_t(onOffCursor.getValue()));
    for (int slot = 0; slot < kUserCurveSlots; ++slot)
        storeCurveWords(curveRegister(map, f, CurveMode::Keys, slot), store.curve(CurveMode::Keys, slot));
    if (f.aftertouchCurve)
        storeCurveWords(map.regAftertouchCurve, store.curve(CurveMode::Aftertouch, kAftertouchUserSlot));
}

// Packs the curve and copies its words over the start of the register's row in the image;
// registers absent from the map are skipped.
void VelocityCurvesClass::storeCurveWords(int registerIndex, const Curve& curve)
{
    if (!controller().map().isPresent(registerIndex))
        return;
    const auto words = packCurve(curve);
    std::copy(words.begin(), words.end(), controller().registerImage[size_t(registerIndex)].begin());
}

void VelocityCurvesClass::rebuildCurveItems()
{
    // Cleared without notification, so a rebuild never triggers curveSelectionChanged or a write.
    curveComboBox.clear(juce::dontSendNotification);
    if (mode() == CurveMode::Keys)
        for (int i = 0; i < kKeyCurveSlots; ++i)
            curveComboBox.addItem(kKeyCurveItems[i], i + 1);
    else
        for (int i = 0; i < kAftertouchCurveSlots; ++i)
            curveComboBox.addItem(kAftertouchItems[i], i + 1);
}

//==============================================================================
// Selection

void VelocityCurvesClass::selectCurve(int position)
{
    // Only moves the selection and refreshes the display; nothing is written.
    if (!CurveStore::validSlot(mode(), position))
        return;
    curveComboBox.setSelectedItemIndex(position, juce::dontSendNotification);
    updateHintCursorAndDisplay();
}

// Picks the slot that matches the Assignments tab. Aftertouch mode uses the user slot when the
// follow callback returns true, and the linear slot otherwise. Keys mode uses the shared key curve
// when global curves are on and the shared slot is valid, and the linear slot otherwise. Any
// missing link callback counts as off.
void VelocityCurvesClass::synchroniseSelection()
{
    int position = kLinearSlot;
    if (mode() == CurveMode::Aftertouch)
    {
        position = link.aftertouchFollowsCurve && link.aftertouchFollowsCurve() ? kAftertouchUserSlot
                                                                                : kAftertouchLinearSlot;
    }
    else if (link.globalCurvesOn && link.globalCurvesOn() && link.sharedKeyCurve)
    {
        const auto shared = link.sharedKeyCurve();
        if (shared && CurveStore::validSlot(CurveMode::Keys, *shared))
            position = *shared;
    }
    curveComboBox.setSelectedItemIndex(position, juce::dontSendNotification);
    updateHintCursorAndDisplay();
}

void VelocityCurvesClass::comboBoxChanged(juce::ComboBox* combo)
{
    // A mode change only rebuilds and resynchronises the selection; it writes nothing, because the
    // selection is set without notification.
    if (combo == &modeComboBox)
    {
        rebuildCurveItems();
        resetThis_.setEnabled(false);
        synchroniseSelection();
    }
    else if (combo == &curveComboBox)
    {
        curveSelectionChanged();
    }
}

// A user choice in the curve combo. In aftertouch mode the choice only goes to the Assignments
// tab, as whether aftertouch follows the user curve. Keyboards with a curve index register get
// that register written. On the others, the choice reaches the keys only when global curves are
// on, through the registers that applyGlobalCurve returns.
void VelocityCurvesClass::curveSelectionChanged()
{
    const int position = selectedSlot();
    const auto f = keyboard();
    const auto& map = controller().map();
    resetThis_.setEnabled(false);
    updateHintCursorAndDisplay();

    if (mode() == CurveMode::Aftertouch)
    {
        if (link.setAftertouchFollowsCurve)
            link.setAftertouchFollowsCurve(position != kAftertouchLinearSlot);
        return;
    }
    if (f.curveIndexRegister)
    {
        writeList({map.regVelocityCurveIndex});
        return;
    }
    // From 1.2 each key has its own curve: the choice reaches the keys only through the global
    // option of the Assignments tab.
    if (link.globalCurvesOn && link.globalCurvesOn() && link.applyGlobalCurve)
    {
        const auto registers = link.applyGlobalCurve(position);
        if (!registers.empty())
            writeList(registers);
    }
}

// Runs in this order: the hint text, then whether the cursor is shown, then the curve drawn for
// the selection.
void VelocityCurvesClass::updateHintCursorAndDisplay()
{
    updateHint();
    updateCursor();
    updateDisplay();
}

void VelocityCurvesClass::updateHint()
{
    const auto f = keyboard();
    hintLabel.setText(curveHint(f, mode(), selectedSlot()).text, juce::dontSendNotification);
}

// resized calls this after moving the track origin. When the cursor is shown its current value is
// set again; when hidden, the cursor is parked.
void VelocityCurvesClass::updateCursor()
{
    const auto f = keyboard();
    const bool shown = curveHint(f, mode(), selectedSlot()).cursorShown;
    onOffCursor.setVisible(shown);
    if (shown)
        onOffCursor.setValue(onOffCursor.getValue());
    else
        onOffCursor.park();
}

// Nothing is redrawn when the slot is invalid, for example -1 with no selection.
void VelocityCurvesClass::updateDisplay()
{
    if (!CurveStore::validSlot(mode(), selectedSlot()))
        return;
    drawComponent.showCurve(store.curve(mode(), selectedSlot()));
}

// Drops registers absent from the model's map; when none remain, nothing is sent.
void VelocityCurvesClass::writeList(const std::vector<int>& registers)
{
    std::vector<int> present;
    for (int r : registers)
        if (controller().map().isPresent(r))
            present.push_back(r);
    if (!present.empty())
        edits.writeNow(present);
}

//==============================================================================
// Buttons

void VelocityCurvesClass::buttonClicked(juce::Button* button)
{
    if (button == &resetAll_)
        resetAll();
    else if (button == &readAll_)
        readAll();
    else if (button == &resetThis_)
        resetThis();
}

// Any drawing or cursor move still waiting is cancelled, so the values read from the keyboard are
// not overwritten by an older edit.
void VelocityCurvesClass::readAll()
{
    linkedToController = true;
    // The keyboard's curves replace whatever was waiting to be written.
    drawComponent.cancelWrite();
    onOffCursor.cancelWrite();
    drawnRegister = kAbsent;
    const auto f = keyboard();
    const auto list = curveReadList(controller().map(), f);
    // The selection is resynchronised with the Assignments tab before the read is sent.
    if (f.onOffCurveValue)
        synchroniseSelection();
    edits.readNow(list);
}

// Pending edits are dropped before applyDefaults, so no queued older value goes out after the
// defaults. When the keyboard has an on/off curve value and global curves are on, the assignment
// registers for the default curve are written too.
void VelocityCurvesClass::resetAll()
{
    drawComponent.cancelWrite();
    onOffCursor.cancelWrite();
    drawnRegister = kAbsent;
    edits.dropPending();
    applyDefaults();
    const auto f = keyboard();
    const auto& map = controller().map();
    std::vector<int> assigns;
    if (f.onOffCurveValue && link.globalCurvesOn && link.globalCurvesOn() && link.applyGlobalCurve)
        assigns = link.applyGlobalCurve(map.defaultCurveIndex);
    writeList(curveResetList(map, f, assigns));
}

// Resets the selected curve only. An editable slot gets its factory curve, and any pending drawing
// of that same register is cancelled. The on/off slot gets the default cursor value. Either way,
// the one register is written at once.
void VelocityCurvesClass::resetThis()
{
    const auto f = keyboard();
    const auto& map = controller().map();
    const auto m = mode();
    const int slot = selectedSlot();
    if (curveEditable(m, slot))
    {
        const int reg = curveRegister(map, f, m, slot);
        if (reg == kAbsent)
            return;
        if (drawnRegister == reg)
        {
            drawComponent.cancelWrite();
            drawnRegister = kAbsent;
        }
        store.setCurve(m, slot, store.defaultCurve(m, slot));
        drawComponent.clearModified();
        updateDisplay();
        writeList({reg});
    }
    else if (m == CurveMode::Keys && slot == kOnOffSlot && f.onOffCurveValue)
    {
        onOffCursor.cancelWrite();
        onOffCursor.setValue(kDefaultOnOffValue);
        store.setOnOffValue(kDefaultOnOffValue);
        updateCursor();
        updateDisplay();
        writeList({map.regOnOffCurveValue});
    }
}

//==============================================================================
// Editors

bool VelocityCurvesClass::curveDrawn(const Curve& curve)
{
    const auto m = mode();
    const int slot = selectedSlot();
    store.setCurve(m, slot, curve);
    if (!controller().isKeyboardConnected())
        return false;
    const int reg = curveRegister(controller().map(), keyboard(), m, slot);
    // Another curve drawn within the delay goes out now, so that no drawing is left unwritten.
    if (drawnRegister != kAbsent && drawnRegister != reg && drawComponent.isWritePending())
        drawnCurveDue();
    drawnRegister = reg;
    // Enabled for every drawn slot except the keys linear slot.
    if (m != CurveMode::Keys || slot != kLinearSlot)
        resetThis_.setEnabled(true);
    return reg != kAbsent;
}

// Clearing drawnRegister and cancelling the timer before writing makes a second call a no-op, so
// each drawing is written once.
void VelocityCurvesClass::drawnCurveDue()
{
    if (drawnRegister == kAbsent)
        return;
    const int reg = drawnRegister;
    drawnRegister = kAbsent;
    drawComponent.cancelWrite();
    writeList({reg});
}

// Only the store and the display follow a release; the register write comes later, through
// onOffDue.
void VelocityCurvesClass::onOffReleased(int value)
{
    store.setOnOffValue(uint8_t(value));
    updateDisplay();
}

void VelocityCurvesClass::onOffDue()
{
    writeList({controller().map().regOnOffCurveValue});
}

//==============================================================================
// Registers

bool VelocityCurvesClass::ownsRegister(int registerIndex) const
{
    const auto& map = controller().map();
    if (!map.isPresent(registerIndex))
        return false;
    return registerIndex == map.regVelocityCurveIndex || registerIndex == map.regOnOffCurveValue ||
           registerIndex == map.regAftertouchCurve || userCurveSlotOfRegister(map, registerIndex) >= 0;
}

void VelocityCurvesClass::parameterReceived(int registerIndex, const uint32_t* values, int words, int code)
{
    linkedToController = true;
    if (!ownsRegister(registerIndex))
        return;
    // A curve the keyboard sent replaces a drawing of it still waiting for its write.
    if (code == 0 && registerIndex == drawnRegister)
    {
        drawComponent.cancelWrite();
        drawnRegister = kAbsent;
    }
    edits.received(registerIndex, values, words, code);
    // Lets the Assignments side know the curves may have changed, after every owned read and
    // write.
    if (link.curvesChanged)
        link.curvesChanged();
}

void VelocityCurvesClass::parameterWritten(int registerIndex, int code)
{
    linkedToController = true;
    if (!ownsRegister(registerIndex))
        return;
    edits.written(registerIndex, code);
    updateHintCursorAndDisplay();
    if (link.curvesChanged)
        link.curvesChanged();
}

// Applies a register value from the keyboard to the page. Empty data is ignored, and unhandled
// registers return without a refresh.
void VelocityCurvesClass::showRegister(int registerIndex, const std::vector<uint32_t>& words)
{
    const auto& map = controller().map();
    const auto f = keyboard();
    if (words.empty())
        return;

    if (registerIndex == map.regVelocityCurveIndex)
    {
        // The index is applied only on keyboards with a curve index register, in keys mode, and
        // when the slot is valid; it is set without notification, so it is not written back.
        const int position = int(words[0]);
        if (f.curveIndexRegister && mode() == CurveMode::Keys &&
            CurveStore::validSlot(CurveMode::Keys, position))
            curveComboBox.setSelectedItemIndex(position, juce::dontSendNotification);
    }
    else if (registerIndex == map.regOnOffCurveValue)
    {
        // A newer position waiting for its write stays where the user left it.
        if (onOffCursor.isWritePending())
            return;
        onOffCursor.setValue(int(words[0]));
        store.setOnOffValue(uint8_t(onOffCursor.getValue()));
    }
    else if (const int slot = userCurveSlotOfRegister(map, registerIndex); slot >= 0)
    {
        // A pending drawing of this register is newer than the received value, so the store keeps
        // the drawing.
        if (drawnRegister == registerIndex && drawComponent.isWritePending())
            return; // a newer drawing waits for its write
        store.setCurve(CurveMode::Keys, slot, unpackCurve(words.data(), int(words.size())));
    }
    else if (registerIndex == map.regAftertouchCurve && f.aftertouchCurveRegister)
    {
        if (drawnRegister == registerIndex && drawComponent.isWritePending())
            return;
        store.setCurve(CurveMode::Aftertouch, kAftertouchUserSlot,
                       unpackCurve(words.data(), int(words.size())));
    }
    else
    {
        return;
    }
    updateHintCursorAndDisplay();
}

// The factory value for each register. Registers not matched earlier, the on/off register among
// them, get the default on/off value.
std::vector<uint32_t> VelocityCurvesClass::factoryWords(int registerIndex) const
{
    const auto& map = controller().map();
    auto packed = [](const Curve& curve)
    {
        const auto words = packCurve(curve);
        return std::vector<uint32_t>(words.begin(), words.end());
    };
    if (const int slot = userCurveSlotOfRegister(map, registerIndex); slot >= 0)
        return packed(defaultUserCurve(slot));
    if (registerIndex == map.regAftertouchCurve)
        return packed(defaultAftertouchUserCurve());
    if (registerIndex == map.regVelocityCurveIndex)
        return {uint32_t(map.defaultCurveIndex)};
    return {uint32_t(kDefaultOnOffValue)};
}

// Fills `values` for a register about to be written and returns the word count: kCurveWords for
// curves, 1 for single values, 0 when `values` is null or the register is not handled.
int VelocityCurvesClass::valueForRegister(int registerIndex, uint32_t* values)
{
    linkedToController = true;
    if (values == nullptr)
        return 0;
    const auto& map = controller().map();
    const auto f = keyboard();

    auto packInto = [values](const Curve& curve)
    {
        const auto words = packCurve(curve);
        std::copy(words.begin(), words.end(), values);
        return kCurveWords;
    };

    if (const int slot = userCurveSlotOfRegister(map, registerIndex); slot >= 0)
    {
        // The drawing is being sent, so it no longer counts as modified.
        drawComponent.clearModified();
        return packInto(store.curve(CurveMode::Keys, slot));
    }
    if (registerIndex == map.regAftertouchCurve)
    {
        drawComponent.clearModified();
        return packInto(store.curve(CurveMode::Aftertouch, kAftertouchUserSlot));
    }
    if (registerIndex == map.regOnOffCurveValue)
    {
        values[0] = uint32_t(onOffCursor.getValue());
        return 1;
    }
    if (registerIndex == map.regVelocityCurveIndex)
    {
        const bool globalOn = link.globalCurvesOn && link.globalCurvesOn();
        // 255 when the keyboard has no curve index register and global curves are off. Otherwise
        // it is the selected slot, with -1 (nothing selected) sent as 0.
        values[0] = !f.curveIndexRegister && !globalOn ? 255u : uint32_t(std::max(0, selectedSlot()));
        return 1;
    }
    return 0;
}

//==============================================================================
// Drawing

void VelocityCurvesClass::paint(juce::Graphics& g)
{
    // The backdrop is stretched to the page's current size.
    g.drawImage(background, getLocalBounds().toFloat());
}

void VelocityCurvesClass::resized()
{
    const int width = getWidth();
    modeComboBox.setBounds(kMargin, kComboY, kComboWidth, kComboHeight);
    curveComboBox.setBounds(width - kMargin - kComboWidth, kComboY, kComboWidth, kComboHeight);

    // The editor is centred horizontally; the cursor track and both end labels are placed relative
    // to it.
    const int editorX = (width - CurveDrawComponent::kWidth) / 2;
    drawComponent.setTopLeftPosition(editorX, kEditorY);
    onOffCursor.setTrackOrigin({editorX + kCursorDX, kEditorY + kCursorDY});
    updateCursor();

    const int labelsY = kEditorY + kGridBottom;
    zeroLabel.setBounds(editorX + kGridLeft - kEndLabelWidth / 2, labelsY, kEndLabelWidth, kEndLabelHeight);
    topLabel.setBounds(editorX + kGridRight - kEndLabelWidth / 2, labelsY, kEndLabelWidth, kEndLabelHeight);
    // The hint fills the gap between the two end labels on the same row.
    hintLabel.setBounds(zeroLabel.getRight(), labelsY, topLabel.getX() - zeroLabel.getRight(),
                        kEndLabelHeight);

    const int buttonsY = getHeight() - kBottomMargin - kButtonHeight;
    // With the constructor's 980 x 680 size: x = (980 − 3·190 − 2·20) / 2 = 185 and y = 680 − 4 −
    // 28 = 648, so the buttons start at x 185, 395 and 605.
    const int buttonsX = (width - 3 * kButtonWidth - 2 * kButtonGap) / 2;
    int x = buttonsX;
    for (auto* b : {&resetAll_, &resetThis_, &readAll_})
    {
        b->setBounds(x, buttonsY, kButtonWidth, kButtonHeight);
        x += kButtonWidth + kButtonGap;
    }
}

} // namespace tova
