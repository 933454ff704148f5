// The Velocity Curves panel against simulated keyboards: strokes drawn with synthesised mouse
// events and the curve registers the keyboard receives, the on/off cursor, both modes and the
// firmware generations.

#include "PanelTestSupport.h"
#include "core/CurveText.h"
#include "panels/VelocityCurvesClass.h"

namespace tova::test
{

namespace
{

using Kind = sim::RegisterKind;

VelocityCurvesClass& curves(Window& w)
{
    auto* panel = w.content->getCurvesPanel();
    EXPECT_NE(panel, nullptr);
    return *panel;
}

// The keyboard's own register of a kind and element (user curve 0-3).
int keyboardRegisterOf(const sim::KeyboardSimulator& keyboard, Kind kind, int element = 0)
{
    const auto layout = sim::buildBankLayout(keyboard.model());
    for (size_t r = 0; r < layout.size(); ++r)
        if (layout[r].kind == kind && (kind != Kind::UserCurve || layout[r].element == element))
            return int(r);
    ADD_FAILURE() << "the keyboard has no register of kind " << int(kind);
    return -1;
}

Curve keyboardCurve(const sim::KeyboardSimulator& keyboard, Kind kind, int element = 0)
{
    const auto words = keyboard.registerWords(keyboardRegisterOf(keyboard, kind, element));
    return unpackCurve(words.data(), int(words.size()));
}

void setKeyboardCurve(sim::KeyboardSimulator& keyboard, Kind kind, int element, const Curve& curve)
{
    const auto packed = packCurve(curve);
    keyboard.setRegisterWords(keyboardRegisterOf(keyboard, kind, element), {packed.begin(), packed.end()});
}

juce::MouseEvent mouseAt(juce::Component& c, juce::Point<int> at, juce::Point<int> down, bool dragged,
                         int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
                            juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                            0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down.toFloat(), now, clicks, dragged);
}

// A user's stroke: pressed at the first position, dragged through every one (the first drag
// event comes as soon as the mouse moves, still in the cell it was pressed in), released at the
// last.
void stroke(juce::Component& c, const std::vector<juce::Point<int>>& path)
{
    const auto down = path.front();
    c.mouseDown(mouseAt(c, down, down, false));
    if (path.size() > 1)
        for (const auto& at : path)
            c.mouseDrag(mouseAt(c, at, down, true));
    c.mouseUp(mouseAt(c, path.back(), down, path.size() > 1));
}

// The centre of a grid cell in the editor's coordinates.
juce::Point<int> cell(int column, int row)
{
    return {143 + 4 * column + 1, 9 + 4 * row + 1};
}

// A drag of the cursor's handle by dy pixels.
void dragCursor(OnOffCurveDragComponent& cursor, int dy)
{
    const juce::Point<int> handle{598, 26};
    cursor.mouseDown(mouseAt(cursor, handle, handle, false));
    cursor.mouseDrag(mouseAt(cursor, handle.translated(0, dy), handle, true));
    cursor.mouseUp(mouseAt(cursor, handle.translated(0, dy), handle, true));
}

// Columns 0 and 8 drawn at rows 0 and 80: the gaps are halved towards the right-hand neighbour.
Curve twoPointStrokeCurve()
{
    const int rows[] = {0, 15, 20, 35, 40, 55, 60, 75, 80};
    Curve c;
    for (int i = 0; i < kCurvePoints; ++i)
        c[size_t(i)] = uint8_t(127 - (i < 9 ? rows[i] : 80));
    return c;
}

// The Assignments tab's "Global velocity curves", as a user's click leaves it.
void globalCurves(Window& w, bool on)
{
    auto& option = w.content->getAssignmentsPanel()->globalCurveToggle();
    if (option.getToggleState() != on)
        option.setToggleState(on, juce::sendNotificationSync);
    w.settle();
}

} // namespace

