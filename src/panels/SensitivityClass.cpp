/*
 * Runs the sensitivity page: global noise-floor and ADC filter/speed controls, and per-control
 * gains shown by `SensitivityGraphics` inside a horizontally scrolling viewport. A shared gain
 * slider acts on every selected control. Each gain lives twice: `deviceGains` holds what the
 * keyboard confirmed (or the defaults) and `pendingGains` what will be sent. The `edits` helper is
 * told which registers moved or must be read or written. `valueForRegister` supplies the words to
 * send, and `parameterWritten`, `parameterReceived` and `showRegister` bring results back. Until
 * `layoutForModel` sets `linked`, the page uses a default identity and never touches the
 * controller's register image.
 */
#include "panels/SensitivityClass.h"

#include "core/Palette.h"
#include "device/MidiController.h"
#include "panels/PanelBackdrop.h"
#include "panels/SensitivityGraphics.h"
#include "ui/PanelContext.h"
#include "ui/PanelStyle.h"

namespace tova
{

namespace
{

using namespace panelstyle;

// Shared by the label and the slider, so hovering either shows the same tip.
constexpr const char* kNoiseFloorTip =
    "Increase this value if the Tova generates notes while no key is pressed. \n\nIncreasing this value will "
    "result in smaller sensitivity. \nDefault value is 4";
constexpr const char* kFilterTip =
    "Each key signal is filtered to avoid spurious data. \n\n'No Filter' will result in lower latency and "
    "better sensitivity but may also result in too sensitive keys, select a Soft, Medium or Strong filter to "
    "match your key feeling preference. \nDefault value is 'Medium'";
constexpr const char* kSpeedTip =
    "ADC Speed should not be changed.\n\nChange it only when ZAN support suggests "
    "changing this parameter to solve a problem with your Tova";
constexpr const char* kGainTip =
    "Use the slider to update the gain to all selected keys.\n\nIncrease the gain to increase sensitivity";

// The combo box item IDs are index + 1, because JUCE reserves ID 0 for "nothing selected";
// `kHardItemId` 4 is the fourth entry.
constexpr const char* kFilterItems[] = {"No Filter", "Soft", "Medium", "Hard"};
constexpr const char* kSpeedItems[] = {"Fast", "Normal", "Slow", "Very slow"};
constexpr int kHardItemId = 4;
// `applyModelEnabling` enables the fourth filter item only for firmware versions at or above this
// one.
constexpr double kHardFilterFirmware = 1.35;

// The button shows what its next click will do.
constexpr const char* kSelectAllText = "Select all keys & buttons";
constexpr const char* kDeselectAllText = "Deselect all keys & buttons";

// Layout. The page area below the tab bar is about 626 px high.
constexpr int kMargin = 10;
constexpr int kWarningY = 8, kWarningHeight = 22;
constexpr int kGroupY = 32, kGroupHeight = 128, kGroupX = 40;
constexpr int kRowY = 54, kRowPitch = 32, kRowHeight = 26;
constexpr int kNameX = 60, kNameWidth = 190, kControlX = 260, kComboWidth = 200;
constexpr int kTitleY = 166, kTitleHeight = 22;
// The viewport starts at y 190 and must end 6 px above the bottom row at 548, so it is at most 352
// px high.
constexpr int kViewY = 190, kScrollBar = 10;
constexpr int kBottomY = 548, kBottomHeight = 30;
constexpr int kSelectAllWidth = 190, kGainLabelWidth = 140, kGainSliderWidth = 250, kPercentWidth = 24;
constexpr int kButtonWidth = 150, kGap = 8;

} // namespace

SensitivityClass::SensitivityClass(PanelContext* o) : owner(o)
{
    // Every `controller()` call and the assignment table in `liveMessage` go through `owner`.
    jassert(owner != nullptr);
    setName("sensitivityClass");
    // Only the background is kept; this page's `paint` draws no emblem.
    background = backdrop::makeBackground();

    styleLabel(warningLabel, "warningLabel",
               "Advanced users only, please do not modify these settings unless you know what you do",
               kNoteHeight, palette::kOrange, juce::Justification::centred);
    addAndMakeVisible(warningLabel);

    styleGroup(globalGroup, "globalParametersGroup", "Global parameters");
    globalGroup.setColour(juce::GroupComponent::textColourId, juce::Colour(palette::kOrange));
    addAndMakeVisible(globalGroup);

    styleLabel(noiseFloorLabel, "noiseFloorLabel", "Noise floor level");
    noiseFloorLabel.setTooltip(kNoiseFloorTip);
    styleSlider(noiseFloor, "noiseFloorSlider", kNoiseFloorTip);
    noiseFloor.setRange(0, gain::kSixBits, 1);
    noiseFloor.addListener(this);

    styleLabel(filterLabel, "adcFilterLabel", "ADC Filter type");
    filterLabel.setTooltip(kFilterTip);
    adcFilter.setName("adcFilterComboBox");
    adcFilter.setComponentID("adcFilterComboBox");
    adcFilter.setEditableText(false);
    adcFilter.setTextWhenNoChoicesAvailable("(no choices)");
    adcFilter.setTooltip(kFilterTip);
    // Items are added with IDs i + 1 for the reason given above.
    for (int i = 0; i < gain::kFilterItems; ++i)
        adcFilter.addItem(kFilterItems[i], i + 1);
    adcFilter.addListener(this);

    styleLabel(speedLabel, "adSamplingTimeLabel", "ADC Speed");
    speedLabel.setTooltip(kSpeedTip);
    adcSpeed.setName("adSamplingTimeCombobox");
    adcSpeed.setComponentID("adSamplingTimeCombobox");
    adcSpeed.setEditableText(false);
    adcSpeed.setTextWhenNoChoicesAvailable("(no choices)");
    adcSpeed.setTooltip(kSpeedTip);
    for (int i = 0; i < gain::kSpeedItems; ++i)
        adcSpeed.addItem(kSpeedItems[i], i + 1);
    adcSpeed.addListener(this);

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &noiseFloorLabel, &noiseFloor, &filterLabel, &adcFilter, &speedLabel, &adcSpeed})
        addAndMakeVisible(*c);

    styleLabel(gainsTitle, "gainsTitle", "Keys & Buttons gains", kBodyHeight, palette::kOrange);
    styleLabel(gainsHint, "gainsHint", "Select single or multiple keys below and adjust gain slider");
    gainsHint.setFont(juce::Font("Arial", 14.0f, juce::Font::italic));
    addAndMakeVisible(gainsTitle);
    addAndMakeVisible(gainsHint);

    // `setViewedComponent(graphics, true)` hands ownership to the viewport, which deletes
    // `graphics` with itself.
    graphics = new SensitivityGraphics(*this, viewport);
    viewport.setName("sensitivityViewport");
    viewport.setViewedComponent(graphics, true);
    // Only the horizontal scroll bar is shown.
    viewport.setScrollBarsShown(false, true);
    viewport.setScrollBarThickness(kScrollBar);
    addAndMakeVisible(viewport);

    styleLabel(gainLabel, "selectedReassignedKeysGainLabel", "Selected key(s) gain");
    gainLabel.setComponentID("selectedReassignedKeysGainLabel");
    gainLabel.setTooltip(kGainTip);
    styleSlider(selectedGain, "selectedKeysGainSlider", kGainTip, 60, 20);
    selectedGain.addListener(this);
    styleLabel(percentLabel, "percentSliderLabel", "%");
    percentLabel.setComponentID("percentSliderLabel");
    styleLabel(noKeyLabel, "noKeySelectedLabel", "No key selected");
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&gainLabel, &selectedGain, &percentLabel, &noKeyLabel})
        addAndMakeVisible(*c);

    styleTextButton(selectAll, "selectAllButton", "Select all keys", "Click to Select/Deselect all keys");
    styleResetButton(resetAllButton);
    styleReadButton(readAllButton);
    for (auto* b : {&selectAll, &resetAllButton, &readAllButton})
    {
        b->addListener(this);
        addAndMakeVisible(*b);
    }

    // Matches the 2x background at 1960 x 1360.
    setSize(980, 680);
    // Until the shell links its controller, the keyboard is the one a new controller assumes.
    const DeviceIdentity none;
    // Built from a default `DeviceIdentity`; `linked` stays false, so `setImageWord` writes
    // nothing and `keyboardConnected` reports false.
    map = buildRegisterMap(none);
    feats = features(none);
    graphics->layoutForModel(map, feats);
    setPanelEnabledLook(*this, false);
    // Fills both gain arrays and the sliders so labels have values before any device is read.
    applyDefaults();
}

