/*
 * Turns messages into length-prefixed frames and reads them back from a byte stream that may
 * arrive split at any point. feed gathers bytes into pending, first the length and then the
 * payload, and hands each complete payload to parseMessage, which keeps only JSON objects whose
 * "cmd" is a non-empty string.
 */
#include "online/WebViewFrames.h"

#include <cstring>
#include <limits>

namespace tova::webview
{
namespace
{
// JUCE's UTF-8 calls take an int count, so a larger size is rejected before the casts.
bool parseMessage(const char* json, size_t size, Message& message)
{
    // Text that is not UTF-8 is not JSON the engine wrote.
    if (size > size_t(std::numeric_limits<int>::max()) ||
        !juce::CharPointer_UTF8::isValidString(json, int(size)))
        return false;
    juce::var parsed;
    if (juce::JSON::parse(juce::String::fromUTF8(json, int(size)), parsed).failed())
        return false;
    auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return false;
    const auto& cmd = object->getProperty("cmd");
    if (!cmd.isString() || cmd.toString().isEmpty())
        return false;
    message.cmd = cmd.toString();
    message.params = object->getProperty("params");
    return true;
}
} // namespace

std::vector<char> encodeFrame(const juce::String& cmd, const juce::var& params)
{
    juce::DynamicObject::Ptr object = new juce::DynamicObject;
    object->setProperty("cmd", cmd);
    if (!params.isVoid())
        object->setProperty("params", params);
    const auto json = juce::JSON::toString(juce::var(object.get()), true);
    const size_t length = json.getNumBytesAsUTF8();
    std::vector<char> frame(kLengthBytes + length);
    // The length is copied in this machine's own byte order and size_t width, which both ends of
    // the pipe share.
    std::memcpy(frame.data(), &length, kLengthBytes);
    std::memcpy(frame.data() + kLengthBytes, json.toRawUTF8(), length);
    return frame;
}

FrameError FrameDecoder::feed(const void* bytes, size_t size, std::vector<Message>& messages)
{
    auto* at = static_cast<const char*>(bytes);
    while (failure == FrameError::None && size > 0)
    {
        const size_t want = haveLength ? expected : kLengthBytes;
        // With an 8-byte size_t, a 5-byte chunk fills 5 length bytes and breaks; the next feed
        // takes only the 3 still missing.
        const size_t take = std::min(want - pending.size(), size);
        pending.insert(pending.end(), at, at + take);
        at += take;
        size -= take;
        if (pending.size() < want)
            break;
        if (!haveLength)
        {
            std::memcpy(&expected, pending.data(), kLengthBytes);
            pending.clear();
            if (expected > kMaxFrameBytes)
            {
                // The failure is kept, so this and every later feed returns at once without
                // reading.
                failure = FrameError::TooLong;
                break;
            }
            haveLength = true;
            // A zero payload falls through: parsing empty bytes fails, so the frame is skipped and
            // the state resets.
            if (expected > 0)
                continue;
        }
        Message message;
        if (parseMessage(pending.data(), pending.size(), message))
            messages.push_back(std::move(message));
        pending.clear();
        haveLength = false;
        expected = 0;
    }
    return failure;
}

} // namespace tova::webview
