// tovactl assign: what each control sends, listed, edited under the panel's rules and reset, against
// in-process simulated keyboards and against tova-sim on the virtual MIDI bus.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include "ProgramRun.h"

namespace
{

using tova::test::Run;
using tova::test::tovactl;
using tova::test::tovactlWithTovaSim;

// Both list and set print one JSON object whose "controls" array holds a record per control. set
// prints only the control it edited, so its record is element 0.
const juce::var& controlsOf(const juce::var& json)
{
    return json["controls"];
}

TEST(TovactlAssign, ListShowsEveryControlOfTheModelWithThePanelTexts)
{
    // simulate is the --simulate spec (a model name, optionally with bl and fw values). controls
    // is how many records list must print. The last two fields are the expected message and
    // initial of the final record.
    struct Model
    {
        const char* simulate;
        int controls;
        const char *lastMessage, *lastInitial;
    };
    const Model models[] = {
        {"Tova37,bl=1.6,fw=2.1", 45, "Control Change", "Max"}, // sustain pedal last
        {"Tova Air 37 USB", 43, "Control Change", "Min"},      // no pedals: SUSTAIN last
        {"Tova25,bl=1.6,fw=2.1", 33, "Control Change", "Max"},
    };
    for (const auto& m : models)
    {
        SCOPED_TRACE(m.simulate);
        // Each tovactl call is its own process with its own simulated keyboard, so no state
        // carries over between runs.
        const auto run = tovactl({"--simulate", m.simulate, "assign", "list", "--json"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto json = juce::JSON::parse(run.out);
        const auto* controls = controlsOf(json).getArray();
        ASSERT_NE(controls, nullptr) << run.out;
        ASSERT_EQ(controls->size(), m.controls);
        for (int i = 0; i < controls->size(); ++i)
        {
            // Records come in control order with no gaps: element i must describe control i.
            EXPECT_EQ(int((*controls)[i]["control"]), i);
            EXPECT_TRUE(bool((*controls)[i]["default"])) << i; // a fresh keyboard holds its defaults
        }
        // The last record is the one the model rows disagree on, per their trailing comments.
        EXPECT_EQ((*controls)[m.controls - 1]["message"].toString(), m.lastMessage);
        EXPECT_EQ((*controls)[m.controls - 1]["initial"].toString(), m.lastInitial);
    }

    // Key 0 of a 37-key keyboard, every member as the panel shows it.
    const auto run = tovactl({"--simulate", "Tova37", "assign", "list", "--json"});
    const auto key0 = controlsOf(juce::JSON::parse(run.out))[0];
    // The whole record is compared as one-line JSON text, so renaming, reordering or reformatting
    // any member fails here, not just a changed value.
    EXPECT_EQ(
        juce::JSON::toString(key0, true),
        "{\"control\": 0, \"code\": 0, \"message\": \"Note\", \"number\": 48, \"channel\": 1, \"min\": 1, "
        "\"max\": 127, \"mode\": \"Single\", \"initial\": \"Min\", \"curve\": \"Linear\", \"numberText\": "
        "\"Note 48 [ C4 ]\", \"pattern\": \"90 30 vv (vv=value)\", \"default\": true, \"words\": "
        "[\"7F010130\", \"00000004\"]}");
    // The buttons' mode list reads Switch/Push; the pads' Single/Continuous.
    EXPECT_EQ(controlsOf(juce::JSON::parse(run.out))[43]["mode"].toString(), "Push");
    // On the 37-key model, control 43 defaults to a button in Push mode and control 39 to CC1.
    EXPECT_EQ(controlsOf(juce::JSON::parse(run.out))[39]["numberText"].toString(),
              "CC1: Modulation wheel coarse");

    const auto table = tovactl({"--simulate", "Tova37", "assign", "list"});
    EXPECT_EQ(table.exitCode, 0);
    // Without --json, list prints a table. Control 43's row starts a line with one space, the
    // number, then two spaces.
    EXPECT_TRUE(table.out.contains("\n 43  Control Change CC64: Hold Pedal On/Off")) << table.out;
}

// inErr must appear on stderr. An empty inErr matches any stderr, including empty.
struct SetCase
{
    juce::StringArray fields; // after "assign set"
    int exitCode;
    std::vector<std::pair<const char*, juce::var>> expected; // members of the printed record
    const char* inErr;
};

TEST(TovactlAssign, SetAppliesTheEditorRulesAndRefusesWhatThePanelWouldNotSave)
{
    using V = juce::var;
    // Exit 0 means the record was written, possibly after an adjustment reported on stderr; exit 2
    // means it was refused with nothing written. The number=48 row returns key 0 to its default
    // values and expects default true again, so a set that leaves every member at its default
    // still reads as default.
    const SetCase cases[] = {
        // Plain edits, values as list prints them in any case, or as numbers.
        {{"0", "message=Control Change", "number=7", "min=0", "max=100"},
         0,
         {{"message", V("Control Change")},
          {"numberText", V("CC7: Volume coarse")},
          {"min", V(0)},
          {"max", V(100)},
          {"pattern", V("B0 07 vv (vv=value)")},
          {"default", V(false)}},
         ""},
        {{"5", "number=note 60 [ c5 ]", "channel=16"},
         0,
         {{"number", V(60)}, {"pattern", V("9F 3C vv (vv=value)")}},
         ""},
        {{"5", "message=2", "curve=user 3", "initial=max"},
         0,
         {{"curve", V("User 3")}, {"initial", V("Max")}},
         ""},
        {{"0", "number=48"},
         0,
         {{"default", V(true)}, {"words", V(juce::Array<V>{V("7F010130"), V("00000004")})}},
         ""},
        // The rules, said on stderr.
        {{"0", "message=pitch +"},
         0,
         {{"number", V(0)}, {"mode", V("Continuous")}, {"min", V(0)}},
         "number is 0 (was 48): the editor rules for \"Pitch +\""},
        {{"0", "message=controlchange", "mode=continuous", "curve=on/off"},
         0,
         {{"mode", V("Continuous")}, {"curve", V("Linear")}},
         "curve is Linear, not On/Off"},
        {{"0", "min=0"}, 0, {{"min", V(1)}}, "min is 1, not 0"}, // a note's velocity starts at 1
        {{"43", "message=note", "min=20", "max=100", "initial=max"},
         0,
         {{"min", V(0)}, {"max", V(100)}, {"initial", V("Min")}, {"curve", V("Linear")}},
         "initial is Min, not Max"},
        {{"43", "mode=single"}, 0, {{"mode", V("Switch")}}, ""}, // either pair of mode names
        {{"41", "message=none", "channel=3"}, 0, {{"channel", V(1)}}, "channel is 1, not 3"},
        // Refused: nothing is written.
        {{"0", "min=100", "max=50"}, 2, {}, "Tova37 Assign Error: Min value is higher than Max value"},
        {{"41", "message=Pitch -"}, 2, {}, "Pitch - is not offered for this control"},
        {{"0", "channel=17"}, 2, {}, "a MIDI channel 1-16"},
        {{"0", "channel=0"}, 2, {}, "a MIDI channel 1-16"},
        {{"0", "max=128"}, 2, {}, "a value 0-127"},
        {{"0", "curve=User 5"}, 2, {}, "is not a curve"},
        {{"0", "number=CC7: Volume coarse"}, 2, {}, "number list of \"Note\""},
        {{"45", "min=1"}, 2, {}, "No control \"45\" on a Tova37 (controls 0-44)"},
        {{"0", "min=1", "min=2"}, 2, {}, "min is given twice"},
        {{"0", "velocity=3"}, 2, {}, "is not FIELD=VALUE"},
        {{"0"}, 2, {}, "at least one FIELD=VALUE"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fields.joinIntoString(" "));
        // --json makes set print the resulting record, which the checks below read.
        juce::StringArray args{"--simulate", "Tova37", "assign", "set", "--json"};
        args.addArray(c.fields);
        const auto run = tovactl(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_TRUE(run.err.contains(c.inErr)) << run.err;
        // A refused set must print nothing on stdout; there is no record to check.
        if (c.exitCode != 0)
        {
            EXPECT_TRUE(run.out.isEmpty()) << run.out;
            continue;
        }
        const auto record = controlsOf(juce::JSON::parse(run.out))[0];
        // The record must be the control named by the first field.
        EXPECT_EQ(record["control"], V(c.fields[0].getIntValue()));
        for (const auto& [member, value] : c.expected)
            EXPECT_EQ(juce::JSON::toString(record[member]), juce::JSON::toString(value)) << member;
    }
}

TEST(TovactlAssign, RawSetOfAnAssignmentRegisterIsCheckedLikeTheRecord)
{
    struct RawCase
    {
        // words are typed after "set regAssign.0", one argument per register word, in hex or
        // decimal.
        juce::StringArray words;
        int exitCode;
        const char* inErr;
    };
    // A raw register write is refused with the same assign errors as assign set, so it gets past
    // none of the record's checks. Only the last two rows are expected to be written.
    const RawCase cases[] = {
        {{"0xFFFFFFFF", "0xFFFFFFFF"}, 2, "the second word holds only the curve byte"},
        {{"0xFFFFFFFF", "4"}, 2, "Tova37 Assign Error: Selected message is unknown"},
        {{"0", "0"}, 2, "Tova37 Assign Error: Unknown error"},
        {{"0x64016530", "4"}, 2, "Min value is higher than Max value"}, // min 101, max 100
        {{"0x7F010130", "6"}, 2, "Selected velocity curve is out of range"},
        {{"0x7F010130", "4"}, 0, ""},
        {{"0x7F010130", "0x44"}, 0, ""}, // the reserved curve bits go through
    };
    for (const auto& c : cases)
    {
        juce::StringArray args{"--simulate", "Tova37", "set", "regAssign.0"};
        args.addArray(c.words);
        SCOPED_TRACE(args.joinIntoString(" "));
        const auto run = tovactl(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_TRUE(run.err.contains(c.inErr)) << run.err;
        // "written" appears on stdout exactly when the run succeeds.
        EXPECT_EQ(run.out.contains("written"), c.exitCode == 0) << run.out;
    }
}

TEST(TovactlAssign, ResetWritesTheDefaults)
{
    // Control 44 is the 37-key model's last; after a reset it reads initial Max and default true.
    const auto one = tovactl({"--simulate", "Tova37", "assign", "reset", "44", "--json"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const auto pedal = controlsOf(juce::JSON::parse(one.out))[0];
    EXPECT_EQ(pedal["initial"].toString(), "Max");
    EXPECT_TRUE(bool(pedal["default"]));

    const auto all = tovactl({"--simulate", "Tova Air 37 USB", "assign", "reset", "all", "--json"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    // reset all prints a record for every control: 43 on the Air 37.
    EXPECT_EQ(controlsOf(juce::JSON::parse(all.out)).size(), 43);

    // Control 45 is past the Tova37's range, and a reset with no target names nothing. Both are
    // usage errors.
    EXPECT_EQ(tovactl({"--simulate", "Tova37", "assign", "reset", "45"}).exitCode, 2);
    EXPECT_EQ(tovactl({"--simulate", "Tova37", "assign", "reset"}).exitCode, 2);
}

TEST(TovactlAssign, UsageAndHelpNeedNoKeyboard)
{
    const auto help = tovactl({"assign", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Help prints on stdout and exits 0 without any --simulate.
    EXPECT_TRUE(help.out.contains("usage: tovactl [OPTIONS] assign list | set CONTROL FIELD=VALUE..."));
    EXPECT_TRUE(help.out.contains("FIELD: message, number, channel (1-16)"));
    EXPECT_TRUE(tovactl({"--help"}).out.contains("assign"));

    // Refused before any keyboard is looked for: no --simulate, yet usage errors and not exit 3.
    const juce::StringArray bad[] = {
        {"assign"}, {"assign", "show"}, {"assign", "list", "extra"}, {"assign", "set", "0", "min"}};
    for (const auto& args : bad)
        EXPECT_EQ(tovactl(args).exitCode, 2) << args.joinIntoString(" ");

    // fw=1.1 in the spec gives the simulated keyboard that firmware. Assignments on it are a usage
    // error, exit 2, with the version named on stderr.
    const auto oldFirmware = tovactl({"--simulate", "Tova37,fw=1.1", "assign", "list"});
    EXPECT_EQ(oldFirmware.exitCode, 2);
    EXPECT_TRUE(oldFirmware.err.contains("Firmware 1.1 has no per-control assignments")) << oldFirmware.err;
}

TEST(TovactlAssign, AgainstTovaSimOnTheBus)
{
    // These tova-sim options describe the same keyboard as the --simulate spec
    // "Tova37,bl=1.6,fw=2.1" above.
    const juce::StringArray sim{"--model", "Tova37", "--bl", "1.6", "--fw", "2.1"};
    // tovactl and tova-sim run as separate processes on a fresh bus. requests holds what the
    // keyboard received, in order.
    const auto list = tovactlWithTovaSim({"assign", "list", "--json"}, sim);
    ASSERT_EQ(list.editor.exitCode, 0) << list.editor.err;
    EXPECT_EQ(controlsOf(juce::JSON::parse(list.editor.out)).size(), 45);

    // A set reads the control, then writes its one register.
    const auto set =
        tovactlWithTovaSim({"assign", "set", "3", "message=Program Change", "number=9", "--json"}, sim);
    ASSERT_EQ(set.editor.exitCode, 0) << set.editor.err;
    // Program Change prints a two-byte pattern with no value byte.
    EXPECT_EQ(controlsOf(juce::JSON::parse(set.editor.out))[0]["pattern"].toString(), "C0 09");
    EXPECT_EQ(set.requests.size(), 3) << set.requests.joinIntoString("\n"); // identity, read, write

    // A refused record: the identity request and the read, and no write.
    const auto refused = tovactlWithTovaSim({"assign", "set", "3", "min=100", "max=50"}, sim);
    EXPECT_EQ(refused.editor.exitCode, 2);
    EXPECT_TRUE(refused.editor.err.contains("Min value is higher than Max value")) << refused.editor.err;
    // Only two requests: the record is refused after the read and before any write.
    EXPECT_EQ(refused.requests.size(), 2) << refused.requests.joinIntoString("\n");

    // Reset all: every assignment register through one queue, one request each.
    const auto reset = tovactlWithTovaSim({"assign", "reset", "all"}, sim);
    EXPECT_EQ(reset.editor.exitCode, 0) << reset.editor.err;
    // One identity request plus one write per control, 45 on this model. Reset sends no reads.
    EXPECT_EQ(reset.requests.size(), 1 + 45);

    // The keyboard refuses the write: a keyboard error, exit 1.
    juce::StringArray failing = sim;
    // --error-status 3 makes the simulated keyboard answer requests with a failure status.
    failing.addArray({"--error-status", "3"});
    const auto error = tovactlWithTovaSim({"assign", "reset", "0"}, failing);
    // A keyboard's refusal exits 1, apart from usage errors (2) and a missing keyboard (3).
    EXPECT_EQ(error.editor.exitCode, 1) << error.editor.err;
    // A failed reset prints nothing on stdout.
    EXPECT_TRUE(error.editor.out.isEmpty()) << error.editor.out;
}

} // namespace