TEST(CurvesPanel, DefaultsFollowTheModelsDefaultCurve)
{
    struct Case
    {
        const char* simulated;
        const char* item;
        const char* hint;
    };
    const Case cases[] = {
        {"Tova37", "User curve 2", "Swipe your finger to draw the velocity curve"}, // 37-key USB, bl 1.6
        {"Tova Air 37 USB", "Linear curve", "This curve is not editable"},
        {"Tova37,bl=2.1", "Linear curve", "This curve is not editable"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.simulated);
        Window w{c.simulated};
        w.connect();
        auto& panel = curves(w);
        panel.resetAll();
        w.settle();
        EXPECT_EQ(panel.curveCombo().getText(), c.item);
        EXPECT_EQ(panel.hint().getText(), c.hint);
        EXPECT_EQ(panel.modeCombo().getText(), "Edit keys curve");
        EXPECT_FALSE(panel.resetThisButton().isEnabled());
        EXPECT_FALSE(panel.cursor().isVisible());
    }
}

// Up to 1.1 one register selects the curve; from 1.2 the on/off value has a register and its
// cursor; from 2.1 the aftertouch curve can be chosen.
TEST(CurvesPanel, FirmwareGenerations)
{
    struct Case
    {
        const char* simulated;
        bool modeEnabled;
        bool cursorOnOnOff;
        bool selectionWritesIndex;
    };
    const Case cases[] = {
        {"Tova37,fw=1.1", false, false, true},
        {"Tova37,fw=1.2", false, true, false},
        {"Tova37,fw=2.0", false, true, false},
        {"Tova37,fw=2.1", true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.simulated);
        Window w{c.simulated};
        w.connect();
        auto& panel = curves(w);
        globalCurves(w, false);
        EXPECT_EQ(panel.modeCombo().isEnabled(), c.modeEnabled);
        EXPECT_EQ(panel.modeCombo().getSelectedItemIndex(), 0);

        const size_t before = w.keyboard().requestLog.size();
        panel.curveCombo().setSelectedItemIndex(kOnOffSlot, juce::sendNotificationSync);
        w.settle();
        EXPECT_EQ(panel.cursor().isVisible(), c.cursorOnOnOff);
        EXPECT_EQ(panel.hint().getText(),
                  c.cursorOnOnOff ? "Drag the cursor to set ON/OFF value" : "This curve is not editable");

        const auto writes = writesSince(w.keyboard(), before);
        if (c.selectionWritesIndex)
        {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0].index, keyboardRegister(w.keyboard(), Kind::VelocityCurveIndex));
            EXPECT_EQ(keyboardValue(w.keyboard(), Kind::VelocityCurveIndex), uint32_t(kOnOffSlot));
        }
        else
        {
            // "Global velocity curves" is off: the choice changes no key.
            EXPECT_TRUE(writes.empty());
        }
        EXPECT_TRUE(w.boxes.empty());
    }
}

TEST(CurvesPanel, StrokeIsWrittenAfterTheDelay)
{
    Window w{"Tova37"};
    w.connect();
    auto& panel = curves(w);
    panel.selectCurve(0);
    ASSERT_EQ(panel.hint().getText(), "Swipe your finger to draw the velocity curve");

    const size_t before = w.keyboard().requestLog.size();
    stroke(panel.editor(), {cell(0, 0), cell(8, 80)});
    w.settle();
    EXPECT_EQ(panel.curves().curve(CurveMode::Keys, 0), twoPointStrokeCurve());
    EXPECT_TRUE(panel.editor().isSmooth());
    EXPECT_TRUE(panel.resetThisButton().isEnabled());
    // Nothing goes out before the delay.
    EXPECT_TRUE(panel.editor().isWritePending());
    EXPECT_TRUE(writesSince(w.keyboard(), before).empty());

    panel.editor().writeDelayExpired();
    w.settle();
    const auto writes = writesSince(w.keyboard(), before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, keyboardRegisterOf(w.keyboard(), Kind::UserCurve, 0));
    EXPECT_EQ(keyboardCurve(w.keyboard(), Kind::UserCurve, 0), twoPointStrokeCurve());
    EXPECT_FALSE(panel.editor().isModified());
    EXPECT_TRUE(w.boxes.empty());
}

