/*
 * Turns `assign set` FIELD=VALUE words into a new assignment record, as the editor window would.
 * parseAssignRequest splits the words into one raw text per field. applyAssignRequest parses every
 * text with parseValue, then replays the edits through the editor rules in the window's order and
 * leaves fields with disabled editors untouched. It then reports each field that ended up
 * differing from what was asked or held. fieldText gives the names used both in those notes and in
 * listings.
 */
#include "cli/AssignEdit.h"

#include "cli/CliArgs.h"
#include "core/AssignmentEditorRules.h"
#include "core/AssignmentListItems.h"
#include "core/MessageNaming.h"

namespace tova::cli
{

namespace
{

// Indexed by AssignField. fieldName and parseAssignRequest both assume that this order matches the
// enum, with "message" first, and applyAssignRequest relies on that.
constexpr const char* kFieldNames[kAssignFieldCount] = {
    "message", "mode", "number", "channel", "curve", "initial", "min", "max",
};
constexpr uint32_t kTopValue = 127;
constexpr uint32_t kChannels = 16;
// The category whose mode names form the second pair that is tried when a control's own category
// differs from it.
constexpr int kSwitchCategory = 3;

// List items match whatever their case and spacing: "control change", "ControlChange", "pitch-".
juce::String folded(const juce::String& text)
{
    // Only spaces and tabs are removed and case is ignored; any other punctuation, such as a
    // hyphen, must match.
    return text.removeCharacters(" \t").toLowerCase();
}

// The index of the item that the text names, or the number typed (0 to count - 1); -1 if neither.
int itemIndex(const juce::String& text, const juce::StringArray& items)
{
    // A number is tried before the names and must not exceed the last index. With items Off and
    // On, "1" and "on" both give 1, and "2" gives -1.
    uint32_t n = 0;
    if (parseUnsigned(text, uint32_t(items.size() - 1), n))
        return int(n);
    for (int i = 0; i < items.size(); ++i)
        if (folded(items[i]) == folded(text))
            return i;
    return -1;
}

juce::String notOffered(AssignField field, const juce::String& text, const juce::String& offered)
{
    return juce::String(fieldName(field)) + ": " + text.quoted() + " is not " + offered;
}

juce::StringArray messageItems()
{
    juce::StringArray items;
    for (int k = 0; k < kMessageItemCount; ++k)
        items.add(messageItem(k));
    return items;
}

juce::StringArray curveItems()
{
    juce::StringArray items;
    for (int c = 0; c < kCurveItemCount; ++c)
        items.add(curveItem(c));
    return items;
}

// Field values as the record holds them; channel 0-15.
int fieldValue(AssignField field, const AssignmentRecord& r)
{
    switch (field)
    {
    case AssignField::Message:
        return r.messageKind;
    case AssignField::Mode:
        return r.mode;
    case AssignField::Number:
        return r.number;
    case AssignField::Channel:
        return r.channel;
    case AssignField::Curve:
        return r.curve;
    case AssignField::Initial:
        return r.initialValue;
    case AssignField::Min:
        return r.minValue;
    case AssignField::Max:
        return r.maxValue;
    }
    return 0;
}

void setField(AssignField field, AssignmentRecord& r, int v)
{
    const auto b = uint8_t(v);
    switch (field)
    {
    case AssignField::Message:
        r.messageKind = b;
        break;
    case AssignField::Mode:
        r.mode = b;
        break;
    case AssignField::Number:
        r.number = b;
        break;
    case AssignField::Channel:
        r.channel = b;
        break;
    case AssignField::Curve:
        r.curve = b;
        break;
    case AssignField::Initial:
        r.initialValue = b;
        break;
    case AssignField::Min:
        r.minValue = b;
        break;
    case AssignField::Max:
        r.maxValue = b;
        break;
    }
}

// Parses the value of a field into what the record holds. The number list depends on the message
// kind, so the number is parsed against the kind the record will have.
bool parseValue(AssignField field, const juce::String& text, int kind, const ControlContext& control,
                int& value, juce::String& error)
{
    uint32_t n = 0;
    switch (field)
    {
    case AssignField::Message:
        value = itemIndex(text, messageItems());
        if (value < 0)
        {
            error = notOffered(field, text, "a message (" + messageItems().joinIntoString(", ") + " or 0-5)");
            return false;
        }
        // Pitch kinds are refused when the control's category leaves them out of the window's
        // list.
        if (!modeItems(control.category).pitchMessagesEnabled &&
            (MessageKind(value) == MessageKind::PitchPlus || MessageKind(value) == MessageKind::PitchMinus))
        {
            error = "message: " + messageItem(value) + " is not offered for this control";
            return false;
        }
        return true;
    case AssignField::Mode:
    {
        const ModeItems items = modeItems(control.category);
        // For the switch category the other pair is category 0's names; for any other category it
        // is the switch category's names.
        const ModeItems other = modeItems(control.category == kSwitchCategory ? 0 : kSwitchCategory);
        // Either pair of names: a script need not know whether a control is a button.
        value = itemIndex(text, {items.off, items.on});
        if (value < 0)
            value = itemIndex(text, {other.off, other.on});
        if (value < 0)
            error = notOffered(field, text, "a mode (" + items.off + ", " + items.on + " or 0-1)");
        return value >= 0;
    }
    case AssignField::Number:
    {
        juce::StringArray entries;
        // The entries follow the kind passed in, which is the newly asked message kind when there
        // is one.
        for (const auto& e : numberListEntries(kind))
            entries.add(e);
        // Any number up to 127 is accepted, even beyond the list's length. Only other text is
        // looked up as an entry name.
        if (parseUnsigned(text, kTopValue, n))
        {
            value = int(n);
            return true;
        }
        value = itemIndex(text, entries);
        if (value < 0)
            error =
                notOffered(field, text,
                           "a number 0-127 or an entry of the number list of " + messageItem(kind).quoted());
        return value >= 0;
    }
    case AssignField::Channel:
        // Typed 1-16 and stored 0-15, so "10" becomes 9. "0" parses but is refused by the lower
        // bound.
        if (!parseUnsigned(text, kChannels, n) || n < 1)
        {
            error = notOffered(field, text, "a MIDI channel 1-16");
            return false;
        }
        value = int(n) - 1;
        return true;
    case AssignField::Curve:
        value = itemIndex(text, curveItems());
        if (value < 0)
            error = notOffered(field, text, "a curve (" + curveItems().joinIntoString(", ") + " or 0-5)");
        return value >= 0;
    case AssignField::Initial:
        value = itemIndex(text, {initialValueItem(0), initialValueItem(1)});
        if (value < 0)
            error = notOffered(field, text, "an initial value (Min, Max or 0-1)");
        return value >= 0;
    case AssignField::Min:
    case AssignField::Max:
        if (!parseUnsigned(text, kTopValue, n))
        {
            error = notOffered(field, text, "a value 0-127");
            return false;
        }
        value = int(n);
        return true;
    }
    return false;
}

} // namespace

const char* fieldName(AssignField field)
{
    return kFieldNames[int(field)];
}

juce::String fieldText(AssignField field, const AssignmentRecord& r, const ControlContext& control)
{
    const int v = fieldValue(field, r);
    juce::String text;
    switch (field)
    {
    case AssignField::Message:
        text = messageItem(v);
        break;
    case AssignField::Mode:
        text = modeItem(control.category, v);
        break;
    case AssignField::Channel:
        // The channel and the plain numbers return at once, without the fallback below.
        return juce::String(v + 1);
    case AssignField::Curve:
        text = curveItem(v);
        break;
    case AssignField::Initial:
        text = initialValueItem(v);
        break;
    case AssignField::Number:
    case AssignField::Min:
    case AssignField::Max:
        return juce::String(v);
    }
    // A value no list has, as a keyboard's register may hold: shown as its number.
    return text.isNotEmpty() ? text : juce::String(v);
}

bool parseAssignRequest(const juce::StringArray& words, AssignRequest& request, juce::String& error)
{
    // Cleared first, so nothing from an earlier request carries over. After a failure it still
    // holds the words parsed before the bad one.
    request = {};
    if (words.isEmpty())
    {
        error = "give at least one FIELD=VALUE";
        return false;
    }
    for (const auto& word : words)
    {
        // The split is at the first '=', so "number=a=b" gives the value "a=b". The name is
        // trimmed and lowercased, so " Channel =3" names channel.
        const int eq = word.indexOfChar('=');
        const auto name = word.substring(0, eq).trim().toLowerCase();
        int field = -1;
        for (int f = 0; f < kAssignFieldCount; ++f)
            if (name == kFieldNames[f])
                field = f;
        if (eq < 0 || field < 0)
        {
            error = word.quoted() + " is not FIELD=VALUE with FIELD one of " +
                    juce::StringArray(kFieldNames, kAssignFieldCount).joinIntoString(", ");
            return false;
        }
        if (request.values[size_t(field)].has_value())
        {
            error = juce::String(kFieldNames[field]) + " is given twice";
            return false;
        }
        // Values are not parsed here, so a bad value is reported only once the keyboard's record
        // has been read.
        request.values[size_t(field)] = word.substring(eq + 1).trim();
    }
    return true;
}

bool applyAssignRequest(const AssignmentRecord& current, const AssignRequest& request,
                        const ControlContext& control, AssignOutcome& outcome, juce::String& error)
{
    // Every value is parsed before anything is applied, so a typing error changes nothing.
    std::array<std::optional<int>, kAssignFieldCount> asked;
    const auto& message = request.values[size_t(AssignField::Message)];
    for (int f = 0; f < kAssignFieldCount; ++f)
    {
        const auto& text = request.values[size_t(f)];
        if (!text.has_value())
            continue;
        int kind = current.messageKind;
        // Message is field 0, so its parsed kind is already in asked when number is parsed, and
        // the number list matches the new kind.
        if (f != int(AssignField::Message) && message.has_value())
            kind = *asked[size_t(AssignField::Message)];
        int value = 0;
        if (!parseValue(AssignField(f), *text, kind, control, value, error))
            return false;
        asked[size_t(f)] = value;
    }

    // Selecting the control: the window fills its editors and applies every rule to the record.
    AssignmentRecord r = current;
    // The editor state is built from the current record, as it is when the control is selected.
    EditorState state = refreshedEditorState(r, control.keyLike);

    const auto want = [&](AssignField f) { return asked[size_t(f)]; };
    // A disabled editor cannot be changed in the window either: its field keeps its value.
    const auto setIf = [&](AssignField f, bool enabled)
    {
        if (want(f) && enabled)
            setField(f, r, *want(f));
    };

    // Message goes first because its rules decide which editors the later fields find enabled.
    // Mode is checked against the state after that edit.
    if (auto kind = want(AssignField::Message))
        messageKindEdited(r, *kind, control.keyLike, state);
    if (auto mode = want(AssignField::Mode); mode && state.modeEnabled)
        modeEdited(r, *mode, control.keyLike, state);
    setIf(AssignField::Number, state.numberEnabled);
    setIf(AssignField::Channel, state.channelEnabled);
    // The curve is taken only when its list is enabled, and the OnOff curve only when its item is
    // enabled. The kind rules then run again on the new curve.
    if (auto curve = want(AssignField::Curve);
        curve && state.curveListEnabled && (*curve != kCurveOnOff || state.onOffItemEnabled))
    {
        r.curve = uint8_t(*curve);
        applyKindRules(r, control.keyLike, state);
    }
    setIf(AssignField::Initial, state.initialValueEnabled);
    // Min and max go only through the slider. When the slider is disabled both requests are
    // dropped, and the notes below report them.
    if (want(AssignField::Min) || want(AssignField::Max))
    {
        if (state.sliderEnabled)
        {
            // The slider starts at 1 for the velocities of notes on keys.
            setIf(AssignField::Min, true);
            setIf(AssignField::Max, true);
            // With sliderLowest 1, for example, min=0 is stored as 1.
            r.minValue = uint8_t(std::max<int>(r.minValue, state.sliderLowest));
            sliderDragEnded(r, control.keyLike, state);
        }
    }

    outcome.record = r;
    outcome.notes.clear();
    for (int f = 0; f < kAssignFieldCount; ++f)
    {
        const auto field = AssignField(f);
        const int got = fieldValue(field, r);
        // A field that was not asked for is compared with its current value, so a field changed
        // only by the rules is reported with "(was ...)".
        const int expected = asked[size_t(f)].value_or(fieldValue(field, current));
        if (got == expected)
            continue;
        // The expected value goes into a copy of the new record, so fieldText names it in the new
        // record's context. Example: "min is 1, not 0: the editor rules for ... on a key or pad".
        AssignmentRecord expectedRecord = r;
        setField(field, expectedRecord, expected);
        const auto before = fieldText(field, expectedRecord, control);
        outcome.notes.add(juce::String(fieldName(field)) + " is " + fieldText(field, r, control) +
                          (asked[size_t(f)] ? ", not " + before : " (was " + before + ")") +
                          ": the editor rules for " + messageItem(r.messageKind).quoted() +
                          (control.keyLike ? " on a key or pad" : " on this button or pedal"));
    }
    // Returns true even when there are notes; validating the resulting record is the caller's job.
    return true;
}

} // namespace tova::cli
