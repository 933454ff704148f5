#include "core/Packing.h"

namespace tova::packing
{

// Each packed group is masked on the way in as well as on the way out: a stray high bit in a
// received byte must not leak into the neighbouring group of the word.

void packWord(uint32_t word, uint8_t* out)
{
    out[0] = uint8_t(word & 0x0F);
    out[1] = uint8_t((word >> 4) & 0x7F);
    out[2] = uint8_t((word >> 11) & 0x7F);
    out[3] = uint8_t((word >> 18) & 0x7F);
    out[4] = uint8_t((word >> 25) & 0x7F);
}

uint32_t unpackWord(const uint8_t* in)
{
    return uint32_t(in[0] & 0x0F) | (uint32_t(in[1] & 0x7F) << 4) | (uint32_t(in[2] & 0x7F) << 11) |
           (uint32_t(in[3] & 0x7F) << 18) | (uint32_t(in[4] & 0x7F) << 25);
}

void packNibbles(uint8_t byte, uint8_t* out)
{
    out[0] = uint8_t(byte & 0x0F);
    out[1] = uint8_t(byte >> 4);
}

uint8_t unpackNibbles(const uint8_t* in)
{
    return uint8_t((in[0] & 0x0F) | ((in[1] & 0x0F) << 4));
}

uint16_t unpack14(const uint8_t* in)
{
    return uint16_t((in[0] & 0x7F) | ((in[1] & 0x7F) << 7));
}

void pack14(uint16_t value, uint8_t* out)
{
    out[0] = uint8_t(value & 0x7F);
    out[1] = uint8_t((value >> 7) & 0x7F);
}

uint8_t checksum(const uint8_t* bytes, size_t count)
{
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = (sum + bytes[i]) & 0x7F;
    return uint8_t(sum);
}

void PackedWriter::word(uint32_t w)
{
    uint8_t packed[kWordBytes];
    packWord(w, packed);
    for (uint8_t b : packed)
        raw(b);
}

void PackedWriter::nibbles(uint8_t b)
{
    uint8_t packed[2];
    packNibbles(b, packed);
    raw(packed[0]);
    raw(packed[1]);
}

void PackedWriter::raw(uint8_t b)
{
    bytes.push_back(b);
    running = uint8_t((running + b) & 0x7F);
}

} // namespace tova::packing
