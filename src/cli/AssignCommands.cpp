/*
 * Runs the `tovactl assign` subcommands on a connected keyboard and checks raw writes to
 * assignment registers. Assignments wraps the keyboard's map and identity. It lists the assignable
 * controls, finds their registers and decodes records from the register image, which only
 * session.readRegisters fills. list, set and reset each read or write through the session, then
 * print the affected records with printRecords. printRecords builds every text line from
 * recordJson, so the table and the JSON carry the same values. Every refusal is printed on stderr
 * and returns the usage exit code.
 */
#include "cli/AssignCommands.h"

#include "cli/AssignEdit.h"
#include "cli/CliArgs.h"
#include "core/AssignmentListItems.h"
#include "core/AssignmentTable.h"
#include "core/KeyboardFeatures.h"
#include "core/MessageNaming.h"

#include <algorithm>

namespace tova::cli
{

namespace
{

// Each assignment register holds two 32-bit words. unpackAssignment and checkAssignmentWrite both
// rely on this length.
constexpr int kAssignWords = 2;
constexpr uint32_t kCurveWordBits = 0xFF;   // word 1 holds byte 4 of the record and zero above
constexpr uint32_t kTransposeBit = 1u << 8; // regMidiConfig: "Enable transpose"

// Prints on stderr and returns the usage exit code, so every caller can refuse with a single
// return statement.
int refuse(const juce::String& text)
{
    printErr(text);
    return kExitUsage;
}

// The panel's warning for a record that cannot be saved, titled like its box.
int refuseRecord(const MidiController& keyboard, int code)
{
    return refuse(keyboard.modelName() + " Assign Error: " + assignmentErrorText(code));
}

// Eight uppercase hex digits, zero-padded on the left: 0x1A prints as 0000001A.
juce::String hexWord(uint32_t w)
{
    return juce::String::toHexString(int(w)).paddedLeft('0', 8).toUpperCase();
}

// The keyboard's assignable controls and the helpers that reach their registers. It keeps a
// reference, so it must not outlive the MidiController it was built from.
struct Assignments
{
    const MidiController& keyboard;
    std::vector<int> controls; // every control whose register the keyboard takes, in index order

    explicit Assignments(const MidiController& k) : keyboard(k)
    {
        // The transfer order is sorted here so that listings run by control number and the last
        // element is the highest control, which parseControl quotes.
        controls = assignmentTransferOrder(k.map(), features(k.identity()));
        std::sort(controls.begin(), controls.end());
    }

    bool has(int control) const
    {
        return std::find(controls.begin(), controls.end(), control) != controls.end();
    }

    int registerOf(int control) const { return keyboard.map().assignRegister(control); }

    ControlContext context(int control) const
    {
        // The category depends on the key count, the Air flag and the boot loader version; a
        // control is key-like when its number is below the map's pad control count.
        const auto& id = keyboard.identity();
        return {controlCategory(control, keyboard.map().keyCount, id.isAir, id.bootLoaderVersion),
                control < keyboard.map().padControlCount};
    }

    // Decodes from the cached register image, so the control's register must have been read in
    // this session first; otherwise it decodes whatever the image held.
    AssignmentRecord fromImage(int control) const
    {
        return unpackAssignment(keyboard.registerImage[size_t(registerOf(control))].data(), kAssignWords);
    }

