/*
 * Checks the five-byte record each keyboard control carries. The tests cover packing into two
 * 32-bit words and back, the factory record of each control code, and the mapping between codes
 * and control indices. They also cover the per-field difference mask, validation codes with their
 * texts, and control categories. Register maps come from mapFor, built from a key count, an Air
 * flag and a boot loader version, because the controls after the keys depend on all three.
 */
#include "core/AssignmentRecord.h"
#include "TestMaps.h"
#include "core/KeyboardGeometry.h"

#include <gtest/gtest.h>

using namespace tova;
using test::mapFor;

namespace
{
using Bytes = std::array<uint8_t, 5>;
}

// Word 0 holds bytes 0-3 little-endian, word 1 byte 4; every field lands in its bits.
TEST(AssignmentRecord, PackingIntoTheTwoWords)
{
    AssignmentRecord r;
    r.number = 60;
    r.mode = 1;
    r.minValue = 5;
    r.messageKind = 2;
    r.channel = 15;
    r.maxValue = 100;
    r.initialValue = 1;
    r.curve = 3;
    const auto words = packAssignment(r);
    // Layout traced from these values: number 60 sits in bits 0-6 and mode sets bit 7 (0x80). The
    // minimum takes byte 1, kind bits 16-19, channel bits 20-23, maximum bits 24-30 and the
    // initial value bit 31. Curve is all of word 1 that matters.
    EXPECT_EQ(words[0], 60u | 0x80u | 5u << 8 | 2u << 16 | 15u << 20 | 100u << 24 | 1u << 31);
    EXPECT_EQ(words[1], 3u);
    // The round trip must give an equal record and a zero difference mask.
    EXPECT_EQ(unpackAssignment(words.data(), 2), r);
    EXPECT_EQ(compareAssignments(unpackAssignment(words.data(), 2), r), 0u);

    // Reserved bits travel through unchanged; bits of word 1 above byte 4 do not exist.
    const uint32_t raw[2] = {0x0000'8000u, 0xFFFF'FFF4u};
    const auto reserved = unpackAssignment(raw, 2);
    EXPECT_EQ(reserved.reservedMinBit, 1);
    EXPECT_EQ(reserved.reservedCurveBits, 0x0F);
    EXPECT_EQ(reserved.curve, 4);
    EXPECT_EQ(packAssignment(reserved)[0], 0x0000'8000u);
    EXPECT_EQ(packAssignment(reserved)[1], 0xF4u);

    // A short reply reads the missing words as 0.
    EXPECT_EQ(unpackAssignment(words.data(), 1).curve, 0);
    EXPECT_EQ(unpackAssignment(nullptr, 2), AssignmentRecord{});
}

TEST(AssignmentRecord, DefaultsOfEveryCode)
{
    struct Case
    {
        int code;
        Bytes bytes;
    };
    // Codes 0-36 carry number 48 plus the code (0 gives 48, 36 gives 84). Byte 3 of code 44 is
    // 0xFF: maximum 127 plus the initial-value bit. Codes 45 and -1 yield five zero bytes, which
    // validation refuses with 9.
    const Case cases[] = {
        {0, {48, 0x01, 0x01, 0x7F, 0x04}},
        {24, {72, 0x01, 0x01, 0x7F, 0x04}},
        {36, {84, 0x01, 0x01, 0x7F, 0x04}},
        {37, {0x80, 0x00, 0x05, 0x7F, 0x04}},
        {38, {0x80, 0x00, 0x04, 0x7F, 0x04}},
        {39, {0x81, 0x00, 0x02, 0x7F, 0x04}},
        {40, {0x8B, 0x00, 0x02, 0x7F, 0x04}},
        {41, {0x80, 0x00, 0x00, 0x7F, 0x04}},
        {42, {0x80, 0x00, 0x00, 0x7F, 0x04}},
        {43, {0xC0, 0x00, 0x02, 0x7F, 0x04}},
        {44, {0xC0, 0x00, 0x02, 0xFF, 0x04}},
        {45, {0, 0, 0, 0, 0}},
        {-1, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        const auto r = defaultAssignment(c.code);
        EXPECT_EQ(r.toBytes(), c.bytes);
        EXPECT_EQ(validateAssignment(r), c.code >= 0 && c.code < 45 ? 0 : 9);
    }
    const auto sustainPedal = defaultAssignment(controlCode::kSustainPedal);
    EXPECT_EQ(sustainPedal.kind(), MessageKind::ControlChange);
    EXPECT_EQ(sustainPedal.number, 64);
    EXPECT_EQ(sustainPedal.initialValue, 1);
    EXPECT_EQ(sustainPedal.maxValue, 127);
}

// Buttons and pedals keep their codes whatever their control index on the model.
TEST(AssignmentRecord, DefaultCodesFollowTheMap)
{
    struct Case
    {
        const char* label;
        int keys;
        bool air;
        float bl;
        std::vector<int> codesAfterKeys; // codes of controls N, N+1, ...
    };
    // A 25-key board still numbers its extra controls from 37, so codes do not follow control
    // indices. The Air model and boot loader 1.4 have six extra controls and lack codes 40 and 44.
    const Case cases[] = {
        {"37 USB", 37, false, 1.6f, {37, 38, 39, 40, 41, 42, 43, 44}},
        {"37 Air", 37, true, 1.6f, {37, 38, 39, 41, 42, 43}},
        {"25 USB", 25, false, 1.6f, {37, 38, 39, 40, 41, 42, 43, 44}},
        {"original 25", 25, false, 1.4f, {37, 38, 39, 41, 42, 43}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto map = mapFor(c.keys, c.air, c.bl, 2.1f);
        EXPECT_EQ(defaultCodeOf(map, 0), 0);
        EXPECT_EQ(defaultCodeOf(map, c.keys - 1), c.keys - 1);
        std::vector<int> codes;
        for (int control = c.keys; control < map.controlCount; ++control)
            codes.push_back(defaultCodeOf(map, control));
        EXPECT_EQ(codes, c.codesAfterKeys);
        EXPECT_EQ(defaultCodeOf(map, map.controlCount), -1);
        EXPECT_EQ(defaultCodeOf(map, -1), -1);
        // The inverse finds every control from its code, and nothing for a code the map lacks.
        for (int control = 0; control < map.controlCount; ++control)
            EXPECT_EQ(controlOfDefaultCode(map, defaultCodeOf(map, control)), control);
        if (c.keys < 37)
        {
            EXPECT_EQ(controlOfDefaultCode(map, c.keys), -1); // a key the board does not have
        }
    }
}

TEST(AssignmentRecord, DifferenceMaskHasOneBitPerField)
{
    const auto base = defaultAssignment(10);
    struct Case
    {
        const char* field;
        void (*edit)(AssignmentRecord&);
        uint32_t mask;
    };
    // Each compared field owns one bit, from minimum 0x01 to curve 0x80, and the reserved bits are
    // ignored. Edits combine by OR: channel and curve give 0x82, the same in either argument
    // order.
    const Case cases[] = {
        {"min", [](AssignmentRecord& r) { r.minValue = 9; }, 0x01},
        {"channel", [](AssignmentRecord& r) { r.channel = 4; }, 0x02},
        {"kind", [](AssignmentRecord& r) { r.messageKind = 2; }, 0x04},
        {"number", [](AssignmentRecord& r) { r.number = 1; }, 0x08},
        {"mode", [](AssignmentRecord& r) { r.mode = 1; }, 0x10},
        {"max", [](AssignmentRecord& r) { r.maxValue = 64; }, 0x20},
        {"initial value", [](AssignmentRecord& r) { r.initialValue = 1; }, 0x40},
        {"curve", [](AssignmentRecord& r) { r.curve = 0; }, 0x80},
        {"reserved minimum bit", [](AssignmentRecord& r) { r.reservedMinBit = 1; }, 0x00},
        {"reserved curve bits", [](AssignmentRecord& r) { r.reservedCurveBits = 7; }, 0x00},
        {"channel and curve", [](AssignmentRecord& r) { r.channel = 1, r.curve = 5; }, 0x82},
    };
    for (const auto& c : cases)
    {
        auto edited = base;
        c.edit(edited);
        EXPECT_EQ(compareAssignments(base, edited), c.mask) << c.field;
        EXPECT_EQ(compareAssignments(edited, base), c.mask) << c.field;
    }
}

TEST(AssignmentRecord, Validation)
{
    struct Case
    {
        const char* label;
        void (*edit)(AssignmentRecord&);
        int code;
        const char* text;
    };
    // Each row breaks one field of defaultAssignment(5). Minimum equal to maximum is allowed,
    // while minimum above maximum gives 7. Codes 0 and 9 both read "Unknown error".
    const Case cases[] = {
        {"default key", [](AssignmentRecord&) {}, 0, "Unknown error"},
        {"min equals max", [](AssignmentRecord& r) { r.minValue = r.maxValue = 64; }, 0, "Unknown error"},
        {"five zero bytes", [](AssignmentRecord& r) { r = {}; }, 9, "Unknown error"},
        {"min above max", [](AssignmentRecord& r) { r.minValue = 100, r.maxValue = 99; }, 7,
         "Min value is higher than Max value"},
        {"message kind 6", [](AssignmentRecord& r) { r.messageKind = 6; }, 4, "Selected message is unknown"},
        {"message kind 15", [](AssignmentRecord& r) { r.messageKind = 15; }, 4,
         "Selected message is unknown"},
        {"curve 6", [](AssignmentRecord& r) { r.curve = 6; }, 8, "Selected velocity curve is out of range"},
        {"number 128", [](AssignmentRecord& r) { r.number = 128; }, 1,
         "Controller/Program/Note number is out of range"},
        {"max 200", [](AssignmentRecord& r) { r.maxValue = 200; }, 3, "Max value is out of range"},
        {"channel 16", [](AssignmentRecord& r) { r.channel = 16; }, 5, "MIDI channel is out of range"},
        {"mode 2", [](AssignmentRecord& r) { r.mode = 2; }, 6,
         "Parameter 'Switch/Push' or 'Single/Continuous' is out of range"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        auto r = defaultAssignment(5);
        c.edit(r);
        EXPECT_EQ(validateAssignment(r), c.code);
        EXPECT_EQ(assignmentErrorText(c.code), juce::String(c.text));
    }
    // Code 2 is checked here only by its text; a code with no text of its own, such as 42, reads
    // "Unknown error".
    EXPECT_EQ(assignmentErrorText(2), juce::String("Min value is out of range"));
    EXPECT_EQ(assignmentErrorText(42), juce::String("Unknown error"));
}

TEST(AssignmentRecord, ControlCategoryPerModel)
{
    struct Case
    {
        const char* label;
        int keys;
        bool air;
        float bl;
        std::vector<int> categories; // of controls N ... N + 8
    };
    // On boot loader 1.6, the 37 and 25 USB boards give four category-2 and four category-3
    // controls, then a 5. Air models and older boot loaders give three of each, then three 5s.
    const Case cases[] = {
        {"37 USB", 37, false, 1.6f, {2, 2, 2, 2, 3, 3, 3, 3, 5}},
        {"37 Air", 37, true, 1.6f, {2, 2, 2, 3, 3, 3, 5, 5, 5}},
        {"25 USB", 25, false, 1.6f, {2, 2, 2, 2, 3, 3, 3, 3, 5}},
        {"25 Air", 25, true, 1.6f, {2, 2, 2, 3, 3, 3, 5, 5, 5}},
        {"25 original", 25, false, 1.4f, {2, 2, 2, 3, 3, 3, 5, 5, 5}},
        {"25 USB bl 1.5", 25, false, 1.5f, {2, 2, 2, 3, 3, 3, 5, 5, 5}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<int> categories;
        for (int control = c.keys; control < c.keys + 9; ++control)
            categories.push_back(controlCategory(control, c.keys, c.air, c.bl));
        EXPECT_EQ(categories, c.categories);
        for (int key = 0; key < c.keys; ++key)
            EXPECT_EQ(controlCategory(key, c.keys, c.air, c.bl), isBlackKey(key) ? 1 : 0) << key;
        // Index -1 also reports category 5.
        EXPECT_EQ(controlCategory(-1, c.keys, c.air, c.bl), 5);
    }
    // Key 1 is black and key 12 white on the 37-key board.
    EXPECT_EQ(controlCategory(1, 37, false, 1.6f), 1);
    EXPECT_EQ(controlCategory(12, 37, false, 1.6f), 0);
}