// A curve drawn and then left for another one within the delay is still written, to its own
// register.
TEST(CurvesPanel, SwitchingCurveWithinTheDelayWritesTheDrawnOne)
{
    Window w{"Tova37"};
    w.connect();
    auto& panel = curves(w);
    globalCurves(w, false);
    panel.selectCurve(2);
    const size_t before = w.keyboard().requestLog.size();
    stroke(panel.editor(), {cell(0, 0), cell(8, 80)});
    panel.curveCombo().setSelectedItemIndex(3, juce::sendNotificationSync);
    w.settle();
    panel.editor().writeDelayExpired();
    w.settle();
    const auto writes = writesSince(w.keyboard(), before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, keyboardRegisterOf(w.keyboard(), Kind::UserCurve, 2));
    EXPECT_EQ(keyboardCurve(w.keyboard(), Kind::UserCurve, 2), twoPointStrokeCurve());
    EXPECT_EQ(keyboardCurve(w.keyboard(), Kind::UserCurve, 3), defaultUserCurve(3));
}

// Strokes that set no point keep the curve on screen and write nothing; presses on a curve that
// cannot be drawn start no stroke.
TEST(CurvesPanel, StrokesThatDrawNothingChangeNothing)
{
    Window w{"Tova37"};
    w.connect();
    auto& panel = curves(w);
    panel.selectCurve(1);
    const auto before = panel.curves().curve(CurveMode::Keys, 1);
    const size_t requests = w.keyboard().requestLog.size();

    const std::vector<std::vector<juce::Point<int>>> strokes = {
        {cell(10, 10)},                      // a click
        {{700, 100}, {760, 200}},            // pressed and dragged beyond the right edge
        {{656, 100}, {660, 40}, {900, 300}}, // x 656 is already outside the grid
    };
    for (const auto& s : strokes)
    {
        stroke(panel.editor(), s);
        EXPECT_EQ(panel.curves().curve(CurveMode::Keys, 1), before);
        EXPECT_TRUE(panel.editor().isShown());
        EXPECT_FALSE(panel.editor().isWritePending());
    }

    panel.selectCurve(kLinearSlot);
    stroke(panel.editor(), {cell(0, 0), cell(100, 100)});
    EXPECT_EQ(panel.curves().curve(CurveMode::Keys, kLinearSlot), linearCurve());
    EXPECT_TRUE(panel.editor().isShown());
    EXPECT_FALSE(panel.editor().isWritePending());
    w.settle();
    EXPECT_TRUE(writesSince(w.keyboard(), requests).empty());
}

TEST(CurvesPanel, RightEdgeOfTheGridIsColumn127)
{
    Window w{"Tova37"};
    w.connect();
    auto& panel = curves(w);
    panel.selectCurve(0);
    stroke(panel.editor(), {{655, 9 + 4 * 20}, {656, 9 + 4 * 40}, {700, 9 + 4 * 90}});
    // Only x 655 drew (column 127, row 20): every column takes that row.
    EXPECT_EQ(panel.curves().curve(CurveMode::Keys, 0), onOffCurve(107));
}

// A refused write leaves the keyboard's curve in the slot, on screen and in the register image.
TEST(CurvesPanel, RefusedWriteShowsTheKeyboardsCurve)
{
    Window w{"Tova37"};
    Curve held = linearCurve();
    held[5] = 77;
    setKeyboardCurve(w.keyboard(), Kind::UserCurve, 0, held);
    w.connect();
    auto& panel = curves(w);
    panel.selectCurve(0);
    ASSERT_EQ(panel.curves().curve(CurveMode::Keys, 0), held);

    w.keyboard().faults.errorStatus = 3;
    stroke(panel.editor(), {cell(0, 0), cell(8, 80)});
    panel.editor().writeDelayExpired();
    w.settle();

    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_TRUE(w.boxes[0].title.endsWith("update error"));
    EXPECT_EQ(keyboardCurve(w.keyboard(), Kind::UserCurve, 0), held);
    EXPECT_EQ(panel.curves().curve(CurveMode::Keys, 0), held);
    const auto& map = w.controller.map();
    const auto& image = w.controller.registerImage[map.regUserCurve1];
    EXPECT_EQ(unpackCurve(image.data(), kCurveWords), held);
    EXPECT_EQ(panel.editor().rows()[5], rowOfValue(77));
}

