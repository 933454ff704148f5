/*
 * Checks the curve rules that depend on the firmware. These cover the curves the store starts with
 * and the slot writes it accepts, the hint and cursor for each selected slot, and the registers
 * read or reset for curves. It also checks printing a curve as text and reading it back. Every
 * case builds its KeyboardFeatures through featuresFor, so only the firmware version changes
 * between cases.
 */
#include "core/CurveRules.h"
#include "TestMaps.h"
#include "core/CurveText.h"

#include <gtest/gtest.h>

using namespace tova;

namespace
{
// Fixes a 37-key USB keyboard with boot loader 1.6, so the features differ only by the firmware
// version passed in.
KeyboardFeatures featuresFor(float fw)
{
    DeviceIdentity id;
    id.keyCount = 37;
    id.isAir = false;
    id.bootLoaderVersion = 1.6f;
    id.firmwareVersion = fw;
    return features(id);
}
} // namespace

TEST(CurveStore, FactoryCurvesAndSlots)
{
    CurveStore store;
    EXPECT_EQ(store.curve(CurveMode::Keys, 1), defaultUserCurve(1));
    EXPECT_EQ(store.curve(CurveMode::Keys, kLinearSlot), linearCurve());
    EXPECT_EQ(store.curve(CurveMode::Keys, kOnOffSlot), onOffCurve(127));
    // The aftertouch user slot starts from the fourth keys curve rather than from a curve of its
    // own.
    EXPECT_EQ(store.curve(CurveMode::Aftertouch, kAftertouchUserSlot), defaultUserCurve(3));

    store.setOnOffValue(40);
    // A slot write replaces only the stored curve; defaultCurve still answers with the factory
    // curve for that slot.
    store.setCurve(CurveMode::Keys, 0, onOffCurve(3));
    store.setCurve(CurveMode::Aftertouch, 2, onOffCurve(9)); // no such slot: ignored
    // The on/off slot is built from the on/off value, so it follows setOnOffValue rather than any
    // curve written to a user slot.
    EXPECT_EQ(store.curve(CurveMode::Keys, kOnOffSlot), onOffCurve(40));
    EXPECT_EQ(store.defaultCurve(CurveMode::Keys, 0), defaultUserCurve(0));
    // Reading a slot the mode lacks, or a negative slot, gives the linear curve.
    EXPECT_EQ(store.curve(CurveMode::Aftertouch, 2), linearCurve());
    EXPECT_EQ(store.curve(CurveMode::Keys, -1), linearCurve());

    // reset puts slot 0 back to its factory curve and rebuilds the on/off curve from the value
    // given.
    store.reset(90);
    EXPECT_EQ(store.curve(CurveMode::Keys, 0), defaultUserCurve(0));
    EXPECT_EQ(store.curve(CurveMode::Keys, kOnOffSlot), onOffCurve(90));
}

TEST(CurveRules, HintAndCursorBySelection)
{
    struct Case
    {
        float fw;
        CurveMode mode;
        int slot;
        const char* hint;
        bool cursor;
    };
    // Only the on/off slot shows the cursor, and only from firmware 1.2 on; on 1.1 it is as
    // uneditable as the linear slot. A negative slot also reads as not editable.
    const Case cases[] = {
        {2.1f, CurveMode::Keys, 0, kHintDrawVelocity, false},
        {2.1f, CurveMode::Keys, 3, kHintDrawVelocity, false},
        {2.1f, CurveMode::Keys, kLinearSlot, kHintNotEditable, false},
        {2.1f, CurveMode::Keys, kOnOffSlot, kHintDragOnOff, true},
        {1.2f, CurveMode::Keys, kOnOffSlot, kHintDragOnOff, true},
        {1.1f, CurveMode::Keys, kOnOffSlot, kHintNotEditable, false},
        {2.1f, CurveMode::Aftertouch, kAftertouchLinearSlot, kHintNotEditable, false},
        {2.1f, CurveMode::Aftertouch, kAftertouchUserSlot, kHintDrawAftertouch, false},
        {2.1f, CurveMode::Keys, -1, kHintNotEditable, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.fw) + " mode " + juce::String(int(c.mode)) + " slot " +
                     juce::String(c.slot));
        const auto hint = curveHint(featuresFor(c.fw), c.mode, c.slot);
        EXPECT_STREQ(hint.text, c.hint);
        EXPECT_EQ(hint.cursorShown, c.cursor);
    }
}

