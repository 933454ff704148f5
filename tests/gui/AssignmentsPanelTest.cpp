// The Assignments page against simulated keyboards: selecting on the keyboard map, editing,
// markers, saving only what changed, cancel, copy and paste, the global channel and curve, the
// transpose check, failed writes and the firmware levels.

#include "PanelTestSupport.h"
#include "core/AssignmentRecord.h"
#include "panels/AssignmentsClass.h"

namespace tova::test
{

namespace
{

using Kind = sim::RegisterKind;
const juce::String kBullet = juce::String(juce::CharPointer_UTF8("\xe2\x80\xa2"));

AssignmentsClass& page(Window& w)
{
    auto* p = w.content->getAssignmentsPanel();
    EXPECT_NE(p, nullptr);
    return *p;
}

// The keyboard's own register of a control code (keys by key index, buttons and pedals 37-44).
int keyboardAssignRegister(const sim::KeyboardSimulator& keyboard, int code)
{
    const auto layout = sim::buildBankLayout(keyboard.model());
    for (size_t r = 0; r < layout.size(); ++r)
        if (layout[r].kind == Kind::Assign && layout[r].element == code)
            return int(r);
    ADD_FAILURE() << "the keyboard has no assignment register for code " << code;
    return -1;
}

AssignmentRecord keyboardRecord(const sim::KeyboardSimulator& keyboard, int code)
{
    const auto words = keyboard.registerWords(keyboardAssignRegister(keyboard, code));
    return unpackAssignment(words.data(), int(words.size()));
}

void setKeyboardRecord(sim::KeyboardSimulator& keyboard, int code, const AssignmentRecord& r)
{
    const auto words = packAssignment(r);
    keyboard.setRegisterWords(keyboardAssignRegister(keyboard, code), {words[0], words[1]});
}

// The codes of the assignment registers the keyboard received writes for, in order.
std::vector<int> writtenCodes(const sim::KeyboardSimulator& keyboard, size_t from)
{
    const auto layout = sim::buildBankLayout(keyboard.model());
    std::vector<int> codes;
    for (const auto& write : writesSince(keyboard, from))
        if (write.index >= 0 && size_t(write.index) < layout.size() &&
            layout[size_t(write.index)].kind == Kind::Assign)
            codes.push_back(layout[size_t(write.index)].element);
    return codes;
}

int midiConfigWrites(const sim::KeyboardSimulator& keyboard, size_t from)
{
    const int reg = keyboardRegister(keyboard, Kind::MidiConfig);
    int n = 0;
    for (const auto& write : writesSince(keyboard, from))
        n += write.index == reg ? 1 : 0;
    return n;
}

// A user's click on the keyboard map (a press and release without movement).
void pick(AssignmentsClass& p, int control)
{
    auto* b = p.picture().buttonFor(control);
    ASSERT_NE(b, nullptr) << "no area for control " << control;
    p.picture().buttonClicked(b);
}

void choose(juce::ComboBox& combo, int itemIndex)
{
    combo.setSelectedItemIndex(itemIndex, juce::sendNotificationSync);
}

void toggle(juce::ToggleButton& box)
{
    box.setToggleState(!box.getToggleState(), juce::sendNotificationSync);
}

juce::String marker(AssignmentsClass& p, int control)
{
    auto* label = p.picture().labelFor(control);
    return label != nullptr ? label->getText() : juce::String("<none>");
}

juce::Component* child(juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            return c;
    return nullptr;
}

} // namespace

// A freshly read keyboard at its defaults shows no marker; selecting fills the editors from the
// control's record, and clicking it again clears them.
TEST(AssignmentsPanel, SelectingOnTheMapFillsTheEditors)
{
    Window w{"Tova25"};
    w.connect();
    auto& p = page(w);
    const auto& map = w.controller.map();
    for (int c = 0; c < map.controlCount; ++c)
        EXPECT_EQ(marker(p, c), "") << c;
    // Nothing selected: only the lists a global option drives are offered.
    EXPECT_TRUE(p.channelList().isEnabled());
    EXPECT_TRUE(p.curveList().isEnabled());
    EXPECT_FALSE(p.messageList().isEnabled());
    EXPECT_FALSE(p.rangeSlider().isEnabled());

    pick(p, 12);
    EXPECT_EQ(p.selectedControlIndex(), 12);
    EXPECT_EQ(p.messageList().getSelectedItemIndex(), int(MessageKind::Note));
    EXPECT_EQ(p.numberList().getSelectedItemIndex(), 60);
    EXPECT_EQ(p.numberList().getText(), "Note 60 [ C5 ]");
    EXPECT_EQ(p.messagePatternLabel().getText(), "90 3C vv (vv=value)");
    EXPECT_EQ(p.rangeLabel(false).getText(), "Min: 001");
    EXPECT_EQ(p.rangeLabel(true).getText(), "Max: 127");
    EXPECT_EQ(p.sliderGroupLabel().getText(), "Velocity range");
    EXPECT_FALSE(p.modeList().isEnabled()); // a note on a key is always single
    EXPECT_TRUE(p.button("fullAssign55").isEnabled());

    // The 25-key model's Mod pad is control 27 and sends controller 1.
    pick(p, map.ctlMod);
    EXPECT_EQ(map.ctlMod, 27);
    EXPECT_EQ(p.messageList().getSelectedItemIndex(), int(MessageKind::ControlChange));
    EXPECT_EQ(p.numberList().getText(), "CC1: Modulation wheel coarse");
    EXPECT_FALSE(p.picture().buttonFor(12)->selected);
    EXPECT_TRUE(p.picture().buttonFor(27)->selected);

    pick(p, map.ctlMod); // again: deselects
    EXPECT_EQ(p.selectedControlIndex(), AssignmentsClass::kNone);
    EXPECT_EQ(p.messagePatternLabel().getText(), "-");
    EXPECT_FALSE(p.messageList().isEnabled());
    EXPECT_FALSE(p.button("fullAssign52").isEnabled());

    // Keys only the 37-key picture has are not on a 25-key map.
    EXPECT_EQ(p.picture().buttonFor(25), p.picture().buttonFor(map.ctlPitchMinus));
    auto* key30 = dynamic_cast<juce::Button*>(p.picture().findChildWithID("keyButton30"));
    ASSERT_NE(key30, nullptr);
    EXPECT_FALSE(key30->isVisible());
    p.picture().buttonClicked(key30);
    EXPECT_EQ(p.selectedControlIndex(), AssignmentsClass::kNone);
}

// A press and release selects; a press followed by a sideways drag scrolls and selects nothing;
// a marker label selects its control, a legend does nothing.
TEST(AssignmentsPanel, DragScrollsAndClickSelects)
{
    Window w{"Tova37"};
    w.connect();
    auto& p = page(w);
    p.viewport().setViewPosition(200, 0);

    auto* key5 = p.picture().buttonFor(5);
    pressDragRelease(*key5, -120);
    EXPECT_EQ(p.selectedControlIndex(), AssignmentsClass::kNone);
    EXPECT_EQ(p.viewport().getViewPositionX(), 320);

    pressDragRelease(*key5, 0);
    EXPECT_EQ(p.selectedControlIndex(), 5);

    pressDragRelease(*p.picture().labelFor(7), 0);
    EXPECT_EQ(p.selectedControlIndex(), 7);

    auto* legend = dynamic_cast<juce::Label*>(child(p.picture(), "fullAssign49"));
    ASSERT_NE(legend, nullptr);
    pressDragRelease(*legend, 0);
    EXPECT_EQ(p.selectedControlIndex(), 7);
}

// Editing changes the table only; the markers show what is unsaved, and "Save modified" writes
// exactly the modified controls, in the keyboard's order, and the keyboard then holds them.
TEST(AssignmentsPanel, SaveWritesOnlyModifiedControlsInOrder)
{
    Window w{"Tova37"};
    w.connect();
    auto& p = page(w);
    const auto& map = w.controller.map();
    toggle(p.globalChannelToggle()); // off: a channel change is the selected control's alone
    const size_t before = w.keyboard().requestLog.size();

    pick(p, map.ctlOctUp);
    choose(p.messageList(), int(MessageKind::ControlChange));
    EXPECT_EQ(marker(p, map.ctlOctUp), kBullet);
    EXPECT_EQ(p.fieldMarker(2).getText(), "o"); // message differs from the keyboard's
    EXPECT_EQ(p.fieldMarker(1).getText(), "");
    EXPECT_TRUE(p.button("fullAssign53").isEnabled());
    EXPECT_FALSE(p.button("fullAssign55").isEnabled()); // buttons are not copied

    pick(p, 10);
    choose(p.numberList(), 72);
    click(p.button("fullAssign54")); // cancelled: not written
    pick(p, 3);
    choose(p.channelList(), 4);
    EXPECT_EQ(p.table()[4].channel, 0);
    EXPECT_TRUE(writesSince(w.keyboard(), before).empty()) << "edits never write";

    click(p.button("fullAssign53"));
    w.settle();
    const std::vector<int> expected{3, controlCode::kOctUp};
    EXPECT_EQ(writtenCodes(w.keyboard(), before), expected);
    EXPECT_EQ(keyboardRecord(w.keyboard(), 3).channel, 4);
    EXPECT_EQ(keyboardRecord(w.keyboard(), controlCode::kOctUp).messageKind,
              uint8_t(MessageKind::ControlChange));
    EXPECT_EQ(keyboardRecord(w.keyboard(), 10).number, uint8_t(58)); // cancelled: untouched

    // Saved but not the default.
    EXPECT_EQ(marker(p, 3), "o");
    EXPECT_EQ(marker(p, map.ctlOctUp), "o");
    EXPECT_EQ(marker(p, 10), "");
    EXPECT_FALSE(p.button("fullAssign53").isEnabled());
    EXPECT_EQ(p.picture().octaveMarker().getText(), "x");
}

TEST(AssignmentsPanel, CancelCopyAndPaste)
{
    Window w{"Tova37"};
    w.connect();
    auto& p = page(w);
    const size_t before = w.keyboard().requestLog.size();

    pick(p, 3);
    choose(p.numberList(), 40);
    click(p.button("fullAssign54")); // cancel
    EXPECT_EQ(p.table()[3].number, 51);
    EXPECT_EQ(p.numberList().getSelectedItemIndex(), 51);
    EXPECT_EQ(marker(p, 3), "");

    // Copy remembers the control, not its values: the paste takes key 3 as it is then.
    click(p.button("fullAssign55"));
    choose(p.numberList(), 70);
    choose(p.initialValueList(), 1);
    pick(p, 10);
    EXPECT_TRUE(p.button("fullAssign56").isEnabled());
    click(p.button("fullAssign56"));
    EXPECT_EQ(p.table()[10].number, 70);
    EXPECT_EQ(p.table()[10].initialValue, 1);
    EXPECT_EQ(p.numberList().getSelectedItemIndex(), 70);
    EXPECT_EQ(marker(p, 10), kBullet);

    // Cancelling key 10 leaves key 3's edit waiting: Save stays offered, Cancel has nothing left.
    click(p.button("fullAssign54"));
    EXPECT_EQ(marker(p, 10), "");
    EXPECT_EQ(marker(p, 3), kBullet);
    EXPECT_TRUE(p.button("fullAssign53").isEnabled());
    EXPECT_FALSE(p.button("fullAssign54").isEnabled());
    EXPECT_TRUE(writesSince(w.keyboard(), before).empty());
}

// "Reset selected to default" saves every modified control, not only the selected one.
TEST(AssignmentsPanel, ResetSelectedSavesEveryModifiedControl)
{
    Window w{"Tova37"};
    setKeyboardRecord(w.keyboard(), 2,
                      []
                      {
                          auto r = defaultAssignment(2);
                          r.number = 90;
                          return r;
                      }());
    w.connect();
    auto& p = page(w);
    EXPECT_EQ(marker(p, 2), "o");
    const size_t before = w.keyboard().requestLog.size();

    pick(p, 20);
    choose(p.numberList(), 21);
    pick(p, 2);
    click(p.button("fullAssign51"));
    w.settle();
    const std::vector<int> expected{2, 20};
    EXPECT_EQ(writtenCodes(w.keyboard(), before), expected);
    EXPECT_EQ(keyboardRecord(w.keyboard(), 2), defaultAssignment(2));
    EXPECT_EQ(marker(p, 2), "");
    EXPECT_EQ(marker(p, 20), "o");
}

// "Reset all to default" writes the global word and then every assignment in the keyboard's
// order, without asking; the keyboard then holds the defaults and no marker is left.
TEST(AssignmentsPanel, ResetAllWritesEveryRegisterInOrder)
{
    Window w{"Tova37"};
    auto r = defaultAssignment(9);
    r.number = 100;
    setKeyboardRecord(w.keyboard(), 9, r);
    setKeyboardValue(w.keyboard(), Kind::MidiConfig, 0x1F3);
    w.connect();
    auto& p = page(w);
    EXPECT_EQ(marker(p, 9), "o");
    pick(p, 9);

    const size_t before = w.keyboard().requestLog.size();
    click(p.button("resetDefaultButton"));
    w.settle();
    std::vector<int> expected;
    for (int k = 0; k < 37; ++k)
        expected.push_back(k);
    for (int c :
         {controlCode::kPitchMinus, controlCode::kPitchPlus, controlCode::kMod, controlCode::kOctUp,
          controlCode::kOctDown, controlCode::kSustain, controlCode::kSustainPedal, controlCode::kExprPedal})
        expected.push_back(c);
    EXPECT_EQ(writtenCodes(w.keyboard(), before), expected);
    const auto writes = writesSince(w.keyboard(), before);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front().index, keyboardRegister(w.keyboard(), Kind::MidiConfig));
    EXPECT_EQ(keyboardRecord(w.keyboard(), 9), defaultAssignment(9));
    EXPECT_EQ(marker(p, 9), "");
    EXPECT_EQ(p.selectedControlIndex(), AssignmentsClass::kNone);
    EXPECT_FALSE(p.picture().buttonFor(9)->selected);
    EXPECT_TRUE(w.boxes.empty());
}

