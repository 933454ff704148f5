/*
 * Converts between MidiConfig settings and the regMidiConfig word, using only the fields a
 * keyboard's firmware features allow. composeMidiConfig and decomposeMidiConfig share one bit
 * layout through fields(), and midiConfigImageWord uses the same layout with every field switched
 * on.
 */
#include "core/MidiConfig.h"

namespace tova
{

namespace
{

constexpr uint32_t kChannelMask = 0x0F;
constexpr int kAftertouchTypeShift = 4;
constexpr uint32_t kAftertouchTypeMask = 0x0F;
constexpr uint32_t kTransposeBit = 1u << 8;
constexpr uint32_t kFirstValueBit = 1u << 9;
constexpr uint32_t kFollowsCurveBit = 1u << 10;
constexpr uint32_t kPitchFunctionsBit = 1u << 11;

uint32_t flag(bool on, uint32_t bit)
{
    return on ? bit : 0u;
}

uint32_t fields(const MidiConfig& c, int channel, bool type, bool startValue, bool pitch)
{
    // Fields above the channel are ORed in only when their flag is set, so absent features leave
    // their bits 0. Example: channel 2, aftertouch type 1 and transpose with only the type flag
    // give 0x2 | 0x10 | 0x100 = 0x112.
    uint32_t word = uint32_t(channel) & kChannelMask;
    if (type)
        word |= (uint32_t(c.aftertouchType) & kAftertouchTypeMask) << kAftertouchTypeShift |
                flag(c.transpose, kTransposeBit);
    if (startValue)
        word |= flag(c.firstAftertouchValue != 0, kFirstValueBit) |
                flag(c.aftertouchFollowsCurve, kFollowsCurveBit);
    if (pitch)
        word |= flag(c.pitchFunctions, kPitchFunctionsBit);
    return word;
}

} // namespace

uint32_t composeMidiConfig(const MidiConfig& c, const KeyboardFeatures& f)
{
    // When the features report readable assignments, the channel comes from the selected control's
    // list instead of the global one.
    const int channel = f.assignmentsReadable ? c.controlChannel : c.globalChannel;
    return fields(c, channel, f.aftertouchType, f.aftertouchStartValue, f.pitchFunctions);
}

uint32_t midiConfigImageWord(const MidiConfig& c)
{
    return fields(c, c.globalChannel, true, true, true);
}

MidiConfig decomposeMidiConfig(uint32_t word, const KeyboardFeatures& f, const MidiConfig& current)
{
    MidiConfig c = current;
    c.globalChannel = int(word & kChannelMask);
    if (f.aftertouchType)
    {
        c.aftertouchType = int((word >> kAftertouchTypeShift) & kAftertouchTypeMask);
        c.transpose = (word & kTransposeBit) != 0;
    }
    if (f.aftertouchStartValue)
    {
        // Decoding collapses the first value to 0 or 1, and composing sets the bit for any nonzero
        // value.
        c.firstAftertouchValue = (word & kFirstValueBit) != 0 ? 1 : 0;
        c.aftertouchFollowsCurve = (word & kFollowsCurveBit) != 0;
    }
    if (f.pitchFunctions)
        c.pitchFunctions = (word & kPitchFunctionsBit) != 0;
    return c;
}

} // namespace tova
