// Every transfer ends once, with the code that ended it: a lost reply, a refusal, a device error
// and a lost keyboard are never reported as success. A write whose acknowledge never comes is
// followed by a read of its register.

#include "LinkFixture.h"

#include "core/LinkCode.h"

namespace tova::test
{

namespace
{
// The four transfers the table drives; Reset sends one request with no register queue, which is
// why its rows expect step -1.
enum class Op
{
    Read,
    FullRead,
    Write,
    Reset
};

// The fault arm loads into the simulated keyboard; None leaves it answering every request
// normally.
enum class Fault
{
    None,
    Drop,
    BadChecksum,
    ErrorStatus,
    Unplug
};

// The registers of a three-step queue: the fault falls on the second.
std::vector<int> threeTimings(const RegisterMap& m)
{
    // Three registers so a fault on the second step still leaves a step after it, which proves the
    // queue stops rather than moving on.
    return {m.regNoteToNoteLockTime, m.regNoteOnToNoteOffTime, m.regAftertouchPeriodTime};
}

// Starts the operation and returns at once; the caller settles and ticks to let it run. ASSERT_EQ
// in this void helper only returns from the helper, and the test then fails through its finish
// checks.
void startOp(Link& link, Op op)
{
    auto& c = link.controller;
    const auto regs = threeTimings(c.map());
    switch (op)
    {
    case Op::Read:
        c.startReadQueue(regs);
        break;
    case Op::FullRead:
        c.readAllRegisters();
        break;
    case Op::Write:
        // Writes take their words from the host's valuesToWrite, so every register gets a value
        // before the queue starts.
        for (int r : regs)
            link.host.valuesToWrite[r] = {30};
        c.startWriteQueue(regs);
        break;
    case Op::Reset:
        ASSERT_EQ(c.sendReset(), 0);
        break;
    }
}

// Lets cleanRequests requests through untouched, then applies the fault, so with one clean request
// it falls on queue step 1.
void arm(Link& link, Fault fault, int cleanRequests)
{
    auto& f = link.keyboard().faults;
    f.cleanRequests = cleanRequests;
    switch (fault)
    {
    case Fault::None:
        break;
    case Fault::Drop:
        f.dropReplies = 2; // a lost write acknowledge is read back: lose that too
        break;
    case Fault::BadChecksum:
        f.badChecksumReplies = 1;
        break;
    case Fault::ErrorStatus:
        f.errorStatus = 5;
        break;
    case Fault::Unplug:
        // One past the clean requests, so the unplug lands on the same step as the other faults
        // do.
        f.unplugAfterRequests = cleanRequests + 1;
        break;
    }
}
} // namespace

TEST(TransferEnd, EveryTransferEndsOnceWithTheCodeThatEndedIt)
{
    // Codes are compared as plain ints, as the finish record holds them.
    constexpr int kNoAnswer = code(LinkCode::NoAnswer), kGone = code(LinkCode::NotFound);
    struct Case
    {
        Op op;
        Fault fault;
        TransferKind kind;
        int code;
        int step; // the queue step it ends at (-1: no register)
    };
    // Each row is a full run: one finish of the given kind and code at the given step. A bad
    // checksum ends with code 2, the same code a checksum-mismatch status from the device carries.
    const Case cases[] = {
        {Op::Read, Fault::None, TransferKind::Read, 0, -1},
        {Op::Read, Fault::Drop, TransferKind::Read, kNoAnswer, 1},
        {Op::Read, Fault::BadChecksum, TransferKind::Read, 2, 1},
        {Op::Read, Fault::ErrorStatus, TransferKind::Read, 0, -1}, // reads carry no status
        {Op::Read, Fault::Unplug, TransferKind::Read, kGone, 1},
        {Op::FullRead, Fault::None, TransferKind::FullRead, 0, -1},
        {Op::FullRead, Fault::Drop, TransferKind::FullRead, kNoAnswer, 1},
        {Op::FullRead, Fault::BadChecksum, TransferKind::FullRead, 2, 1},
        {Op::FullRead, Fault::Unplug, TransferKind::FullRead, kGone, 1},
        {Op::Write, Fault::None, TransferKind::Write, 0, -1},
        {Op::Write, Fault::Drop, TransferKind::Write, kNoAnswer, 1},
        {Op::Write, Fault::ErrorStatus, TransferKind::Write, 5, 1},
        {Op::Write, Fault::Unplug, TransferKind::Write, kGone, 1},
        {Op::Reset, Fault::None, TransferKind::Reset, 0, -1},
        {Op::Reset, Fault::Drop, TransferKind::Reset, kNoAnswer, -1},
        {Op::Reset, Fault::ErrorStatus, TransferKind::Reset, 5, -1},
        {Op::Reset, Fault::Unplug, TransferKind::Reset, kGone, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "op " << int(c.op) << ", fault " << int(c.fault));
        Link link{"Tova37"};
        link.identify();
        // A reset is one request, so it gets no clean requests and the fault hits that request
        // itself.
        arm(link, c.fault, c.op == Op::Reset ? 0 : 1);
        std::vector<int> steps = threeTimings(link.controller.map());
        // For a full read the step index points into the full register list, so step 1 is that
        // list's second register, not the second timing.
        if (c.op == Op::FullRead)
            steps = link.controller.fullRegisterList();
        startOp(link, c.op);
        link.settle();
        link.ticks(8); // long enough for a time-out, a read-back's time-out and an unplug

        // Exactly one finish: an ending that reported twice, or never, fails here.
        ASSERT_EQ(link.host.finishes.size(), 1u);
        const auto& f = link.host.finishes[0];
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.code, c.code);
        EXPECT_EQ(f.registerIndex, c.step < 0 ? -1 : steps[size_t(c.step)]);
        EXPECT_FALSE(link.controller.readInProgress || link.controller.writeInProgress ||
                     link.controller.readAllInProgress || link.controller.readingBack());
        // A read that failed hands its owner no value for the register it failed at.
        if (c.code != 0 && c.op != Op::Write && c.op != Op::Reset)
        {
            // A read that failed at step 1 must have handed over steps[0] and nothing more.
            EXPECT_EQ(link.host.registersReceived, std::vector<int>(steps.begin(), steps.begin() + c.step));
        }
    }
}