// The labels under the slider follow its thumbs.
TEST(AssignmentsPanel, RangeLabelsFollowTheThumbs)
{
    Window w{"Tova37"};
    w.connect();
    auto& p = page(w);
    pick(p, 0);
    auto& s = p.rangeSlider();
    s.setMinAndMaxValues(30.0, 90.0, juce::sendNotificationSync);
    EXPECT_EQ(p.table()[0].minValue, 30);
    EXPECT_EQ(p.table()[0].maxValue, 90);
    EXPECT_EQ(p.rangeLabel(false).getText(), "Min: 030");
    EXPECT_EQ(p.rangeLabel(false).getX(), s.getX() + int(s.getPositionOfValue(30.0)) + 10);
    EXPECT_EQ(p.rangeLabel(true).getRight(), s.getX() + int(s.getPositionOfValue(90.0)) - 10);
}

// An invalid record stops the save before anything is written: a Mod pad the keyboard holds
// with its minimum above its maximum, edited and saved together with a valid key.
TEST(AssignmentsPanel, InvalidRecordStopsTheSave)
{
    Window w{"Tova37"};
    auto reversed = defaultAssignment(controlCode::kMod);
    reversed.minValue = 100;
    reversed.maxValue = 20;
    setKeyboardRecord(w.keyboard(), controlCode::kMod, reversed);
    w.connect();
    auto& p = page(w);
    const int mod = w.controller.map().ctlMod;
    pick(p, 5);
    choose(p.numberList(), 50);
    pick(p, mod);
    choose(p.numberList(), 7);
    const size_t before = w.keyboard().requestLog.size();
    click(p.button("fullAssign53"));
    w.settle();
    EXPECT_TRUE(writesSince(w.keyboard(), before).empty());
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0].icon, MessageIcon::Warning);
    EXPECT_EQ(w.boxes[0].title, "Tova37 Assign Error");
    EXPECT_EQ(w.boxes[0].text, "Min value is higher than Max value");
    EXPECT_EQ(p.table()[5].number, 50);
    EXPECT_EQ(marker(p, 5), kBullet);
}

