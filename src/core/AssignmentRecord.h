#pragma once

#include "core/RegisterMap.h"

#include <array>
#include <cstdint>

namespace tova
{

// What a control sends. Values are those of the lists the panel offers.
enum class MessageKind : uint8_t
{
    None = 0,
    Note = 1,
    ControlChange = 2,
    ProgramChange = 3,
    PitchPlus = 4,
    PitchMinus = 5,
};
constexpr uint8_t kLastMessageKind = 5;

// Velocity curves a control can use: user curves 0-3, then these two.
constexpr uint8_t kCurveLinear = 4;
constexpr uint8_t kCurveOnOff = 5;

// A control's assignment: five bytes on the keyboard, kept in two register words.
//   byte 0: number (bits 0-6), mode (bit 7)
//   byte 1: minimum (bits 0-6), bit 7 reserved
//   byte 2: message kind (bits 0-3), channel (bits 4-7)
//   byte 3: maximum (bits 0-6), initial value (bit 7)
//   byte 4: curve (bits 0-3), bits 4-7 reserved
// The reserved bits are carried through unchanged: no editor touches them.
struct AssignmentRecord
{
    uint8_t number = 0;            // note, controller or program number 0-127
    uint8_t mode = 0;              // 0 Switch / Single, 1 Push / Continuous
    uint8_t minValue = 0;          // 0-127
    uint8_t messageKind = 0;       // MessageKind; the register holds 4 bits
    uint8_t channel = 0;           // 0-15, shown as 1-16
    uint8_t maxValue = 0;          // 0-127
    uint8_t initialValue = 0;      // 0 "Min" (minimum first), 1 "Max" (reversed)
    uint8_t curve = 0;             // 0-3 user curves, 4 linear, 5 on/off; the register holds 4 bits
    uint8_t reservedMinBit = 0;    // byte 1 bit 7
    uint8_t reservedCurveBits = 0; // byte 4 bits 4-7

    MessageKind kind() const { return MessageKind(messageKind); }

    std::array<uint8_t, 5> toBytes() const;
    static AssignmentRecord fromBytes(const std::array<uint8_t, 5>& bytes);

    bool operator==(const AssignmentRecord& o) const { return toBytes() == o.toBytes(); }
    bool operator!=(const AssignmentRecord& o) const { return !(*this == o); }
};

// Register words: word 0 = bytes 0-3 little-endian, word 1 = byte 4 and zero above.
using AssignWords = std::array<uint32_t, 2>;
AssignWords packAssignment(const AssignmentRecord& record);
// Words missing from a short reply (count < 2, or no words) read as 0.
AssignmentRecord unpackAssignment(const uint32_t* words, int count);

// Fixed codes selecting a control's default assignment and role: keys 0-36 by key index, then
// the buttons and pedals, whatever their control index on the model.
namespace controlCode
{
constexpr int kPitchMinus = 37;
constexpr int kPitchPlus = 38;
constexpr int kMod = 39;
constexpr int kExprPedal = 40;
constexpr int kOctUp = 41;
constexpr int kOctDown = 42;
constexpr int kSustain = 43;
constexpr int kSustainPedal = 44;
constexpr int kCount = 45;
} // namespace controlCode

// The default code of a control index on this map; -1 when the map has no such control.
int defaultCodeOf(const RegisterMap& map, int control);
// Its inverse: the control index of a default code on this map; -1 when the map has none.
int controlOfDefaultCode(const RegisterMap& map, int code);

// The factory assignment of a default code (0-44); any other code gives the all-zero record.
AssignmentRecord defaultAssignment(int defaultCode);

// One bit per editable field that differs; 0 = equal. Reserved bits are not compared.
namespace diff
{
constexpr uint32_t kMinValue = 0x01;
constexpr uint32_t kChannel = 0x02;
constexpr uint32_t kMessageKind = 0x04;
constexpr uint32_t kNumber = 0x08;
constexpr uint32_t kMode = 0x10;
constexpr uint32_t kMaxValue = 0x20;
constexpr uint32_t kInitialValue = 0x40;
constexpr uint32_t kCurve = 0x80;
} // namespace diff
uint32_t compareAssignments(const AssignmentRecord& a, const AssignmentRecord& b);

// Whether a record may be written: 0 = valid; 9 all five bytes zero; 7 minimum above maximum;
// then the fields the lists cannot show: 1 number, 2 minimum, 3 maximum, 4 message kind,
// 5 channel, 6 mode, 8 curve out of range.
enum class AssignError
{
    None = 0,
    Number = 1,
    MinValue = 2,
    MaxValue = 3,
    MessageKind = 4,
    Channel = 5,
    Mode = 6,
    MinAboveMax = 7,
    Curve = 8,
    Empty = 9,
};
int validateAssignment(const AssignmentRecord& record);

// The message shown for a validation code; "Unknown error" for 9 and any code without a text.
juce::String assignmentErrorText(int code);

// Which editor texts and picture images a control gets: 0 white key, 1 black key, 2 continuous
// control (Pitch -, Pitch +, Mod, expression pedal), 3 switch control (OCT+, OCT-, SUSTAIN,
// sustain pedal), 5 anything else.
int controlCategory(int control, int keyCount, bool isAir, float bootLoaderVersion);

} // namespace tova