    // A control number as typed, or a usage error.
    bool parseControl(const juce::String& text, int& control, juce::String& error) const
    {
        uint32_t n = 0;
        // The number must parse within 0-0xFFFF and be one of the keyboard's controls. A gap in
        // the list is refused even though the message quotes only the range up to the highest
        // control.
        if (parseUnsigned(text, 0xFFFF, n) && has(int(n)))
        {
            control = int(n);
            return true;
        }
        error = "No control " + text.quoted() + " on a " + keyboard.modelName() + " (controls 0-" +
                juce::String(controls.empty() ? 0 : controls.back()) + ")";
        return false;
    }
};

juce::var recordJson(const Assignments& a, int control, const AssignmentRecord& r)
{
    const ControlContext ctx = a.context(control);
    const auto entries = numberListEntries(r.messageKind);
    const auto words = packAssignment(r);
    auto obj = std::make_unique<juce::DynamicObject>();
    obj->setProperty("control", control);
    obj->setProperty("code", defaultCodeOf(a.keyboard.map(), control));
    obj->setProperty("message", fieldText(AssignField::Message, r, ctx));
    obj->setProperty("number", int(r.number));
    obj->setProperty("channel", r.channel + 1);
    obj->setProperty("min", int(r.minValue));
    obj->setProperty("max", int(r.maxValue));
    obj->setProperty("mode", fieldText(AssignField::Mode, r, ctx));
    obj->setProperty("initial", fieldText(AssignField::Initial, r, ctx));
    obj->setProperty("curve", fieldText(AssignField::Curve, r, ctx));
    // A list with one entry is shown whatever the number; otherwise the record's number is used
    // directly as an index into the list.
    obj->setProperty("numberText", entries.size() == 1 ? entries[0] : entries[r.number]);
    obj->setProperty("pattern", messagePattern(r.messageKind, r.channel, r.number));
    // True when the record compares equal to the default for the control's code.
    obj->setProperty("default",
                     compareAssignments(r, defaultAssignment(defaultCodeOf(a.keyboard.map(), control))) == 0);
    // The two packed register words, as hexWord formats them.
    obj->setProperty("words", juce::Array<juce::var>{hexWord(words[0]), hexWord(words[1])});
    return juce::var(obj.release());
}

juce::String recordLine(const Assignments& a, int control, const AssignmentRecord& r)
{
    const juce::var v = recordJson(a, control, r);
    // Each column is padded to the widths in printRecords' header, and "no " is padded to the
    // width of "yes", so PATTERN starts in the same column on every line.
    return juce::String(control).paddedLeft(' ', 3) + "  " + v["message"].toString().paddedRight(' ', 15) +
           v["numberText"].toString().paddedRight(' ', 30) +
           juce::String(int(v["channel"])).paddedLeft(' ', 3) + juce::String(r.minValue).paddedLeft(' ', 5) +
           juce::String(r.maxValue).paddedLeft(' ', 5) + "  " + v["mode"].toString().paddedRight(' ', 11) +
           v["initial"].toString().paddedRight(' ', 8) + v["curve"].toString().paddedRight(' ', 8) +
           (bool(v["default"]) ? "yes" : "no ") + "  " + v["pattern"].toString();
}

// One control per line in both forms, so that the output reads and greps well.
void printRecords(KeyboardSession& session, const Assignments& a, const std::vector<int>& controls,
                  const std::vector<AssignmentRecord>& records)
{
    juce::String text;
    if (session.jsonOutput())
    {
        // Each record is serialized on one line (allOnOneLine) inside a "controls" array, so every
        // control keeps its own line.
        text << "{\n  \"controls\": [";
        for (size_t i = 0; i < controls.size(); ++i)
            text << (i == 0 ? "\n    " : ",\n    ")
                 << juce::JSON::toString(recordJson(a, controls[i], records[i]), true);
        text << "\n  ]\n}";
    }
    else
    {
        text << "CTL  MESSAGE        NUMBER                         CH  MIN  MAX  MODE       INITIAL CURVE   "
                "DEFAULT  PATTERN";
        for (size_t i = 0; i < controls.size(); ++i)
            text << "\n" << recordLine(a, controls[i], records[i]).trimEnd();
    }
    printOut(text);
}

int listAll(KeyboardSession& session, const Assignments& a)
{
    std::vector<int> registers;
    // The registers are read in the panel's transfer order, then decoded and printed in control
    // order. A non-zero read code is returned unchanged.
    for (int c : assignmentTransferOrder(a.keyboard.map(), features(a.keyboard.identity())))
        registers.push_back(a.registerOf(c));
    if (const int code = session.readRegisters(registers))
        return code;
    std::vector<AssignmentRecord> records;
    for (int c : a.controls)
        records.push_back(a.fromImage(c));
    printRecords(session, a, a.controls, records);
    return kExitOk;
}

int setOne(KeyboardSession& session, const Assignments& a, const juce::StringArray& operands)
{
    int control = 0;
    juce::String error;
    AssignRequest request;
    // operands[0] is "set", operands[1] the control, and the rest are the FIELD=VALUE words.
    if (!a.parseControl(operands[1], control, error) ||
        !parseAssignRequest(juce::StringArray(operands.strings.begin() + 2, operands.size() - 2), request,
                            error))
        return refuse("tovactl assign set: " + error);

    // The edit starts from what the keyboard holds now. Transpose takes over OCT+, OCT- and
    // SUSTAIN, so for those the three buttons and the global options are read too.
    const auto& map = a.keyboard.map();
    const std::vector<int> buttons{map.ctlOctUp, map.ctlOctDown, map.ctlSustain};
    // True only for OCT+, OCT- or SUSTAIN when the features report an aftertouch type and the map
    // has a MIDI config register. Otherwise only the control's own register is read and written.
    const bool transposeButton = std::find(buttons.begin(), buttons.end(), control) != buttons.end() &&
                                 features(a.keyboard.identity()).aftertouchType &&
                                 map.regMidiConfig != kAbsent;
    std::vector<int> reads{a.registerOf(control)};
    if (transposeButton)
    {
        for (int b : buttons)
            if (b != control)
                reads.push_back(a.registerOf(b));
        reads.push_back(map.regMidiConfig);
    }
    if (const int code = session.readRegisters(reads))
        return code;
    AssignOutcome outcome;
    if (!applyAssignRequest(a.fromImage(control), request, a.context(control), outcome, error))
        return refuse("tovactl assign set: " + error);
    if (const int code = validateAssignment(outcome.record))
        return refuseRecord(a.keyboard, code);
    for (const auto& note : outcome.notes)
        printErr("tovactl assign set: " + note);

    const auto words = packAssignment(outcome.record);
    KeyboardSession::RegisterWords writes{{a.registerOf(control), {words[0], words[1]}}};
    if (transposeButton)
    {
        // One record per control. Only the three buttons are filled from the image, and the edited
        // button gets its new record. These are the records transposeAllowed judges.
        AssignmentTable table(size_t(map.controlCount));
        for (int b : buttons)
            table[size_t(b)] = a.fromImage(b);
        table[size_t(control)] = outcome.record;
        // Word 0 of the MIDI config register, read above with the buttons.
        const uint32_t config = a.keyboard.registerImage[map.regMidiConfig][0];
        // As the panel does: a button leaving its default turns transpose off on the keyboard.
        if ((config & kTransposeBit) != 0 && !transposeAllowed(table, map))
        {
            // Appended after the assignment write, so both go in one writeRegisters call. Every
            // other bit of the config word is kept.
            writes.push_back({map.regMidiConfig, {config & ~kTransposeBit}});
            printErr("tovactl assign set: \"Enable transpose\" turned off: SUSTAIN, OCT+ and OCT- no "
                     "longer all have their default assignments");
        }
    }
    if (const int code = session.writeRegisters(writes))
        return code;
    // Prints the record that was written; it is not read back from the keyboard.
    printRecords(session, a, {control}, {outcome.record});
    return kExitOk;
}

// The defaults as "Reset selected to default" and "Reset all to default" write them: one
// register, or every assignment register in the order of the panel's saves, through one queue.
int resetToDefaults(KeyboardSession& session, const Assignments& a, const juce::String& which)
{
    std::vector<int> controls;
    // "all", in any case, covers every assignment register in transfer order. Any other text must
    // name one control.
    if (which.equalsIgnoreCase("all"))
    {
        controls = assignmentTransferOrder(a.keyboard.map(), features(a.keyboard.identity()));
    }
    else
    {
        int control = 0;
        juce::String error;
        if (!a.parseControl(which, control, error))
            return refuse("tovactl assign reset: " + error);
        controls.push_back(control);
    }
    KeyboardSession::RegisterWords values;
    for (int c : controls)
    {
        const auto words = packAssignment(defaultAssignment(defaultCodeOf(a.keyboard.map(), c)));
        values.push_back({a.registerOf(c), {words[0], words[1]}});
    }
    if (const int code = session.writeRegisters(values))
        return code;
    // Sorted only after writing, so the writes keep the panel's order while the listing runs by
    // control number. The printed records are the computed defaults, not values read back.
    std::sort(controls.begin(), controls.end());
    std::vector<AssignmentRecord> records;
    for (int c : controls)
        records.push_back(defaultAssignment(defaultCodeOf(a.keyboard.map(), c)));
    printRecords(session, a, controls, records);
    return kExitOk;
}

} // namespace

juce::String assignUsageError(const juce::StringArray& operands)
{
    // An empty operand list gives an empty sub, which falls through to the last message.
    const juce::String sub = operands[0];
    if (sub == "list")
        return operands.size() == 1 ? juce::String() : "list takes no operands";
    if (sub == "set")
    {
        if (operands.size() < 3)
            return "set takes CONTROL and at least one FIELD=VALUE";
        // The field words are parsed here only for their error. The control itself can be checked
        // only against a keyboard, which parseControl does later.
        AssignRequest request;
        juce::String error;
        parseAssignRequest(juce::StringArray(operands.strings.begin() + 2, operands.size() - 2), request,
                           error);
        return error;
    }
    if (sub == "reset")
        return operands.size() == 2 ? juce::String() : "reset takes CONTROL or all";
    return "assign needs one of: list, set, reset";
}

int runAssign(KeyboardSession& session, const juce::StringArray& operands)
{
    if (const auto error = assignUsageError(operands); error.isNotEmpty())
        return refuse("tovactl assign: " + error);
    const MidiController& keyboard = session.keyboard();
    // Refused when the map has no assignment registers or the firmware's features say that
    // assignments cannot be read. The version prints with one decimal.
    if (keyboard.map().regAssign == kAbsent || !features(keyboard.identity()).assignmentsReadable)
        return refuse("Firmware " + juce::String(keyboard.identity().firmwareVersion, 1) +
                      " has no per-control assignments: only the global MIDI channel can be set");
    const Assignments assignments(keyboard);
    if (operands[0] == "list")
        return listAll(session, assignments);
    if (operands[0] == "set")
        return setOne(session, assignments, operands);
    // assignUsageError lets only list, set and reset through, so what is left here is reset, with
    // its single operand.
    return resetToDefaults(session, assignments, operands[1]);
}

int checkAssignmentWrite(const MidiController& keyboard, int registerIndex,
                         const std::vector<uint32_t>& words)
{
    const auto& map = keyboard.map();
    // Registers outside regAssign to regAssign + controlCount - 1 pass unchecked. With regAssign
    // 40 and 64 controls, registers 40-103 are checked.
    if (map.regAssign == kAbsent || registerIndex < map.regAssign ||
        registerIndex >= map.regAssign + map.controlCount)
        return kExitOk;
    // A wrong length is the controller's own refusal, with its text.
    if (words.size() != size_t(kAssignWords))
        return kExitOk;
    // Word 1 may use only its low eight bits: 0x000001FF is refused, while 0x000000FF goes on to
    // validation.
    if ((words[1] & ~kCurveWordBits) != 0)
        return refuse(keyboard.modelName() +
                      " Assign Error: the second word holds only the curve byte (bits 8-31 must be 0)");
    // The same record validation that `assign set` applies before it writes.
    if (const int code = validateAssignment(unpackAssignment(words.data(), kAssignWords)))
        return refuseRecord(keyboard, code);
    return kExitOk;
}

} // namespace tova::cli