// A write the keyboard refuses: the table, the image, the marker and the editors show what the
// keyboard holds; another control's unsaved edit that the stopped save never reached is kept.
TEST(AssignmentsPanel, RefusedWriteShowsWhatTheKeyboardHolds)
{
    Window w{"Tova37"};
    w.connect();
    auto& p = page(w);
    pick(p, 6);
    choose(p.numberList(), 20);
    pick(p, 4);
    choose(p.numberList(), 99);
    w.keyboard().faults.errorStatus = 3;
    click(p.button("fullAssign53"));
    w.settle();

    EXPECT_EQ(keyboardRecord(w.keyboard(), 4).number, 52);
    EXPECT_EQ(p.table()[4].number, 52);
    EXPECT_EQ(p.numberList().getSelectedItemIndex(), 52);
    EXPECT_EQ(marker(p, 4), "");
    const int reg = w.controller.map().assignRegister(4);
    EXPECT_EQ(w.controller.registerImage[size_t(reg)][0], packAssignment(defaultAssignment(4))[0]);

    EXPECT_EQ(keyboardRecord(w.keyboard(), 6).number, 54);
    EXPECT_EQ(p.table()[6].number, 20);
    EXPECT_EQ(marker(p, 6), kBullet);
    EXPECT_TRUE(p.button("fullAssign53").isEnabled());

    // Saving again writes what was left.
    const size_t before = w.keyboard().requestLog.size();
    click(p.button("fullAssign53"));
    w.settle();
    EXPECT_EQ(writtenCodes(w.keyboard(), before), std::vector<int>{6});
    EXPECT_EQ(keyboardRecord(w.keyboard(), 6).number, 20);
}

