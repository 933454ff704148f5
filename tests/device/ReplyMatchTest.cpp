// A reply answers a request only when its kind and length fit the request waiting; a reply that
// answers nothing is reported, so that values read since cannot pass for certain.

#include "ScriptedPorts.h"

#include <gtest/gtest.h>

namespace tova::test
{

TEST(ReplyMatch, LateIdentityReplyNeverAnswersARead)
{
    ScriptedLink link({"Tova37"});
    link.identify();
    auto& c = link.controller;
    const auto& m = c.map();
    c.startReadQueue({m.regMidiConfig, m.regNoiseFloor});
    link.host.events.clear();
    link.reply(identityReply(2, "1.6", "2.1", false, 0xCD)); // an identity reply come late

    EXPECT_TRUE(c.readInProgress);
    EXPECT_TRUE(link.host.events.isEmpty()) << link.host.events.joinIntoString(", "); // not re-identified
    EXPECT_EQ(link.host.identifiedCount, 1);
    EXPECT_EQ(link.host.unmatched, std::vector<sysex::ReplyKind>{sysex::ReplyKind::Identity});

    link.reply(readReply(2, {0x123}));
    link.reply(readReply(2, {0x45}));
    EXPECT_EQ(link.host.registersReceived, (std::vector<int>{m.regMidiConfig, m.regNoiseFloor}));
    EXPECT_EQ(c.registerImage[m.regMidiConfig][0], 0x123u);
    EXPECT_EQ(c.registerImage[m.regNoiseFloor][0], 0x45u);
    ASSERT_EQ(link.host.finishes.size(), 1u);
    EXPECT_EQ(link.host.finishes[0].code, 0);
}

TEST(ReplyMatch, ReplyOfAnotherKindOrLengthIsNotTheReadsAnswer)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> stray;
        sysex::ReplyKind kind;
    };
    const Case cases[] = {
        {"a one-word read reply while a curve is read", readReply(2, {7}), sysex::ReplyKind::Read},
        {"a write acknowledge", writeAck(2, 0), sysex::ReplyKind::WriteAck},
        {"a reset acknowledge", resetAck(2, 0x11, 0), sysex::ReplyKind::ResetAck},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedLink link({"Tova37"});
        link.identify();
        auto& controller = link.controller;
        const int curve = controller.map().regUserCurve1;
        controller.startReadQueue({curve});
        link.reply(c.stray);
        EXPECT_TRUE(controller.readInProgress);
        EXPECT_TRUE(link.host.messageBoxes.empty());
        EXPECT_FALSE(link.host.resetStatus.has_value());
        EXPECT_EQ(link.host.unmatched, std::vector<sysex::ReplyKind>{c.kind});

        link.answerRead(2, 9);
        EXPECT_EQ(link.host.registersReceived, std::vector<int>{curve});
        EXPECT_EQ(controller.registerImage[size_t(curve)][31], 9u);
    }
}

TEST(ReplyMatch, DuplicatedReadReplyIsReportedAndNeverShiftsACurve)
{
    ScriptedLink link({"Tova37"});
    link.identify();
    auto& c = link.controller;
    const auto& m = c.map();

    // Same lengths: a copy arriving after the next request went out cannot be told from its
    // answer, but the answer it displaces is left over when the queue ends, and is reported.
    c.startReadQueue({m.regNoteToNoteLockTime, m.regNoteOnToNoteOffTime});
    link.reply(readReply(2, {10}));
    link.reply(readReply(2, {10})); // the copy
    ASSERT_EQ(link.host.finishes.size(), 1u);
    EXPECT_TRUE(link.host.unmatched.empty());
    link.reply(readReply(2, {20})); // the real answer to the second read
    EXPECT_EQ(link.host.unmatched, std::vector<sysex::ReplyKind>{sysex::ReplyKind::Read});

    // Another length: the copy answers nothing and the curve gets its own words.
    link.host.unmatched.clear();
    c.startReadQueue({m.regNoiseFloor, m.regUserCurve2});
    link.reply(readReply(2, {3}));
    link.reply(readReply(2, {3}));
    EXPECT_EQ(link.host.unmatched, std::vector<sysex::ReplyKind>{sysex::ReplyKind::Read});
    link.answerRead(2, 44);
    EXPECT_EQ(c.registerImage[m.regUserCurve2][0], 44u);
    ASSERT_EQ(link.host.finishes.size(), 2u);
    EXPECT_EQ(link.host.finishes[1].code, 0);
}

} // namespace tova::test
