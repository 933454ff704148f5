/*
 * Carries out tovactl preset save, load, diff and show on preset files. Save, load and diff go
 * through the KeyboardSession: they read registers into the keyboard's register image, then copy
 * that image into a file or compare it with one. imageWords takes a register's words from the
 * image, and readPresetFile checks the file against the connected keyboard's map and device byte.
 * Show needs no keyboard: it parses the file and checks it against a register map built for the
 * device byte and versions the file names. Each command returns a process exit code, and refuse
 * turns a PresetCode into the printed preset error.
 */
#include "cli/PresetCommands.h"

#include "core/FullReadList.h"
#include "core/PresetFile.h"

namespace tova::cli
{

namespace
{

// Used when the keyboard fails a write or a read-back, or reads back different words; 4 means diff
// found differences.
constexpr int kExitDeviceError = 1;
constexpr int kExitDiffers = 4;

enum class PresetAction
{
    save,
    load,
    diff,
};

struct ActionName
{
    const char* word;
    PresetAction action;
};
// The action words that presetUsageError and runPreset accept; show is a separate command and is
// not in this list.
constexpr ActionName kActions[] = {
    {"save", PresetAction::save},
    {"load", PresetAction::load},
    {"diff", PresetAction::diff},
};

// Returns a pointer into kActions, or nullptr for any other word, including show and an empty
// operand.
const ActionName* findAction(const juce::String& word)
{
    for (const auto& a : kActions)
        if (word == a.word)
            return &a;
    return nullptr;
}

juce::File fileArgument(const juce::String& path)
{
    // Relative paths are resolved against the current working directory, so a FILE operand means
    // what it means in the shell.
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// "Preset error: <the box's text>", then where the file went wrong.
int refuse(PresetCode code, const juce::String& detail)
{
    // Every preset error gets the usage exit code, whether the file was unreadable or did not
    // match the keyboard; the detail gets its own line only when there is one.
    printErr(juce::String(kPresetErrorTitle) + ": " + presetErrorText(code));
    if (detail.isNotEmpty())
        printErr("(" + detail + ")");
    return kExitUsage;
}

juce::var wordsVar(const std::vector<uint32_t>& words)
{
    juce::Array<juce::var> list;
    // Each word is formatted on its own through presetWordsText, so the JSON array holds one
    // string per word in the file's notation.
    for (uint32_t w : words)
        list.add(presetWordsText({w}));
    return list;
}

juce::String wordsText(const std::vector<uint32_t>& words)
{
    juce::StringArray list;
    // Same per-word formatting as wordsVar, joined by spaces, for messages and the diff's text
    // lines.
    for (uint32_t w : words)
        list.add(presetWordsText({w}));
    return list.joinIntoString(" ");
}

std::vector<uint32_t> imageWords(MidiController& keyboard, int index)
{
    // Copies the first registerLength[index] words of the keyboard's register image, so the result
    // is only as current as the last read, and index must be one the map knows.
    const auto& image = keyboard.registerImage[size_t(index)];
    return {image.begin(), image.begin() + keyboard.map().registerLength[size_t(index)]};
}

juce::String registerLabel(const RegisterMap& map, int index)
{
    // A column label: the index right-aligned in 3 characters, two spaces, then the name padded to
    // 22; index 7 gives two spaces, 7, two spaces, then the name.
    return juce::String(index).paddedLeft(' ', 3) + "  " + registerName(map, index).paddedRight(' ', 22);
}

// The file, checked as a whole against the connected keyboard.
bool checkedFile(KeyboardSession& session, const juce::String& path, PresetReadResult& read)
{
    auto& keyboard = session.keyboard();
    // read is filled even when the check fails, so the caller can pass its code and detail to
    // refuse.
    read = readPresetFile(fileArgument(path), keyboard.map(), keyboard.deviceByte);
    return read.ok();
}

int savePreset(KeyboardSession& session, const juce::String& path)
{
    auto& keyboard = session.keyboard();
    const auto list = fullRegisterList(keyboard.map(), keyboard.identity());
    // Every register in the full list is read first, so the saved image is what the keyboard holds
    // now; a failed read returns its exit code unchanged and writes no file.
    if (const int code = session.readRegisters(list))
        return code;
    std::vector<PresetRegister> registers;
    for (int r : list)
        registers.push_back({r, {}, {}, imageWords(keyboard, r)});
    const auto& id = keyboard.identity();
    const auto text = presetDocument({keyboard.deviceByte, id.firmwareVersion, id.bootLoaderVersion},
                                     registers, juce::Time::getCurrentTime());
    const auto file = fileArgument(path);
    // The full path of the target file is the detail of a failed write.
    if (const auto code = writeTextFileSafely(file, text); code != PresetCode::ok)
        return refuse(code, file.getFullPathName());
    printOut("Saved " + juce::String(int(registers.size())) + " registers of the " + keyboard.modelName() +
             " to " + file.getFullPathName());
    return kExitOk;
}

int loadPreset(KeyboardSession& session, const juce::String& path)
{
    PresetReadResult read;
    // A file that does not match the keyboard is refused before any register is written.
    if (!checkedFile(session, path, read))
        return refuse(read.code, read.detail);

    // One register at a time, so that a load that stops says exactly how far it came.
    const auto& registers = read.contents.registers;
    const int total = int(registers.size());
    int written = 0;
    for (const auto& r : registers)
    {
        // Each register is a separate write; on the first failure the message gives how many came
        // before it, e.g. 3 of 10, and nothing is read back.
        if (session.writeRegisters({{r.index, r.words}}) != kExitOk)
        {
            printErr("Preset load stopped: " + juce::String(written) + " of " + juce::String(total) +
                     " registers written");
            return kExitDeviceError;
        }
        ++written;
    }

    // The keyboard's own words, read back, must be the file's.
    std::vector<int> indices;
    for (const auto& r : registers)
        indices.push_back(r.index);
    // With no registers in the file, the read-back is skipped and the command reports that 0
    // registers were loaded.
    if (!indices.empty())
    {
        if (session.readRegisters(indices) != kExitOk)
        {
            printErr("Preset loaded (" + juce::String(total) + " registers written) but not read back");
            return kExitDeviceError;
        }
        int differing = 0;
        auto& keyboard = session.keyboard();
        // Every register is compared, not only the first that differs, so the count covers all
        // mismatches.
        for (const auto& r : registers)
            if (const auto now = imageWords(keyboard, r.index); now != r.words)
            {
                printErr("Register " + juce::String(r.index) + " (" + registerName(keyboard.map(), r.index) +
                         ") reads back " + wordsText(now) + ", not " + wordsText(r.words));
                ++differing;
            }
        if (differing > 0)
        {
            printErr("Preset written, but " + juce::String(differing) + " registers read back differently");
            return kExitDeviceError;
        }
    }
    printOut("Loaded " + juce::String(total) + " registers into the " + session.keyboard().modelName() +
             " from " + fileArgument(path).getFullPathName());
    return kExitOk;
}

int diffPreset(KeyboardSession& session, const juce::String& path)
{
    PresetReadResult read;
    if (!checkedFile(session, path, read))
        return refuse(read.code, read.detail);
    std::vector<int> indices;
    for (const auto& r : read.contents.registers)
        indices.push_back(r.index);
    // When the file lists no registers, nothing is read from the keyboard and the result is no
    // differences.
    if (!indices.empty())
        if (const int code = session.readRegisters(indices))
            return code;

    auto& keyboard = session.keyboard();
    const auto& map = keyboard.map();
    juce::Array<juce::var> differences;
    juce::StringArray lines;
    // The JSON objects and the text lines are built in the same pass, so both list the same
    // registers in file order.
    for (const auto& r : read.contents.registers)
    {
        const auto now = imageWords(keyboard, r.index);
        if (now == r.words)
            continue;
        auto obj = std::make_unique<juce::DynamicObject>();
        obj->setProperty("index", r.index);
        obj->setProperty("name", registerName(map, r.index));
        obj->setProperty("file", wordsVar(r.words));
        obj->setProperty("keyboard", wordsVar(now));
        differences.add(juce::var(obj.release()));
        lines.add(registerLabel(map, r.index) + " file " + wordsText(r.words) + "  keyboard " +
                  wordsText(now));
    }
    if (session.jsonOutput())
    {
        auto root = std::make_unique<juce::DynamicObject>();
        root->setProperty("differences", differences);
        printOut(juce::JSON::toString(juce::var(root.release()), true));
    }
    else
    {
        printOut(lines.isEmpty() ? juce::String("The keyboard matches the preset")
                                 : lines.joinIntoString("\n"));
    }
    // The exit code depends only on whether any register differed, so it is the same in JSON and
    // text mode.
    return lines.isEmpty() ? kExitOk : kExitDiffers;
}

// Show: the register list of a file whose keyboard is known, checked as a load would check it.
void printContents(const PresetContents& c, const RegisterMap* map, bool json)
{
    // Without a map, names are empty and each register shows the file's value text instead of
    // formatted words.
    const auto name = [&](int index) { return map != nullptr ? registerName(*map, index) : juce::String(); };
    if (json)
    {
        auto root = std::make_unique<juce::DynamicObject>();
        root->setProperty("deviceByte", int(c.deviceByte));
        root->setProperty("modelName", map != nullptr ? juce::var(map->modelName) : juce::var());
        root->setProperty("firmwareVersion", c.firmware);
        root->setProperty("bootLoaderVersion", c.bootLoader);
        root->setProperty("date", c.date);
        root->setProperty("appVersion", c.appVersion);
        juce::Array<juce::var> list;
        for (const auto& r : c.registers)
        {
            auto obj = std::make_unique<juce::DynamicObject>();
            obj->setProperty("index", r.index);
            obj->setProperty("name", name(r.index));
            obj->setProperty("words", map != nullptr ? wordsVar(r.words) : juce::var(r.value));
            list.add(juce::var(obj.release()));
        }
        root->setProperty("registers", list);
        printOut(juce::JSON::toString(juce::var(root.release()), true));
        return;
    }
    juce::String text;
    text << "Device:       " << (map != nullptr ? map->modelName : juce::String("unknown"))
         << " (device byte " << int(c.deviceByte) << ")\n"
         << "Firmware:     " << c.firmware << "\n"
         << "Boot loader:  " << c.bootLoader << "\n"
         << "Saved:        " << c.date << " by " << c.appVersion << "\n"
         << "Registers:    " << int(c.registers.size());
    for (const auto& r : c.registers)
        text << "\n"
             << juce::String(r.index).paddedLeft(' ', 3) << "  " << name(r.index).paddedRight(' ', 22) << " "
             << (map != nullptr ? wordsText(r.words) : r.value);
    printOut(text);
}

} // namespace

juce::String presetUsageError(const juce::StringArray& operands)
{
    // Checks only the shape of the operands, before any keyboard is looked for: a known action
    // word, then exactly one non-empty FILE.
    if (operands.isEmpty() || findAction(operands[0]) == nullptr)
        return "needs one of: save, load, diff FILE (or show FILE)";
    if (operands.size() != 2 || operands[1].isEmpty())
        return juce::String(operands[0]) + " takes one FILE";
    return {};
}

int runPreset(KeyboardSession& session, const juce::StringArray& operands)
{
    const auto* action = findAction(operands[0]);
    // Checked again here because operands[0] selects the action; a bad shape returns the usage
    // code with no message.
    if (action == nullptr || operands.size() != 2)
        return kExitUsage;
    switch (action->action)
    {
    case PresetAction::save:
        return savePreset(session, operands[1]);
    case PresetAction::load:
        return loadPreset(session, operands[1]);
    case PresetAction::diff:
        return diffPreset(session, operands[1]);
    }
    // Reached only if the action holds a value outside the three cases.
    return kExitUsage;
}

int runPresetShow(const Command& self, const juce::StringArray& args)
{
    // show parses its own arguments and never opens a keyboard; --json is the only option besides
    // FILE.
    const ParsedCommandLine parsed = CommandLine({{"--json"}}).parse(args);
    if (!parsed.ok())
        return usageError(self, parsed.error());
    if (parsed.positionals().size() != 1)
        return usageError(self, "takes one FILE");

    juce::String text;
    PresetReadResult read;
    // The file is loaded and then parsed as separate steps, and each step refuses with its own
    // code and detail.
    if (!loadPresetText(fileArgument(parsed.positionals()[0]), text, read))
        return refuse(read.code, read.detail);
    read = parsePresetText(text);
    if (!read.ok())
        return refuse(read.code, read.detail);

    // The keyboard the file names, with the versions it was saved with, stands in for the one a
    // load would check it against.
    auto& contents = read.contents;
    float firmware = 0.0f, bootLoader = 0.0f;
    DeviceIdentity identity;
    // If either version fails to parse or no identity matches the device byte, the contents are
    // still printed, unchecked and without names, and the command succeeds.
    if (!parseVersion(contents.firmware, firmware) || !parseVersion(contents.bootLoader, bootLoader) ||
        !identityForDeviceByte(contents.deviceByte, firmware, bootLoader, identity))
    {
        printErr("Registers not checked: the file names no Tova keyboard (device byte " +
                 juce::String(int(contents.deviceByte)) + ", firmware " + contents.firmware.quoted() +
                 ", boot loader " + contents.bootLoader.quoted() + ")");
        printContents(contents, nullptr, parsed.has("--json"));
        return kExitOk;
    }
    // The registers are checked against the map built for the named keyboard, with the file's own
    // device byte, as a load would check them.
    const RegisterMap map = buildRegisterMap(identity);
    juce::String detail;
    if (const auto code = checkPresetForKeyboard(contents, map, contents.deviceByte, detail);
        code != PresetCode::ok)
        return refuse(code, detail);
    printContents(contents, &map, parsed.has("--json"));
    return kExitOk;
}

} // namespace tova::cli