// A global option changed while the keyboard is busy reading waits, and goes out once it is free.
TEST(AssignmentsPanel, WritesWaitForABusyKeyboard)
{
    Window w{"Tova37"};
    w.connect();
    auto& p = page(w);
    w.keyboard().faults.lateReplies = 1; // the read stays open
    click(p.button("readParamsFromTova"));
    ASSERT_TRUE(w.controller.isBusy());
    const size_t before = w.keyboard().requestLog.size();
    toggle(p.transposeToggle());
    EXPECT_EQ(midiConfigWrites(w.keyboard(), before), 0);
    EXPECT_FALSE(p.pendingRegisterWrites().empty());

    w.sims->deliverPending();
    for (auto& reply : w.keyboard().releaseLate())
        juce::ignoreUnused(reply);
    w.keyboard().faults.lateReplies = 0;
    w.ticks(4); // the held reply times out; the read goes on and ends
    ASSERT_FALSE(w.controller.isBusy());
    p.retryExpired();
    w.settle();
    EXPECT_EQ(midiConfigWrites(w.keyboard(), before), 1);
    EXPECT_EQ((keyboardValue(w.keyboard(), Kind::MidiConfig) >> 8) & 1u, 1u);
}

// A refused global options word puts the controls back to what the keyboard holds.
TEST(AssignmentsPanel, RefusedMidiConfigRestoresTheGlobalControls)
{
    Window w{"Tova37"};
    w.connect();
    auto& p = page(w);
    const uint32_t held = keyboardValue(w.keyboard(), Kind::MidiConfig);
    const int type = p.aftertouchTypeList().getSelectedItemIndex();
    w.keyboard().faults.errorStatus = 3;
    choose(p.aftertouchTypeList(), type == 2 ? 1 : 2);
    w.settle();
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::MidiConfig), held);
    EXPECT_EQ(p.aftertouchTypeList().getSelectedItemIndex(), type);
    EXPECT_EQ(w.controller.registerImage[w.controller.map().regMidiConfig][0], held);

    // Accepted: the keyboard and the image hold the new word.
    choose(p.aftertouchTypeList(), 0);
    w.settle();
    EXPECT_EQ((keyboardValue(w.keyboard(), Kind::MidiConfig) >> 4) & 0xF, 0u);
    EXPECT_FALSE(p.firstAftertouchList().isEnabled()); // no aftertouch, nothing to start from
}

