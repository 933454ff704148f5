#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The wire format between the editor and its web engine child process, without pipes: each
// message is a native size_t byte count followed by that many bytes of UTF-8 JSON,
// {"cmd": NAME, "params": {...}}.
namespace tova::webview
{

// A frame longer than this is not a message the engine sends (its largest carries one address):
// the link is closed instead of buffering it.
constexpr size_t kMaxFrameBytes = size_t(1) << 20;
constexpr size_t kLengthBytes = sizeof(size_t);

struct Message
{
    juce::String cmd;
    juce::var params; // void when the message has none
};

// One frame on the wire; params is left out when void.
std::vector<char> encodeFrame(const juce::String& cmd, const juce::var& params = {});

enum class FrameError
{
    None = 0,
    TooLong, // a frame announced more than kMaxFrameBytes
};

// Takes the byte stream in chunks of any size and returns the messages it completes. A frame
// whose JSON does not parse, is not an object or names no command is skipped; a frame that is
// too long stops the decoder for good.
class FrameDecoder
{
public:
    // Appends the messages completed by bytes to messages; returns the failure, if any.
    FrameError feed(const void* bytes, size_t size, std::vector<Message>& messages);

    FrameError error() const { return failure; }

private:
    std::vector<char> pending; // the bytes of the frame under way, its length first
    size_t expected = 0;       // the payload length once the length is complete
    bool haveLength = false;
    FrameError failure = FrameError::None;
};

} // namespace tova::webview
