#pragma once

#include "core/FirmwareImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tova::firmware
{

// Images that pass the checks, for the simulated keyboard, the reference server's demo releases
// and tests. Their layout is the one the editor checks (core/FirmwareImage.h):
//
// The keyboard's firmware image as its boot loader reads it: a first word (little-endian) whose
// bits under kFirstWordMask equal kFirstWordValue, and a four-byte version marker at
// kVersionMarkerOffset whose layout depends on the boot loader that will run it.
constexpr size_t kVersionMarkerOffset = size_t(kKeyboardMarkerOffset);
constexpr size_t kMinKeyboardImageBytes = kVersionMarkerOffset + 4;
constexpr size_t kMaxKeyboardImageBytes = size_t(kKeyboardImageMaxSize); // the flash a firmware may occupy
constexpr uint32_t kFirstWordValue = kFirstWordExpected;
constexpr size_t kDemoKeyboardImageBytes = 49148; // a whole number of words below the limit

// The Bluetooth chip's image: the top byte of its first word is kBtFirstWordTopByte, and a
// marker "|=" V x "=|" somewhere inside (here at kBtMarkerOffset) carries the version V as two BCD
// digits.
constexpr uint8_t kBtFirstWordTopByte = kBluetoothTopByte;
constexpr size_t kMaxBluetoothImageBytes = size_t(kBluetoothImageMaxSize);
constexpr size_t kBtMarkerBytes = 6;
constexpr size_t kBtMarkerOffset = 64;
constexpr size_t kDemoBluetoothImageBytes = 4096;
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
std::vector<uint8_t> buildBluetoothImage(float version, size_t length = kDemoBluetoothImageBytes);

// The same images as memory blocks, as a download hands them over.
juce::MemoryBlock makeKeyboardImage(float firmwareVersion, float bootLoaderVersion,
                                    size_t length = kDemoKeyboardImageBytes);
juce::MemoryBlock makeBluetoothImage(float version, size_t length = kDemoBluetoothImageBytes);

// The byte sum modulo 256 that the firmware server announces with an image.
int imageChecksum(const std::vector<uint8_t>& image);

// A version 0.0-9.9 as its two digits (major, minor); false outside that range.
bool versionDigits(float version, int& major, int& minor);

} // namespace tova::firmware
