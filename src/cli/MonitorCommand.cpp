/*
 * Implements the monitor command, which prints each MIDI message the keyboard plays with the
 * control that matches it and how hard it was played. A listener is installed before the
 * assignments are read and buffers early messages until the table is ready, then they are replayed
 * through the same formatter. The session's loop then runs until the count is reached, the time is
 * up or SIGINT arrives. Afterwards the previous signal handler and a null listener are restored,
 * because the listener refers to local state.
 */
#include "cli/MonitorCommand.h"

#include "core/AssignmentTable.h"
#include "core/LiveMatching.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace tova::cli
{

namespace
{

// Set by the signal handler and polled by the runUntil predicate; atomic because the handler may
// run at any point.
std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int)
{
    interrupted = true;
}

// Names of the controls other than keys, by their fixed code.
struct ControlName
{
    int code;
    const char* name;
};
constexpr ControlName kControlNames[] = {
    {controlCode::kPitchMinus, "Pitch -"},
    {controlCode::kPitchPlus, "Pitch +"},
    {controlCode::kMod, "Mod"},
    {controlCode::kExprPedal, "expression pedal"},
    {controlCode::kOctUp, "OCT+"},
    {controlCode::kOctDown, "OCT-"},
    {controlCode::kSustain, "SUSTAIN"},
    {controlCode::kSustainPedal, "sustain pedal"},
};

// Control -1 (no match) gives an empty name. Keys are numbered from 1, so control 5 is "key 6".
// Other controls are named by their default code, and "control N" is used when no name is known.
juce::String controlName(const RegisterMap& map, int control)
{
    if (control < 0)
        return {};
    if (control < map.keyCount)
        return "key " + juce::String(control + 1);
    const int c = defaultCodeOf(map, control);
    for (const auto& n : kControlNames)
        if (n.code == c)
            return n.name;
    return "control " + juce::String(control);
}

// For instance, the bytes 0x90 0x35 0x7F become "90 35 7F".
juce::String hexBytes(const uint8_t* bytes, int size)
{
    juce::StringArray parts;
    for (int i = 0; i < size; ++i)
        parts.add(juce::String::toHexString(bytes[i]).paddedLeft('0', 2).toUpperCase());
    return parts.joinIntoString(" ");
}

// What the keyboard sends is decided by the assignments it holds: they are read first (the
// factory ones on firmware that keeps none per control).
int readAssignments(KeyboardSession& session, AssignmentTable& table)
{
    const auto& keyboard = session.keyboard();
    const auto& map = keyboard.map();
    const auto feats = features(keyboard.identity());
    // The factory table is the starting point, so it stays in force when no assignments can be
    // read.
    table = defaultAssignmentTable(map);
    if (map.regAssign == kAbsent || !feats.assignmentsReadable)
        return 0;
    // All assignment registers are read in one queue, in transfer order, and then decoded from the
    // controller's register image.
    const auto controls = assignmentTransferOrder(map, feats);
    std::vector<int> registers;
    for (int c : controls)
        registers.push_back(map.assignRegister(c));
    if (const int code = session.readRegisters(registers))
        return code;
    for (int c : controls)
        if (c >= 0 && c < int(table.size()))
            table[size_t(c)] =
                unpackAssignment(keyboard.registerImage[size_t(map.assignRegister(c))].data(), 2);
    return 0;
}

} // namespace

int runMonitor(KeyboardSession& session, double seconds, int count)
{
    auto& keyboard = session.keyboard();
    // What the keyboard plays while its assignments are read is kept and shown after them.
    std::vector<juce::MidiMessage> early;
    // Both lambdas capture locals by reference, and show is assigned only after the read, so the
    // listener must not call it before ready is set.
    bool ready = false;
    std::function<void(const juce::MidiMessage&)> show;
    keyboard.setLiveMessageListener(
        [&](const juce::MidiMessage& message)
        {
            if (ready)
                show(message);
            else
                early.push_back(message);
        });

    AssignmentTable table;
    if (const int code = readAssignments(session, table))
    {
        // The listener is removed before returning, since it refers to locals of this call.
        keyboard.setLiveMessageListener(nullptr);
        return code;
    }

    const auto map = keyboard.map();
    const auto controls = liveMatchControls(map);
    LiveMatchState state;
    const bool json = session.jsonOutput();
    int seen = 0;
    show = [&](const juce::MidiMessage& message)
    {
        // The buffered early messages can exceed the count, so the limit is also enforced here and
        // not only by the loop predicate.
        if (count > 0 && seen >= count)
            return;
        const auto* bytes = message.getRawData();
        const int size = message.getRawDataSize();
        const auto match = matchEvent(table, controls, state, bytes, size);
        const auto name = controlName(map, match.control);
        if (json)
        {
            auto obj = std::make_unique<juce::DynamicObject>();
            obj->setProperty("bytes", hexBytes(bytes, size));
            obj->setProperty("control", match.control);
            obj->setProperty("name", name);
            obj->setProperty("percent", match.percent);
            std::cout << juce::JSON::toString(juce::var(obj.release()), true) << std::endl;
        }
        else if (match.control >= 0)
            std::cout << hexBytes(bytes, size) << "  control " << match.control << " (" << name << ")  "
                      << match.percent << "%" << std::endl;
        else
            std::cout << hexBytes(bytes, size) << "  none" << std::endl;
        // seen counts only printed messages, which is what the stop predicate compares with count.
        ++seen;
    };
    ready = true;
    for (const auto& message : early)
        show(message);

    // The flag is cleared before the handler is installed, so an earlier Ctrl-C cannot end this
    // run.
    interrupted = false;
    auto previous = std::signal(SIGINT, onInterrupt);
    // No limit given: until Ctrl-C (the loop still needs an end: a year will do).
    const double limit = seconds > 0.0 ? seconds : 365.0 * 24.0 * 3600.0;
    session.runUntil([&] { return interrupted.load() || (count > 0 && seen >= count); }, limit);
    // If installing the handler failed, SIG_ERR was returned, and the default action is restored
    // instead.
    std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
    keyboard.setLiveMessageListener(nullptr);
    // The result of runUntil is not checked: a timeout, the count and Ctrl-C all end with exit
    // code 0.
    return 0;
}

} // namespace tova::cli