SensitivityClass::~SensitivityClass()
{
    noiseFloor.removeListener(this);
    selectedGain.removeListener(this);
    adcFilter.removeListener(this);
    adcSpeed.removeListener(this);
    for (auto* b : {&selectAll, &resetAllButton, &readAllButton})
        b->removeListener(this);
}

MidiController& SensitivityClass::controller() const
{
    return owner->controller();
}

bool SensitivityClass::keyboardConnected() const
{
    // `linked` is tested first so the controller is never asked before `layoutForModel` has run.
    return linked && controller().isKeyboardConnected();
}

//==============================================================================
// Controls and registers

int SensitivityClass::pedalControl() const
{
    // Returns -1 when the model has no pedals, no pedal control, or one beyond the arrays; callers
    // check for >= 0 before indexing.
    return feats.pedals && map.ctlExprPedal != kAbsent && map.ctlExprPedal < kMaxControls
               ? int(map.ctlExprPedal)
               : -1;
}

int SensitivityClass::gainRegisterOf(int control) const
{
    // Pads 0 to `padControlCount` - 1 use `map.gainRegister`; the pedal has its own register
    // outside that range.
    if (map.regGain != kAbsent && control >= 0 && control < map.padControlCount)
        return map.gainRegister(control);
    if (control >= 0 && control == pedalControl())
        return map.regExprPedalGain;
    return -1;
}

