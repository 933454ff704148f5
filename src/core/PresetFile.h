#pragma once

#include "core/RegisterMap.h"

#include <cstdint>
#include <vector>

namespace tova
{

// A preset (".tvs") keeps every register of the full register list in one XML document:
//   <Preset><Info Date AppVer/><Device prodId FwVer BlVer/><Params><Reg Reg17="0000001E"/>...
// Reading never touches a keyboard: it gives a checked list of registers or a code, and a file
// that fails any check is refused as a whole, so nothing is half loaded.

enum class PresetCode
{
    ok = 0,
    cannotCreate = 3, // save: the file could not be written
    noKeyboard = 4,   // no keyboard in normal mode
    notAPreset = 5,   // not XML (or too large / too deep to be one), or the root is not "Preset"
    corrupted = 6,    // the element tree or a register entry is malformed
    otherDevice = 7,  // saved from another kind of keyboard
    incompatible = 8, // a register this keyboard lacks, a value of the wrong length or refused
};

constexpr const char* kPresetErrorTitle = "Preset error";
constexpr const char* kPresetAppVersion = "2.5";

// A preset file is a few kilobytes; anything far larger or deeper is not one. The limits keep a
// hostile file from exhausting memory or the parser's (recursive) stack.
constexpr int64_t kMaxPresetBytes = 1 << 20;
constexpr int kMaxPresetDepth = 16;

// The text the user sees in a "Preset error" box for a code; empty for ok.
juce::String presetErrorText(PresetCode code);

// One "Reg" element. The words are decoded once the entry has passed its checks.
struct PresetRegister
{
    int index = 0;          // from the attribute's trailing digits; -1 when it has none
    juce::String attribute; // the attribute's name as written ("Reg17")
    juce::String value;     // the attribute's value as written
    std::vector<uint32_t> words;
};

// The keyboard a preset was saved from, as its "Device" element says.
struct PresetDevice
{
    uint8_t deviceByte = 0;
    float firmwareVersion = 0.0f;
    float bootLoaderVersion = 0.0f;
};

struct PresetContents
{
    juce::String date, appVersion; // as written; not checked
    juce::String prodId, firmware, bootLoader;
    uint8_t deviceByte = 0; // low byte of prodId (0 when it is not a number)
    std::vector<PresetRegister> registers;
};

struct PresetReadResult
{
    PresetCode code = PresetCode::ok;
    juce::String detail; // where the file went wrong, for a terminal; the box shows only the code's text
    PresetContents contents;

    bool ok() const { return code == PresetCode::ok; }
};

// The document for these registers (index and words), as the program saves it: XML declaration
// naming UTF-8, CRLF lines, one element per line.
juce::String presetDocument(const PresetDevice& device, const std::vector<PresetRegister>& registers,
                            juce::Time savedAt);

// "0000001E00000004": each word as 8 upper-case hexadecimal digits, no separator.
juce::String presetWordsText(const std::vector<uint32_t>& words);

// Writes text to a file through a temporary file beside it that replaces the target only once it
// is complete, so a failed save never leaves a truncated file behind. 0 or cannotCreate.
PresetCode writeTextFileSafely(const juce::File& target, const juce::String& text);

// The element tree alone (codes 5 and 6): what can be known of a preset without a keyboard.
// Register entries are collected as written; checkPresetForKeyboard checks and decodes them.
PresetReadResult parsePresetText(const juce::String& text);

// The whole file against the keyboard it is meant for (codes 7 and 8): the device byte, every
// register present in the map, every value of the register's length and accepted by
// validateRegister.
PresetCode checkPresetForKeyboard(PresetContents& contents, const RegisterMap& map, uint8_t deviceByte,
                                  juce::String& detail);

// parsePresetText, then checkPresetForKeyboard.
PresetReadResult readPresetText(const juce::String& text, const RegisterMap& map, uint8_t deviceByte);

// The file's text, refused as code 5 when it cannot be read or is larger than a preset can be.
PresetReadResult readPresetFile(const juce::File& file, const RegisterMap& map, uint8_t deviceByte);
bool loadPresetText(const juce::File& file, juce::String& text, PresetReadResult& failure);

// The identity a device byte stands for, with the versions the file names: what `tovactl preset
// show` checks a file against when no keyboard is attached. False for an unknown device byte.
bool identityForDeviceByte(uint8_t deviceByte, float firmwareVersion, float bootLoaderVersion,
                           DeviceIdentity& identity);

} // namespace tova
