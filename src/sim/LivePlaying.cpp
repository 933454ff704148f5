/*
 * Turns a control played on the simulated keyboard into the MIDI messages that its assignment
 * record in the register bank calls for, and parses the text scripts that drive such playing.
 * findAssignment scans the bank for the Assign register whose element is the control code and
 * unpacks it. playControl and releaseControl then build a message from the record's kind, channel
 * and number, with mapped scaling the strength into the record's range and bend packing pitch-bend
 * bytes. controlCodeFromName and parsePlayScript turn "CONTROL:VALUE" text into PlayStep lists,
 * and demoPhrase supplies a fixed list of them.
 */
#include "sim/LivePlaying.h"

#include "core/AssignmentRecord.h"

#include <algorithm>

namespace tova::sim
{

namespace
{

// MIDI status bytes; the channel is ORed into the low four bits.
constexpr uint8_t kNoteOff = 0x80, kNoteOn = 0x90, kController = 0xB0, kProgram = 0xC0, kPitchBend = 0xE0;
// The centre of the 14-bit pitch-bend range (0-16383), where the wheel rests.
constexpr int kPitchCentre = 8192;
constexpr int kMaxValue = 127;

// A linear scan where the first matching Assign register wins, so if two slots carry the same
// element only the lower index is used; record is left untouched when none matches.
bool findAssignment(const RegisterBank& bank, int controlCode, AssignmentRecord& record)
{
    for (int i = 0; i < bank.count(); ++i)
        if (bank.slot(i).kind == RegisterKind::Assign && bank.slot(i).element == controlCode)
        {
            const auto words = bank.words(i);
            record = unpackAssignment(words.data(), int(words.size()));
            return true;
        }
    return false;
}

// The strength 0-127 mapped onto the record's range, reversed when it starts at its maximum.
int mapped(const AssignmentRecord& r, int value)
{
    // Masking keeps both ends in 0-127. Example: min 20, max 100, value 32 gives span 80*32/127 =
    // 20, so 40, or 80 when initialValue is nonzero (reversed).
    const int low = std::min(r.minValue, r.maxValue) & 0x7F;
    const int high = std::max(r.minValue, r.maxValue) & 0x7F;
    const int span = (high - low) * std::clamp(value, 0, kMaxValue) / kMaxValue;
    return r.initialValue != 0 ? high - span : low + span;
}

Message bend(uint8_t channel, int value)
{
    value = std::clamp(value, 0, 0x3FFF);
    // The 14 bits go out low seven first, then high seven: 8192 becomes 0x00, 0x40.
    return {uint8_t(kPitchBend | channel), uint8_t(value & 0x7F), uint8_t(value >> 7)};
}

} // namespace

Messages playControl(const RegisterBank& bank, int controlCode, int value)
{
    AssignmentRecord r;
    if (!findAssignment(bank, controlCode, r))
        return {};
    // Channel and number are masked so the bytes below stay valid MIDI whatever the record holds.
    const uint8_t channel = r.channel & 0x0F;
    const uint8_t number = r.number & 0x7F;
    value = std::clamp(value, 0, kMaxValue);
    switch (r.kind())
    {
    case MessageKind::Note:
        // A note played at zero strength is handled as letting go of it.
        if (value == 0)
            return releaseControl(bank, controlCode);
        // Velocity is kept at least 1, because MIDI receivers take a note on with velocity 0 as a
        // note off.
        return {{uint8_t(kNoteOn | channel), number, uint8_t(std::max(1, mapped(r, value)))}};
    case MessageKind::ControlChange:
        return {{uint8_t(kController | channel), number, uint8_t(mapped(r, value))}};
    case MessageKind::ProgramChange:
        // A program change is sent only on press; zero strength sends nothing.
        if (value == 0)
            return {};
        return {{uint8_t(kProgram | channel), number}};
    case MessageKind::PitchPlus:
        // Up bends by at most 8191, so the top is 16383; value 64 gives 8192 + 524224/127 = 8192 +
        // 4127 = 12319.
        return {bend(channel, kPitchCentre + (value * (kPitchCentre - 1)) / kMaxValue)};
    case MessageKind::PitchMinus:
        // Down bends by at most 8192, reaching 0 at value 127; value 64 gives 8192 - 4128 = 4064.
        return {bend(channel, kPitchCentre - (value * kPitchCentre) / kMaxValue)};
    default:
        return {};
    }
}

Messages releaseControl(const RegisterBank& bank, int controlCode)
{
    AssignmentRecord r;
    if (!findAssignment(bank, controlCode, r))
        return {};
    const uint8_t channel = r.channel & 0x0F;
    switch (r.kind())
    {
    case MessageKind::Note:
        // A note off carries velocity 0.
        return {{uint8_t(kNoteOff | channel), uint8_t(r.number & 0x7F), 0}};
    case MessageKind::ControlChange:
        // The controller rests at mapped(r, 0): the low end of the range, or the high end when the
        // range is reversed.
        return {{uint8_t(kController | channel), uint8_t(r.number & 0x7F), uint8_t(mapped(r, 0))}};
    case MessageKind::PitchPlus:
    case MessageKind::PitchMinus:
        return {bend(channel, kPitchCentre)};
    // Program changes and other kinds send nothing on release.
    default:
        return {};
    }
}

int controlCodeFromName(const juce::String& name, int keyCount)
{
    struct Named
    {
        const char* name;
        int code;
    };
    static constexpr Named kNames[] = {
        {"pitch-", control::kPitchMinus}, {"pitch+", control::kPitchPlus},   {"mod", control::kMod},
        {"expr", control::kExprPedal},    {"oct+", control::kOctUp},         {"oct-", control::kOctDown},
        {"sustain", control::kSustain},   {"pedal", control::kSustainPedal},
    };
    // Names are matched after trimming and lower-casing, so " Sustain" finds the sustain control.
    const auto n = name.trim().toLowerCase();
    for (const auto& named : kNames)
        if (n == named.name)
            return named.code;
    // Keys are one or two plain digits with no sign; a number at or above keyCount gives -1, so
    // "30" on a 25-key model is unknown.
    if (n.isNotEmpty() && n.length() <= 2 && n.containsOnly("0123456789"))
    {
        const int key = n.getIntValue();
        return key < keyCount ? key : -1;
    }
    return -1;
}

bool parsePlayScript(const juce::String& script, int keyCount, std::vector<PlayStep>& out,
                     juce::String& error)
{
    juce::StringArray items;
    items.addTokens(script, ",", "");
    std::vector<PlayStep> steps;
    for (const auto& raw : items)
    {
        const auto item = raw.trim();
        const int colon = item.indexOfChar(':');
        // A missing colon (-1) and a colon first (0) are both rejected, so the control part is
        // never empty.
        if (colon <= 0)
        {
            error = "bad play step \"" + item + "\" (expected CONTROL:VALUE, e.g. 5:100)";
            return false;
        }
        PlayStep step;
        step.controlCode = controlCodeFromName(item.substring(0, colon), keyCount);
        if (step.controlCode < 0)
        {
            error = "unknown control \"" + item.substring(0, colon) + "\" (expected a key 0-" +
                    juce::String(keyCount - 1) + ", pitch-, pitch+, mod, expr, oct+, oct-, sustain or pedal)";
            return false;
        }
        const auto value = item.substring(colon + 1).trim();
        // "off" marks a release and leaves value at 0; a plain "0" plays at zero strength instead,
        // which playControl turns into a release for notes.
        if (value == "off")
            step.release = true;
        else if (value.isNotEmpty() && value.length() <= 3 && value.containsOnly("0123456789") &&
                 value.getIntValue() <= kMaxValue)
            step.value = value.getIntValue();
        else
        {
            error = "bad value \"" + value + "\" in \"" + item + "\" (expected 0-127 or off)";
            return false;
        }
        steps.push_back(step);
    }
    // A script that yields no steps is an error.
    if (steps.empty())
    {
        error = "empty play script";
        return false;
    }
    // out is replaced only on success, so a failed parse leaves it as it was.
    out = std::move(steps);
    return true;
}

std::vector<PlayStep> demoPhrase()
{
    // Keys 0, 4 and 7, the pitch wheel up and down, modulation and sustain, each played and then
    // released.
    return {
        {0, 100, false},
        {0, 0, true},
        {4, 80, false},
        {4, 0, true},
        {7, 120, false},
        {7, 0, true},
        {control::kPitchPlus, 127, false},
        {control::kPitchPlus, 0, true},
        {control::kPitchMinus, 64, false},
        {control::kPitchMinus, 0, true},
        {control::kMod, 90, false},
        {control::kMod, 0, true},
        {control::kSustain, 127, false},
        {control::kSustain, 0, true},
    };
}

} // namespace tova::sim