int SensitivityClass::controlOfRegister(int registerIndex) const
{
    // Inverse of `gainRegisterOf`: with `regGain` = R, register R + 3 gives control 3. The pedal's
    // gain register gives the pedal.
    if (registerIndex < 0 || registerIndex == kAbsent)
        return -1;
    if (map.regGain != kAbsent && registerIndex >= map.regGain &&
        registerIndex < map.regGain + map.padControlCount)
        return registerIndex - map.regGain;
    if (pedalControl() >= 0 && registerIndex == map.regExprPedalGain)
        return pedalControl();
    return -1;
}

uint32_t SensitivityClass::defaultGain(int control) const
{
    // Keys use the model's key default; the pedal and the other, non-key controls use fixed
    // defaults.
    if (isKey(control))
        return uint32_t(map.defaultKeyGain);
    return control == pedalControl() ? gain::kPedalDefault : gain::kButtonDefault;
}

std::vector<int> SensitivityClass::registerList() const
{
    // Order: noise floor, ADC filter, pad gains, then the pedal gain. Registers absent from the
    // model are removed afterwards.
    std::vector<int> list{map.regNoiseFloor, map.regAdcFilter};
    for (int c = 0; c < map.padControlCount; ++c)
        list.push_back(gainRegisterOf(c));
    if (pedalControl() >= 0)
        list.push_back(map.regExprPedalGain);
    list.erase(std::remove_if(list.begin(), list.end(), [this](int r) { return !map.isPresent(r); }),
               list.end());
    return list;
}

bool SensitivityClass::isPending(int registerIndex) const
{
    // Linear search over the helper's pending list.
    const auto& p = edits.pendingWrites();
    return std::find(p.begin(), p.end(), registerIndex) != p.end();
}

void SensitivityClass::setImageWord(int registerIndex, uint32_t word)
{
    // Writes word 0 of the controller's register image; does nothing before linking or for a
    // register this model lacks.
    if (linked && map.isPresent(registerIndex))
        controller().registerImage[size_t(registerIndex)][0] = word;
}

