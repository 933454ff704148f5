// The web engine's frames come from a child process that may be broken or not the engine at all.
// The stream is cut into chunks chosen by the input; chunking must not change the result, every
// message passed on names a command, and nothing is read after a frame over the cap.

#include "online/WebViewFrames.h"

#include <cstdlib>

using namespace tova::webview;

namespace
{
std::vector<Message> decode(const uint8_t* data, size_t size, size_t chunk, FrameError& error)
{
    FrameDecoder decoder;
    std::vector<Message> messages;
    error = FrameError::None;
    for (size_t at = 0; at < size && error == FrameError::None; at += chunk)
        error = decoder.feed(data + at, std::min(chunk, size - at), messages);
    return messages;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t chunk = 1 + data[0] % 16;
    FrameError whole = FrameError::None, pieces = FrameError::None;
    const auto all = decode(data + 1, size - 1, size, whole);
    const auto cut = decode(data + 1, size - 1, chunk, pieces);
    if (whole != pieces || all.size() != cut.size())
        std::abort();
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (all[i].cmd.isEmpty() || all[i].cmd != cut[i].cmd ||
            juce::JSON::toString(all[i].params) != juce::JSON::toString(cut[i].params))
            std::abort();
        // What was decoded encodes and decodes to the same message.
        const auto again = encodeFrame(all[i].cmd, all[i].params);
        FrameDecoder decoder;
        std::vector<Message> back;
        if (decoder.feed(again.data(), again.size(), back) != FrameError::None || back.size() != 1 ||
            back[0].cmd != all[i].cmd)
            std::abort();
    }
    return 0;
}