// "Global MIDI channel": nothing selected writes every control whose channel differs (OCT+,
// OCT-, SUSTAIN only when they send something); with a selection the table changes, unwritten.
TEST(AssignmentsPanel, GlobalChannelWithAndWithoutSelection)
{
    Window w{"Tova37"};
    w.connect();
    auto& p = page(w);
    const auto& map = w.controller.map();
    ASSERT_TRUE(p.globalChannelToggle().getToggleState());

    size_t before = w.keyboard().requestLog.size();
    choose(p.channelList(), 4);
    w.settle();
    auto codes = writtenCodes(w.keyboard(), before);
    // Keys and pads, SUSTAIN (OCT+/OCT- send nothing), then the sustain and expression pedals.
    std::vector<int> expected;
    for (int k = 0; k < 37; ++k)
        expected.push_back(k);
    for (int c : {controlCode::kPitchMinus, controlCode::kPitchPlus, controlCode::kMod, controlCode::kSustain,
                  controlCode::kSustainPedal, controlCode::kExprPedal})
        expected.push_back(c);
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(keyboardRecord(w.keyboard(), 0).channel, 4);
    EXPECT_EQ(keyboardRecord(w.keyboard(), controlCode::kOctUp).channel, 0);
    for (int c = 0; c < map.controlCount; ++c)
        EXPECT_FALSE(p.isModified(c)) << c;

    before = w.keyboard().requestLog.size();
    pick(p, 0);
    choose(p.channelList(), 9);
    w.settle();
    EXPECT_TRUE(writesSince(w.keyboard(), before).empty());
    EXPECT_EQ(p.table()[30].channel, 9);
    EXPECT_EQ(marker(p, 30), kBullet);
    click(p.button("fullAssign53"));
    w.settle();
    EXPECT_EQ(writtenCodes(w.keyboard(), before).size(), expected.size());
    EXPECT_EQ(keyboardRecord(w.keyboard(), 30).channel, 9);
}