bool SensitivityClass::isSelected(int control) const
{
    // Out-of-range controls count as unselected; `deviceGain` and `pendingGain` return 0 for them.
    return control >= 0 && control < kMaxControls && selectionFlags[size_t(control)] != 0;
}

uint32_t SensitivityClass::deviceGain(int control) const
{
    return control >= 0 && control < kMaxControls ? deviceGains[size_t(control)] : 0;
}

uint32_t SensitivityClass::pendingGain(int control) const
{
    return control >= 0 && control < kMaxControls ? pendingGains[size_t(control)] : 0;
}

//==============================================================================
// Model

void SensitivityClass::layoutForModel()
{
    // Captured before `linked` is set, to tell a first link from a later re-identification.
    const bool wasLinked = linked;
    linked = true;
    const auto& id = controller().identity();
    const bool connected = controller().isKeyboardConnected();
    map = controller().map();
    feats = features(id);
    // Resets the live matching state, so events from the previous model can't carry over.
    liveState = {};

    graphics->layoutForModel(map, feats); // also ends a calibration, writing nothing
    applyModelEnabling();

    // The gains shown belong to the keyboard just identified: its defaults until it is read.
    if (connected || !wasLinked)
        applyDefaults();
    // Selection is cleared on every layout; `updateGainSlider` then finds nothing selected and
    // shows "No key selected".
    deselectAll();
    const int k = map.keyGainOffset;
    // The top end is `kMaxPercent` minus the model's `keyGainOffset`, the same offset
    // `gainChanged` passes to `gain::registerFor` for keys.
    selectedGain.setRange(gain::kMinPercent, gain::kMaxPercent - k, 1);
    selectedGain.setValue(gain::kMinPercent, juce::dontSendNotification);
    updateGainSlider();
    // Now that `linked` is set, the live listener can be installed.
    updateLiveListening();
}

void SensitivityClass::applyModelEnabling()
{
    adcFilter.setItemEnabled(kHardItemId,
                             versionAtLeast(controller().identity().firmwareVersion, kHardFilterFirmware));
    // Stays off while calibration locks the page, even on models with a speed setting.
    adcSpeed.setEnabled(feats.adSpeed && !locked);
}

void SensitivityClass::factoryResetDone()
{
    // Only the selection and slider are reset; the gain arrays are left as they are.
    selectedGain.setValue(gain::kMinPercent, juce::dontSendNotification);
    deselectAll();
    updateGainSlider();
}

void SensitivityClass::applyDefaults()
{
    // 1. Gains.
    for (int c = 0; c < map.padControlCount && c < kMaxControls; ++c)
    {
        // Both arrays get the same default, so nothing is pending, and the controller's image gets
        // the same word once linked.
        deviceGains[size_t(c)] = pendingGains[size_t(c)] = defaultGain(c);
        setImageWord(gainRegisterOf(c), deviceGains[size_t(c)]);
    }
    // The pedal's index can lie outside the pad range, so it is set on its own.
    if (const int pedal = pedalControl(); pedal >= 0)
    {
        deviceGains[size_t(pedal)] = pendingGains[size_t(pedal)] = gain::kPedalDefault;
        setImageWord(map.regExprPedalGain, gain::kPedalDefault);
    }
    if (feats.pedals)
    {
        graphics->offsetSlider().setRange(gain::kCalibrationOffset, gain::kSixBits, 1);
        graphics->offsetSlider().setValue(gain::kPedalOffsetDefault, juce::dontSendNotification);
    }
    // Labels are redrawn after the arrays are filled, so they show the defaults.
    graphics->refreshAllLabels();

    // 2-3. Sliders.
    selectedGain.setRange(gain::kMinPercent, gain::kMaxPercent - map.keyGainOffset, 1);
    selectedGain.setValue(gain::kMinPercent, juce::dontSendNotification);
    noiseFloor.setRange(0, gain::kSixBits, 1);
    noiseFloor.setValue(gain::kNoiseFloorDefault, juce::dontSendNotification);

    // 4-5. The words the keyboard holds after its factory reset.
    setImageWord(map.regNoiseFloor, factoryWords(map.regNoiseFloor)[0]);
    // Set without notification, so `comboBoxChanged` does not start a write.
    adcFilter.setSelectedItemIndex(map.defaultAdcFilter, juce::dontSendNotification);
    adcSpeed.setSelectedItemIndex(gain::kAdSpeedDefault, juce::dontSendNotification);
    // The filter index is masked to the low two bits, with a fixed field above them.
    setImageWord(map.regAdcFilter, uint32_t(map.defaultAdcFilter & 3) + (5u << 2));

    // 6.
    updateGainSlider();
}

