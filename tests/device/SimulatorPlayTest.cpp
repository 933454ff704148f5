// Live playing: the simulated keyboard sends, for each control, what the assignment in its own
// register bank says, as in-process ports receive it.
#include "SimulatorTestSupport.h"

#include "core/AssignmentRecord.h"
#include "sim/LivePlaying.h"
#include "sim/SimulatorPortBackend.h"

namespace tova::sim
{
namespace
{

using namespace tova::sim::testing;

// Scans the bank for the Assign slot whose element is this control code, in bank order; returns -1
// when no register assigns that control.
int assignRegisterOf(const KeyboardSimulator& sim, int controlCode)
{
    for (int i = 0; i < sim.registerCount(); ++i)
        if (sim.registers().slot(i).kind == RegisterKind::Assign &&
            sim.registers().slot(i).element == controlCode)
            return i;
    return -1;
}

// The record is packed into the two words an assignment register holds; if the control has no
// register, the ASSERT fails the test and returns from this helper only.
void assign(KeyboardSimulator& sim, int controlCode, const AssignmentRecord& record)
{
    const int index = assignRegisterOf(sim, controlCode);
    ASSERT_GE(index, 0) << controlCode;
    const auto words = packAssignment(record);
    sim.setRegisterWords(index, {words[0], words[1]});
}

// Builds a linear-curve record; startsAtMax goes into initialValue, and with it set to 1 the range
// is sent reversed, as the "controller reversed" row shows: playing at 127 sends 20 and releasing
// sends 100.
AssignmentRecord record(MessageKind kind, uint8_t number, uint8_t channel, uint8_t low = 0,
                        uint8_t high = 127, uint8_t startsAtMax = 0)
{
    AssignmentRecord r;
    r.messageKind = uint8_t(kind);
    r.number = number;
    r.channel = channel;
    r.minValue = low;
    r.maxValue = high;
    r.initialValue = startsAtMax;
    r.curve = kCurveLinear;
    return r;
}

TEST(SimulatorPlay, EachKindOfAssignmentSendsItsMessage)
{
    struct Row
    {
        const char* what;
        AssignmentRecord assignment;
        int value;
        Messages played;
        Messages released;
    };
    // Status bytes carry the channel in their low nibble (channel 2 gives 0x92 and 0x82); a note
    // at strength 0 is sent as a note off, a soft note scaled into a small range still sends
    // velocity 1 (5 into 0..10), pitch up at full sends 0x7F 0x7F, pitch down at full 0x00 0x00,
    // and rest or release 0x00 0x40; a program change sends nothing on release.
    const Row rows[] = {
        {"note", record(MessageKind::Note, 60, 2), 100, {{0x92, 60, 100}}, {{0x82, 60, 0}}},
        {"note at strength 0 is a note off",
         record(MessageKind::Note, 60, 2),
         0,
         {{0x82, 60, 0}},
         {{0x82, 60, 0}}},
        {"soft note keeps a velocity of 1",
         record(MessageKind::Note, 61, 0, 0, 10),
         5,
         {{0x90, 61, 1}},
         {{0x80, 61, 0}}},
        {"note in a range",
         record(MessageKind::Note, 62, 0, 64, 127),
         127,
         {{0x90, 62, 127}},
         {{0x80, 62, 0}}},
        {"controller", record(MessageKind::ControlChange, 1, 15), 127, {{0xBF, 1, 127}}, {{0xBF, 1, 0}}},
        {"controller reversed",
         record(MessageKind::ControlChange, 7, 0, 20, 100, 1),
         127,
         {{0xB0, 7, 20}},
         {{0xB0, 7, 100}}},
        {"program change", record(MessageKind::ProgramChange, 9, 3), 64, {{0xC3, 9}}, {}},
        {"pitch up, full",
         record(MessageKind::PitchPlus, 0, 0),
         127,
         {{0xE0, 0x7F, 0x7F}},
         {{0xE0, 0x00, 0x40}}},
        {"pitch down, full",
         record(MessageKind::PitchMinus, 0, 1),
         127,
         {{0xE1, 0x00, 0x00}},
         {{0xE1, 0x00, 0x40}}},
        {"pitch at rest",
         record(MessageKind::PitchPlus, 0, 0),
         0,
         {{0xE0, 0x00, 0x40}},
         {{0xE0, 0x00, 0x40}}},
        {"no message", record(MessageKind::None, 0, 0), 100, {}, {}},
    };
    // One simulator serves every row; each row rewrites control 5's assignment before playing it,
    // so no row depends on the one before it.
    KeyboardSimulator sim(simulated("Tova37,bl=1.6,fw=2.1"));
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        assign(sim, 5, row.assignment);
        EXPECT_EQ(sim.play(5, row.value), row.played);
        EXPECT_EQ(sim.release(5), row.released);
    }
}

TEST(SimulatorPlay, FactoryAssignmentsAndPedals)
{
    KeyboardSimulator sim(simulated("Tova37,bl=1.6,fw=2.1"));
    // Key 5 plays note 53 on channel 1 out of the factory; the sustain pedal is a controller.
    EXPECT_EQ(sim.play(5, 100), (Messages{{0x90, 53, 100}}));
    // The sustain pedal's assignment is overwritten first, so the messages it sends are known from
    // this record alone.
    assign(sim, control::kSustainPedal, record(MessageKind::ControlChange, 64, 0));
    EXPECT_EQ(sim.play(control::kSustainPedal, 127), (Messages{{0xB0, 64, 127}}));
    EXPECT_EQ(sim.release(control::kSustainPedal), (Messages{{0xB0, 64, 0}}));

    KeyboardSimulator air(simulated("Tova Air 25 USB,bl=1.6,fw=2.1"));
    EXPECT_TRUE(air.play(control::kSustainPedal, 127).empty()); // Air models have no pedal inputs
    EXPECT_TRUE(air.play(30, 100).empty());                     // no such key
}

TEST(SimulatorPlay, PlayedMessagesReachTheOpenInputPort)
{
    // The backend owns the simulated keyboard; addKeyboard returns a reference used to rewrite its
    // bank, while play and release by keyboard index 0 deliver the messages to the callback of the
    // input opened on it.
    SimulatorPortBackend backend;
    auto& sim = backend.addKeyboard(simulated("Tova25"));
    std::vector<Bytes> received;
    auto in =
        backend.openInput(0, [&](const juce::MidiMessage& m)
                          { received.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize()); });
    assign(sim, control::kPitchMinus, record(MessageKind::PitchMinus, 0, 4));
    backend.play(0, control::kPitchMinus, 127);
    backend.release(0, control::kPitchMinus);
    // Control 0 is the first key, which the factory bank sets to note 48, sent with status 0x90.
    backend.play(0, 0, 127);
    backend.release(0, 0);
    EXPECT_EQ(received,
              (std::vector<Bytes>{{0xE4, 0x00, 0x00}, {0xE4, 0x00, 0x40}, {0x90, 48, 127}, {0x80, 48, 0}}));

