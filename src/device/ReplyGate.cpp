/*
 * Tracks the one reply the controller waits for and its time-out. After a request is sent, expect
 * records the reply kind (and, for reads, the word count) and may start the countdown; each
 * incoming reply is judged against it and then taken. tick counts timer ticks down and signals
 * once when an armed countdown reaches zero. expire then moves the awaited reply to late, so one
 * reply arriving afterwards is still recognized, and clear forgets everything.
 */
#include "device/ReplyGate.h"

#include "core/Packing.h"

namespace tova
{

namespace
{
constexpr uint8_t kIdentify = 0x00, kRead = 0x07, kWrite = 0x09, kReset = 0x0B;
// F0, manufacturer (3), family, device, command; then the words, the checksum and F7.
constexpr size_t kReadReplyOverhead = 9;
} // namespace

void ReplyGate::expect(uint8_t command, int words, int ticks)
{
    // Commands other than identify, read, write and reset await Kind::Other.
    switch (command & sysex::kCommandMask)
    {
    case kIdentify:
        awaited = {Kind::Identity, 0};
        break;
    case kRead:
        awaited = {Kind::Read, words};
        break;
    case kWrite:
        awaited = {Kind::WriteAck, 0};
        break;
    case kReset:
        awaited = {Kind::ResetAck, 0};
        break;
    default:
        awaited = {Kind::Other, 0};
        break;
    }
    // A new request forgets the expired one, so a reply to it now counts as stray.
    late = {};
    // With ticks of 0 or less, the countdown and armed flag keep their previous values.
    if (ticks > 0)
    {
        countdown = ticks;
        armed = true;
    }
}

ReplyGate::Kind ReplyGate::kindOf(sysex::ReplyKind kind)
{
    using sysex::ReplyKind;
    switch (kind)
    {
    case ReplyKind::Identity:
        return Kind::Identity;
    case ReplyKind::Read:
        return Kind::Read;
    case ReplyKind::WriteAck:
        return Kind::WriteAck;
    case ReplyKind::ResetAck:
        return Kind::ResetAck;
    default:
        return Kind::Other;
    }
}

bool ReplyGate::isGated(sysex::ReplyKind kind)
{
    return kindOf(kind) != Kind::Other;
}

bool ReplyGate::fits(const Awaited& a, Kind kind, int words)
{
    if (a.kind != kind)
        return false;
    // A read reply whose length cannot be told (corrupted) is still the one awaited: it fails
    // its own checks as that register's reply.
    return kind != Kind::Read || words < 0 || words == a.words;
}

ReplyGate::Verdict ReplyGate::judge(sysex::ReplyKind kind, int words) const
{
    const auto k = kindOf(kind);
    // The current request is checked first: if awaited and late are the same kind, a reply counts
    // as the answer.
    if (fits(awaited, k, words))
        return Verdict::Answer;
    if (fits(late, k, words))
        return Verdict::Late;
    return Verdict::Stray;
}

void ReplyGate::taken(Verdict verdict, bool stopTimeOut)
{
    if (verdict == Verdict::Answer)
    {
        awaited = {};
        if (stopTimeOut)
            armed = false;
    }
    // Every taken call forgets the expired request, whatever the verdict.
    late = {};
}

void ReplyGate::answeredUngated()
{
    // An ungated reply stops the time-out only when the awaited request was itself of kind Other.
    if (awaited.kind == Kind::Other)
        armed = false;
}

bool ReplyGate::tick()
{
    if (countdown <= 0)
        return false;
    // The countdown runs down even when disarmed, but only an armed one reaching zero reports a
    // time-out: with ticks 3, the third tick returns true.
    --countdown;
    return countdown == 0 && armed;
}

bool ReplyGate::expire()
{
    armed = false;
    const bool unanswered = awaited.kind != Kind::Nothing;
    if (unanswered)
        late = awaited;
    awaited = {};
    return unanswered;
}

void ReplyGate::clear()
{
    awaited = late = {};
    armed = false;
    countdown = 0;
}

int ReplyGate::readReplyWords(const uint8_t* data, size_t size)
{
    // A valid read reply holds at least one word after the nine framing bytes and ends with F7; a
    // partial word or more than kMaxRegisterWords words gives -1, which fits accepts as any
    // awaited read.
    if (size < kReadReplyOverhead + size_t(packing::kWordBytes) || data[size - 1] != 0xF7)
        return -1;
    const size_t payload = size - kReadReplyOverhead;
    if (payload % size_t(packing::kWordBytes) != 0)
        return -1;
    const auto words = int(payload / size_t(packing::kWordBytes));
    return words <= kMaxRegisterWords ? words : -1;
}

} // namespace tova
