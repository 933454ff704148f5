#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tova::firmware
{

// The keyboard's firmware image as its boot loader reads it: a first word (little-endian) whose
// bits under kFirstWordMask equal kFirstWordValue, and a four-byte version marker at
// kVersionMarkerOffset whose layout depends on the boot loader that will run it.
constexpr size_t kVersionMarkerOffset = 0xBF00;
constexpr size_t kMinKeyboardImageBytes = kVersionMarkerOffset + 4;
constexpr size_t kMaxKeyboardImageBytes = 49150; // the flash that a firmware may occupy
constexpr uint32_t kFirstWordMask = 0x2FFE0000u;
constexpr uint32_t kFirstWordValue = 0x20000000u;

// The Bluetooth chip's image: the top byte of its first word is kBtFirstWordTopByte, and a
// marker "|=" V x "=|" somewhere inside carries the version V as two BCD digits.
constexpr uint8_t kBtFirstWordTopByte = 0x02;
constexpr size_t kMaxBluetoothImageBytes = 262144;
constexpr size_t kBtMarkerBytes = 6;

// Boot loaders above 1.5 read the marker as firmware minor, firmware major, boot-loader minor,
// boot-loader major (ASCII digits); older ones as 0, firmware minor, ".", firmware major.
bool bootLoaderReadsNewMarker(float bootLoaderVersion);

// A keyboard image of length bytes (rounded up to whole words, at least kMinKeyboardImageBytes,
// at most kMaxKeyboardImageBytes) for firmware version on a keyboard with boot loader
// bootLoaderVersion. The body is a fixed pseudo-random fill seeded by the version, so two
// versions differ throughout and the same version always gives the same bytes.
std::vector<uint8_t> buildKeyboardImage(float firmwareVersion, float bootLoaderVersion,
                                        size_t length = kMinKeyboardImageBytes);

// A Bluetooth chip image of length bytes (at least 256, at most kMaxBluetoothImageBytes) for
// version, its marker placed after the first 64 bytes.
std::vector<uint8_t> buildBluetoothImage(float version, size_t length = 4096);

// The byte sum modulo 256 that the firmware server announces with an image.
int imageChecksum(const std::vector<uint8_t>& image);

// A version 0.0-9.9 as its two digits (major, minor); false outside that range.
bool versionDigits(float version, int& major, int& minor);

} // namespace tova::firmware