TEST(CurvesPanel, OnOffCursorWritesOnceAfterTheLastRelease)
{
    Window w{"Tova37"};
    w.connect();
    auto& panel = curves(w);
    globalCurves(w, false);
    panel.curveCombo().setSelectedItemIndex(kOnOffSlot, juce::sendNotificationSync);
    auto& cursor = panel.cursor();
    ASSERT_TRUE(cursor.isVisible());
    EXPECT_EQ(cursor.valueLabel().getText(), "127");

    const size_t before = w.keyboard().requestLog.size();
    const int top = cursor.getY();
    dragCursor(cursor, 40); // ten rows down
    EXPECT_EQ(cursor.getValue(), 117);
    EXPECT_EQ(cursor.getY(), top + 40);
    EXPECT_EQ(cursor.valueLabel().getText(), "117");
    dragCursor(cursor, 2000); // far below the track: ignored
    EXPECT_EQ(cursor.getValue(), 117);
    dragCursor(cursor, 4 * 117); // the lowest position
    EXPECT_EQ(cursor.getValue(), 1);
    EXPECT_EQ(cursor.valueLabel().getText(), "001");
    EXPECT_EQ(panel.curves().curve(CurveMode::Keys, kOnOffSlot), onOffCurve(1));
    w.settle();
    EXPECT_TRUE(writesSince(w.keyboard(), before).empty());

    cursor.writeDelayExpired();
    w.settle();
    const auto writes = writesSince(w.keyboard(), before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, keyboardRegister(w.keyboard(), Kind::OnOffCurveValue));
    EXPECT_EQ(writes[0].value, 1u);

    // Elsewhere the cursor waits hidden on the top row, keeping its value.
    panel.selectCurve(0);
    EXPECT_FALSE(cursor.isVisible());
    EXPECT_EQ(cursor.getY(), top);
    EXPECT_EQ(cursor.getValue(), 1);
}

TEST(CurvesPanel, RefusedOnOffWriteShowsTheKeyboardsValue)
{
    Window w{"Tova37"};
    setKeyboardValue(w.keyboard(), Kind::OnOffCurveValue, 90);
    w.connect();
    auto& panel = curves(w);
    panel.selectCurve(kOnOffSlot);
    ASSERT_EQ(panel.cursor().getValue(), 90);
    w.keyboard().faults.errorStatus = 3;
    dragCursor(panel.cursor(), 40);
    panel.cursor().writeDelayExpired();
    w.settle();
    EXPECT_EQ(panel.cursor().getValue(), 90);
    EXPECT_EQ(panel.curves().curve(CurveMode::Keys, kOnOffSlot), onOffCurve(90));
    EXPECT_EQ(w.controller.registerImage[w.controller.map().regOnOffCurveValue][0], 90u);
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::OnOffCurveValue), 90u);
}

