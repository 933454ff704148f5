/*
 * Identifies which control sent an incoming MIDI channel message and how hard it was played.
 * liveMatchControls copies from the register map only what the search needs; matchEvent turns the
 * status byte into a message kind and a percentage, then walks the controls in a fixed order.
 * LiveMatchState carries the last pitch direction from one call to the next, so messages must be
 * passed in the order they arrived.
 */
#include "core/LiveMatching.h"

namespace tova
{

namespace
{

constexpr int kPitchCentre = 8192;

enum class Status : uint8_t
{
    NoteOn = 0x90,
    PolyPressure = 0xA0,
    Controller = 0xB0,
    ProgramChange = 0xC0,
    ChannelPressure = 0xD0,
    PitchBend = 0xE0,
};

bool matches(const AssignmentRecord& record, uint8_t kind, int channel, int number, bool anyNumber)
{
    return record.messageKind == kind && record.channel == channel && (anyNumber || record.number == number);
}

} // namespace

LiveMatchControls liveMatchControls(const RegisterMap& map)
{
    LiveMatchControls c;
    c.padControlCount = map.padControlCount;
    c.ctlExprPedal = map.ctlExprPedal;
    c.ctlSustainPedal = map.ctlSustainPedal;
    c.ctlSustain = map.ctlSustain;
    c.isAir = map.isAir;
    return c;
}

LiveMatch matchEvent(const AssignmentTable& table, const LiveMatchControls& controls, LiveMatchState& state,
                     const uint8_t* bytes, int size)
{
    LiveMatch result;
    if (bytes == nullptr || size < 2 || (bytes[0] & 0x80) == 0)
        return result; // not a channel message with its first data byte

    const int type = bytes[0] & 0xF0;
    const int channel = bytes[0] & 0x0F;
    const int number = bytes[1] & 0x7F;
    const int value = size >= 3 ? (bytes[2] & 0x7F) : 0;

    uint8_t kind = 0;
    switch (Status(type))
    {
    case Status::NoteOn:
        if (size < 3)
            return result;
        kind = uint8_t(MessageKind::Note);
        // Example: velocity 64 gives 64 * 100 / 127 = 50 by integer division.
        result.percent = value * 100 / 127;
        break;
    case Status::Controller:
        if (size < 3)
            return result;
        kind = uint8_t(MessageKind::ControlChange);
        result.percent = value * 100 / 127;
        break;
    case Status::ProgramChange:
        state.lastPitchKind = uint8_t(MessageKind::ProgramChange);
        return result;
    case Status::PitchBend:
    {
        if (size < 3)
            return result;
        const int bend = number | (value << 7);
        // A return to exactly the centre reuses the remembered direction with percent 0; with no
        // pitch movement remembered it matches nothing.
        if (bend == kPitchCentre)
        {
            kind = state.lastPitchKind;
            if (kind != uint8_t(MessageKind::PitchPlus) && kind != uint8_t(MessageKind::PitchMinus))
                return result;
        }
        else if (bend < kPitchCentre)
        {
            kind = uint8_t(MessageKind::PitchMinus);
            // Bend 0 gives 100, bend 4096 gives 50, bend 8191 gives 0.
            result.percent = (kPitchCentre - bend) * 100 / kPitchCentre;
        }
        else
        {
            kind = uint8_t(MessageKind::PitchPlus);
            // Subtracting 8191 lets the top reach 100: bend 16383 gives 8192 * 100 / 8192 = 100,
            // while bend 8193 gives 0.
            result.percent = (bend - (kPitchCentre - 1)) * 100 / kPitchCentre;
        }
        break;
    }
    case Status::PolyPressure:
    case Status::ChannelPressure:
    default:
        return result; // note off and pressure say nothing about how hard a control was hit
    }
    // A matched note or controller overwrites the pitch memory too, so a centre return right after
    // one matches nothing.
    state.lastPitchKind = kind;

    // For pitch bend the first data byte is the low half of the bend amount, so the record's
    // number is not compared.
    const bool anyNumber = type == int(Status::PitchBend);
    auto found = [&](int control)
    {
        return control >= 0 && control < int(table.size()) &&
               matches(table[size_t(control)], kind, channel, number, anyNumber);
    };

    // The first matching key or pad index wins before any pedal or the SUSTAIN button is tried.
    for (int c = 0; c < controls.padControlCount; ++c)
        if (found(c))
        {
            result.control = c;
            return result;
        }
    std::vector<uint8_t> rest;
    if (!controls.isAir)
        rest = {controls.ctlExprPedal, controls.ctlSustainPedal};
    rest.push_back(controls.ctlSustain);
    for (uint8_t c : rest)
        if (c != kAbsent && found(c))
        {
            result.control = c;
            return result;
        }
    // With no match the control stays -1 and the percentage is cleared.
    result.percent = 0;
    return result;
}

} // namespace tova
