/*
 * Saves and restores keyboard register contents as XML preset files. Saving builds the document
 * and writes it through a temporary file; loading checks the file's size and encoding, parses the
 * document's element order, then decodes each register's hexadecimal words into the contents and
 * validates them against the connected keyboard's register map. readPresetFile and readPresetText
 * chain these steps and stop at the first failure, returning its code and a detail text.
 * identityForDeviceByte turns a saved device byte into a key count and model kind.
 */
#include "core/PresetFile.h"

#include "core/PresetShape.h"

#include <cstring>
#include <iterator>

namespace tova
{

namespace
{

// Each 32-bit register word is written as eight hexadecimal digits.
constexpr int kHexDigitsPerWord = 8;
constexpr int kMaxIndexDigits = 6; // far past any map; longer digit runs name no register

// The keyboard behind each device byte; 0 is the original keyboard, whose boot loader predates
// the model byte.
struct DeviceByteModel
{
    int keyCount;
    bool isAir;
};
// Indexed by the device byte: five entries, so bytes 0-4 name a model and any larger byte names
// none.
constexpr DeviceByteModel kDeviceByteModels[] = {
    {25, false}, {25, false}, {37, false}, {25, true}, {37, true}};

PresetReadResult failure(PresetCode code, const juce::String& detail)
{
    PresetReadResult r;
    r.code = code;
    r.detail = detail;
    return r;
}

bool named(const juce::XmlElement* e, const char* name)
{
    return e != nullptr && e->getTagName().equalsIgnoreCase(name);
}

// An attribute by name, in any letter case; nullptr-like empty when absent.
bool findAttribute(const juce::XmlElement& e, const char* name, juce::String& value)
{
    // The first attribute whose name matches wins; when none does, value is left untouched so
    // callers keep their default.
    for (int i = 0; i < e.getNumAttributes(); ++i)
        if (e.getAttributeName(i).equalsIgnoreCase(name))
        {
            value = e.getAttributeValue(i);
            return true;
        }
    return false;
}

juce::XmlElement* nextElement(juce::XmlElement* e)
{
    // Text elements between tags, such as whitespace, are skipped so neighbouring elements count
    // as adjacent.
    auto* next = e->getNextElement();
    while (next != nullptr && next->isTextElement())
        next = next->getNextElement();
    return next;
}

juce::XmlElement* firstElement(const juce::XmlElement& parent)
{
    auto* e = parent.getFirstChildElement();
    while (e != nullptr && e->isTextElement())
        e = e->getNextElement();
    return e;
}

// The register index an attribute name ends in ("Reg17" -> 17); -1 without trailing digits, and
// past every map for a run of digits too long to be an index.
int indexFromAttributeName(const juce::String& name)
{
    // Scans back from the end over the digits: "Reg17" gives 17, "Reg0017" also 17 once the zeros
    // are trimmed, and "Reg" gives -1.
    int start = name.length();
    while (start > 0 && juce::CharacterFunctions::isDigit(name[start - 1]))
        --start;
    const auto digits = name.substring(start);
    if (digits.isEmpty())
        return -1;
    const auto significant = digits.trimCharactersAtStart("0");
    // A run of more than six significant digits returns 1 << 24 without converting the digits.
    if (significant.length() > kMaxIndexDigits)
        return 1 << 24;
    return significant.getIntValue();
}

// The value of an integer attribute as the keyboard's low byte (0 when it is not a number).
uint8_t lowByte(const juce::String& text)
{
    // Only the low byte is kept: "258" gives 2 and " 3 " gives 3.
    return uint8_t(text.trim().getLargeIntValue() & 0xFF);
}

bool decodeWords(const juce::String& value, std::vector<uint32_t>& words)
{
    // Any character other than a hex digit, or a length that is not a multiple of eight, rejects
    // the whole value before words is touched.
    if (!value.containsOnly("0123456789abcdefABCDEF") || value.length() % kHexDigitsPerWord != 0)
        return false;
    words.clear();
    for (int i = 0; i < value.length(); i += kHexDigitsPerWord)
        words.push_back(uint32_t(value.substring(i, i + kHexDigitsPerWord).getHexValue64()));
    return true;
}

juce::String entryName(const PresetRegister& r)
{
    return r.attribute.isNotEmpty() ? r.attribute : juce::String("a Reg element without attribute");
}

} // namespace

juce::String presetErrorText(PresetCode code)
{
    switch (code)
    {
    case PresetCode::ok:
        return {};
    case PresetCode::cannotCreate:
        return "Cannot create preset file";
    case PresetCode::noKeyboard:
        return "No Tova connected";
    // A file that is not a preset and a preset with bad content share one message, as do another
    // device and an unsupported register.
    case PresetCode::notAPreset:
    case PresetCode::corrupted:
        return "Preset file seems corrupted";
    case PresetCode::otherDevice:
    case PresetCode::incompatible:
        return "Preset file is not compatible with the connected device";
    }
    return {};
}

juce::String presetWordsText(const std::vector<uint32_t>& words)
{
    juce::String text;
    for (uint32_t w : words)
        text << juce::String::formatted("%08X", unsigned(w));
    return text;
}

juce::String presetDocument(const PresetDevice& device, const std::vector<PresetRegister>& registers,
                            juce::Time savedAt)
{
    // Info, Device and Params are created in the order parsePresetText demands: Info first and
    // Params right after Device.
    juce::XmlElement preset("Preset");
    auto* info = preset.createNewChildElement("Info");
    info->setAttribute("Date", savedAt.toString(true, true, true, false));
    info->setAttribute("AppVer", kPresetAppVersion);
    auto* dev = preset.createNewChildElement("Device");
    dev->setAttribute("prodId", int(device.deviceByte));
    dev->setAttribute("FwVer", juce::String::formatted("%.1f", double(device.firmwareVersion)));
    dev->setAttribute("BlVer", juce::String::formatted("%.1f", double(device.bootLoaderVersion)));
    auto* params = preset.createNewChildElement("Params");
    for (const auto& r : registers)
        params->createNewChildElement("Reg")->setAttribute("Reg" + juce::String(r.index),
                                                           presetWordsText(r.words));
    // The default format: XML declaration naming UTF-8, no DTD, indentation and line wrapping.
    return preset.toString();
}

PresetCode writeTextFileSafely(const juce::File& target, const juce::String& text)
{
    if (target.isDirectory())
        return PresetCode::cannotCreate;
    // The text goes to a temporary file beside the target, which replaces the target only after
    // every write step succeeded; an early return leaves the target unchanged.
    juce::TemporaryFile temp(target);
    {
        juce::FileOutputStream out(temp.getFile());
        // Seeking to 0 and truncating make sure nothing from an existing temporary file survives
        // past the new text.
        if (!out.openedOk() || !out.setPosition(0) || !out.truncate().wasOk())
            return PresetCode::cannotCreate;
        const char* utf8 = text.toRawUTF8();
        if (!out.write(utf8, text.getNumBytesAsUTF8()))
            return PresetCode::cannotCreate;
        out.flush();
        if (out.getStatus().failed())
            return PresetCode::cannotCreate;
    }
    // The stream was closed at the end of the block above, so its bytes are written out before the
    // temporary file is moved over the target.
    return temp.overwriteTargetFileWithTemporary() ? PresetCode::ok : PresetCode::cannotCreate;
}

PresetReadResult parsePresetText(const juce::String& text)
{
    // The XML parser recurses once per element level: only a document of a preset's shape and
    // size is handed to it.
    const auto shape = checkPresetShape(text, kMaxPresetBytes, kMaxPresetDepth);
    if (shape.isNotEmpty())
        return failure(PresetCode::notAPreset, shape);

    const auto root = juce::parseXML(text);
    if (root == nullptr)
        return failure(PresetCode::notAPreset, "not an XML document");
    if (!named(root.get(), "Preset"))
        return failure(PresetCode::notAPreset,
                       "the root element is <" + root->getTagName() + ">, not <Preset>");

    // Info must be the first child element; Device may come after other elements, but Params must
    // follow Device immediately.
    auto* info = firstElement(*root);
    if (!named(info, "Info"))
        return failure(PresetCode::corrupted, "the first element in <Preset> is not <Info>");
    auto* device = nextElement(info);
    while (device != nullptr && !named(device, "Device"))
        device = nextElement(device);
    if (device == nullptr)
        return failure(PresetCode::corrupted, "no <Device> after <Info>");

    PresetReadResult result;
    auto& c = result.contents;
    findAttribute(*info, "Date", c.date);
    findAttribute(*info, "AppVer", c.appVersion);
    // prodId is the only required attribute; Date, AppVer, FwVer and BlVer stay empty when
    // missing.
    if (!findAttribute(*device, "prodId", c.prodId))
        return failure(PresetCode::corrupted, "<Device> has no prodId");
    c.deviceByte = lowByte(c.prodId);
    findAttribute(*device, "FwVer", c.firmware);
    findAttribute(*device, "BlVer", c.bootLoader);

    auto* params = nextElement(device);
    if (!named(params, "Params"))
        return failure(PresetCode::corrupted, "no <Params> right after <Device>");

    // Other elements inside Params, and attributes after the first, are not part of a register.
    for (auto* e = firstElement(*params); e != nullptr; e = nextElement(e))
    {
        if (!named(e, "Reg"))
            continue;
        PresetRegister r;
        if (e->getNumAttributes() > 0)
        {
            r.attribute = e->getAttributeName(0);
            r.value = e->getAttributeValue(0);
            r.index = indexFromAttributeName(r.attribute);
        }
        else
        {
            // A Reg without attributes keeps index -1 and is reported later as naming no register;
            // parsing never decodes any value.
            r.index = -1;
        }
        c.registers.push_back(std::move(r));
    }
    return result;
}

PresetCode checkPresetForKeyboard(PresetContents& contents, const RegisterMap& map, uint8_t deviceByte,
                                  juce::String& detail)
{
    // A preset from another device byte is refused before any register is examined.
    if (contents.deviceByte != deviceByte)
    {
        detail = "saved from a keyboard with device byte " + juce::String(contents.deviceByte) +
                 ", this one has " + juce::String(deviceByte);
        return PresetCode::otherDevice;
    }
    // Registers are checked in file order and the first failure ends the check, so detail always
    // describes one register.
    for (auto& r : contents.registers)
    {
        if (r.index < 0)
        {
            detail = entryName(r) + " names no register";
            return PresetCode::corrupted;
        }
        if (!map.isPresent(r.index))
        {
            detail = "this keyboard has no register " + juce::String(r.index);
            return PresetCode::incompatible;
        }
        // The length check comes before the digit check: a register two words long needs exactly
        // 16 characters, and a wrong length is reported as incompatible even when the text is also
        // not hexadecimal.
        const int words = map.registerLength[size_t(r.index)];
        if (r.value.length() != kHexDigitsPerWord * words)
        {
            detail = r.attribute + " has " + juce::String(r.value.length()) + " characters, " +
                     juce::String(kHexDigitsPerWord * words) + " expected";
            return PresetCode::incompatible;
        }
        // The decoded words are stored into the caller's contents, so after an ok result every
        // register holds its words.
        if (!decodeWords(r.value, r.words))
        {
            detail = r.attribute + " is not hexadecimal";
            return PresetCode::corrupted;
        }
        // Any nonzero code from validateRegister makes the preset incompatible, with its message
        // when it gives one.
        const auto valid = validateRegister(map, r.index, words, r.words.data());
        if (valid.code != 0)
        {
            detail =
                r.attribute + ": " +
                (valid.message.isNotEmpty() ? valid.message : juce::String("not accepted by this keyboard"));
            return PresetCode::incompatible;
        }
    }
    return PresetCode::ok;
}

PresetReadResult readPresetText(const juce::String& text, const RegisterMap& map, uint8_t deviceByte)
{
    auto result = parsePresetText(text);
    // A parse failure is returned as it is; a keyboard check failure replaces the whole result,
    // dropping the parsed contents.
    if (result.ok())
    {
        juce::String detail;
        const auto code = checkPresetForKeyboard(result.contents, map, deviceByte, detail);
        if (code != PresetCode::ok)
            return failure(code, detail);
    }
    return result;
}

bool loadPresetText(const juce::File& file, juce::String& text, PresetReadResult& failed)
{
    juce::FileInputStream in(file);
    if (!in.openedOk())
    {
        failed = failure(PresetCode::notAPreset, "cannot open " + file.getFullPathName());
        return false;
    }
    if (in.getTotalLength() > kMaxPresetBytes)
    {
        failed = failure(PresetCode::notAPreset, "larger than a preset can be");
        return false;
    }
    juce::MemoryBlock bytes;
    // Reading at most one byte past the limit bounds the memory used and still reveals an
    // oversized file.
    in.readIntoMemoryBlock(bytes, kMaxPresetBytes + 1);
    if (int64_t(bytes.getSize()) > kMaxPresetBytes)
    {
        failed = failure(PresetCode::notAPreset, "larger than a preset can be");
        return false;
    }
    const auto* data = static_cast<const char*>(bytes.getData());
    // Text containing a zero byte or invalid UTF-8 is refused before a string is built from it.
    if (std::memchr(data, 0, bytes.getSize()) != nullptr ||
        !juce::CharPointer_UTF8::isValidString(data, int(bytes.getSize())))
    {
        failed = failure(PresetCode::notAPreset, "not UTF-8 text");
        return false;
    }
    text = juce::String::fromUTF8(data, int(bytes.getSize()));
    return true;
}

PresetReadResult readPresetFile(const juce::File& file, const RegisterMap& map, uint8_t deviceByte)
{
    juce::String text;
    PresetReadResult failed;
    if (!loadPresetText(file, text, failed))
        return failed;
    return readPresetText(text, map, deviceByte);
}

bool identityForDeviceByte(uint8_t deviceByte, float firmwareVersion, float bootLoaderVersion,
                           DeviceIdentity& identity)
{
    // An unknown device byte returns false and leaves identity as it was.
    if (deviceByte >= std::size(kDeviceByteModels))
        return false;
    identity.keyCount = kDeviceByteModels[deviceByte].keyCount;
    identity.isAir = kDeviceByteModels[deviceByte].isAir;
    identity.firmwareVersion = firmwareVersion;
    identity.bootLoaderVersion = bootLoaderVersion;
    identity.bootLoaderMode = false;
    return true;
}

} // namespace tova