    backend.unplug(0); // an unplugged keyboard plays nothing
    backend.play(0, 0, 127);
    EXPECT_EQ(received.size(), 4u);
}

// A script is a comma-separated list of CONTROL:VALUE steps checked against the given key count of
// 25; spaces after commas, control names in any case and "off" as a release are all accepted.
TEST(SimulatorPlayScript, ParsesStepsAndRefusesWhatIsNotAControlOrValue)
{
    std::vector<PlayStep> steps;
    juce::String error;
    ASSERT_TRUE(parsePlayScript("5:100, 5:0,sustain:127,SUSTAIN:off,pitch+:64", 25, steps, error)) << error;
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].controlCode, 5);
    EXPECT_EQ(steps[0].value, 100);
    // The name "sustain" maps to control::kSustain, not to the sustain pedal.
    EXPECT_EQ(steps[2].controlCode, control::kSustain);
    EXPECT_TRUE(steps[3].release);
    EXPECT_EQ(steps[4].controlCode, control::kPitchPlus);

    struct Bad
    {
        const char* script;
        const char* mentions;
    };
    // Each bad script must fail with an error mentioning the given text; "25:1" is an unknown
    // control because a 25-key keyboard has no key 25.
    const Bad bad[] = {
        {"", "empty"},
        {"5", "CONTROL:VALUE"},
        {"25:1", "unknown control"},
        {"x:1", "unknown control"},
        {"5:128", "0-127"},
        {"5:-1", "0-127"},
        {"5:", "0-127"},
        {":5", "CONTROL:VALUE"},
    };
    for (const auto& b : bad)
    {
        // The vector is seeded with one step so the test can see that a failed parse leaves it
        // exactly as it was, neither cleared nor partly filled.
        steps = {{1, 1, false}};
        EXPECT_FALSE(parsePlayScript(b.script, 25, steps, error)) << b.script;
        EXPECT_TRUE(error.contains(b.mentions)) << b.script << ": " << error;
        EXPECT_EQ(steps.size(), 1u); // left as it was
    }
}

} // namespace
} // namespace tova::sim
