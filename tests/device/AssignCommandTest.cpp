// tovactl assign's session logic against an in-process keyboard, where a test can set up what a
// single tovactl run cannot: a keyboard whose transpose option is already on.

#include "LinkFixture.h"

#include "cli/AssignCommands.h"
#include "core/AssignmentRecord.h"

namespace tova::test
{

namespace
{

// The session tovactl gives a command, over the test's link: every queue runs to its end at once.
struct LinkSession : cli::KeyboardSession
{
    explicit LinkSession(Link& l) : link(l) {}

    MidiController& keyboard() override { return link.controller; }
    bool jsonOutput() const override { return true; }
    int readRegisters(const std::vector<int>& registers) override
    {
        link.controller.startReadQueue(registers);
        link.settle();
        return link.host.messageBoxes.empty() ? 0 : 1;
    }
    int writeRegisters(const RegisterWords& values) override
    {
        std::vector<int> registers;
        for (const auto& [index, words] : values)
        {
            link.host.valuesToWrite[index] = words;
            registers.push_back(index);
        }
        writeQueues.push_back(registers);
        link.controller.startWriteQueue(registers);
        link.settle();
        return link.host.messageBoxes.empty() ? 0 : 1;
    }

    // Ticks until done, each followed by whatever the keyboard answers.
    bool runUntil(const std::function<bool()>& done, double seconds) override
    {
        for (int tick = 0; tick < int(seconds) && !done(); ++tick)
            link.ticks(1);
        return done();
    }
    void restoreHost() override { link.controller.setHost(&link.host); }

    uint32_t readWord(int registerIndex)
    {
        readRegisters({registerIndex});
        return link.controller.registerImage[size_t(registerIndex)][0];
    }

    Link& link;
    std::vector<std::vector<int>> writeQueues;
};

constexpr uint32_t kTransposeOn = 0x110; // channel 1, polyphonic aftertouch, transpose

} // namespace

TEST(AssignCommand, AButtonLeavingItsDefaultTurnsTransposeOff)
{
    struct Case
    {
        const char* what;
        uint32_t config;
        bool onOctUp; // else key 0
        const char* set;
        uint32_t configAfter;
        size_t registersWritten;
    };
    const Case cases[] = {
        {"OCT+ reassigned with transpose on", kTransposeOn, true, "message=Control Change", 0x010, 2},
        {"OCT+ kept at its default", kTransposeOn, true, "message=None", kTransposeOn, 1},
        {"a key reassigned", kTransposeOn, false, "number=60", kTransposeOn, 1},
        {"transpose already off", 0x010, true, "message=Control Change", 0x010, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Link link{"Tova37,bl=1.6,fw=2.1"};
        link.identify();
        LinkSession session(link);
        const auto& map = link.controller.map();
        ASSERT_EQ(session.writeRegisters({{map.regMidiConfig, {c.config}}}), 0);
        session.writeQueues.clear();

        const int control = c.onOctUp ? map.ctlOctUp : 0;
        EXPECT_EQ(cli::runAssign(session, {"set", juce::String(control), c.set}), 0);
        ASSERT_EQ(session.writeQueues.size(), 1u);
        EXPECT_EQ(session.writeQueues[0].size(), c.registersWritten);
        EXPECT_EQ(session.writeQueues[0][0], map.assignRegister(control)); // the control first
        EXPECT_EQ(session.readWord(map.regMidiConfig), c.configAfter);
    }
}

TEST(AssignCommand, RefusalsWriteNothingAndResetAllWritesEveryRegisterInOneQueue)
{
    Link link{"Tova37,bl=1.6,fw=2.1"};
    link.identify();
    LinkSession session(link);
    const auto& map = link.controller.map();

    EXPECT_EQ(cli::runAssign(session, {"set", "0", "min=100", "max=50"}), 2);
    EXPECT_EQ(cli::runAssign(session, {"set", "0", "channel=99"}), 2);
    EXPECT_TRUE(session.writeQueues.empty());

    ASSERT_EQ(cli::runAssign(session, {"set", "3", "message=Program Change", "number=9"}), 0);
    ASSERT_EQ(cli::runAssign(session, {"reset", "all"}), 0);
    ASSERT_EQ(session.writeQueues.size(), 2u);
    const auto& all = session.writeQueues[1];
    ASSERT_EQ(all.size(), size_t(map.controlCount));
    // Keys and pads, OCT+, OCT-, SUSTAIN, then the sustain pedal before the expression pedal.
    EXPECT_EQ(all.back(), map.assignRegister(map.ctlExprPedal));
    EXPECT_EQ(all[all.size() - 2], map.assignRegister(map.ctlSustainPedal));
    session.readRegisters({map.assignRegister(3)});
    EXPECT_EQ(unpackAssignment(link.controller.registerImage[map.assignRegister(3)].data(), 2),
              defaultAssignment(3));
}

} // namespace tova::test
