// The web engine's wire format: frames cut anywhere by the pipe, commands with and without
// parameters, and the frames a reader must skip or stop at.
#include "online/WebViewFrames.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tova::test
{
namespace
{
using webview::FrameDecoder;
using webview::FrameError;
using webview::Message;

// Builds a var holding a DynamicObject with the given properties. The var keeps the object alive
// through its reference count once the local pointer goes away.
juce::var object(std::initializer_list<std::pair<const char*, juce::var>> values)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject;
    for (const auto& [name, value] : values)
        o->setProperty(name, value);
    return juce::var(o.get());
}

// A frame around payload bytes exactly as given, valid or not.
std::vector<char> rawFrame(const std::string& payload)
{
    // The header is kLengthBytes long but only sizeof(size_t) bytes are copied into it. That fills
    // it exactly when the two are equal, as the native-size test checks for encodeFrame.
    std::vector<char> frame(webview::kLengthBytes);
    const size_t length = payload.size();
    std::memcpy(frame.data(), &length, sizeof length);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// Concatenates frames into one stream, the way the pipe would deliver them back to back.
std::vector<char> joined(std::initializer_list<std::vector<char>> frames)
{
    std::vector<char> all;
    for (const auto& f : frames)
        all.insert(all.end(), f.begin(), f.end());
    return all;
}

// The messages sent and expected back, in order. Two carry no parameters, and the second goToURL
// holds multibyte UTF-8, quotes and a backslash. The list is static so the stream and the
// comparison use the same objects.
const std::vector<std::pair<juce::String, juce::var>>& sampleMessages()
{
    static const std::vector<std::pair<juce::String, juce::var>> messages = {
        {"goToURL", object({{"url", "http://127.0.0.1:8080/iosApp/appDoc/appHelp.php?appVer=2.5&Lang=fr"}})},
        // Beyond ASCII and JSON's own quoting: the length counts bytes, not characters.
        {"goToURL",
         object({{"url", juce::String::fromUTF8("data:text/html,<p class=\"x\">\xc3\xa9t\xc3\xa9 \\ "
                                                "\xe2\x82\xac</p>")}})},
        {"decision", object({{"decision_id", juce::int64(0x7f12345678ab)}, {"allow", true}})},
        {"pageLoadHadNetworkError", object({{"error", "Could not connect: Connection refused"}})},
        {"quit", {}},
        {"goBack", {}},
    };
    return messages;
}

// Params are compared as JSON text. isVoid is compared as well, so a command sent without
// parameters must decode with void params.
void expectSame(const std::vector<Message>& got)
{
    const auto& sent = sampleMessages();
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
    {
        SCOPED_TRACE(sent[i].first);
        EXPECT_EQ(got[i].cmd, sent[i].first);
        EXPECT_EQ(juce::JSON::toString(got[i].params), juce::JSON::toString(sent[i].second));
        EXPECT_EQ(got[i].params.isVoid(), sent[i].second.isVoid());
    }
}

// Every sample message encoded with encodeFrame and laid back to back.
std::vector<char> sampleStream()
{
    std::vector<char> stream;
    for (const auto& [cmd, params] : sampleMessages())
    {
        const auto frame = webview::encodeFrame(cmd, params);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}
} // namespace

TEST(WebViewFrames, RoundTripWhateverTheReadsCut)
{
    const auto stream = sampleStream();
    // All frames in one read, one byte at a time, and reads that cut headers and payloads.
    for (size_t chunk : {stream.size(), size_t(1), size_t(3), webview::kLengthBytes + 1, size_t(64)})
    {
        SCOPED_TRACE(chunk);
        FrameDecoder decoder;
        std::vector<Message> got;
        // The last read takes only what remains, for example the tail of the stream when chunk is
        // 64. Every feed must report None.
        for (size_t at = 0; at < stream.size(); at += chunk)
            ASSERT_EQ(decoder.feed(stream.data() + at, std::min(chunk, stream.size() - at), got),
                      FrameError::None);
        expectSame(got);
    }
}

// The header is read back as a raw size_t. It must equal the bytes that follow, so a multibyte
// character counts by its bytes, and those bytes must parse back to the same text.
TEST(WebViewFrames, TheLengthIsANativeSizeInBytes)
{
    const auto frame = webview::encodeFrame("goToURL", object({{"url", juce::String::fromUTF8("\xc3\xa9")}}));
    size_t length = 0;
    std::memcpy(&length, frame.data(), sizeof length);
    EXPECT_EQ(length, frame.size() - sizeof(size_t));
    const std::string json(frame.data() + sizeof(size_t), length);
    const auto parsed = juce::JSON::parse(juce::String::fromUTF8(json.data(), int(json.size())));
    EXPECT_EQ(parsed.getProperty("cmd", {}).toString(), "goToURL");
    EXPECT_EQ(parsed.getProperty("params", {}).getProperty("url", {}).toString(),
              juce::String::fromUTF8("\xc3\xa9"));
}

// Each bad payload is followed by a valid refresh frame, and feed still returns None. Allowing up
// to two messages leaves the bad frame room to yield one, but refresh must come last. That shows
// the bad frame's length was still honoured.
TEST(WebViewFrames, FramesThatAreNoCommandAreSkipped)
{
    const char* payloads[] = {
        "",                                 // an empty frame
        "{\"cmd\": \"goBack\"",             // cut short
        "not json at all",                  //
        "[\"goBack\"]",                     // not an object
        "42",                               //
        "{\"params\": {\"url\": \"x\"}}",   // no command
        "{\"cmd\": 5}",                     // a command that is no name
        "{\"cmd\": \"\"}",                  //
        "{\"cmd\": \"goTo\xff\xfeURL\"}",   // not UTF-8
        "{\"cmd\": \"goBack\"} trailing [", //
    };
    for (const char* payload : payloads)
    {
        SCOPED_TRACE(payload);
        const auto stream = joined({rawFrame(payload), webview::encodeFrame("refresh")});
        FrameDecoder decoder;
        std::vector<Message> got;
        EXPECT_EQ(decoder.feed(stream.data(), stream.size(), got), FrameError::None);
        // Whatever the bad frame held, the next one is read from the right place.
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().cmd, "refresh");
        EXPECT_LE(got.size(), 2u);
    }
}

// A header announcing kMaxFrameBytes + 1 stops the decoder. The goBack before it is kept, the
// goForward after it is never read, and later feeds keep returning TooLong without adding
// anything.
TEST(WebViewFrames, AFrameOverTheCapStopsTheDecoderForGood)
{
    std::vector<char> tooLong(webview::kLengthBytes);
    const size_t length = webview::kMaxFrameBytes + 1;
    std::memcpy(tooLong.data(), &length, sizeof length);
    const auto stream = joined({webview::encodeFrame("goBack"), tooLong, webview::encodeFrame("goForward")});

    FrameDecoder decoder;
    std::vector<Message> got;
    EXPECT_EQ(decoder.feed(stream.data(), stream.size(), got), FrameError::TooLong);
    ASSERT_EQ(got.size(), 1u) << "what came before stays, nothing after";
    EXPECT_EQ(got[0].cmd, "goBack");
    const auto later = webview::encodeFrame("refresh");
    EXPECT_EQ(decoder.feed(later.data(), later.size(), got), FrameError::TooLong);
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(decoder.error(), FrameError::TooLong);

    // At the cap itself the frame is awaited, not refused.
    std::vector<char> atCap(webview::kLengthBytes);
    const size_t most = webview::kMaxFrameBytes;
    std::memcpy(atCap.data(), &most, sizeof most);
    FrameDecoder patient;
    // A header of exactly kMaxFrameBytes is accepted. The 1000 bytes that follow are only part of
    // its payload, so no message comes out.
    EXPECT_EQ(patient.feed(atCap.data(), atCap.size(), got), FrameError::None);
    const std::string part(1000, ' ');
    EXPECT_EQ(patient.feed(part.data(), part.size(), got), FrameError::None);
    // got still holds just the goBack from the first decoder; the patient decoder added nothing.
    EXPECT_EQ(got.size(), 1u);
}

} // namespace tova::test
