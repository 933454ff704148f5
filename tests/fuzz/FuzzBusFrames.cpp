// The virtual MIDI bus decoder takes whatever another process writes to the socket. Fuzzed as
// the host and as the device, with the stream cut into chunks chosen by the input; every frame
// it passes on must be one the protocol allows, and chunking must not change the result.

#include "device/MidiBusFrames.h"

#include <cstdlib>

using namespace tova::bus;

namespace
{
std::vector<Frame> decode(FrameDecoder::Side side, const uint8_t* data, size_t size, size_t chunk,
                          BusError& error)
{
    FrameDecoder decoder(side);
    std::vector<Frame> frames;
    error = BusError::None;
    for (size_t at = 0; at < size && error == BusError::None; at += chunk)
        error = decoder.feed(data + at, std::min(chunk, size - at), frames);
    return frames;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t chunk = 1 + data[0] % 16;
    for (auto side : {FrameDecoder::Side::Host, FrameDecoder::Side::Device})
    {
        BusError whole = BusError::None, pieces = BusError::None;
        const auto all = decode(side, data + 1, size - 1, size, whole);
        const auto cut = decode(side, data + 1, size - 1, chunk, pieces);
        if (whole != pieces || all.size() != cut.size())
            std::abort();
        for (size_t i = 0; i < all.size(); ++i)
        {
            if (all[i].type != cut[i].type || all[i].payload != cut[i].payload)
                std::abort();
            const auto& f = all[i];
            if (f.type == FrameType::Message && !isCompleteMidiMessage(f.payload.data(), f.payload.size()))
                std::abort();
            if (f.type == FrameType::Hello && (side == FrameDecoder::Side::Device || i != 0 ||
                                               !isValidPortName(f.payload.data(), f.payload.size())))
                std::abort();
        }
    }
    return 0;
}