// "Global velocity curves": keys sending notes or controllers follow; buttons and pedals never.
TEST(AssignmentsPanel, GlobalCurveWithAndWithoutSelection)
{
    Window w{"Tova25"};
    int shownCurve = -1;
    w.connect();
    auto& p = page(w);
    p.curves.showKeyCurve = [&](int curve) { shownCurve = curve; };
    ASSERT_TRUE(p.globalCurveToggle().getToggleState());

    size_t before = w.keyboard().requestLog.size();
    choose(p.curveList(), 1);
    w.settle();
    std::vector<int> keys;
    for (int k = 0; k < 25; ++k)
        keys.push_back(k);
    EXPECT_EQ(writtenCodes(w.keyboard(), before), keys);
    EXPECT_EQ(keyboardRecord(w.keyboard(), 7).curve, 1);
    EXPECT_EQ(keyboardRecord(w.keyboard(), controlCode::kMod).curve, kCurveLinear);
    EXPECT_EQ(shownCurve, 1);

    // With a selection and the option off, only that key changes, unwritten.
    toggle(p.globalCurveToggle());
    pick(p, 7);
    before = w.keyboard().requestLog.size();
    choose(p.curveList(), kCurveOnOff);
    w.settle();
    EXPECT_TRUE(writesSince(w.keyboard(), before).empty());
    EXPECT_EQ(p.table()[7].curve, kCurveOnOff);
    EXPECT_EQ(p.table()[8].curve, 1);
    EXPECT_EQ(p.rangeLabel(false).getText(), "Use On/Off Velocity curve to setup range");
    EXPECT_FALSE(p.rangeSlider().isEnabled());
}

// Transpose takes OCT+, OCT- and SUSTAIN: it is refused while one is not at its default, and
// switched off (and written) when one is changed while it is on.
TEST(AssignmentsPanel, TransposeNeedsTheButtonsAtTheirDefaults)
{
    Window w{"Tova37"};
    w.connect();
    auto& p = page(w);
    const auto& map = w.controller.map();

    size_t before = w.keyboard().requestLog.size();
    toggle(p.transposeToggle());
    w.settle();
    EXPECT_TRUE(p.transposeToggle().getToggleState());
    EXPECT_TRUE(p.picture().isTransposeShown());
    EXPECT_EQ(midiConfigWrites(w.keyboard(), before), 1);
    EXPECT_EQ((keyboardValue(w.keyboard(), Kind::MidiConfig) >> 8) & 1u, 1u);

    // Changing OCT+ while transpose is on turns it off and writes the word at once.
    before = w.keyboard().requestLog.size();
    pick(p, map.ctlOctUp);
    choose(p.messageList(), int(MessageKind::ControlChange));
    w.settle();
    EXPECT_FALSE(p.transposeToggle().getToggleState());
    EXPECT_FALSE(p.picture().isTransposeShown());
    EXPECT_EQ(midiConfigWrites(w.keyboard(), before), 1);
    EXPECT_EQ((keyboardValue(w.keyboard(), Kind::MidiConfig) >> 8) & 1u, 0u);

    // Enabling it again is refused with the notice; nothing is written.
    before = w.keyboard().requestLog.size();
    toggle(p.transposeToggle());
    w.settle();
    EXPECT_FALSE(p.transposeToggle().getToggleState());
    EXPECT_EQ(midiConfigWrites(w.keyboard(), before), 0);
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0].icon, MessageIcon::Info);
    EXPECT_EQ(w.boxes[0].title, "Tova Info");
    EXPECT_EQ(w.boxes[0].text, juce::String(kTransposeRefused));
}