//==============================================================================
// Selection and the gain slider

void SensitivityClass::setSelected(int control, bool on)
{
    // Out-of-range controls are ignored.
    if (control < 0 || control >= kMaxControls)
        return;
    selectionFlags[size_t(control)] = on ? 1 : 0;
    // Keeps the highlight in the graphics in step with `selectionFlags`.
    graphics->showSelected(control, on);
}

void SensitivityClass::toggleSelection(int control)
{
    setSelected(control, !isSelected(control));
}

void SensitivityClass::deselectAll()
{
    // Covers every index up to `kMaxControls`, including the pedal.
    for (int c = 0; c < kMaxControls; ++c)
        setSelected(c, false);
    // The button text changes only if it was showing "Deselect".
    if (!selectAllNext)
    {
        selectAllNext = true;
        selectAll.setButtonText(kSelectAllText);
    }
}

void SensitivityClass::toggleSelectAll()
{
    // Keys and the three pads; the pedal only by its own click.
    for (int c = 0; c < map.padControlCount; ++c)
        setSelected(c, selectAllNext);
    // Example: with `selectAllNext` true, pads become selected, the button shows the deselect text
    // and the flag turns false. A pedal selected by its own click keeps its state either way.
    selectAll.setButtonText(selectAllNext ? kDeselectAllText : kSelectAllText);
    selectAllNext = !selectAllNext;
    updateGainSlider();
}

void SensitivityClass::updateGainSlider()
{
    // Pads first and the pedal last, so `front()` is a pad whenever any pad is selected.
    std::vector<int> selected;
    for (int c = 0; c < map.padControlCount && c < kMaxControls; ++c)
        if (isSelected(c))
            selected.push_back(c);
    const int pedal = pedalControl();
    const bool pedalSelected = pedal >= 0 && isSelected(pedal);
    if (pedalSelected)
        selected.push_back(pedal);

    const bool any = !selected.empty();
    // `noKeyLabel` and the slider share bounds, so only one of them is visible.
    noKeyLabel.setVisible(!any);
    selectedGain.setVisible(any);
    percentLabel.setVisible(any);
    if (!any)
        return;

    // Compares confirmed gains only; pending values are not considered.
    const uint32_t first = deviceGains[size_t(selected.front())];
    const bool mixed =
        std::any_of(selected.begin(), selected.end(), [&](int c) { return deviceGains[size_t(c)] != first; });
    // The slider shows the same whole percentage as the labels.
    const int offset = isKey(selected.front()) && !pedalSelected ? map.keyGainOffset : 0;
    // Mixed gains show `kMinPercent`. Otherwise the key offset applies only when the first control
    // is a key and the pedal is not selected.
    const int percent = mixed ? gain::kMinPercent : gain::percentOf(first, offset);
    selectedGain.setValue(percent, juce::dontSendNotification);
}