TEST(CurvesPanel, AftertouchCurveIsDrawnAndWritten)
{
    Window w{"Tova37,fw=2.1"};
    w.connect();
    auto& panel = curves(w);
    bool follows = false;
    int followCalls = 0;
    CurveAssignmentsLink link;
    link.aftertouchFollowsCurve = [&] { return follows; };
    link.setAftertouchFollowsCurve = [&](bool on)
    {
        follows = on;
        ++followCalls;
    };
    panel.setAssignmentsLink(link);

    panel.modeCombo().setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_EQ(panel.curveCombo().getNumItems(), 2);
    EXPECT_EQ(panel.curveCombo().getText(), "After touch linear curve");
    EXPECT_EQ(panel.hint().getText(), "This curve is not editable");

    panel.curveCombo().setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_EQ(followCalls, 1);
    EXPECT_TRUE(follows);
    EXPECT_EQ(panel.hint().getText(), "Swipe your finger to draw the aftertouch curve");
    EXPECT_FALSE(panel.cursor().isVisible());

    const size_t before = w.keyboard().requestLog.size();
    stroke(panel.editor(), {cell(0, 0), cell(8, 80)});
    panel.editor().writeDelayExpired();
    w.settle();
    const auto writes = writesSince(w.keyboard(), before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, keyboardRegister(w.keyboard(), Kind::AftertouchCurve));
    EXPECT_EQ(keyboardCurve(w.keyboard(), Kind::AftertouchCurve), twoPointStrokeCurve());

    // Back to keys mode and again to aftertouch: the selection follows the AT-follows option.
    panel.modeCombo().setSelectedItemIndex(0, juce::sendNotificationSync);
    EXPECT_EQ(panel.curveCombo().getNumItems(), 6);
    panel.modeCombo().setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_EQ(panel.curveCombo().getText(), "After touch user curve");
}

// With "Global velocity curves" on, the chosen curve goes to every key through the Assignments
// tab; with it off nothing changes.
TEST(CurvesPanel, GlobalCurveChoiceReachesTheAssignments)
{
    Window w{"Tova37"};
    w.connect();
    auto& panel = curves(w);
    bool global = false;
    std::vector<int> applied;
    CurveAssignmentsLink link;
    link.globalCurvesOn = [&] { return global; };
    link.applyGlobalCurve = [&](int slot)
    {
        applied.push_back(slot);
        return std::vector<int>{};
    };
    link.sharedKeyCurve = [] { return std::optional<int>(2); };
    panel.setAssignmentsLink(link);

    panel.curveCombo().setSelectedItemIndex(2, juce::sendNotificationSync);
    EXPECT_TRUE(applied.empty());
    global = true;
    panel.curveCombo().setSelectedItemIndex(3, juce::sendNotificationSync);
    EXPECT_EQ(applied, std::vector<int>{3});

    panel.selectCurve(kLinearSlot);
    panel.synchroniseSelection();
    EXPECT_EQ(panel.selectedSlot(), 2);
    global = false;
    panel.synchroniseSelection();
    EXPECT_EQ(panel.selectedSlot(), kLinearSlot);
}

TEST(CurvesPanel, ResetAndReadAll)
{
    Window w{"Tova37,fw=2.0"};
    Curve odd = linearCurve();
    odd[0] = 9;
    for (int n = 0; n < 4; ++n)
        setKeyboardCurve(w.keyboard(), Kind::UserCurve, n, odd);
    setKeyboardValue(w.keyboard(), Kind::OnOffCurveValue, 50);
    w.connect();
    auto& panel = curves(w);
    EXPECT_EQ(panel.curves().curve(CurveMode::Keys, 3), odd);
    globalCurves(w, false); // the keys' curves are the Assignments tab's test

    const size_t before = w.keyboard().requestLog.size();
    click(panel.resetAllButton());
    w.settle();
    EXPECT_TRUE(w.boxes.empty());
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(keyboardCurve(w.keyboard(), Kind::UserCurve, n), defaultUserCurve(n)) << n;
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::OnOffCurveValue), 127u);
    EXPECT_EQ(writesSince(w.keyboard(), before).size(), 5u);

    setKeyboardCurve(w.keyboard(), Kind::UserCurve, 1, odd);
    click(panel.readAllButton());
    w.settle();
    EXPECT_EQ(panel.curves().curve(CurveMode::Keys, 1), odd);

    // "Reset this to default" after a drawing puts the slot back and writes it alone.
    panel.selectCurve(1);
    stroke(panel.editor(), {cell(0, 0), cell(8, 80)});
    ASSERT_TRUE(panel.resetThisButton().isEnabled());
    const size_t beforeReset = w.keyboard().requestLog.size();
    click(panel.resetThisButton());
    w.settle();
    EXPECT_FALSE(panel.editor().isWritePending());
    EXPECT_EQ(keyboardCurve(w.keyboard(), Kind::UserCurve, 1), defaultUserCurve(1));
    EXPECT_EQ(writesSince(w.keyboard(), beforeReset).size(), 1u);
}