// What each firmware generation offers.
TEST(AssignmentsPanel, ControlsFollowTheFirmwareLevel)
{
    struct Case
    {
        const char* simulated;
        bool full, startValue, pitch, pedals;
        const char* follows;
    };
    const Case cases[] = {
        {"Tova37,fw=1.1", false, false, false, true, "AT follows Vel. curve"},
        {"Tova37,fw=1.2", true, false, false, true, "AT follows Vel. curve"},
        {"Tova37,fw=1.3", true, true, false, true, "AT follows Vel. curve"},
        {"Tova37,fw=2.0", true, true, true, true, "AT follows Vel. curve"},
        {"Tova37,fw=2.1", true, true, true, true, "AT follows User curve"},
        {"Tova Air 37 BLE", true, true, true, false, "AT follows User curve"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.simulated);
        Window w{c.simulated};
        w.connect();
        auto& p = page(w);
        auto shown = [&](const char* name)
        {
            auto* x = child(p, name);
            return x != nullptr && x->isVisible();
        };
        EXPECT_EQ(shown("fullAssign223"), c.full);
        EXPECT_EQ(shown("fullAssign53"), c.full);
        EXPECT_EQ(shown("midiChannelSegmentComboBox"), !c.full);
        EXPECT_EQ(shown("moreAssignLaterLabel"), !c.full);
        EXPECT_TRUE(shown("resetDefaultButton"));
        EXPECT_TRUE(shown("new viewport"));
        if (c.full)
        {
            EXPECT_EQ(shown("fullAssign208"), c.startValue);
            EXPECT_EQ(shown("fullAssign207"), c.startValue);
        }
        EXPECT_EQ(p.pitchFunctionsToggle().isEnabled(), c.pitch);
        EXPECT_EQ(p.aftertouchFollowsToggle().getButtonText(), c.follows);
        auto* pedal = p.picture().findChildWithID("keyButtonAnaPedal");
        ASSERT_NE(pedal, nullptr);
        EXPECT_EQ(pedal->isVisible(), c.pedals);
        p.picture().buttonClicked(dynamic_cast<juce::Button*>(pedal)); // never selects where not shown
        EXPECT_EQ(p.selectedControlIndex(),
                  c.pedals ? int(w.controller.map().ctlExprPedal) : AssignmentsClass::kNone);
        p.picture().deselectAll();
        EXPECT_EQ(p.picture().getWidth(), c.pedals ? 1610 : 1250);

        // Read all: the global word, then (1.2 on) every assignment in the keyboard's order.
        const size_t before = w.keyboard().requestLog.size();
        click(p.button("readParamsFromTova"));
        w.settle();
        const size_t reads = w.keyboard().requestLog.size() - before;
        const size_t assignments = 37 + 6 + (c.pedals ? 2 : 0);
        EXPECT_EQ(reads, c.full ? 1 + assignments : 1u);
    }
}

// The old firmware's only MIDI setting is the global channel: it goes out in the global word.
TEST(AssignmentsPanel, OldFirmwareWritesTheGlobalChannel)
{
    Window w{"Tova37,fw=1.1"};
    w.connect();
    auto& p = page(w);
    choose(p.globalChannelList(), 6);
    w.settle();
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::MidiConfig) & 0xFu, 6u);
}

// The Pitch layer needs firmware 2.0 and the option.
TEST(AssignmentsPanel, PitchLayerNeedsFirmwareAndOption)
{
    Window w{"Tova25,fw=2.0"};
    w.connect();
    auto& p = page(w);
    EXPECT_FALSE(p.picture().isPitchLayerShown());
    toggle(p.pitchFunctionsToggle());
    w.settle();
    EXPECT_TRUE(p.picture().isPitchLayerShown());
    EXPECT_EQ((keyboardValue(w.keyboard(), Kind::MidiConfig) >> 11) & 1u, 1u);
}