void SensitivityClass::gainChanged(int percent)
{
    // Selected pads get the new register value. Unselected pads fall back to their device gain
    // unless their register is still waiting to be written.
    for (int c = 0; c < map.padControlCount && c < kMaxControls; ++c)
    {
        const int reg = gainRegisterOf(c);
        if (isSelected(c))
        {
            // Keys add the model's key offset; buttons use none.
            pendingGains[size_t(c)] = gain::registerFor(percent, isKey(c) ? map.keyGainOffset : 0);
            graphics->showPercent(c, percent);
            edits.moved(reg);
        }
        else if (!isPending(reg))
            pendingGains[size_t(c)] = deviceGains[size_t(c)];
    }
    // The pedal's gain is computed with no offset.
    if (const int pedal = pedalControl(); pedal >= 0 && isSelected(pedal))
    {
        pendingGains[size_t(pedal)] = gain::registerFor(percent, 0);
        graphics->showPercent(pedal, percent);
        edits.moved(map.regExprPedalGain);
    }
}

//==============================================================================
// Listeners

void SensitivityClass::comboBoxChanged(juce::ComboBox*)
{
    // Filter and speed share one register (`valueForRegister` encodes both), so either combo
    // writes it at once.
    edits.writeNow({map.regAdcFilter});
}

void SensitivityClass::sliderValueChanged(juce::Slider* slider)
{
    if (slider == &selectedGain)
        gainChanged(int(selectedGain.getValue()));
    else if (slider == &noiseFloor)
        edits.moved(map.regNoiseFloor);
}

void SensitivityClass::pedalOffsetMoved()
{
    // The pedal offset is encoded into the noise-floor word, so moving it marks that register.
    if (feats.pedalOffset)
        edits.moved(map.regNoiseFloor);
}

void SensitivityClass::buttonClicked(juce::Button* button)
{
    if (button == &resetAllButton)
        resetAll();
    else if (button == &readAllButton)
        readAll();
    else if (button == &selectAll)
        toggleSelectAll();
}

void SensitivityClass::readAll()
{
    // Reads every register this model has.
    edits.readNow(registerList());
}

void SensitivityClass::resetAll()
{
    // The defaults replace whatever was waiting to be written.
    edits.dropPending();
    // After the defaults, `pendingGains` equals `deviceGains` everywhere, and the write below
    // sends those defaults for every present register.
    applyDefaults();
    pendingGains = deviceGains;
    deselectAll();
    updateGainSlider();
    edits.writeNow(registerList());
}

void SensitivityClass::writePedal(uint32_t gainRegister, int pedalOffset)
{
    // Does nothing without a pedal control.
    const int pedal = pedalControl();
    if (pedal < 0)
        return;
    pendingGains[size_t(pedal)] = gainRegister;
    // Set silently so `pedalOffsetMoved` does not also mark the register. Both registers are
    // written, because the offset travels in the noise-floor word.
    graphics->offsetSlider().setValue(pedalOffset, juce::dontSendNotification);
    edits.writeNow({map.regExprPedalGain, map.regNoiseFloor});
}

gain::PedalCalibration SensitivityClass::keyboardPedal() const
{
    // Starts from `PedalCalibration`'s defaults. The gain comes from the confirmed array and the
    // offset from the last confirmed noise-floor word; the result is clamped to
    // [`kCalibrationOffset`, `kSixBits`].
    gain::PedalCalibration held;
    const int pedal = pedalControl();
    if (pedal >= 0)
        held.gain = deviceGains[size_t(pedal)];
    if (map.isPresent(map.regNoiseFloor))
    {
        const auto words = edits.confirmedWords(map.regNoiseFloor);
        if (!words.empty())
            held.offset = gain::decodeNoiseFloor(words[0]).pedalOffset;
    }
    held.offset = juce::jlimit(gain::kCalibrationOffset, gain::kSixBits, held.offset);
    return held;
}

void SensitivityClass::setCalibrationLock(bool on)
{
    // Remembered so `applyModelEnabling` keeps the speed choice off while locked.
    locked = on;
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &resetAllButton, &readAllButton, &adcFilter, &selectedGain, &noiseFloor, &selectAll})
        c->setEnabled(!on);
    // The speed choice stays off where the firmware has none.
    adcSpeed.setEnabled(!on && feats.adSpeed);
    graphics->setControlsLocked(on);
}

//==============================================================================
// Registers

