/*
 * Turns raw SysEx bytes into requests of this product family and builds the reply frames the
 * simulated keyboard sends back, including the identity reply, plus a hex form of any message for
 * logs. A request is accepted only after its framing, header, 7-bit data and reply flag are
 * checked. Replies use the same header, with the reply flag set on the command byte.
 */
#include "sim/SimFrames.h"

#include "core/Packing.h"

namespace tova::sim
{

bool parseRequest(const Message& m, SysexRequest& out)
{
    constexpr size_t kMinSize = size_t(sysex::kPayloadOffset) + 1; // header, command, F7
    if (m.size() < kMinSize || m.front() != 0xF0 || m.back() != 0xF7)
        return false;
    if (m[1] != sysex::kManufacturer[0] || m[2] != sysex::kManufacturer[1] ||
        m[3] != sysex::kManufacturer[2] || m[4] != sysex::kFamily)
        return false;
    // Every byte between F0 and F7 must be a 7-bit MIDI data byte; the loop starts after F0 and
    // stops before the final byte.
    for (size_t i = 1; i + 1 < m.size(); ++i)
        if (m[i] > 0x7F)
            return false;
    const uint8_t commandByte = m[size_t(sysex::kCommandOffset)];
    if ((commandByte & sysex::kReplyFlag) != 0) // another device's reply, never a request
        return false;
    out.deviceByte = m[size_t(sysex::kDeviceByteOffset)];
    out.command = commandByte & sysex::kCommandMask;
    // The payload leaves out the closing F7, so it is empty when the message is exactly kMinSize
    // bytes.
    out.payload.assign(m.begin() + sysex::kPayloadOffset, m.end() - 1);
    return true;
}

Message makeReply(uint8_t deviceByte, sysex::Command command, bool fromBootLoader,
                  const std::vector<uint8_t>& payload)
{
    Message m{
        0xF0,      sysex::kManufacturer[0], sysex::kManufacturer[1], sysex::kManufacturer[2], sysex::kFamily,
        deviceByte};
    m.push_back(
        uint8_t(uint8_t(command) | sysex::kReplyFlag | (fromBootLoader ? sysex::kBootLoaderFlag : 0)));
    m.insert(m.end(), payload.begin(), payload.end());
    m.push_back(0xF7);
    return m;
}

juce::String versionText(float version)
{
    // One decimal digit: 1.6f gives "1.6", but 10.0f gives "10.0", which the identity reply cuts
    // to "10.".
    return juce::String(double(version), 1);
}

Message makeIdentityReply(const KeyboardModel& model, bool fromBootLoader)
{
    std::vector<uint8_t> payload;
    // Each serial word becomes packing::kWordBytes bytes, appended in the model's order.
    for (uint32_t word : model.serialWords)
    {
        uint8_t packed[packing::kWordBytes];
        packing::packWord(word, packed);
        payload.insert(payload.end(), std::begin(packed), std::end(packed));
    }
    for (float version : {model.bootLoaderVersion, model.firmwareVersion})
    {
        // Shorter texts are padded with spaces and only the first three characters are used; &
        // 0x7F keeps each one a data byte.
        const auto text = versionText(version).paddedRight(' ', 3);
        for (int i = 0; i < 3; ++i)
            payload.push_back(uint8_t(text[i] & 0x7F));
    }
    payload.push_back(0); // reserved
    return makeReply(model.deviceByte, sysex::Command::Identify, fromBootLoader, payload);
}

juce::String hexBytes(const Message& message)
{
    return juce::String::toHexString(message.data(), int(message.size())).toUpperCase();
}

} // namespace tova::sim
