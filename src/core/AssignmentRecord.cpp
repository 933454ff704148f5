/*
 * Converts a control's assignment between three forms: its fields, the five bytes the keyboard
 * stores, and the two register words those bytes travel in. toBytes and fromBytes are where the
 * bit layout is applied. Packing, comparison and validation all go through toBytes, so they see
 * exactly what would be written. Default codes tie the model-independent factory table to a
 * model's control indices through buttonRoles on the RegisterMap. controlCategory picks a
 * control's editor texts from its index, the model's key count, the Air flag and the boot loader
 * version.
 */
#include "core/AssignmentRecord.h"
#include "core/KeyboardGeometry.h"

#include <algorithm>

#include <array>

namespace tova
{

namespace
{

constexpr uint8_t k7Bits = 0x7F;
constexpr uint8_t k4Bits = 0x0F;

// Factory assignments of the buttons and pedals, codes 37-44, as their five bytes.
constexpr std::array<uint8_t, 5> kButtonDefaults[] = {
    {0x80, 0x00, 0x05, 0x7F, 0x04}, // Pitch -: Pitch -, Push
    {0x80, 0x00, 0x04, 0x7F, 0x04}, // Pitch +: Pitch +, Push
    {0x81, 0x00, 0x02, 0x7F, 0x04}, // Mod: Control Change 1, Push
    {0x8B, 0x00, 0x02, 0x7F, 0x04}, // expression pedal: Control Change 11, Push
    {0x80, 0x00, 0x00, 0x7F, 0x04}, // OCT+: None, Push
    {0x80, 0x00, 0x00, 0x7F, 0x04}, // OCT-: None, Push
    {0xC0, 0x00, 0x02, 0x7F, 0x04}, // SUSTAIN: Control Change 64, Push
    {0xC0, 0x00, 0x02, 0xFF, 0x04}, // sustain pedal: Control Change 64, Push, "Max" first
};
// Key code k defaults to note 48 + k: key 0 plays 48 and key 36 plays 84.
constexpr int kFirstKeyNote = 48;
// Codes below this are keys; it is also the first button code, kPitchMinus.
constexpr int kKeyCodes = 37;

struct ErrorEntry
{
    int code;
    const char* text;
};
// Looked up by code in assignmentErrorText; AssignError::Empty (9) has no entry here.
constexpr ErrorEntry kErrorTexts[] = {
    {1, "Controller/Program/Note number is out of range"},
    {2, "Min value is out of range"},
    {3, "Max value is out of range"},
    {4, "Selected message is unknown"},
    {5, "MIDI channel is out of range"},
    {6, "Parameter 'Switch/Push' or 'Single/Continuous' is out of range"},
    {7, "Min value is higher than Max value"},
    {8, "Selected velocity curve is out of range"},
};

} // namespace

std::array<uint8_t, 5> AssignmentRecord::toBytes() const
{
    // Each field is masked to its bits before shifting, so a value too wide is silently cut:
    // number 130 is stored as 2, and channel 17 as 1. validateAssignment refuses such records
    // before they would be written.
    return {uint8_t((number & k7Bits) | (mode & 1) << 7),
            uint8_t((minValue & k7Bits) | (reservedMinBit & 1) << 7),
            uint8_t((messageKind & k4Bits) | (channel & k4Bits) << 4),
            uint8_t((maxValue & k7Bits) | (initialValue & 1) << 7),
            uint8_t((curve & k4Bits) | (reservedCurveBits & k4Bits) << 4)};
}

AssignmentRecord AssignmentRecord::fromBytes(const std::array<uint8_t, 5>& b)
{
    AssignmentRecord r;
    // Each field is read within its bit width, so number, minimum, maximum, mode, initial value
    // and channel always come back in range; messageKind and curve can still come back up to 15,
    // above what the lists offer.
    r.number = b[0] & k7Bits;
    r.mode = b[0] >> 7;
    r.minValue = b[1] & k7Bits;
    r.reservedMinBit = b[1] >> 7;
    r.messageKind = b[2] & k4Bits;
    r.channel = b[2] >> 4;
    r.maxValue = b[3] & k7Bits;
    r.initialValue = b[3] >> 7;
    r.curve = b[4] & k4Bits;
    r.reservedCurveBits = b[4] >> 4;
    return r;
}

AssignWords packAssignment(const AssignmentRecord& record)
{
    const auto b = record.toBytes();
    // Byte 0 lands in the low byte of word 0: bytes 01 02 03 04 05 give word 0 = 0x04030201 and
    // word 1 = 0x05.
    return {uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24,
            uint32_t(b[4])};
}

AssignmentRecord unpackAssignment(const uint32_t* words, int count)
{
    // A null pointer or a short count leaves the missing words at 0, so a reply with no words
    // unpacks to the all-zero record, which validateAssignment reports as Empty.
    const uint32_t w0 = words != nullptr && count > 0 ? words[0] : 0;
    const uint32_t w1 = words != nullptr && count > 1 ? words[1] : 0;
    return AssignmentRecord::fromBytes(
        {uint8_t(w0), uint8_t(w0 >> 8), uint8_t(w0 >> 16), uint8_t(w0 >> 24), uint8_t(w1)});
}

namespace
{
// The buttons' and pedals' control indices on this map beside their default codes.
std::array<std::pair<uint8_t, int>, 8> buttonRoles(const RegisterMap& map)
{
    // Pairs are in controlCode order; entries whose map index is kAbsent are skipped by the
    // lookups below.
    return {{
        {map.ctlPitchMinus, controlCode::kPitchMinus},
        {map.ctlPitchPlus, controlCode::kPitchPlus},
        {map.ctlMod, controlCode::kMod},
        {map.ctlExprPedal, controlCode::kExprPedal},
        {map.ctlOctUp, controlCode::kOctUp},
        {map.ctlOctDown, controlCode::kOctDown},
        {map.ctlSustain, controlCode::kSustain},
        {map.ctlSustainPedal, controlCode::kSustainPedal},
    }};
}
} // namespace

int defaultCodeOf(const RegisterMap& map, int control)
{
    if (control < 0 || control >= map.controlCount)
        return -1;
    // For keys the control index is itself the default code, with no lookup.
    if (control < map.keyCount)
        return control;
    for (auto [index, c] : buttonRoles(map))
        if (index != kAbsent && index == control)
            return c;
    return -1;
}

int controlOfDefaultCode(const RegisterMap& map, int code)
{
    // A key code beyond this model's keys has no control: on a 25-key map, code 30 gives -1.
    if (code >= 0 && code < kKeyCodes)
        return code < map.keyCount ? code : -1;
    for (auto [index, c] : buttonRoles(map))
        if (c == code)
            return index == kAbsent ? -1 : int(index);
    return -1;
}

AssignmentRecord defaultAssignment(int defaultCode)
{
    if (defaultCode >= 0 && defaultCode < kKeyCodes)
        return AssignmentRecord::fromBytes(
            {uint8_t((kFirstKeyNote + defaultCode) & k7Bits), 0x01, 0x01, 0x7F, kCurveLinear});
    if (defaultCode >= kKeyCodes && defaultCode < controlCode::kCount)
        return AssignmentRecord::fromBytes(kButtonDefaults[defaultCode - kKeyCodes]);
    // Any code outside 0-44, including the -1 from defaultCodeOf, yields the all-zero record.
    return {};
}

uint32_t compareAssignments(const AssignmentRecord& a, const AssignmentRecord& b)
{
    // Fields are compared only in their stored bits, so numbers 130 and 2 count as equal; the
    // reserved bits (byte 1 bit 7, the high half of byte 4) are never looked at.
    const auto x = a.toBytes(), y = b.toBytes();
    uint32_t mask = 0;
    auto differs = [](uint8_t p, uint8_t q, uint8_t bits) { return (p & bits) != (q & bits); };
    if (differs(x[1], y[1], k7Bits))
        mask |= diff::kMinValue;
    if (differs(x[2], y[2], 0xF0))
        mask |= diff::kChannel;
    if (differs(x[2], y[2], k4Bits))
        mask |= diff::kMessageKind;
    if (differs(x[0], y[0], k7Bits))
        mask |= diff::kNumber;
    if (differs(x[0], y[0], 0x80))
        mask |= diff::kMode;
    if (differs(x[3], y[3], k7Bits))
        mask |= diff::kMaxValue;
    if (differs(x[3], y[3], 0x80))
        mask |= diff::kInitialValue;
    if (differs(x[4], y[4], k4Bits))
        mask |= diff::kCurve;
    return mask;
}

int validateAssignment(const AssignmentRecord& r)
{
    const auto bytes = r.toBytes();
    // An all-zero record, as unpackAssignment yields for an empty reply, is reported as Empty
    // before any other error.
    if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }))
        return int(AssignError::Empty);
    // The order of checks sets which error is reported: minimum 100, maximum 20 and channel 20
    // give MinAboveMax, not Channel.
    if (r.minValue > r.maxValue)
        return int(AssignError::MinAboveMax);
    // The fields wider than their bits, or beyond what the lists offer: the keyboard would
    // receive a different record than the one shown.
    if (r.number > k7Bits)
        return int(AssignError::Number);
    if (r.minValue > k7Bits)
        return int(AssignError::MinValue);
    if (r.maxValue > k7Bits || r.initialValue > 1) // the initial value is the maximum's top bit
        return int(AssignError::MaxValue);
    if (r.messageKind > kLastMessageKind)
        return int(AssignError::MessageKind);
    if (r.channel > k4Bits)
        return int(AssignError::Channel);
    if (r.mode > 1)
        return int(AssignError::Mode);
    if (r.curve > kCurveOnOff)
        return int(AssignError::Curve);
    return int(AssignError::None);
}