TEST(CurveRules, RegisterListsByFirmware)
{
    struct Case
    {
        float fw;
        bool curveIndex, onOff, aftertouch;
    };
    // Firmware 1.1 reads the old curve index, 1.2 and 2.0 read the on/off value instead, and 2.1
    // adds the MIDI config and aftertouch curve registers at the end.
    for (const auto& c : {Case{1.1f, true, false, false}, Case{1.2f, false, true, false},
                          Case{2.0f, false, true, false}, Case{2.1f, false, true, true}})
    {
        SCOPED_TRACE(c.fw);
        const auto map = test::mapFor(37, false, 1.6f, c.fw);
        const auto f = featuresFor(c.fw);
        std::vector<int> expected;
        if (c.curveIndex)
            expected.push_back(map.regVelocityCurveIndex);
        // The four user curve registers come in slot order in every version.
        for (int r : {map.regUserCurve1, map.regUserCurve2, map.regUserCurve3, map.regUserCurve4})
            expected.push_back(r);
        if (c.onOff)
            expected.push_back(map.regOnOffCurveValue);
        if (c.aftertouch)
        {
            expected.push_back(map.regMidiConfig);
            expected.push_back(map.regAftertouchCurve);
        }
        EXPECT_EQ(curveReadList(map, f), expected);

        // Reset lists the assignments changed by the global curve after the on/off value.
        const int assign = map.assignRegister(0);
        auto reset = expected;
        if (c.onOff)
            reset.insert(std::find(reset.begin(), reset.end(), int(map.regOnOffCurveValue)) + 1, assign);
        EXPECT_EQ(curveResetList(map, f, {assign}), reset);

        // Slots count from 0, so keys slot 2 maps to the third user curve register; the linear
        // slot has no register.
        EXPECT_EQ(curveRegister(map, f, CurveMode::Keys, 2), map.regUserCurve3);
        EXPECT_EQ(curveRegister(map, f, CurveMode::Keys, kLinearSlot), kAbsent);
        EXPECT_EQ(curveRegister(map, f, CurveMode::Aftertouch, kAftertouchUserSlot),
                  c.aftertouch ? int(map.regAftertouchCurve) : int(kAbsent));
        // The reverse lookup gives the slot of a user curve register and -1 for any other
        // register.
        EXPECT_EQ(userCurveSlotOfRegister(map, map.regUserCurve4), 3);
        EXPECT_EQ(userCurveSlotOfRegister(map, map.regMidiConfig), -1);
    }
}

TEST(CurveText, PrintedCurvesReadBack)
{
    const auto text = curveToText(defaultUserCurve(2));
    // The printed curve spans 8 lines once the trailing line break is trimmed.
    EXPECT_EQ(juce::StringArray::fromLines(text.trimEnd()).size(), 8);
    Curve back = linearCurve();
    juce::String error;
    ASSERT_TRUE(curveFromText(text, back, error)) << error;
    EXPECT_EQ(back, defaultUserCurve(2));

    juce::String commas;
    // Values alternate 0 and 1, with a comma after each and a CRLF after indices 0, 5, 10 and so
    // on, so commas and both kinds of line ending must be taken as separators.
    for (int i = 0; i < kCurvePoints; ++i)
        commas << (i % 2) << (i % 5 == 0 ? ",\r\n" : ", ");
    ASSERT_TRUE(curveFromText(commas, back, error)) << error;
    // Entry 3 is 3 % 2 = 1.
    EXPECT_EQ(back[3], 1);
}

TEST(CurveText, RefusalsLeaveTheCurveAsItWas)
{
    juce::StringArray good;
    for (int i = 0; i < kCurvePoints; ++i)
        good.add("5");
    struct Case
    {
        int at;
        const char* value; // replaces value `at`; nullptr: the count is wrong instead
        const char* why;
    };
    // Only plain decimals from 0 to 127 pass: 128, a sign, a decimal point, a hex prefix and
    // leading zeros are all refused as not a number. An empty value leaves two spaces in a row
    // once joined, so the text holds 127 values and the count is refused instead.
    const Case cases[] = {{0, "128", "not a number"},  {5, "-1", "not a number"},
                          {7, "1.0", "not a number"},  {127, "0x7F", "not a number"},
                          {9, "0007", "not a number"}, {9, "", "127 given"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        auto values = good;
        values.set(c.at, c.value);
        Curve curve = linearCurve();
        juce::String error;
        EXPECT_FALSE(curveFromText(values.joinIntoString(" "), curve, error));
        EXPECT_TRUE(error.contains(c.why)) << error;
        // A refused text leaves the target curve as it was, here the linear curve it started as.
        EXPECT_EQ(curve, linearCurve());
    }
}
