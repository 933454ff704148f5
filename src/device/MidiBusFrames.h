#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The virtual MIDI bus's wire format, without sockets: both directions carry frames of
// 1 byte type, 2 bytes big-endian payload length, then the payload.
namespace tova::bus
{

enum class FrameType : uint8_t
{
    Hello = 0x48,   // 'H': device to host, first frame, the port name
    Message = 0x4D, // 'M': both ways, one complete MIDI message
};

constexpr size_t kHeaderSize = 3;
constexpr size_t kMaxPayload = 0xFFFF;
constexpr size_t kMaxNameBytes = 64;

// Why a connection is closed. Everything before the offending frame stays valid.
enum class BusError
{
    None = 0,
    FirstFrameNotHello,
    HelloRepeated,
    HelloEmpty,
    HelloTooLong,
    HelloNotText, // not UTF-8, or holds a NUL or control character: no usable port name
    MessageEmpty,
    MessageMalformed, // not exactly one channel, system or System Exclusive message
    UnexpectedHello,  // a host never announces itself to a device
};

const char* describe(BusError error);

// True when bytes hold exactly one complete MIDI message: a status byte with as many data bytes
// as it takes (1 to 3 bytes in all), or a System Exclusive message from 0xF0 to 0xF7 inclusive.
bool isCompleteMidiMessage(const uint8_t* bytes, size_t size);

// True when a port name can be announced: 1 to 64 bytes of UTF-8 without control characters.
bool isValidPortName(const uint8_t* bytes, size_t size);

// One frame on the wire; empty when the payload is longer than a frame can carry.
std::vector<uint8_t> encodeFrame(FrameType type, const uint8_t* payload, size_t size);
std::vector<uint8_t> encodeFrame(uint8_t type, const uint8_t* payload, size_t size);

// The H frame announcing name; empty when the name is not a valid port name.
std::vector<uint8_t> encodeHello(const juce::String& name);

// The M frame of one MIDI message; empty when bytes are not one complete message.
std::vector<uint8_t> encodeMessage(const uint8_t* bytes, size_t size);

struct Frame
{
    FrameType type;
    std::vector<uint8_t> payload;
};

// Takes a byte stream in chunks of any size and returns the frames it completes, checking the
// protocol of one connection. The first violation stops the decoder for good: the frames that
// came before it are returned, nothing after it.
class FrameDecoder
{
public:
    enum class Side
    {
        Host,   // reads what a device sends: H first and once, then M frames
        Device, // reads what the host sends: M frames only
    };

    explicit FrameDecoder(Side whichSide) : side(whichSide) {}

    // Appends the frames completed by bytes to frames; returns the violation, if any.
    BusError feed(const uint8_t* bytes, size_t size, std::vector<Frame>& frames);

    BusError error() const { return failure; }
    bool helloSeen() const { return seenHello; }
    bool inMiddleOfFrame() const { return headerFill > 0 || remaining > 0; }

private:
    BusError accept(uint8_t type, std::vector<uint8_t>&& payload, std::vector<Frame>& frames);
    BusError checkHeader(uint8_t type, size_t length) const;

    Side side;
    BusError failure = BusError::None;
    bool seenHello = false;
    bool framesSeen = false;

    uint8_t header[kHeaderSize] = {};
    size_t headerFill = 0;
    uint8_t currentType = 0;
    size_t remaining = 0;  // payload bytes still to come for the current frame
    bool skipping = false; // the current frame has a type we do not know: its payload is dropped
    std::vector<uint8_t> payload;
};

} // namespace tova::bus
