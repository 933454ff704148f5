/*
 * Builds the texts the assignment panel shows for a control: note and controller names, the list
 * of selectable numbers, the bytes a control sends with their aftertouch, and the labels under the
 * range slider. Each function maps its arguments straight to strings and keeps no state, so
 * callers may use them in any order. The hexadecimal helpers mask their input to a channel nibble
 * or a 7-bit number before formatting.
 */
#include "core/MessageNaming.h"

namespace tova
{

namespace
{

// Sharp names fill both characters and natural names carry a leading space, so every pitch name is
// two characters wide.
constexpr const char* kPitchNames[12] = {" C", "C#", " D", "D#", " E", " F",
                                         "F#", " G", "G#", " A", "A#", " B"};

struct ControllerEntry
{
    int number;
    const char* name;
};
// Only numbers listed here have a name; controllerName gives "Undefined" for the rest, such as 3
// or 20.
constexpr ControllerEntry kControllerNames[] = {
    {0, "Bank Select coarse"},
    {1, "Modulation wheel coarse"},
    {2, "Breath controller coarse"},
    {4, "Foot pedal coarse"},
    {5, "Portamento time coarse"},
    {6, "Data entry coarse"},
    {7, "Volume coarse"},
    {8, "Balance coarse"},
    {10, "Pan position coarse"},
    {11, "Expression coarse"},
    {12, "Effect control 1 coarse"},
    {13, "Effect control 2 coarse"},
    {16, "Slider 1"},
    {17, "Slider 2"},
    {18, "Slider 3"},
    {19, "Slider 4"},
    {32, "Bank Select fine"},
    {33, "Modulation wheel fine"},
    {34, "Breath controller fine"},
    {36, "Foot pedal fine"},
    {37, "Portamento time fine"},
    {38, "Data entry fine"},
    {39, "Volume fine"},
    {40, "Balance fine"},
    {42, "Pan position fine"},
    {43, "Expression fine"},
    {44, "Effect control 1 fine"},
    {45, "Effect control 2 fine"},
    {64, "Hold Pedal On/Off"},
    {65, "Portamento On/Off"},
    {66, "Sustenuto Pedal On/Off"},
    {67, "Soft Pedal On/Off"},
    {68, "Legato Pedal On/Off"},
    {69, "Hold 2 Pedal On/Off"},
    {70, "Sound Variation"},
    {71, "Sound Timbre"},
    {72, "Sound Release Time"},
    {73, "Sound Attack Time"},
    {74, "Sound Brightness"},
    {75, "Sound Control 6"},
    {76, "Sound Control 7"},
    {77, "Sound Control 8"},
    {78, "Sound Control 9"},
    {79, "Sound Control 10"},
    {80, "Button 1 On/Off"},
    {81, "Button 2 On/Off"},
    {82, "Button 3 On/Off"},
    {83, "Button 4 On/Off"},
    {91, "Effects Level"},
    {92, "Tremulo Level"},
    {93, "Chorus Level"},
    {94, "Celeste Level"},
    {95, "Phaser Level"},
    {96, "Data Button increment"},
    {97, "Data Button decrement"},
    {98, "NRPN (fine)"},
    {99, "NRPN (coarse)"},
    {100, "RPN (fine)"},
    {101, "RPN (coarse)"},
    {120, "All Sound Off"},
    {121, "All Controllers Off"},
    {122, "Local Keyboard On/Off"},
    {123, "All Notes Off"},
    {124, "Omni Mode Off"},
    {125, "Omni Mode On"},
    {126, "Mono Operation"},
    {127, "Poly Operation"},
};

constexpr int kNumbers = 128;

// Channel as one hexadecimal digit, number as two.
juce::String hex1(int value)
{
    return juce::String::toHexString(value & 0x0F).toUpperCase();
}
juce::String hex2(int value)
{
    // Example: 60 gives "3C" and 5 gives "05"; 200 is masked to 72 and gives "48".
    return juce::String::toHexString(value & 0x7F).toUpperCase().paddedLeft('0', 2);
}
juce::String threeDigits(int value)
{
    return juce::String(value).paddedLeft('0', 3);
}

} // namespace

juce::String noteName(int note)
{
    // Outside 0-127 the result is an empty string.
    if (note < 0 || note >= kNumbers)
        return {};
    const int octave = note / 12;
    // Octaves below 10 get a trailing space so every name is four characters: 61 is pitch 1 in
    // octave 5, giving "C#5 ".
    return juce::String(kPitchNames[note % 12]) +
           (octave < 10 ? juce::String(octave) + " " : juce::String(octave));
}

juce::String controllerName(int controller)
{
    for (const auto& e : kControllerNames)
        if (e.number == controller)
            return e.name;
    return "Undefined";
}

std::vector<juce::String> numberListEntries(int messageKind)
{
    std::vector<juce::String> entries;
    const auto kind = MessageKind(messageKind);
    // Pitch and the other kinds have no number to choose, so their list holds the single entry
    // "None".
    if (kind != MessageKind::Note && kind != MessageKind::ControlChange && kind != MessageKind::ProgramChange)
    {
        entries.push_back("None");
        return entries;
    }
    for (int i = 0; i < kNumbers; ++i)
    {
        if (kind == MessageKind::Note)
            entries.push_back("Note " + juce::String(i) + " [" + noteName(i) + "]");
        else if (kind == MessageKind::ControlChange)
            entries.push_back("CC" + juce::String(i) + ": " + controllerName(i));
        else
            entries.push_back("Program " + juce::String(i));
    }
    return entries;
}

juce::String messagePattern(int messageKind, int channel, int number)
{
    switch (MessageKind(messageKind))
    {
    case MessageKind::Note:
        // Example: channel 15 and number 60 give "9F 3C vv (vv=value)".
        return "9" + hex1(channel) + " " + hex2(number) + " vv (vv=value)";
    case MessageKind::ControlChange:
        return "B" + hex1(channel) + " " + hex2(number) + " vv (vv=value)";
    case MessageKind::ProgramChange:
        return "C" + hex1(channel) + " " + hex2(number);
    case MessageKind::PitchPlus:
    case MessageKind::PitchMinus:
        // Both pitch directions send the same status byte, and no number is shown because both
        // data bytes carry the bend.
        return "E" + hex1(channel) + " lv hv (lv/hv= low/high value)";
    default:
        return "No message";
    }
}

juce::String aftertouchPattern(int messageKind, int aftertouchType, int channel, int number)
{
    // A kind outside the known range, None included, sends no aftertouch whatever the type.
    if (messageKind <= int(MessageKind::None) || messageKind > kLastMessageKind)
        return "No message";
    switch (AftertouchType(aftertouchType))
    {
    case AftertouchType::PolyKeyPressure:
        return "A" + hex1(channel) + " " + hex2(number) + " vv (vv=value)";
    case AftertouchType::ChannelPressure:
        // Channel pressure has a single data byte and no key number, so number is not shown.
        return "D" + hex1(channel) + " vv (vv=value)";
    default:
        return "No message";
    }
}

RangeTexts rangeTexts(int messageKind, int curve, bool controlSelected, bool switchLike, int minValue,
                      int maxValue)
{
    RangeTexts t;
    // With no kind selected the curve list is disabled and both texts are empty, while apply stays
    // true so those empty texts are applied.
    if (messageKind < 0 || messageKind > kLastMessageKind)
    {
        t.curveListDisabled = true;
        return t;
    }
    const auto kind = MessageKind(messageKind);
    // Kinds other than Note and ControlChange have no value range, so only the slider is disabled.
    if (kind != MessageKind::Note && kind != MessageKind::ControlChange)
    {
        t.sliderDisabled = true;
        return t;
    }
    if (!controlSelected)
    {
        t.apply = false;
        return t;
    }
    // The branches are tried in order, and a curve matching none of them leaves both texts empty.
    // Example: linear with min 0 and max 127 on a non-switch control gives "Min: 000" and "Max:
    // 127".
    if (curve >= 0 && curve < kCurveLinear)
        t.first = "Use Velocity curves to setup range";
    else if (curve == kCurveOnOff)
        t.first = "Use On/Off Velocity curve to setup range";
    else if (curve == kCurveLinear && kind == MessageKind::Note && switchLike)
        t.first = "Single velocity: " + threeDigits(maxValue);
    else if (curve == kCurveLinear)
    {
        t.first = "Min: " + threeDigits(minValue);
        t.second = "Max: " + threeDigits(maxValue);
    }
    return t;
}

} // namespace tova
