/*
 * Checks the text helpers used to show MIDI settings: note names, controller names, the number
 * list offered for each message kind, the byte patterns of a message and its aftertouch, and the
 * range texts and disabled states for a selected control. Each test compares table rows against
 * one helper's output, and out-of-range inputs are expected to give an empty name or the "None"
 * and "No message" forms.
 */
#include "core/MessageNaming.h"

#include <gtest/gtest.h>

using namespace tova;

TEST(MessageNaming, NoteNames)
{
    struct Case
    {
        int note;
        const char* name;
    };
    // Octaves count from note 0: note 60 is 60 / 12 = 5, giving C5, and note 127 is 7 above 120,
    // giving G10; a name fills four characters with spaces around it, a sharp taking the first
    // space.
    const Case cases[] = {{0, " C0 "},  {11, " B0 "},  {60, " C5 "},  {61, "C#5 "},
                          {69, " A5 "}, {119, " B9 "}, {120, " C10"}, {127, " G10"}};
    for (const auto& c : cases)
        EXPECT_EQ(noteName(c.note), juce::String(c.name)) << c.note;
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ(noteName(n).length(), 4) << n;
    // Notes outside 0 to 127 give an empty string.
    EXPECT_EQ(noteName(128), juce::String());
    EXPECT_EQ(noteName(-1), juce::String());
}

TEST(MessageNaming, ControllerNames)
{
    struct Case
    {
        int number;
        const char* name;
    };
    const Case cases[] = {
        {0, "Bank Select coarse"},     {3, "Undefined"},   {7, "Volume coarse"},      {14, "Undefined"},
        {45, "Effect control 2 fine"}, {63, "Undefined"},  {64, "Hold Pedal On/Off"}, {92, "Tremulo Level"},
        {101, "RPN (coarse)"},         {119, "Undefined"}, {127, "Poly Operation"}};
    for (const auto& c : cases)
        EXPECT_EQ(controllerName(c.number), juce::String(c.name)) << c.number;

    // 67 of the 128 controller numbers have names; every other number reads "Undefined".
    int named = 0;
    for (int n = 0; n < 128; ++n)
        named += controllerName(n) != "Undefined";
    EXPECT_EQ(named, 67);
}

TEST(MessageNaming, NumberLists)
{
    struct Case
    {
        MessageKind kind;
        size_t size;
        const char* first;
        int index;
        const char* entry;
    };
    // Kinds without a number, pitch included, and an unknown kind 9 all get a single "None" entry;
    // a Note entry puts the four-character note name inside the brackets.
    const Case cases[] = {
        {MessageKind::None, 1, "None", 0, "None"},
        {MessageKind::PitchPlus, 1, "None", 0, "None"},
        {MessageKind::PitchMinus, 1, "None", 0, "None"},
        {MessageKind::Note, 128, "Note 0 [ C0 ]", 60, "Note 60 [ C5 ]"},
        {MessageKind::ControlChange, 128, "CC0: Bank Select coarse", 3, "CC3: Undefined"},
        {MessageKind::ControlChange, 128, "CC0: Bank Select coarse", 64, "CC64: Hold Pedal On/Off"},
        {MessageKind::ProgramChange, 128, "Program 0", 127, "Program 127"},
        {MessageKind(9), 1, "None", 0, "None"},
    };
    for (const auto& c : cases)
    {
        const auto list = numberListEntries(int(c.kind));
        ASSERT_EQ(list.size(), c.size) << int(c.kind);
        EXPECT_EQ(list.front(), juce::String(c.first));
        EXPECT_EQ(list[size_t(c.index)], juce::String(c.entry));
    }
}

TEST(MessageNaming, MessageAndAftertouchPatterns)
{
    struct Case
    {
        MessageKind kind;
        int channel, number, aftertouch;
        const char* message;
        const char* after;
    };
    // The status byte is the kind's base plus the channel in hex: 0x90 + 0 gives 90, 0xB0 + 15
    // gives BF, 0xE0 + 10 gives EA. Aftertouch type 1 gives polyphonic pressure (A0 plus the
    // number, or 00 for pitch), 2 gives channel pressure (D0) and 0 gives no message.
    const Case cases[] = {
        {MessageKind::None, 3, 60, 1, "No message", "No message"},
        {MessageKind::Note, 0, 60, 1, "90 3C vv (vv=value)", "A0 3C vv (vv=value)"},
        {MessageKind::ControlChange, 15, 7, 2, "BF 07 vv (vv=value)", "DF vv (vv=value)"},
        {MessageKind::ProgramChange, 9, 127, 0, "C9 7F", "No message"},
        {MessageKind::PitchPlus, 10, 0, 1, "EA lv hv (lv/hv= low/high value)", "AA 00 vv (vv=value)"},
        {MessageKind::PitchMinus, 1, 0, 2, "E1 lv hv (lv/hv= low/high value)", "D1 vv (vv=value)"},
        {MessageKind(12), 1, 0, 2, "No message", "No message"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(messagePattern(int(c.kind), c.channel, c.number), juce::String(c.message));
        EXPECT_EQ(aftertouchPattern(int(c.kind), c.aftertouch, c.channel, c.number), juce::String(c.after));
    }
}

TEST(MessageNaming, RangeTexts)
{
    struct Case
    {
        const char* label;
        int kind, curve;
        bool selected, switchLike;
        int min, max;
        bool apply;
        const char *first, *second;
        bool sliderDisabled, curveListDisabled;
    };
    // Kinds 0, 3 and 4 disable the slider; kinds -1 and 6 disable the curve list. Curves 2 and 5
    // replace the range with a hint, curve 4 shows Min and Max with three digits, a switch-like
    // Note shows its max as the single velocity, and with nothing selected apply is false and both
    // texts are empty.
    const Case cases[] = {
        {"None", 0, 4, true, false, 0, 127, true, "", "", true, false},
        {"Program Change", 3, 4, true, false, 0, 127, true, "", "", true, false},
        {"Pitch +", 4, 4, true, false, 0, 127, true, "", "", true, false},
        {"no kind", -1, 4, true, false, 0, 127, true, "", "", false, true},
        {"kind 6", 6, 4, true, false, 0, 127, true, "", "", false, true},
        {"Note, user curve", 1, 2, true, false, 1, 127, true, "Use Velocity curves to setup range", "", false,
         false},
        {"Note, on/off", 1, 5, true, false, 1, 127, true, "Use On/Off Velocity curve to setup range", "",
         false, false},
        {"Note on a key, linear", 1, 4, true, false, 1, 127, true, "Min: 001", "Max: 127", false, false},
        {"Note on SUSTAIN, linear", 1, 4, true, true, 0, 100, true, "Single velocity: 100", "", false, false},
        {"CC on SUSTAIN, linear", 2, 4, true, true, 0, 64, true, "Min: 000", "Max: 064", false, false},
        {"CC, nothing selected", 2, 4, false, false, 0, 64, false, "", "", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto t = rangeTexts(c.kind, c.curve, c.selected, c.switchLike, c.min, c.max);
        EXPECT_EQ(t.apply, c.apply);
        EXPECT_EQ(t.first, juce::String(c.first));
        EXPECT_EQ(t.second, juce::String(c.second));
        EXPECT_EQ(t.sliderDisabled, c.sliderDisabled);
        EXPECT_EQ(t.curveListDisabled, c.curveListDisabled);
    }
}
