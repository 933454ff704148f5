/*
 * Checks preset documents end to end. presetDocument writes registers as XML, and readPresetText
 * and readPresetFile parse them back against a register map and the keyboard's device byte. Each
 * refusal maps to a PresetCode, and presetErrorText supplies its panel text. Register lists come
 * from fullRegisterList filled with words that validateRegister accepts, so the round trips cover
 * every register of each model's map. Failure cases edit the text of one good document and expect
 * both the code and an empty register list; writeTextFileSafely and the size limit of
 * readPresetFile are checked on real files.
 */
#include "core/PresetFile.h"
#include "core/FullReadList.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tova;

namespace
{

// Bundles an identity with the map and device byte derived from it: the three things a preset is
// read against.
struct Keyboard
{
    DeviceIdentity identity;
    RegisterMap map;
    uint8_t deviceByte;
};

Keyboard keyboard(int keys, bool air, float bl, float fw)
{
    Keyboard k;
    k.identity.keyCount = keys;
    k.identity.isAir = air;
    k.identity.bootLoaderVersion = bl;
    k.identity.firmwareVersion = fw;
    k.map = buildRegisterMap(k.identity);
    // Device byte is 0 below boot loader 1.5; otherwise it is 1 for 25 keys or 2 for 37, plus 2
    // for Air. So 37 USB at 1.6 gives 2 and 25 Air at 1.6 gives 3.
    k.deviceByte = uint8_t(bl < 1.5f ? 0 : (keys == 37 ? 2 : 1) + (air ? 2 : 0));
    return k;
}

// Words every register of the full list accepts: the first candidate validation lets through.
std::vector<PresetRegister> validRegisters(const Keyboard& k)
{
    std::vector<PresetRegister> registers;
    for (int r : fullRegisterList(k.map, k.identity))
    {
        const int length = k.map.registerLength[size_t(r)];
        // Candidates are tried in order, and the first one validation accepts fills every word of
        // the register. A register that no candidate passes is left out, which the size assertion
        // in EveryKeyboardReadsBackWhatItSaved would catch.
        for (uint32_t candidate :
             {0x14u /* 20 ms, AD speed 5 */, 930u /* gain */, 0x40u /* pedal offset 1 */, 0u})
        {
            std::vector<uint32_t> words(size_t(length), candidate);
            if (validateRegister(k.map, r, length, words.data()).code == 0)
            {
                registers.push_back({r, {}, {}, words});
                break;
            }
        }
    }
    return registers;
}

// The time is fixed so the Date attribute comes out the same on every run.
juce::String documentFor(const Keyboard& k, const std::vector<PresetRegister>& registers)
{
    return presetDocument({k.deviceByte, k.identity.firmwareVersion, k.identity.bootLoaderVersion}, registers,
                          juce::Time(2026, 11, 9, 15, 5, 59, 0, true));
}

// Control 0's gain register; RegisterMapTest expects index 4 for it on every map it builds.
int gainRegister(const RegisterMap& m)
{
    return m.gainRegister(0);
}

TEST(PresetFile, DocumentHasTheSavedLayout)
{
    const auto k = keyboard(37, false, 1.6f, 2.1f);
    // 930 is 0x3A2. Each word is written as eight upper-case hex digits, and a 32-word curve as 32
    // such groups in one attribute value.
    const auto text = documentFor(k, {{gainRegister(k.map), {}, {}, {930}},
                                      {k.map.regUserCurve1, {}, {}, std::vector<uint32_t>(32, 0x7F00010Au)}});
    juce::String curve;
    for (int i = 0; i < 32; ++i)
        curve << "7F00010A";
    // Lines end in CRLF, a blank line follows the declaration, and children are indented two
    // spaces per level. AppVer comes from presetDocument itself, not from its arguments.
    const juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                  "<Preset>\r\n"
                                  "  <Info Date=\"9 Dec 2026 3:05:59pm\" AppVer=\"2.5\"/>\r\n"
                                  "  <Device prodId=\"2\" FwVer=\"2.1\" BlVer=\"1.6\"/>\r\n"
                                  "  <Params>\r\n"
                                  "    <Reg Reg" +
                                  juce::String(gainRegister(k.map)) +
                                  "=\"000003A2\"/>\r\n"
                                  "    <Reg Reg" +
                                  juce::String(k.map.regUserCurve1) + "=\"" + curve +
                                  "\"/>\r\n"
                                  "  </Params>\r\n"
                                  "</Preset>\r\n";
    EXPECT_EQ(text, expected);
}

// Saving every register of a keyboard and reading the file back for the same kind of keyboard
// gives the same registers in the same order, on every generation of the family.
TEST(PresetFile, EveryKeyboardReadsBackWhatItSaved)
{
    // Covers boot loaders 1.4, 1.5, 1.6 and 2.1, both key counts, Air and USB, and firmware from
    // 1.1 to 2.1.
    const Keyboard keyboards[] = {keyboard(37, false, 1.6f, 2.1f), keyboard(25, true, 1.6f, 2.0f),
                                  keyboard(25, false, 1.4f, 1.1f), keyboard(37, true, 2.1f, 1.3f),
                                  keyboard(37, false, 1.5f, 1.7f)};
    for (const auto& k : keyboards)
    {
        SCOPED_TRACE(k.map.modelName + " fw " + juce::String(k.identity.firmwareVersion, 1));
        const auto saved = validRegisters(k);
        // Fails here if validRegisters had to drop a register because none of its candidates was
        // accepted.
        ASSERT_EQ(saved.size(), fullRegisterList(k.map, k.identity).size());
        const auto read = readPresetText(documentFor(k, saved), k.map, k.deviceByte);
        ASSERT_TRUE(read.ok()) << read.detail;
        ASSERT_EQ(read.contents.registers.size(), saved.size());
        // Registers must come back in the order they were saved, not just as the same set.
        for (size_t i = 0; i < saved.size(); ++i)
        {
            EXPECT_EQ(read.contents.registers[i].index, saved[i].index);
            EXPECT_EQ(read.contents.registers[i].words, saved[i].words);
        }
        EXPECT_EQ(read.contents.appVersion, "2.5");
        EXPECT_EQ(read.contents.date, "9 Dec 2026 3:05:59pm");
    }
}

struct FailureCase
{
    const char* label;
    std::function<juce::String(juce::String)> edit; // applied to a good file of a Tova37, fw 2.1
    PresetCode code;
};

// Replaces the whole Reg<index>="..." attribute, both quotes included, with entry. Searching with
// the =" included stops Reg4 from matching Reg40.
juce::String replaceRegister(const juce::String& text, int index, const juce::String& entry)
{
    const auto name = "Reg" + juce::String(index) + "=\"";
    const int start = text.indexOf(name);
    const int end = text.indexOf(start + name.length(), "\"");
    return text.substring(0, start) + entry + text.substring(end + 1);
}

TEST(PresetFile, EveryFailureIsItsCodeAndNothingIsLoaded)
{
    const auto k = keyboard(37, false, 1.6f, 2.1f);
    const auto good = documentFor(k, validRegisters(k));
    // 930 (0x3A2) passes validation. The 0x154 (340) written below is refused as out of range, and
    // 256 + gain is refused rather than reduced back to gain.
    const int gain = gainRegister(k.map);
    // This map's time step is 2, so the 0x0B (11) written below falls between steps.
    const int timing = k.map.regNoteToNoteLockTime;
    // deep(n) nests n empty <a> elements; with Preset and Params around them, the total nesting
    // exceeds kMaxPresetDepth.
    const auto deep = [](int levels)
    { return juce::String::repeatedString("<a>", levels) + juce::String::repeatedString("</a>", levels); };
    // The codes split by where the reader stops. notAPreset means the text cannot be taken as a
    // bounded Preset document, and corrupted means the root parses but its children break the
    // layout. otherDevice means prodId is not this keyboard's byte, and incompatible means a
    // register entry does not fit this map.
    const FailureCase cases[] = {
        {"not XML", [](auto) { return juce::String("Tova preset"); }, PresetCode::notAPreset},
        {"empty", [](auto) { return juce::String(); }, PresetCode::notAPreset},
        {"root of another name", [](auto t) { return t.replace("Preset>", "Presets>"); },
         PresetCode::notAPreset},
        {"unclosed root", [](auto t) { return t.replace("</Preset>", ""); }, PresetCode::notAPreset},
        {"root without children", [](auto) { return juce::String("<Preset/>"); }, PresetCode::corrupted},
        {"Info not first", [](auto t) { return t.replace("<Info ", "<Inf "); }, PresetCode::corrupted},
        {"no Device", [](auto t) { return t.replace("<Device ", "<Devices "); }, PresetCode::corrupted},
        {"Device without prodId", [](auto t) { return t.replace("prodId=", "product="); },
         PresetCode::corrupted},
        {"Params not right after Device", [](auto t) { return t.replace("<Params>", "<Other/><Params>"); },
         PresetCode::corrupted},
        {"another keyboard's device byte", [](auto t) { return t.replace("prodId=\"2\"", "prodId=\"1\""); },
         PresetCode::otherDevice},
        {"a device byte that is no number", [](auto t) { return t.replace("prodId=\"2\"", "prodId=\"x\""); },
         PresetCode::otherDevice},
        {"a value one character short",
         [&](auto t) { return replaceRegister(t, gain, "Reg" + juce::String(gain) + "=\"00003A2\""); },
         PresetCode::incompatible},
        {"a value one word long",
         [&](auto t)
         { return replaceRegister(t, gain, "Reg" + juce::String(gain) + "=\"000003A2000003A2\""); },
         PresetCode::incompatible},
        {"a register the keyboard lacks",
         [&](auto t) { return replaceRegister(t, gain, "Reg200=\"000003A2\""); }, PresetCode::incompatible},
        {"an index past 255 is not taken modulo 256",
         [&](auto t) { return replaceRegister(t, gain, "Reg" + juce::String(256 + gain) + "=\"000003A2\""); },
         PresetCode::incompatible},
        {"a gain out of range",
         [&](auto t) { return replaceRegister(t, gain, "Reg" + juce::String(gain) + "=\"00000154\""); },
         PresetCode::incompatible},
        {"a timing off the time step",
         [&](auto t) { return replaceRegister(t, timing, "Reg" + juce::String(timing) + "=\"0000000B\""); },
         PresetCode::incompatible},
        {"a value that is not hexadecimal",
         [&](auto t) { return replaceRegister(t, gain, "Reg" + juce::String(gain) + "=\"000003G2\""); },
         PresetCode::corrupted},
        {"an attribute without digits", [&](auto t) { return replaceRegister(t, gain, "Reg=\"000003A2\""); },
         PresetCode::corrupted},
        {"a Reg without attribute", [](auto t) { return t.replace("<Params>", "<Params><Reg/>"); },
         PresetCode::corrupted},
        {"too deep for a preset",
         [&](auto t) { return t.replace("<Params>", "<Params>" + deep(kMaxPresetDepth)); },
         PresetCode::notAPreset},
        {"too large for a preset",
         [](auto t)
         { return t.replace("<Params>", "<Params>" + juce::String::repeatedString(" ", 1 << 20)); },
         PresetCode::notAPreset},
        {"a DTD", [](auto t) { return t.replace("<Preset>", "<!DOCTYPE Preset []><Preset>"); },
         PresetCode::notAPreset},
        {"CDATA", [](auto t) { return t.replace("<Params>", "<Params><![CDATA[x]]>"); },
         PresetCode::notAPreset},
        {"a processing instruction inside an element, on which the parser never returns",
         [](auto t) { return t.replace("<Params>", "<Params><?x?> y"); }, PresetCode::notAPreset},
        {"an entity the parser would read past the quote",
         [](auto t) { return t.replace("AppVer=\"2.5\"", "AppVer=\"&x\" <a><a> ;\""); },
         PresetCode::notAPreset},
        {"a character reference that swallows its quote",
         [](auto t) { return t.replace("AppVer=\"2.5\"", "AppVer=\"&#x\""); }, PresetCode::notAPreset},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto read = readPresetText(c.edit(good), k.map, k.deviceByte);
        EXPECT_EQ(read.code, c.code) << read.detail;
        // A refused file yields no registers at all, not even those read before the failing entry.
        EXPECT_TRUE(read.contents.registers.empty());
        EXPECT_FALSE(presetErrorText(read.code).isEmpty());
    }
}

TEST(PresetFile, MessagesAreTheDevicePanelTexts)
{
    // notAPreset and corrupted share one text, as do otherDevice and incompatible, so the panel
    // message does not tell them apart.
    const std::pair<PresetCode, const char*> texts[] = {
        {PresetCode::cannotCreate, "Cannot create preset file"},
        {PresetCode::noKeyboard, "No Tova connected"},
        {PresetCode::notAPreset, "Preset file seems corrupted"},
        {PresetCode::corrupted, "Preset file seems corrupted"},
        {PresetCode::otherDevice, "Preset file is not compatible with the connected device"},
        {PresetCode::incompatible, "Preset file is not compatible with the connected device"},
    };
    for (const auto& [code, text] : texts)
        EXPECT_EQ(presetErrorText(code), text);
}

TEST(PresetFile, AcceptedVariations)
{
    const auto k = keyboard(37, false, 1.6f, 2.1f);
    const int gain = gainRegister(k.map);
    const auto one = documentFor(k, {{gain, {}, {}, {930}}});
    // Names match in any letter case and hex in either case, and only the first attribute of a Reg
    // counts. Unknown elements inside Params, or between Info and Device, are skipped, while an
    // element between Device and Params is refused. kMaxPresetDepth - 2 nested elements inside
    // Preset and Params make exactly kMaxPresetDepth levels, which is still accepted.
    const struct
    {
        const char* label;
        juce::String text;
        size_t registers;
    } cases[] = {
        {"names in any letter case",
         one.replace("<Preset>", "<preset>")
             .replace("</Preset>", "</PRESET>")
             .replace("<Info", "<INFO")
             .replace("<Params>", "<params>")
             .replace("</Params>", "</PARAMS>")
             .replace("<Reg ", "<REG ")
             .replace("prodId", "PRODID"),
         1},
        {"lower-case hexadecimal", one.replace("000003A2", "000003a2"), 1},
        {"attributes after the first and other elements are ignored",
         one.replace("=\"000003A2\"", "=\"000003A2\" Reg1=\"x\"")
             .replace("<Params>", "<Params><Note text=\"hi\"/>"),
         1},
        {"comments and entities", one.replace("<Params>", "<!-- saved by hand &amp; -->\r\n<Params>"), 1},
        {"elements between Info and Device", one.replace("<Device", "<Extra/><Device"), 1},
        {"no registers", documentFor(k, {}), 0},
        {"just within the depth limit",
         one.replace("<Params>", "<Params>" + juce::String::repeatedString("<a>", kMaxPresetDepth - 2) +
                                     juce::String::repeatedString("</a>", kMaxPresetDepth - 2)),
         1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto read = readPresetText(c.text, k.map, k.deviceByte);
        ASSERT_TRUE(read.ok()) << read.detail;
        EXPECT_EQ(read.contents.registers.size(), c.registers);
        // The no-registers case has nothing to compare.
        if (c.registers > 0)
        {
            EXPECT_EQ(read.contents.registers[0].words, std::vector<uint32_t>{930});
        }
    }
}

// A file from firmware before per-key assignments holds the global curve index and no
// assignment registers; on the same keyboard it loads exactly those registers.
TEST(PresetFile, OlderFirmwareFileLoadsWhatItHolds)
{
    // Firmware 1.1 on boot loader 1.6, so the map still has the velocity curve index register.
    const auto old = keyboard(37, false, 1.6f, 1.1f);
    const auto saved = validRegisters(old);
    ASSERT_NE(old.map.regVelocityCurveIndex, kAbsent);
    const auto read = readPresetText(documentFor(old, saved), old.map, old.deviceByte);
    ASSERT_TRUE(read.ok()) << read.detail;
    ASSERT_EQ(read.contents.registers.size(), saved.size());
    bool hasCurveIndex = false;
    for (const auto& r : read.contents.registers)
    {
        hasCurveIndex = hasCurveIndex || r.index == old.map.regVelocityCurveIndex;
        // The name up to the first dot is compared, so the regAssign.N of any control counts as an
        // assignment.
        EXPECT_NE(registerName(old.map, r.index).upToFirstOccurrenceOf(".", false, false), "regAssign");
    }
    EXPECT_TRUE(hasCurveIndex);
}

TEST(PresetFile, ShowFindsTheKeyboardOfTheDeviceByte)
{
    // Byte 0 is the 25-key keyboard on a boot loader below 1.5; byte 5 is outside the table and
    // refused.
    const std::tuple<uint8_t, int, bool> models[] = {
        {0, 25, false}, {1, 25, false}, {2, 37, false}, {3, 25, true}, {4, 37, true}};
    for (const auto& [byte, keys, air] : models)
    {
        DeviceIdentity id;
        ASSERT_TRUE(identityForDeviceByte(byte, 2.0f, 1.6f, id));
        EXPECT_EQ(id.keyCount, keys);
        EXPECT_EQ(id.isAir, air);
    }
    DeviceIdentity id;
    EXPECT_FALSE(identityForDeviceByte(5, 2.0f, 1.6f, id));
}

TEST(PresetFile, SavingReplacesTheFileOnlyWhenComplete)
{
    // TemporaryFile only supplies an unused path, and a directory is created at that path.
    const juce::TemporaryFile folderFile;
    const auto folder = folderFile.getFile();
    ASSERT_TRUE(folder.createDirectory());
    const auto target = folder.getChildFile("MySetup.tvs");

    EXPECT_EQ(writeTextFileSafely(target, "first"), PresetCode::ok);
    EXPECT_EQ(writeTextFileSafely(target, "second"), PresetCode::ok);
    EXPECT_EQ(target.loadFileAsString(), "second");

    // A folder that does not exist, or a target that is a folder, leaves everything as it was.
    EXPECT_EQ(writeTextFileSafely(folder.getChildFile("missing/MySetup.tvs"), "x"), PresetCode::cannotCreate);
    EXPECT_EQ(writeTextFileSafely(folder, "x"), PresetCode::cannotCreate);
    EXPECT_TRUE(folder.isDirectory());
    // Exactly one child, the target: the failed writes left no other file in the folder.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    // The folder and the file inside it are removed here.
    folder.deleteRecursively();
}

TEST(PresetFile, FilesLargerThanAPresetAreNotRead)
{
    const juce::TemporaryFile file(".tvs");
    const auto k = keyboard(37, false, 1.6f, 2.1f);
    ASSERT_TRUE(file.getFile().replaceWithText(documentFor(k, validRegisters(k))));
    EXPECT_TRUE(readPresetFile(file.getFile(), k.map, k.deviceByte).ok());

    // One byte over kMaxPresetBytes, all zeros, refused because of its size.
    juce::MemoryBlock big(size_t(kMaxPresetBytes) + 1, true);
    ASSERT_TRUE(file.getFile().replaceWithData(big.getData(), big.getSize()));
    EXPECT_EQ(readPresetFile(file.getFile(), k.map, k.deviceByte).code, PresetCode::notAPreset);

    // A NUL byte inside the text makes the file notAPreset, even though the text before it opens a
    // Preset.
    const char withNul[] = "<Preset>\0<Info/></Preset>";
    ASSERT_TRUE(file.getFile().replaceWithData(withNul, sizeof(withNul) - 1));
    EXPECT_EQ(readPresetFile(file.getFile(), k.map, k.deviceByte).code, PresetCode::notAPreset);
    // A file that cannot be read also gives notAPreset, not cannotCreate.
    EXPECT_EQ(readPresetFile(juce::File("/nonexistent/x.tvs"), k.map, k.deviceByte).code,
              PresetCode::notAPreset);
}

} // namespace