void SensitivityClass::parameterReceived(int registerIndex, const uint32_t* values, int words, int code)
{
    // Only this page's registers reach the helper; others are ignored.
    if (controlOfRegister(registerIndex) >= 0 || registerIndex == map.regAdcFilter ||
        registerIndex == map.regNoiseFloor)
        edits.received(registerIndex, values, words, code);
}

void SensitivityClass::parameterWritten(int registerIndex, int code)
{
    const int control = controlOfRegister(registerIndex);
    if (control < 0 && registerIndex != map.regAdcFilter && registerIndex != map.regNoiseFloor)
        return;
    // Success: the words sent are what the keyboard holds. Failure: the helper shows the words
    // the keyboard confirmed last, gains included.
    edits.written(registerIndex, code);
    // Only on success (code 0) does the sent word become the confirmed gain.
    if (control >= 0 && code == 0 && linked)
        deviceGains[size_t(control)] = controller().registerImage[size_t(registerIndex)][0];
    // Selected controls whose register is still pending keep showing the slider's percentage.
    for (int c = 0; c < kMaxControls; ++c)
        if (isSelected(c) && !isPending(gainRegisterOf(c)))
            graphics->refreshLabel(c);
}

void SensitivityClass::showRegister(int registerIndex, const std::vector<uint32_t>& words)
{
    // An empty reply changes nothing.
    if (words.empty())
        return;
    const uint32_t v = words[0];
    if (const int control = controlOfRegister(registerIndex); control >= 0)
    {
        // A read value becomes both device and pending, so a pending edit no longer shows for that
        // control.
        deviceGains[size_t(control)] = pendingGains[size_t(control)] = v;
        graphics->refreshLabel(control);
    }
    else if (registerIndex == map.regAdcFilter)
    {
        // One word holds both filter and speed; speed is shown only where the model has it.
        const auto choice = gain::decodeAdcFilter(v, feats.adSpeed);
        adcFilter.setSelectedItemIndex(choice.filter, juce::dontSendNotification);
        if (feats.adSpeed)
            adcSpeed.setSelectedItemIndex(choice.speed, juce::dontSendNotification);
    }
    else if (registerIndex == map.regNoiseFloor)
    {
        const auto value = gain::decodeNoiseFloor(v);
        noiseFloor.setValue(value.level, juce::dontSendNotification);
        if (feats.pedalOffset)
            graphics->offsetSlider().setValue(value.pedalOffset, juce::dontSendNotification);
    }
}

std::vector<uint32_t> SensitivityClass::factoryWords(int registerIndex) const
{
    if (const int control = controlOfRegister(registerIndex); control >= 0)
        return {defaultGain(control)};
    if (registerIndex == map.regAdcFilter)
        return {gain::encodeAdcFilter({map.defaultAdcFilter, gain::kAdSpeedDefault}, feats.adSpeed)};
    // Any register that is neither a gain nor the ADC filter gets the default noise-floor word.
    return {gain::encodeNoiseFloor({}, feats.pedalOffset)};
}

int SensitivityClass::valueForRegister(int registerIndex, uint32_t* values)
{
    // A null buffer yields 0 words; so does an unknown register.
    if (values == nullptr)
        return 0;
    // Gains are sent from `pendingGains`. `jmax(0, …)` turns "nothing selected" (-1) into index 0.
    if (const int control = controlOfRegister(registerIndex); control >= 0)
        values[0] = pendingGains[size_t(control)];
    else if (registerIndex == map.regAdcFilter)
        values[0] = gain::encodeAdcFilter(
            {juce::jmax(0, adcFilter.getSelectedItemIndex()), juce::jmax(0, adcSpeed.getSelectedItemIndex())},
            feats.adSpeed);
    else if (registerIndex == map.regNoiseFloor)
        values[0] = gain::encodeNoiseFloor(
            {int(noiseFloor.getValue()), int(graphics->offsetSlider().getValue())}, feats.pedalOffset);
    else
        return 0;
    // Each register this page handles fills exactly one word.
    return 1;
}

//==============================================================================
// Live playing