juce::String assignmentErrorText(int code)
{
    // Codes 0 and 9, and any other code without an entry, fall through to the generic text.
    for (const auto& e : kErrorTexts)
        if (e.code == code)
            return e.text;
    return "Unknown error";
}

int controlCategory(int control, int keyCount, bool isAir, float bootLoaderVersion)
{
    constexpr int kContinuous = 2, kSwitch = 3, kOther = 5;
    // Keys come first on every model; isBlackKey decides between 0 and 1 from the key index.
    if (control >= 0 && control < keyCount)
        return isBlackKey(control) ? 1 : 0;
    // On 37-key maps controls 37-39 are continuous. Without isAir, 40 is continuous and 41-44 are
    // switches. With isAir, 40-42 are switches and 43 and 44 fall to category 5.
    if (keyCount == 37)
    {
        if (control >= 37 && control <= 39)
            return kContinuous;
        const int firstSwitch = isAir ? 40 : 41;
        if (!isAir && control == 40)
            return kContinuous;
        if (control >= firstSwitch && control < firstSwitch + 3)
            return kSwitch;
        if (!isAir && control == 44)
            return kSwitch;
        return kOther;
    }
    // On 25-key maps controls 25-27 are continuous. When versionAbove(bootLoaderVersion, 1.5)
    // holds and isAir is false, 28 is continuous and 29-32 are switches; otherwise 28-30 are
    // switches.
    if (keyCount == 25)
    {
        if (control >= 25 && control <= 27)
            return kContinuous;
        if (versionAbove(bootLoaderVersion, 1.5) && !isAir)
        {
            if (control == 28)
                return kContinuous;
            if (control >= 29 && control <= 32)
                return kSwitch;
        }
        else if (control >= 28 && control <= 30)
        {
            return kSwitch;
        }
    }
    // Any other key count, and any control not matched above, is category 5; category 4 is never
    // returned.
    return kOther;
}

} // namespace tova
