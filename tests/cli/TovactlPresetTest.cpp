// tovactl preset save / load / diff / show, as a user types them: against in-process simulated
// keyboards and against tova-sim on the virtual MIDI bus.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include "ProgramRun.h"

#include <map>

namespace
{

using tova::test::Run;
using tova::test::tovactl;

// tovactl on a fresh bus with one tova-sim Tova37.
Run tovactlWithTovaSim(const juce::StringArray& args, const juce::StringArray& simOptions = {})
{
    // Always starts from a Tova37 model; extra simulator options are appended after it.
    juce::StringArray sim{"--model", "Tova37"};
    sim.addArray(simOptions);
    // Only the editor's run is returned; the simulator's side is discarded.
    return tova::test::tovactlWithTovaSim(args, sim).editor;
}

// A temporary folder for the preset files of one test.
struct PresetFolder
{
    // The temporary file's path is used as a directory, which is removed with its contents when
    // the folder goes away.
    PresetFolder() { folder.getFile().createDirectory(); }
    ~PresetFolder() { folder.getFile().deleteRecursively(); }
    juce::String path(const char* name) const
    {
        return folder.getFile().getChildFile(name).getFullPathName();
    }

    juce::TemporaryFile folder;
};

// The register entries of a file as `preset show --json` lists them: index -> its words, concatenated.
std::map<int, juce::String> shownRegisters(const juce::String& file)
{
    // preset show needs no keyboard, so no --simulate is passed.
    const auto run = tovactl({"preset", "show", file, "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::map<int, juce::String> words;
    const auto shown = juce::JSON::parse(run.out);
    // When "registers" is missing, the map stays empty, which then fails the size comparison in
    // the caller.
    if (const auto* list = shown["registers"].getArray())
        for (const auto& r : *list)
        {
            juce::String joined;
            for (const auto& w : *r["words"].getArray())
                joined << w.toString();
            // Words are joined in their listed order under the register's index, giving one string
            // per register that compares directly with a dump.
            words[int(r["index"])] = joined;
        }
    return words;
}

// Looks a register up by name in a dump's register list; -1 means no register has that name.
int indexOf(const juce::var& registers, const char* name)
{
    for (const auto& r : *registers.getArray())
        if (r["name"].toString() == name)
            return int(r["index"]);
    return -1;
}

// What `tovactl set` would change on a keyboard, made in the file instead: each simulated
// keyboard starts from its factory bank, so the edits travel in the file.
juce::String editedCopy(const juce::String& text, const std::vector<std::pair<int, const char*>>& edits)
{
    // Each edit finds the Reg<index>=" attribute and replaces the text up to the next quote. For
    // index 7 and "00000200", Reg7="…" becomes Reg7="00000200". The trailing =" keeps Reg7 from
    // matching Reg70.
    auto edited = text;
    for (const auto& [index, value] : edits)
    {
        const auto name = "Reg" + juce::String(index) + "=\"";
        const int start = edited.indexOf(name) + name.length();
        const int end = edited.indexOf(start, "\"");
        // Edits are applied one after another to the growing copy, so later edits see the earlier
        // ones.
        edited = edited.substring(0, start) + value + edited.substring(end);
    }
    return edited;
}

// Saves the factory bank of a simulated Tova37, checks the file header, then compares every saved
// register with what dump reads from an identical keyboard.
TEST(TovactlPreset, SavedFileHoldsWhatDumpReads)
{
    PresetFolder folder;
    const auto file = folder.path("Factory.tvs");
    const auto save = tovactl({"--simulate", "Tova37", "preset", "save", file});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    EXPECT_TRUE(save.out.contains("Saved 102 registers"));

    const auto text = juce::File(file).loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(text.contains("<Device prodId=\"2\" FwVer=\"2.1\" BlVer=\"1.6\"/>"));
    EXPECT_TRUE(text.contains("AppVer=\"2.5\""));

    const auto dump = tovactl({"--simulate", "Tova37", "dump", "--json"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const auto dumpJson = juce::JSON::parse(dump.out);
    const auto* dumped = dumpJson["registers"].getArray();
    ASSERT_NE(dumped, nullptr);
    const auto saved = shownRegisters(file);
    // Equal counts plus at() below (which throws on a missing key) mean each dumped index is
    // present in the file with the same words.
    ASSERT_EQ(saved.size(), size_t(dumped->size()));
    for (const auto& r : *dumped)
    {
        juce::String words;
        for (const auto& w : *r["words"].getArray())
            words << w.toString();
        EXPECT_EQ(saved.at(int(r["index"])), words) << r["name"].toString();
    }
}

// Save from one keyboard, change some registers, load onto a second keyboard of the same kind:
// the load reads every register back and confirms it, and diff then finds nothing.
TEST(TovactlPreset, RoundTripBetweenKeyboardsOfOneKind)
{
    PresetFolder folder;
    const auto saved = folder.path("First.tvs");
    ASSERT_EQ(tovactl({"--simulate", "Tova37", "preset", "save", saved}).exitCode, 0);
    const auto dump = juce::JSON::parse(tovactl({"--simulate", "Tova37", "dump", "--json"}).out)["registers"];
    const int gain = indexOf(dump, "regGain.3"), timing = indexOf(dump, "regNoteToNoteLockTime");
    const int curve = indexOf(dump, "regUserCurve2");
    ASSERT_GE(gain, 0);
    const auto edited = folder.path("Edited.tvs");
    // A 32-word curve value is built by repeating one 8-digit word 32 times.
    const auto curveWords = juce::String::repeatedString("7F402001", 32);
    ASSERT_TRUE(juce::File(edited).replaceWithText(
        editedCopy(juce::File(saved).loadFileAsString(),
                   {{gain, "00000200"}, {timing, "0000001E"}, {curve, curveWords.toRawUTF8()}})));

    const struct
    {
        const char* label;
        juce::StringArray keyboard;
    } keyboards[] = {{"--simulate", {"--simulate", "Tova37"}}, {"tova-sim", {}}};
    for (const auto& k : keyboards)
    {
        SCOPED_TRACE(k.label);
        const auto run = [&](juce::StringArray args)
        {
            if (k.keyboard.isEmpty())
                return tovactlWithTovaSim(args);
            auto line = k.keyboard;
            line.addArray(args);
            return tovactl(line);
        };
        const auto differs = run({"preset", "diff", edited, "--json"});
        // diff exits with 4 when the keyboard and the file differ.
        EXPECT_EQ(differs.exitCode, 4) << differs.err;
        juce::Array<int> changed;
        const auto json = juce::JSON::parse(differs.out);
        if (const auto* list = json["differences"].getArray())
            for (const auto& d : *list)
                changed.add(int(d["index"]));
        // Exactly the three edited registers must be reported, in this order, and nothing else.
        EXPECT_EQ(changed, juce::Array<int>({gain, timing, curve}));

        // Each keyboard starts from its factory bank, so the load must carry the three edits.
        const auto load = run({"preset", "load", edited});
        EXPECT_EQ(load.exitCode, 0) << load.err;
        EXPECT_TRUE(load.out.contains("Loaded 102 registers into the Tova37")) << load.out;
        EXPECT_TRUE(load.err.isEmpty()) << load.err;
    }
    // The unedited save matches a fresh keyboard, so diff exits with 0.
    const auto same = tovactl({"--simulate", "Tova37", "preset", "diff", saved});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_TRUE(same.out.contains("The keyboard matches the preset"));
}

// A load cut off midway must fail with exit 1, report a written count above zero out of 102, and
// never print the success line.
TEST(TovactlPreset, AWriteThatFailsMidwaySaysHowFarTheLoadCame)
{
    PresetFolder folder;
    const auto file = folder.path("Setup.tvs");
    ASSERT_EQ(tovactl({"--simulate", "Tova37", "preset", "save", file}).exitCode, 0);
    // The keyboard unplugs when its 20th request arrives: the identity, then writes.
    const auto run = tovactlWithTovaSim({"preset", "load", file}, {"--unplug-after", "20"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE(run.err.contains("Preset load stopped: ")) << run.err;
    EXPECT_TRUE(run.err.contains(" of 102 registers written")) << run.err;
    EXPECT_FALSE(run.err.contains("stopped: 0 of")) << run.err;
    EXPECT_FALSE(run.out.contains("Loaded"));
}

TEST(TovactlPreset, RefusedFilesAndUsage)
{
    PresetFolder folder;
    const auto good = folder.path("Good.tvs");
    ASSERT_EQ(tovactl({"--simulate", "Tova37", "preset", "save", good}).exitCode, 0);
    const auto text = juce::File(good).loadFileAsString();
    const auto write = [&](const char* name, const juce::String& content)
    {
        juce::File(folder.path(name)).replaceWithText(content);
        return folder.path(name);
    };
    // Broken renames the parameters element, Deep nests 100000 open tags, Short drops one digit
    // from a value, and Bad replaces that value with one the keyboard refuses.
    const auto broken = write("Broken.tvs", text.replace("<Params>", "<Parameters>"));
    const auto deep = write("Deep.tvs", juce::String::repeatedString("<a>", 100000));
    const auto shortValue = write("Short.tvs", text.replace("=\"00000332\"", "=\"0000332\""));
    const auto badValue = write("Bad.tvs", text.replace("=\"00000332\"", "=\"00000010\""));
    const auto corrupt = "Preset error: Preset file seems corrupted";
    const auto incompatible = "Preset error: Preset file is not compatible with the connected device";

    const struct
    {
        juce::StringArray args;
        int exitCode;
        const char* inOut;
        const char* inErr;
    } cases[] = {
        {{"--simulate", "Tova25", "preset", "load", good}, 2, "", incompatible},
        {{"--simulate", "Tova37", "preset", "load", shortValue}, 2, "", incompatible},
        {{"--simulate", "Tova37", "preset", "load", badValue}, 2, "", "Key gain is out of range"},
        {{"--simulate", "Tova37", "preset", "diff", broken}, 2, "", corrupt},
        {{"--simulate", "Tova37", "preset", "load", deep}, 2, "", corrupt},
        {{"--simulate", "Tova37", "preset", "load", folder.path("Missing.tvs")}, 2, "", corrupt},
        {{"--simulate", "Tova37", "preset", "save", folder.path("no/such/folder.tvs")},
         2,
         "",
         "Preset error: Cannot create preset file"},
        {{"preset", "show", good}, 0, "Device:       Tova37 (device byte 2)", ""},
        {{"preset", "show", shortValue}, 2, "", incompatible},
        {{"preset", "show", deep}, 2, "", corrupt},
        {{"preset", "show"}, 2, "", "takes one FILE"},
        {{"--simulate", "Tova37", "preset", "load"}, 2, "", "load takes one FILE"},
        {{"--simulate", "Tova37", "preset", "copy", good}, 2, "", "needs one of"},
        {{"preset"}, 2, "", "needs one of: save, load, diff"},
        {{"preset", "load", "--help"}, 0, "usage: tovactl [OPTIONS] preset load FILE", ""},
        {{"preset", "show", "--help"}, 0, "usage: tovactl preset show FILE [--json]", ""},
        {{"--help"}, 0, "preset diff FILE [--json]", ""},
    };
    // Each case runs tovactl fresh; output and error are searched for the expected parts, and ""
    // matches anything.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.joinIntoString(" "));
        const auto run = tovactl(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_TRUE(run.out.contains(c.inOut)) << run.out;
        EXPECT_TRUE(run.err.contains(c.inErr)) << run.err;
        // No refused run may claim that a preset was loaded.
        if (c.exitCode != 0)
        {
            EXPECT_FALSE(run.out.contains("Loaded")) << run.out;
        }
    }
}

} // namespace
