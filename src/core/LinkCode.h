#pragma once

namespace tova
{

// Result codes of the link's own making. Codes 1-12 are the keyboard's status bytes and travel as
// plain ints; errorText() maps every code, these included, to its fixed text.
enum class LinkCode : int
{
    Ok = 0,
    Checksum = 2,       // a read reply whose checksum does not match its words
    UnknownCommand = 8, // a reply code the editor does not know
    Refused = 9,        // a corrupted reply, or a refusal by the builder
    Sequence = 10,      // a reply that answers nothing waiting
    NoOwner = 13,       // a register nothing can supply words for ("Wrong parameter index")
    NotFound = 17,      // the keyboard went away or was never there
    BluetoothNotFound = 18,
    NoAnswer = 999, // the reply time-out expired
};

constexpr int code(LinkCode c)
{
    return static_cast<int>(c);
}

constexpr bool is(int value, LinkCode c)
{
    return value == code(c);
}

} // namespace tova
