#pragma once

#include "core/RegisterMap.h"
#include "core/SysexCodec.h"

#include <cstddef>
#include <cstdint>

namespace tova
{

// Which reply the request in flight waits for, and for how long. A reply answers the request
// only when its kind (and, for a read, its word count) fits: an identity reply never answers a
// read, and a read reply of another register's length is not this register's value. After the
// time-out the request is remembered as given up, so its late answer can still be recognised
// once (a late value updates its register; it never drives a queue on).
class ReplyGate
{
public:
    enum class Verdict
    {
        Answer, // the reply to the request in flight
        Late,   // the reply to the request given up last
        Stray,  // answers nothing waiting (a duplicate, a reply of another kind or length)
    };

    // A request went out; ticks > 0 arms its time-out. words: the read register's length.
    void expect(uint8_t command, int words, int ticks);

    // What a reply of this kind (words: a read reply's word count on the wire) comes to. Replies
    // the gate does not pair with requests (Bluetooth, boot loader, the keyboard's own reports)
    // are never judged here.
    Verdict judge(sysex::ReplyKind kind, int words) const;
    static bool isGated(sysex::ReplyKind kind);

    // The awaited (or late) reply has come and been taken. stopTimeOut: it was handled without
    // error (an error leaves the count-down running; its expiry finds the operation ended).
    void taken(Verdict verdict, bool stopTimeOut);
    // The reply to an ungated request (Bluetooth, boot loader) ends the count-down.
    void answeredUngated();

    // One tick of the count-down; true when the awaited reply has just timed out.
    bool tick();
    // Gives the request up now (the keyboard went away): its time-out will not fire.
    void disarm() { armed = false; }
    // The request is given up: what it waited for becomes the late reply. False when its reply
    // had already come (with an error, which leaves the count-down running).
    bool expire();
    void clear(); // nothing awaited, nothing late, no count-down

    bool isArmed() const { return armed; }
    int ticksLeft() const { return countdown; }
    bool awaitsUngated() const { return awaited.kind == Kind::Other; }

    // The word count of a read reply as it arrives (F0 ... F7), or -1 when it is not shaped like
    // one: the length alone tells which register size it carries.
    static int readReplyWords(const uint8_t* data, size_t size);

private:
    enum class Kind
    {
        Nothing,
        Identity,
        Read,
        WriteAck,
        ResetAck,
        Other, // Bluetooth and boot-loader requests: their replies are not gated
    };
    struct Awaited
    {
        Kind kind = Kind::Nothing;
        int words = 0;
    };
    static Kind kindOf(sysex::ReplyKind kind);
    static bool fits(const Awaited& a, Kind kind, int words);

    Awaited awaited, late;
    int countdown = 0;
    bool armed = false;
};

} // namespace tova