TEST(CurvesPanel, ShortCurveReplyFillsWithZero)
{
    Window w{"Tova37"};
    w.connect();
    auto& panel = curves(w);
    const uint32_t words[] = {0x00020406u};
    panel.parameterReceived(w.controller.map().regUserCurve1, words, 1, 0);
    const auto& c = panel.curves().curve(CurveMode::Keys, 0);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 2);
    EXPECT_EQ(c[2], 4);
    EXPECT_EQ(c[3], 6);
    for (int i = 4; i < kCurvePoints; ++i)
        EXPECT_EQ(c[size_t(i)], 0) << i;
}

// At the size the window gives the page, the cursor's highest position passes below the combo
// boxes and the buttons sit below the grid's labels, inside the page.
TEST(CurvesPanel, LayoutFitsThePage)
{
    Window w{"Tova37"};
    w.connect();
    auto& panel = curves(w);
    panel.selectCurve(kOnOffSlot);
    panel.cursor().setValue(127);
    ASSERT_TRUE(panel.cursor().isVisible());
    const auto handle = panel.cursor().getBounds().withTrimmedLeft(575);
    EXPECT_FALSE(handle.intersects(panel.curveCombo().getBounds()));
    // The whole bar: it would take the clicks meant for the combo boxes.
    EXPECT_FALSE(panel.cursor().getBounds().intersects(panel.modeCombo().getBounds()));
    EXPECT_FALSE(panel.cursor().getBounds().intersects(panel.curveCombo().getBounds()));
    for (auto* b : {&panel.resetAllButton(), &panel.resetThisButton(), &panel.readAllButton()})
    {
        EXPECT_GE(b->getY(), panel.hint().getBottom());
        EXPECT_LE(b->getBottom(), panel.getHeight());
    }
    EXPECT_GE(panel.hint().getY(), panel.editor().getY() + 525);
}

TEST(CurvesPanel, DoubleClickClearsTheDrawingButNotTheCurve)
{
    Window w{"Tova37"};
    w.connect();
    auto& panel = curves(w);
    panel.selectCurve(0);
    auto& editor = panel.editor();
    const auto at = cell(3, 3);
    editor.mouseDoubleClick(mouseAt(editor, at, at, false, 2));
    EXPECT_FALSE(editor.isShown());
    EXPECT_EQ(editor.rows(), emptyStroke());
    EXPECT_EQ(panel.curves().curve(CurveMode::Keys, 0), defaultUserCurve(0));
    panel.selectCurve(1);
    EXPECT_TRUE(editor.isShown());
}

// Up to 1.1 the choice itself is the register: a refused choice shows the keyboard's again.
TEST(CurvesPanel, RefusedCurveChoiceShowsTheKeyboardsChoice)
{
    Window w{"Tova37,fw=1.1"};
    setKeyboardValue(w.keyboard(), Kind::VelocityCurveIndex, 2);
    w.connect();
    auto& panel = curves(w);
    panel.readAll();
    w.settle();
    ASSERT_EQ(panel.curveCombo().getText(), "User curve 3");

    w.keyboard().faults.errorStatus = 3;
    panel.curveCombo().setSelectedItemIndex(0, juce::sendNotificationSync);
    w.settle();
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(panel.curveCombo().getText(), "User curve 3");
    EXPECT_EQ(w.controller.registerImage[w.controller.map().regVelocityCurveIndex][0], 2u);
    EXPECT_EQ(keyboardValue(w.keyboard(), Kind::VelocityCurveIndex), 2u);
}

} // namespace tova::test