// After a full read the global options say whether every control shares key 0's channel and
// every key its curve.
TEST(AssignmentsPanel, GlobalOptionsAreDerivedAfterAFullRead)
{
    Window w{"Tova37"};
    auto r = defaultAssignment(5);
    r.channel = 3;
    r.curve = 2;
    setKeyboardRecord(w.keyboard(), 5, r);
    w.connect();
    auto& p = page(w);
    p.fullReadFinished();
    EXPECT_FALSE(p.globalChannelToggle().getToggleState());
    EXPECT_FALSE(p.channelList().isEnabled());
    EXPECT_FALSE(p.globalCurveToggle().getToggleState());
    EXPECT_EQ(p.deriveGlobalCurveOption(), -1);
    EXPECT_EQ(p.curveList().getSelectedItemIndex(), w.controller.map().defaultCurveIndex);
    EXPECT_EQ(marker(p, 5), "o");

    // A note-free control does not count: OCT+ on another channel sends nothing.
    Window v{"Tova37"};
    auto oct = defaultAssignment(controlCode::kOctUp);
    oct.channel = 7;
    setKeyboardRecord(v.keyboard(), controlCode::kOctUp, oct);
    v.connect();
    page(v).fullReadFinished();
    EXPECT_TRUE(page(v).globalChannelToggle().getToggleState());
    EXPECT_TRUE(page(v).globalCurveToggle().getToggleState());
}

// The keyboard's answer to an all-assignments reset: a refusal is reported with its text; a
// success turns both global options on and reads everything back.
TEST(AssignmentsPanel, AssignmentsResetResult)
{
    Window w{"Tova37"};
    w.connect();
    auto& p = page(w);
    toggle(p.globalChannelToggle());
    p.assignmentsResetResult(3);
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0].title, "Tova37 Error");
    EXPECT_TRUE(w.boxes[0].text.startsWith("[Reset all assignments]\n\n"));
    EXPECT_FALSE(p.globalChannelToggle().getToggleState());

    const size_t before = w.keyboard().requestLog.size();
    p.assignmentsResetResult(0);
    w.settle();
    EXPECT_TRUE(p.globalChannelToggle().getToggleState());
    EXPECT_TRUE(p.globalCurveToggle().getToggleState());
    EXPECT_EQ(w.keyboard().requestLog.size() - before, size_t(1 + 37 + 8)); // the word and every assignment
}

// The curves page is told which key curve to show, or the aftertouch-follows state while it
// edits the aftertouch curve.
TEST(AssignmentsPanel, CurvesPageIsKeptInStep)
{
    Window w{"Tova37"};
    w.connect();
    auto& p = page(w);
    bool editingAftertouch = false;
    int keyCurve = -1, follows = -1;
    p.curves.editingAftertouchCurve = [&] { return editingAftertouch; };
    p.curves.showKeyCurve = [&](int curve) { keyCurve = curve; };
    p.curves.showAftertouchFollows = [&](int f) { follows = f; };

    choose(p.curveList(), 2);
    w.settle();
    EXPECT_EQ(keyCurve, 2);
    editingAftertouch = true;
    const bool before = p.aftertouchFollowsToggle().getToggleState();
    toggle(p.aftertouchFollowsToggle());
    w.settle();
    EXPECT_EQ(follows, before ? 0 : 1);
}

// Editor rules through the page: a note on OCT+ is a single velocity from 0, Linear, "Min".
TEST(AssignmentsPanel, EditorRulesApplyToTheSelectedControl)
{
    Window w{"Tova37"};
    w.connect();
    auto& p = page(w);
    const auto& map = w.controller.map();

    pick(p, map.ctlOctUp);
    EXPECT_EQ(p.modeList().getItemText(0), "Switch");
    EXPECT_FALSE(p.messageList().isItemEnabled(5)); // "Pitch +" on a switch control
    choose(p.messageList(), int(MessageKind::Note));
    const auto& r = p.table()[size_t(map.ctlOctUp)];
    EXPECT_EQ(r.minValue, 0);
    EXPECT_EQ(r.curve, kCurveLinear);
    EXPECT_EQ(r.initialValue, 0);
    EXPECT_EQ(p.sliderGroupLabel().getText(), "Note velocity");
    EXPECT_FALSE(p.curveList().isEnabled());
    EXPECT_FALSE(p.initialValueList().isEnabled());
    EXPECT_EQ(p.rangeLabel(false).getText(), "Single velocity: 127");

    pick(p, 0);
    EXPECT_EQ(p.modeList().getItemText(0), "Single");
    choose(p.messageList(), int(MessageKind::PitchPlus));
    EXPECT_EQ(p.table()[0].mode, 1);
    EXPECT_EQ(p.table()[0].number, 0);
    EXPECT_FALSE(p.numberList().isEnabled());
    EXPECT_FALSE(p.rangeSlider().isEnabled());
    EXPECT_EQ(p.messagePatternLabel().getText(), "E0 lv hv (lv/hv= low/high value)");
}

} // namespace tova::test