TEST(TransferEnd, LostAcknowledgeIsReadBackSoTheOwnerHoldsTheKeyboardsValue)
{
    Link link{"Tova37"};
    link.identify();
    const auto& m = link.controller.map();
    const int reg = m.regNoteToNoteLockTime;
    link.host.valuesToWrite[reg] = {30};
    // Only the write acknowledge is lost; the read-back that follows is answered.
    link.keyboard().faults.dropReplies = 1;
    link.controller.startWriteQueue({reg, m.regAftertouchPeriodTime});
    link.settle();
    link.ticks(2);
    // Two ticks are not yet the time-out, so the owner must not have heard anything.
    EXPECT_TRUE(link.host.ownerCalls.isEmpty());
    link.ticks(1); // the acknowledge's time-out: the owner hears of it, then the read goes out
    EXPECT_EQ(link.controller.lastRequest, sysex::buildReadRegister({m, 2}, reg).bytes);
    EXPECT_EQ(link.host.ownerCalls, juce::StringArray(juce::String("written ") + juce::String(reg) + " 999",
                                                      juce::String("received ") + juce::String(reg)));
    // The image is filled from the read-back reply, so it matches the keyboard whatever the write
    // did.
    EXPECT_EQ(link.controller.registerImage[size_t(reg)][0], link.keyboard().registerWords(reg)[0]);
    ASSERT_EQ(link.host.finishes.size(), 1u);
    EXPECT_EQ(link.host.finishes[0].kind, TransferKind::Write);
    // The finish carries the same 999 the owner was given, and no box is shown for it.
    EXPECT_EQ(link.host.finishes[0].code, 999);
    EXPECT_TRUE(link.host.messageBoxes.empty());
    // The second register was never written: a lost acknowledge ends the queue.
    EXPECT_EQ(link.controller.transferQueue[0], MidiController::kQueueEnd); // the queue stopped
}

TEST(TransferEnd, ReadBackThatFailsTooTellsTheUserOnce)
{
    struct Case
    {
        const char* what;
        bool unplug;
        const char* title;
        const char* textTail;
    };
    const Case cases[] = {
        {"unanswered", false, "Tova Info", "Check its cable and try again"},
        {"keyboard unplugged", true, "Tova37 Param 47 read error", "Keyboard not found !"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Link link{"Tova37"};
        link.identify();
        const int reg = link.controller.map().regNoteToNoteLockTime;
        // The expected box title names Param 47, so this pins the register that title depends on.
        ASSERT_EQ(reg, 47);
        link.host.valuesToWrite[reg] = {30};
        // Two drops lose both the acknowledge and the read-back. With an unplug, only the
        // acknowledge is dropped and the keyboard goes away at the read-back.
        link.keyboard().faults.dropReplies = c.unplug ? 1 : 2;
        if (c.unplug)
            link.keyboard().faults.unplugAfterRequests = 2; // the read-back
        link.host.events.clear();
        link.controller.startWriteQueue({reg});
        link.settle();
        link.ticks(10);
        ASSERT_EQ(link.host.messageBoxes.size(), 1u);
        EXPECT_EQ(link.host.messageBoxes[0].title, c.title);
        EXPECT_EQ(link.host.messageBoxes[0].icon, MessageIcon::Warning);
        EXPECT_TRUE(link.host.messageBoxes[0].text.endsWith(c.textTail)) << link.host.messageBoxes[0].text;
        // The owner hears only the write's 999; the failed read-back hands it no "received" call.
        EXPECT_EQ(link.host.ownerCalls, juce::StringArray(juce::String("written 47 999")));
        ASSERT_EQ(link.host.finishes.size(), 1u);
        EXPECT_EQ(link.host.finishes[0].code, c.unplug ? 17 : 999);
        EXPECT_FALSE(link.controller.readInProgress || link.controller.readingBack());
        // Nothing is left armed, so no later time-out can raise a second box.
        EXPECT_FALSE(link.controller.replyArmed());
    }
}

} // namespace tova::test

namespace tova::test
{

TEST(TransferEnd, LateResetAcknowledgeReachesThePanelButEndsNothingTwice)
{
    Link link{"Tova37"};
    link.identify();
    // The reset acknowledge is held back until releaseLate.
    link.keyboard().faults.lateReplies = 1;
    ASSERT_EQ(link.controller.sendReset(), 0);
    link.settle();
    link.ticks(3);
    ASSERT_EQ(link.host.finishes.size(), 1u);
    // Three ticks time the reset out, ending it with 999.
    EXPECT_EQ(link.host.finishes[0].code, 999);

    link.sims->releaseLate(0);
    link.settle();
    // The released acknowledge still reaches the panel, but it must not add a second finish.
    EXPECT_EQ(link.host.resetStatus, std::optional<int>(0));
    EXPECT_EQ(link.host.finishes.size(), 1u);
}

} // namespace tova::test
