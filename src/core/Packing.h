#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tova::packing
{

// The keyboard's three 7-bit packings. Every packed byte is <= 0x7F.

// A 32-bit word as five bytes, least significant group first: bits 0-3, 4-10, 11-17, 18-24, 25-31.
constexpr int kWordBytes = 5;
void packWord(uint32_t word, uint8_t* out);
uint32_t unpackWord(const uint8_t* in);

// A byte as two bytes: low nibble, then high nibble.
void packNibbles(uint8_t byte, uint8_t* out);
uint8_t unpackNibbles(const uint8_t* in);

// A 14-bit value as two bytes: low 7 bits, then high 7 bits.
uint16_t unpack14(const uint8_t* in);
void pack14(uint16_t value, uint8_t* out);

// Sum of the packed data bytes, modulo 128.
uint8_t checksum(const uint8_t* bytes, size_t count);

// Appends packed data to a message under construction and keeps its running checksum.
class PackedWriter
{
public:
    explicit PackedWriter(std::vector<uint8_t>& out) : bytes(out) {}
    void word(uint32_t w);
    void nibbles(uint8_t b);
    void raw(uint8_t b); // a data byte that counts in the checksum as it is
    uint8_t sum() const { return running; }

private:
    std::vector<uint8_t>& bytes;
    uint8_t running = 0;
};

} // namespace tova::packing