void SensitivityClass::updateLiveListening()
{
    // Only the page that shows matches what is played. The listener is given to the controller
    // once and outlives nothing: it holds the page weakly, so tearing the window down (when the
    // controller may already be gone) never has to reach the controller.
    listening = isVisible() && linked;
    // Installed once only; later calls just update `listening`, which `liveMessage` checks.
    if (!listening || listenerInstalled)
        return;
    listenerInstalled = true;
    controller().setLiveMessageListener(
        [page = std::weak_ptr<SensitivityClass*>(liveToken)](const juce::MidiMessage& m)
        {
            if (const auto p = page.lock())
                (*p)->liveMessage(m.getRawData(), m.getRawDataSize());
        });
}

void SensitivityClass::liveMessage(const uint8_t* bytes, int size)
{
    // Without the owner's assignment table, or while not listening, live events are dropped.
    const auto* table = owner->keyboardAssignments();
    if (table == nullptr || !listening)
        return;
    // `liveState` carries matching state from one message to the next; a control >= 0 means the
    // event matched.
    const auto match = matchEvent(*table, liveMatchControls(map), liveState, bytes, size);
    if (match.control >= 0)
        graphics->showLive(match.control, match.percent);
}

//==============================================================================
// Layout

void SensitivityClass::paint(juce::Graphics& g)
{
    // The background is stretched over the whole page.
    g.drawImage(background, getLocalBounds().toFloat());
}

void SensitivityClass::resized()
{
    const int width = getWidth();
    warningLabel.setBounds(0, kWarningY, width, kWarningHeight);
    globalGroup.setBounds(kGroupX, kGroupY, width - 2 * kGroupX, kGroupHeight);

    // The slider runs from `kControlX` to 20 px inside the group's right edge: 980 - 40 - 20 - 260
    // = 660 px.
    const int sliderWidth = width - kGroupX - 20 - kControlX;
    noiseFloorLabel.setBounds(kNameX, kRowY, kNameWidth, kRowHeight);
    noiseFloor.setBounds(kControlX, kRowY, sliderWidth, kRowHeight);
    filterLabel.setBounds(kNameX, kRowY + kRowPitch, kNameWidth, kRowHeight);
    adcFilter.setBounds(kControlX, kRowY + kRowPitch, kComboWidth, kRowHeight - 2);
    speedLabel.setBounds(kNameX, kRowY + 2 * kRowPitch, kNameWidth, kRowHeight);
    adcSpeed.setBounds(kControlX, kRowY + 2 * kRowPitch, kComboWidth, kRowHeight - 2);

    gainsTitle.setBounds(kMargin, kTitleY, 200, kTitleHeight);
    gainsHint.setBounds(kMargin + 200, kTitleY, width - 2 * kMargin - 200, kTitleHeight);
    // As high as the graphics plus the scroll bar, up to 352 px.
    const int viewHeight = juce::jmin(graphics->getHeight() + kScrollBar, kBottomY - 6 - kViewY);
    viewport.setBounds(kMargin, kViewY, width - 2 * kMargin, viewHeight);

    int x = kMargin;
    selectAll.setBounds(x, kBottomY, kSelectAllWidth, kBottomHeight);
    x += kSelectAllWidth + kGap;
    gainLabel.setBounds(x, kBottomY, kGainLabelWidth, kBottomHeight);
    x += kGainLabelWidth;
    selectedGain.setBounds(x, kBottomY, kGainSliderWidth, kBottomHeight);
    noKeyLabel.setBounds(x, kBottomY, kGainSliderWidth, kBottomHeight);
    percentLabel.setBounds(x + kGainSliderWidth, kBottomY, kPercentWidth, kBottomHeight);
    // Two buttons right-aligned: x = 980 - 10 - 300 - 8 = 662, with Read at 820.
    const int buttonsX = width - kMargin - 2 * kButtonWidth - kGap;
    resetAllButton.setBounds(buttonsX, kBottomY, kButtonWidth, kBottomHeight);
    readAllButton.setBounds(buttonsX + kButtonWidth + kGap, kBottomY, kButtonWidth, kBottomHeight);
}

} // namespace tova
