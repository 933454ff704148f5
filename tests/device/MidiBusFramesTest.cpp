/*
 * Checks the bus framing layer, where each frame is a type byte, a two-byte big-endian payload
 * length and then the payload. Frames are built by encodeFrame and its hello and message wrappers,
 * and a FrameDecoder takes them apart as bytes are fed to it in chunks. The helpers build frames
 * and streams and run a fresh decoder over a stream in chosen chunk sizes. Each run records the
 * frames, the error of the last feed and whether the decoder stopped inside a frame. The tests
 * cover the encoding limits, which MIDI messages and port names pass, that chunking never changes
 * the result, and the protocol errors that stop a decoder on the host or device side.
 */
#include "device/MidiBusFrames.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace tova::bus;

namespace
{

using Bytes = std::vector<uint8_t>;

// Frames any payload through encodeFrame with no check of its content; an empty vector comes back
// when the payload is too large to frame, which the size-limit test relies on.
Bytes frame(uint8_t type, const Bytes& payload)
{
    return encodeFrame(type, payload.data(), payload.size());
}

Bytes hello(const std::string& name)
{
    // The name's bytes are framed as they are, with no terminator and without the checks
    // encodeHello makes, so the decoder tests can build empty, overlong or invalid names.
    return frame('H', Bytes(name.begin(), name.end()));
}

Bytes message(const Bytes& bytes)
{
    // Does not check that the bytes form one MIDI message, so malformed 'M' frames can be handed
    // to the decoder.
    return frame('M', bytes);
}

Bytes join(std::initializer_list<Bytes> parts)
{
    // Parts are appended in the order given, so join({a, b}) is a stream in which a's frames come
    // before b's.
    Bytes all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What one run of a fresh decoder left behind, compared across chunkings of the same stream.
struct Decoded
{
    std::vector<Frame> frames;
    // Only the result of the final feed is kept, so the error tests depend on the decoder
    // returning its error again on every feed after a violation, including feeds of bytes that
    // follow it.
    BusError error = BusError::None;
    // True when the last byte fed left part of a frame in the decoder, as when a stream is cut
    // inside a frame.
    bool midFrame = false;
};

// Feeds stream in chunks of the given sizes (the last one repeated until the stream ends).
Decoded decode(FrameDecoder::Side side, const Bytes& stream, const std::vector<size_t>& chunks)
{
    FrameDecoder decoder(side);
    Decoded result;
    size_t pos = 0, c = 0;
    // An empty stream never calls feed, which leaves no frames, BusError::None and no frame in
    // progress.
    while (pos < stream.size())
    {
        // Chunk c uses chunks[c] until the list runs out and then keeps using its last size, and
        // each chunk is trimmed to the bytes left: with chunks {2} and a 5-byte stream the feeds
        // take 2, 2 and 1 bytes.
        const size_t take = std::min(chunks[std::min(c++, chunks.size() - 1)], stream.size() - pos);
        result.error = decoder.feed(stream.data() + pos, take, result.frames);
        pos += take;
    }
    result.midFrame = decoder.inMiddleOfFrame();
    return result;
}

Decoded decodeWhole(FrameDecoder::Side side, const Bytes& stream)
{
    // One chunk holding the whole stream; for an empty stream the size 1 only keeps chunks
    // non-empty, since the loop then feeds nothing.
    return decode(side, stream, {stream.empty() ? size_t(1) : stream.size()});
}

bool sameFrames(const std::vector<Frame>& a, const std::vector<Frame>& b)
{
    // Compares only type and payload, which are the fields the decoder output is checked on.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].payload != b[i].payload)
            return false;
    return true;
}

// A complete eight-byte System Exclusive message, opening with F0 and closing with F7, used as a
// typical payload.
const Bytes kIdentityRequest{0xF0, 0x00, 0x20, 0x63, 0x0F, 0x00, 0x00, 0xF7};

} // namespace

TEST(MidiBusFrames, EncodesTypeBigEndianLengthAndPayload)
{
    // 'H' is 0x48, and the six name bytes give the length bytes 0x00 0x06 ahead of the name
    // itself.
    EXPECT_EQ(hello("Tova37"), (Bytes{0x48, 0x00, 0x06, 'T', 'o', 'v', 'a', '3', '7'}));
    EXPECT_EQ(encodeMessage(kIdentityRequest.data(), kIdentityRequest.size()),
              (Bytes{0x4D, 0x00, 0x08, 0xF0, 0x00, 0x20, 0x63, 0x0F, 0x00, 0x00, 0xF7}));

    // A payload of 0x0102 bytes gives the length bytes 0x01 then 0x02, which shows that the high
    // byte comes first.
    const Bytes big(0x0102, 0x11);
    const auto bigFrame = frame('M', big);
    ASSERT_EQ(bigFrame.size(), 3u + 0x0102);
    EXPECT_EQ(bigFrame[1], 0x01);
    EXPECT_EQ(bigFrame[2], 0x02);

    const Bytes largest(kMaxPayload, 0);
    EXPECT_EQ(frame('X', largest).size(), 3u + kMaxPayload);
    // One byte over kMaxPayload makes encodeFrame return nothing at all rather than a frame whose
    // length field does not fit.
    const Bytes tooLarge(kMaxPayload + 1, 0);
    EXPECT_TRUE(frame('X', tooLarge).empty());
}

TEST(MidiBusFrames, RefusesToEncodeWhatTheOtherSideWouldReject)
{
    // encodeHello checks what the host will check: a name must be 1 to 64 bytes with no control
    // characters, so a tab is refused as well.
    EXPECT_TRUE(encodeHello("").empty());
    EXPECT_TRUE(encodeHello(juce::String::repeatedString("x", 65)).empty());
    EXPECT_FALSE(encodeHello(juce::String::repeatedString("x", 64)).empty());
    EXPECT_TRUE(encodeHello("Tova\t37").empty());

    const Bytes noteOnCut{0x90, 0x40};
    // A note-on missing its velocity is not a complete message and is never framed; a null pointer
    // with zero size gives nothing either.
    EXPECT_TRUE(encodeMessage(noteOnCut.data(), noteOnCut.size()).empty());
    EXPECT_TRUE(encodeMessage(nullptr, 0).empty());
}

TEST(MidiBusFrames, CompleteMidiMessages)
{
    struct Case
    {
        Bytes bytes;
        bool complete;
    };
    // Each entry must be exactly one complete message, so running status, trailing bytes, status
    // bytes among data bytes and a second message in one buffer all fail.
    const Case cases[] = {
        {{0xF8}, true},                          // clock
        {{0xFE}, true},                          // active sensing
        {{0xF6}, true},                          // tune request
        {{0xC0, 0x05}, true},                    // program change
        {{0xD3, 0x40}, true},                    // channel pressure
        {{0x90, 0x40, 0x7F}, true},              // note on
        {{0xE0, 0x00, 0x40}, true},              // pitch bend
        {{0xF2, 0x01, 0x02}, true},              // song position
        {{0xF3, 0x01}, true},                    // song select
        {{0xF0, 0xF7}, true},                    // empty System Exclusive
        {{0xF0, 0x00, 0x20, 0x63, 0xF7}, true},  // System Exclusive
        {{}, false},                             // nothing
        {{0x40}, false},                         // running status: no status byte
        {{0xF7}, false},                         // end of exclusive alone
        {{0x90, 0x40}, false},                   // cut short
        {{0x90, 0x40, 0x7F, 0x00}, false},       // one byte too many
        {{0xC0, 0x80}, false},                   // a status byte where data belongs
        {{0xF8, 0x00}, false},                   // real-time with data
        {{0xF0}, false},                         // exclusive without its end
        {{0xF0, 0x00, 0x01}, false},             // exclusive without its end
        {{0xF0, 0x00, 0x90, 0xF7}, false},       // a status byte inside an exclusive
        {{0xF0, 0x00, 0xF7, 0x00}, false},       // bytes after the end
        {{0xF0, 0x00, 0xF7, 0xF0, 0xF7}, false}, // two messages in one
    };
    for (const auto& c : cases)
    {
        // The trace prints the bytes in hex, so a failing case can be told apart.
        SCOPED_TRACE(
            juce::String::toHexString(c.bytes.data(), static_cast<int>(c.bytes.size())).toStdString());
        EXPECT_EQ(isCompleteMidiMessage(c.bytes.data(), c.bytes.size()), c.complete);
    }
}

TEST(MidiBusFrames, PortNames)
{
    struct Case
    {
        std::string name;
        bool valid;
    };
    // Valid names are 1 to 64 bytes of well-formed UTF-8 with no control characters, and leading
    // or trailing spaces are kept as they are.
    const Case cases[] = {
        {"Tova37", true},
        {"Tova Air 25 BLE", true},
        {"ZAN BL", true},
        {"Tova37 MIDI 1 ", true},
        {"Tov\xC3\xA1 \xE2\x99\xAB", true}, // two-byte and three-byte characters
        {std::string(64, 'x'), true},
        {"", false},
        {std::string(65, 'x'), false},
        {std::string("Tova\0"
                     "37",
                     6),
         false}, // a NUL would cut the name
        {"Tova\n37", false},
        {"Tova\x7F", false},
        {"Tov\xC3", false},          // cut in the middle of a character
        {"Tov\xC0\xA1", false},      // overlong form
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xFF", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidPortName(reinterpret_cast<const uint8_t*>(c.name.data()), c.name.size()), c.valid);
    }
}

TEST(MidiBusFrames, DecodesTheSameFramesWhateverTheChunks)
{
    // 302 bytes in all, with each data byte masked to seven bits so that none of them is taken for
    // a status byte; this makes the frame long enough to span many chunks.
    Bytes longExclusive{0xF0};
    for (int i = 0; i < 300; ++i)
        longExclusive.push_back(static_cast<uint8_t>(i & 0x7F));
    longExclusive.push_back(0xF7);

    // The 'X' frame carries bytes that look like an 'M' header, and 'Z' is empty, so skipping
    // unknown frames must go by their length field and not by scanning their content.
    const auto stream = join({hello("Tova Air 37"), message({0xF8}), frame('X', {1, 2, 3, 0x4D, 0x00}),
                              message(kIdentityRequest), frame('Z', {}), message(longExclusive),
                              message({0x90, 0x3C, 0x64})});

    const auto whole = decodeWhole(FrameDecoder::Side::Host, stream);
    ASSERT_EQ(whole.error, BusError::None);
    // Seven frames go in and five come out, because the host side delivers only Hello and Message
    // frames.
    ASSERT_EQ(whole.frames.size(), 5u); // the unknown frames are skipped
    EXPECT_EQ(whole.frames[0].type, FrameType::Hello);
    EXPECT_EQ(whole.frames[0].payload, (Bytes{'T', 'o', 'v', 'a', ' ', 'A', 'i', 'r', ' ', '3', '7'}));
    EXPECT_EQ(whole.frames[1].payload, Bytes{0xF8});
    EXPECT_EQ(whole.frames[2].payload, kIdentityRequest);
    EXPECT_EQ(whole.frames[3].payload, longExclusive);
    EXPECT_EQ(whole.frames[4].payload, (Bytes{0x90, 0x3C, 0x64}));
    EXPECT_FALSE(whole.midFrame);

    // Every fixed chunk size from 1 to 12 must give the same frames as feeding the stream whole.
    for (size_t size = 1; size <= 12; ++size)
    {
        SCOPED_TRACE(size);
        const auto chunked = decode(FrameDecoder::Side::Host, stream, {size});
        EXPECT_EQ(chunked.error, BusError::None);
        EXPECT_TRUE(sameFrames(chunked.frames, whole.frames));
    }

    // A fixed seed makes each run reproducible; every round uses 64 chunk sizes of 1 to 40, and
    // the last size repeats until the stream ends.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round)
    {
        std::vector<size_t> chunks;
        for (int i = 0; i < 64; ++i)
            chunks.push_back(1 + random() % 40);
        const auto chunked = decode(FrameDecoder::Side::Host, stream, chunks);
        ASSERT_TRUE(sameFrames(chunked.frames, whole.frames)) << "round " << round;
    }
}

TEST(MidiBusFrames, AFrameCutShortIsNotDelivered)
{
    const auto stream = join({hello("Tova25"), message({0xF8}), message(kIdentityRequest)});
    // The last frame is 3 + 8 = 11 bytes, so cutting 1 to 10 bytes off the end always stops inside
    // it: the first two frames still arrive and midFrame is set.
    for (size_t cut = 1; cut < 3 + kIdentityRequest.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        const Bytes partial(stream.begin(), stream.end() - static_cast<long>(cut));
        const auto result = decode(FrameDecoder::Side::Host, partial, {1});
        EXPECT_EQ(result.error, BusError::None);
        EXPECT_EQ(result.frames.size(), 2u);
        EXPECT_TRUE(result.midFrame);
    }
}

TEST(MidiBusFrames, ProtocolViolationsStopTheDecoderAfterWhatCameBefore)
{
    const auto name = hello("Tova37");
    struct Case
    {
        const char* what;
        FrameDecoder::Side side;
        Bytes stream;
        BusError error;
        size_t framesBefore;
    };
    // framesBefore counts the frames delivered before the violation, so "H repeated" expects the
    // first hello and the clock message.
    const Case cases[] = {
        {"M first", FrameDecoder::Side::Host, message({0xF8}), BusError::FirstFrameNotHello, 0},
        {"unknown type first", FrameDecoder::Side::Host, join({frame('X', {1}), name}),
         BusError::FirstFrameNotHello, 0},
        {"H repeated", FrameDecoder::Side::Host, join({name, message({0xF8}), hello("Tova25")}),
         BusError::HelloRepeated, 2},
        {"H empty", FrameDecoder::Side::Host, frame('H', {}), BusError::HelloEmpty, 0},
        {"H of 65 bytes", FrameDecoder::Side::Host, hello(std::string(65, 'T')), BusError::HelloTooLong, 0},
        {"H not UTF-8", FrameDecoder::Side::Host, frame('H', {'T', 0xC3}), BusError::HelloNotText, 0},
        {"H holding a NUL", FrameDecoder::Side::Host, frame('H', {'T', 0x00, 'v'}), BusError::HelloNotText,
         0},
        {"M empty", FrameDecoder::Side::Host, join({name, message({0xF8}), frame('M', {}), message({0xF8})}),
         BusError::MessageEmpty, 2},
        {"M cut short", FrameDecoder::Side::Host, join({name, frame('M', {0x90, 0x40})}),
         BusError::MessageMalformed, 1},
        {"M of two messages", FrameDecoder::Side::Host, join({name, frame('M', {0xF8, 0xF8})}),
         BusError::MessageMalformed, 1},
        {"M exclusive unterminated", FrameDecoder::Side::Host, join({name, frame('M', {0xF0, 0x01})}),
         BusError::MessageMalformed, 1},
        {"H sent to a device", FrameDecoder::Side::Device, join({message({0xF8}), name}),
         BusError::UnexpectedHello, 1},
        {"M empty to a device", FrameDecoder::Side::Device, frame('M', {}), BusError::MessageEmpty, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Whatever follows the violation is never decoded.
        const auto stream = join({c.stream, message({0xFE}), message({0xFE})});
        for (const size_t chunk : {size_t(1), size_t(5), stream.size()})
        {
            const auto result = decode(c.side, stream, {chunk});
            EXPECT_EQ(result.error, c.error);
            EXPECT_EQ(result.frames.size(), c.framesBefore);
        }
    }
}

TEST(MidiBusFrames, AHelloTooLongIsRefusedFromItsHeader)
{
    // The host need not wait for 65535 bytes of a name it will refuse anyway.
    FrameDecoder decoder(FrameDecoder::Side::Host);
    std::vector<Frame> frames;
    // A length of 0xFFFF is over the 64-byte limit, so the host refuses the frame from these three
    // header bytes alone.
    const Bytes header{0x48, 0xFF, 0xFF};
    EXPECT_EQ(decoder.feed(header.data(), header.size(), frames), BusError::HelloTooLong);
}

TEST(MidiBusFrames, ADeviceAcceptsMessagesWithoutHello)
{
    // The device side needs no hello: the identity request and the clock arrive, and the unknown
    // 'Q' frame is skipped, here in chunks of 2.
    const auto stream = join({message(kIdentityRequest), frame('Q', {9, 9}), message({0xF8})});
    const auto result = decode(FrameDecoder::Side::Device, stream, {2});
    EXPECT_EQ(result.error, BusError::None);
    ASSERT_EQ(result.frames.size(), 2u);
    EXPECT_EQ(result.frames[0].payload, kIdentityRequest);
}

TEST(MidiBusFrames, ArbitraryBytesDecodeAlikeInAnyChunks)
{
    // Whatever a broken or hostile peer sends, chunking changes nothing and nothing overruns.
    std::mt19937 random(20240607);
    for (int round = 0; round < 500; ++round)
    {
        // Random streams of 0 to 199 bytes; every other round starts with a valid hello so that
        // the host side gets past its first-frame check and reaches the random bytes.
        Bytes stream(random() % 200);
        for (auto& b : stream)
            b = static_cast<uint8_t>(random());
        if (round % 2 == 0)
            stream = join({hello("Tova37"), stream});
        for (const auto side : {FrameDecoder::Side::Host, FrameDecoder::Side::Device})
        {
            const auto whole = decodeWhole(side, stream);
            const auto bytewise = decode(side, stream, {1});
            // Feeding the whole stream and feeding it byte by byte must end with the same error
            // and the same frames on both sides.
            ASSERT_EQ(whole.error, bytewise.error) << "round " << round;
            ASSERT_TRUE(sameFrames(whole.frames, bytewise.frames)) << "round " << round;
            for (const auto& f : whole.frames)
            {
                if (f.type == FrameType::Message)
                {
                    // Every message frame that was delivered must hold exactly one complete MIDI
                    // message, whatever bytes came in.
                    ASSERT_TRUE(isCompleteMidiMessage(f.payload.data(), f.payload.size()));
                }
            }
        }
    }
}
