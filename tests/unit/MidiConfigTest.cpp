/*
 * Checks that composeMidiConfig puts into the MIDI config word only the fields that the firmware's
 * feature set knows. It also checks that decomposeMidiConfig reads only those fields back and
 * copies the rest from the MidiConfig passed in. The firmware-independent image word must survive
 * a round trip through a 2.1 feature set.
 */
#include "core/MidiConfig.h"

#include <gtest/gtest.h>

using namespace tova;

namespace
{

// Fixes everything except the firmware (37 keys, USB, boot loader 1.6), so each case differs only
// in the feature set that features() derives from the firmware version.
KeyboardFeatures withFirmware(float fw)
{
    DeviceIdentity id;
    id.keyCount = 37;
    id.isAir = false;
    id.bootLoaderVersion = 1.6f;
    id.firmwareVersion = fw;
    return features(id);
}

// Sets every field away from its default and gives the two channels different values, so each
// field's bits, and which channel was written, show in a composed word.
MidiConfig everythingOn()
{
    MidiConfig c;
    c.globalChannel = 3;
    c.controlChannel = 9;
    c.aftertouchType = 2;
    c.transpose = true;
    c.firstAftertouchValue = 1;
    c.aftertouchFollowsCurve = true;
    c.pitchFunctions = true;
    return c;
}

} // namespace

// Each firmware generation writes only the fields it knows; from 1.2 on the channel is the
// per-control list's.
TEST(MidiConfig, ComposedWordFollowsTheFirmware)
{
    struct Case
    {
        float fw;
        uint32_t word;
    };
    // The decompose cases below put the channel in bits 0-3 and the aftertouch type from bit 4. So
    // 0x120 is type 2 (0x20) plus the transpose bit 0x100, 0x600 adds the next two bits, and 0x800
    // is the pitch-functions bit.
    const Case cases[] = {
        {1.1f, 0x003},                                // the global channel alone
        {1.2f, 0x009 | 0x120},                        // channel list, aftertouch type, transpose
        {1.3f, 0x009 | 0x720},                        // + first value, follows curve
        {1.9f, 0x009 | 0x720}, {2.0f, 0x009 | 0xF20}, // + Pitch functions
    };
    for (const auto& c : cases)
        EXPECT_EQ(composeMidiConfig(everythingOn(), withFirmware(c.fw)), c.word) << c.fw;

    // The image word ignores the firmware and carries the global channel, not the control channel:
    // 0xF20 plus 3.
    EXPECT_EQ(midiConfigImageWord(everythingOn()), 0xF23u);
    // The defaults compose to channel 0, aftertouch type 1 at bit 4 (0x10), and the 0x200 bit that
    // 1.3 adds.
    EXPECT_EQ(composeMidiConfig(MidiConfig{}, withFirmware(2.1f)), 0x210u); // panel defaults
}

TEST(MidiConfig, ReadWordReplacesOnlyTheFieldsTheFirmwareKnows)
{
    MidiConfig current;
    current.aftertouchType = 1;
    current.firstAftertouchValue = 1;
    current.pitchFunctions = true;

    // At 1.1 only bits 0-3 are read, so 0xFFF gives channel 15 while the aftertouch type and
    // transpose stay as they were in current.
    const auto old = decomposeMidiConfig(0xFFFu, withFirmware(1.1f), current);
    EXPECT_EQ(old.globalChannel, 15);
    EXPECT_EQ(old.aftertouchType, 1);
    EXPECT_FALSE(old.transpose);

    const auto mid = decomposeMidiConfig(0x025u, withFirmware(1.3f), current);
    EXPECT_EQ(mid.globalChannel, 5);
    EXPECT_EQ(mid.aftertouchType, 2);
    EXPECT_EQ(mid.firstAftertouchValue, 0);
    EXPECT_FALSE(mid.aftertouchFollowsCurve);
    EXPECT_TRUE(mid.pitchFunctions); // not a 1.3 field: kept

    const auto full = everythingOn();
    // Starting from a default MidiConfig shows that every field the image word holds is read back
    // at 2.1.
    const auto back = decomposeMidiConfig(midiConfigImageWord(full), withFirmware(2.1f), MidiConfig{});
    EXPECT_EQ(midiConfigImageWord(back), midiConfigImageWord(full));
}
