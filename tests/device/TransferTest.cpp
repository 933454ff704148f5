// The reply-driven transfer engine against simulated keyboards: full reads, writes, and every
// way a request can go wrong.

#include "LinkFixture.h"
#include "ScriptedPorts.h"

namespace tova::test
{

namespace
{
bool endsWith(const juce::String& text, const juce::String& tail)
{
    return text.endsWith(tail);
}

// The idle state every ended transfer must return to: terminator in slot 0, position 0, length -1,
// and no in-progress flag.
void expectQueueEmpty(const MidiController& c)
{
    EXPECT_EQ(c.transferQueue[0], MidiController::kQueueEnd);
    EXPECT_EQ(c.queuePosition, 0);
    EXPECT_EQ(c.queueLength, -1);
    EXPECT_FALSE(c.readInProgress);
    EXPECT_FALSE(c.writeInProgress);
    EXPECT_FALSE(c.readAllInProgress);
}
} // namespace

struct FullReadCase
{
    const char* simulated;
    // Must equal the size of fullRegisterList for that keyboard description.
    size_t length; // registers read
};

TEST(Transfer, FullReadReadsEveryListedRegisterInOrderAndReportsOnce)
{
    // The list depends on the key count, Air or not, and the boot-loader and firmware versions
    // given in the description.
    const FullReadCase cases[] = {
        {"Tova37", 102}, // everything but the velocity curve index
        {"Tova25", 78},
        {"Tova Air 25 BLE,bl=1.6,fw=2.0", 74}, // no pedals, no aftertouch curve
        {"Tova Air 37 USB,bl=1.6,fw=2.1", 99},
        {"Tova25,bl=1.5,fw=1.2", 73}, // bl exactly 1.5: neither pedals nor misc options read
        {"Tova,bl=1.4,fw=1.1", 42},   // old firmware: no assignments, the velocity curve index
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.simulated);
        Link link{c.simulated};
        // With true, identify returns with the full read already done, so the checks below read
        // the finished result.
        link.identify(true);
        const auto list = link.controller.fullRegisterList();
        ASSERT_EQ(list.size(), c.length);
        // Registers are handed to the host in list order, and the read reports its end exactly
        // once.
        EXPECT_EQ(link.host.registersReceived, list);
        EXPECT_EQ(link.host.fullReadsFinished, 1);
        EXPECT_TRUE(link.host.messageBoxes.empty());
        expectQueueEmpty(link.controller);

        const auto& map = link.controller.map();
        EXPECT_EQ(list[0], map.regNoiseFloor);
        EXPECT_EQ(list[1], map.regAdcFilter);
        EXPECT_EQ(list[2], map.gainRegister(0));
        // What the editor read is what the keyboard holds.
        for (int r : list)
        {
            const auto words = link.keyboard().registerWords(r);
            ASSERT_EQ(int(words.size()), map.registerLength[size_t(r)]) << registerName(map, r);
            for (size_t w = 0; w < words.size(); ++w)
                ASSERT_EQ(link.controller.registerImage[size_t(r)][w], words[w]) << registerName(map, r);
        }
    }
}

// For the 37-key pedal keyboard: 2 + 40 gains + 9 settings + 40 assignments + 5 controls + 6
// curves = 102, the Tova37 row above.
TEST(Transfer, FullReadOrderOfAPedalKeyboard)
{
    Link link{"Tova37"};
    link.identify();
    const auto& m = link.controller.map();
    const auto list = link.controller.fullRegisterList();
    std::vector<int> expected{m.regNoiseFloor, m.regAdcFilter};
    for (int c = 0; c < 40; ++c)
        expected.push_back(m.gainRegister(c));
    expected.insert(expected.end(),
                    {m.regExprPedalGain, m.regMiscOptions, m.regNoteToNoteLockTime, m.regNoteOnToNoteOffTime,
                     m.regNoteToAftertouchLockTime, m.regAftertouchPeriodTime, m.regModPitchPeriodTime,
                     m.regSmoothNoteTriggerTime, m.regMidiConfig});
    for (int c = 0; c < 40; ++c)
        expected.push_back(m.assignRegister(c));
    for (int c : {m.ctlOctUp, m.ctlOctDown, m.ctlSustain, m.ctlSustainPedal, m.ctlExprPedal})
        expected.push_back(m.assignRegister(c));
    expected.insert(expected.end(), {m.regUserCurve1, m.regUserCurve2, m.regUserCurve3, m.regUserCurve4,
                                     m.regOnOffCurveValue, m.regAftertouchCurve});
    EXPECT_EQ(list, expected);
}

TEST(Transfer, WriteSendsTheOwnersWordsAndKeepsThemInTheImage)
{
    Link link{"Tova37"};
    link.identify();
    const int reg = link.controller.map().regNoteToNoteLockTime;
    // The owner supplies the value to write; the controller sends these words as given.
    link.host.valuesToWrite[reg] = {40};
    link.controller.startWriteQueue({reg});
    link.settle();
    ASSERT_EQ(link.host.writeResults.size(), 1u);
    // A write result of code 0 for the register means the keyboard acknowledged it.
    EXPECT_EQ(link.host.writeResults[0], std::make_pair(reg, 0));
    EXPECT_EQ(link.keyboard().registerWords(reg), std::vector<uint32_t>{40});
    EXPECT_EQ(link.controller.registerImage[size_t(reg)][0], 40u);
    EXPECT_TRUE(link.host.messageBoxes.empty());
    expectQueueEmpty(link.controller);
}

// 340 is refused before anything is sent. The queue's second register is never tried, and the
// write ends with code 13.
TEST(Transfer, RefusedValueShowsBothBoxesAndSendsNothing)
{
    Link link{"Tova37"};
    link.identify();
    const int reg = link.controller.map().gainRegister(0);
    const int sent = link.controller.requestCount();
    // The owner's value for the first key gain, which the controller refuses.
    link.host.valuesToWrite[reg] = {340};
    link.controller.startWriteQueue({reg, reg + 1});
    link.controller.dispatchIncoming(); // the "Tova Info" box is shown asynchronously
    EXPECT_EQ(link.controller.requestCount(), sent);
    ASSERT_EQ(link.host.messageBoxes.size(), 2u);
    EXPECT_EQ(link.host.messageBoxes[0].title, "Tova37 Param 4 update error");
    EXPECT_TRUE(endsWith(link.host.messageBoxes[0].text, "Wrong parameter index"));
    EXPECT_EQ(link.host.messageBoxes[1].title, "Tova Info");
    EXPECT_EQ(link.host.messageBoxes[1].text, "Key gain is out of range");
    EXPECT_EQ(link.host.writeResults, (std::vector<std::pair<int, int>>{{reg, 13}}));
    // The progress overlay is hidden even though no request went out.
    EXPECT_GE(link.host.overlayHides, 1);
    EXPECT_FALSE(link.controller.writeInProgress);
}

TEST(Transfer, DeviceErrorStatusEndsTheWriteWithItsText)
{
    struct Case
    {
        int status;
        const char* tail;
    };
    // Each device status picks its own text; 16 gets the generic "Unknown error".
    for (const Case& c :
         {Case{2, "Checksum mismatch"}, Case{5, "Address is out of range"}, Case{16, "Unknown error"}})
    {
        Link link{"Tova37"};
        link.identify();
        const int reg = link.controller.map().regMidiConfig;
        // The keyboard answers the write with this status instead of success.
        link.keyboard().faults.errorStatus = c.status;
        link.controller.startWriteQueue({reg, reg + 1});
        link.settle();
        ASSERT_EQ(link.host.messageBoxes.size(), 1u);
        EXPECT_EQ(link.host.messageBoxes[0].title, "Tova37 Param 45 update error");
        EXPECT_TRUE(endsWith(link.host.messageBoxes[0].text, c.tail));
        // The write result carries the device's status code unchanged.
        EXPECT_EQ(link.host.writeResults, (std::vector<std::pair<int, int>>{{reg, c.status}}));
        EXPECT_EQ(link.controller.requestCount(), 2); // identify, one write: the queue stopped
    }
}

TEST(Transfer, BadReadChecksumStopsTheQueueAtThatRegister)
{
    Link link{"Tova37"};
    link.identify();
    // Only the first read reply is corrupted, so the queue stops at the noise floor, the first
    // register read.
    link.keyboard().faults.badChecksumReplies = 1;
    link.controller.readAllRegisters();
    link.settle();
    ASSERT_EQ(link.host.messageBoxes.size(), 1u);
    EXPECT_EQ(link.host.messageBoxes[0].title, "Tova37 Param 53 read error"); // noise floor, read first
    EXPECT_TRUE(endsWith(link.host.messageBoxes[0].text, "Checksum mismatch"));
    // A reply that fails its checksum hands no value over and counts as no finished full read.
    EXPECT_TRUE(link.host.registersReceived.empty());
    EXPECT_EQ(link.host.fullReadsFinished, 0);
    // Identify plus the one failed read: nothing after the bad reply was asked.
    EXPECT_EQ(link.controller.requestCount(), 2);
}

TEST(Transfer, TimeoutEmptiesTheQueueSilently)
{
    Link link{"Tova37"};
    link.identify();
    // The first read reply of the full read is lost.
    link.keyboard().faults.dropReplies = 1;
    link.controller.readAllRegisters();
    link.settle();
    link.ticks(2);
    // Two ticks are not enough for the time-out; the third ends the read.
    EXPECT_TRUE(link.controller.readInProgress);
    const int hides = link.host.overlayHides;
    link.ticks(1);
    expectQueueEmpty(link.controller);
    // A time-out hides the overlay once and shows no box.
    EXPECT_EQ(link.host.overlayHides, hides + 1);
    EXPECT_TRUE(link.host.messageBoxes.empty());
    EXPECT_EQ(link.host.fullReadsFinished, 0);
}

TEST(Transfer, LateReplyAfterTimeoutUpdatesTheRegisterButTheQueueStays)
{
    Link link{"Tova37"};
    link.identify();
    const auto& m = link.controller.map();
    // The first read reply is held back, not lost, until releaseLate.
    link.keyboard().faults.lateReplies = 1;
    link.controller.startReadQueue({m.regMidiConfig, m.regNoiseFloor});
    link.settle();
    link.ticks(3);
    // The time-out has already emptied the queue before the late reply comes.
    expectQueueEmpty(link.controller);

    link.sims->releaseLate(0);
    link.settle();
    // The late value still reaches the host and the image, but the queue does not restart for the
    // second register.
    EXPECT_EQ(link.host.registersReceived, std::vector<int>{m.regMidiConfig});
    EXPECT_EQ(link.controller.registerImage[m.regMidiConfig][0],
              link.keyboard().registerWords(m.regMidiConfig)[0]);
    expectQueueEmpty(link.controller);
    EXPECT_EQ(link.controller.requestCount(), 2); // nothing further was asked
}

TEST(Transfer, DuplicatedRepliesAreTakenOnce)
{
    Link link{"Tova37"};
    link.controller.readAllOnIdentify = true;
    // Every reply is sent twice. A copy taken as the next request's answer would put values under
    // the wrong registers.
    link.keyboard().faults.duplicateReplies = 30;
    // Connecting starts the identify and, with readAllOnIdentify set, the full read too.
    link.controller.connectNow();
    link.settle();
    const auto list = link.controller.fullRegisterList();
    EXPECT_EQ(link.host.registersReceived, list);
    EXPECT_EQ(link.host.fullReadsFinished, 1);
    for (int r : list)
        ASSERT_EQ(link.controller.registerImage[size_t(r)][0], link.keyboard().registerWords(r)[0]) << r;

    // Duplicated write acknowledges do not run a queue ahead either.
    link.keyboard().faults.duplicateReplies = 5;
    const int a = link.controller.map().regNoteToNoteLockTime,
              b = link.controller.map().regAftertouchPeriodTime;
    link.host.valuesToWrite[a] = {30};
    link.host.valuesToWrite[b] = {50};
    link.controller.startWriteQueue({a, b});
    link.settle();
    // Exactly two results, one per write; a duplicated acknowledge must not complete a write that
    // was never sent.
    EXPECT_EQ(link.host.writeResults, (std::vector<std::pair<int, int>>{{a, 0}, {b, 0}}));
}

TEST(Transfer, DuplicatesHeldInOneBatchAreTakenOnce)
{
    // Replies waiting together (a slow message thread) must not be matched to later requests.
    Link link{"Tova37"};
    link.identify();
    const auto& m = link.controller.map();
    // The one duplicate reaches the controller in the same batch as the original.
    link.keyboard().faults.duplicateReplies = 1;
    link.controller.startReadQueue({m.regMidiConfig, m.regNoiseFloor});
    link.settle();
    // The second register must get its own reply, not the copy of the first.
    EXPECT_EQ(link.host.registersReceived, (std::vector<int>{m.regMidiConfig, m.regNoiseFloor}));
    EXPECT_EQ(link.controller.registerImage[m.regNoiseFloor][0],
              link.keyboard().registerWords(m.regNoiseFloor)[0]);
}

TEST(Transfer, UnpluggingDuringAnOperationEndsItWithKeyboardNotFound)
{
    struct Case
    {
        bool write;
        const char* titleTail;
    };
    for (const Case& c : {Case{false, " read error"}, Case{true, " update error"}})
    {
        SCOPED_TRACE(c.titleTail);
        Link link{"Tova37"};
        link.identify();
        const auto& m = link.controller.map();
        // The keyboard goes away at a request count chosen for each operation, while that
        // operation is still running.
        link.keyboard().faults.unplugAfterRequests = c.write ? 2 : 4;
        if (c.write)
        {
            link.host.valuesToWrite[m.regNoteToNoteLockTime] = {30};
            link.host.valuesToWrite[m.regAftertouchPeriodTime] = {30};
            link.controller.startWriteQueue({m.regNoteToNoteLockTime, m.regAftertouchPeriodTime});
        }
        else
            link.controller.readAllRegisters();
        link.settle();
        link.ticks(2);
        ASSERT_EQ(link.host.messageBoxes.size(), 1u);
        EXPECT_TRUE(link.host.messageBoxes[0].title.endsWith(c.titleTail)) << link.host.messageBoxes[0].title;
        EXPECT_TRUE(endsWith(link.host.messageBoxes[0].text, "Keyboard not found !"));
        // The keyboard counts as disconnected and every in-progress flag is cleared.
        EXPECT_FALSE(link.controller.isKeyboardConnected());
        EXPECT_FALSE(link.controller.readInProgress || link.controller.writeInProgress ||
                     link.controller.readAllInProgress);
        // The time-out that was armed for the lost request must not add a second box.
        link.ticks(3); // the disarmed time-out never fires afterwards
        EXPECT_EQ(link.host.messageBoxes.size(), 1u);
    }
}

TEST(Transfer, QueueOfOnlyTheTerminatorFinishesAtOnce)
{
    Link link{"Tova37"};
    link.identify();
    const int sent = link.controller.requestCount();
    const int hides = link.host.overlayHides;
    // An empty queue holds only its terminator; each start ends at once, hides the overlay and
    // sends nothing.
    link.controller.startReadQueue({});
    EXPECT_EQ(link.host.overlayHides, hides + 1);
    link.controller.startWriteQueue({});
    EXPECT_EQ(link.host.overlayHides, hides + 2);
    EXPECT_EQ(link.controller.requestCount(), sent);
}

TEST(Transfer, NotConnectedStepsEndWithCode17)
{
    Link link{"Tova37"};
    // No identify ran, so both the read and the write end with a "Keyboard not found !" box and
    // send nothing.
    link.controller.readRegister(5);
    link.host.valuesToWrite[5] = {900};
    link.controller.writeRegister(5, true);
    ASSERT_EQ(link.host.messageBoxes.size(), 2u);
    EXPECT_TRUE(endsWith(link.host.messageBoxes[0].text, "Keyboard not found !"));
    EXPECT_TRUE(endsWith(link.host.messageBoxes[1].text, "Keyboard not found !"));
    EXPECT_EQ(link.controller.requestCount(), 0);
}

TEST(Transfer, RegisterWithoutOwnerEndsTheWriteQueue)
{
    // A host that has no owner for one chosen register.
    struct PartialHost : RecordingHost
    {
        using RecordingHost::RecordingHost;
        int orphan = -1;
        ::tova::RegisterOwner* ownerForRegister(int r) override
        {
            return r == orphan ? nullptr : RecordingHost::ownerForRegister(r);
        }
    };
    Link link{"Tova37"};
    // The checks below read this host's records.
    PartialHost host{link.controller};
    // Without this, connecting would start a full read, and the request count below would be more
    // than one.
    link.controller.readAllOnIdentify = false;
    link.controller.connectNow();
    link.settle();
    const auto& m = link.controller.map();
    host.orphan = m.regMiscOptions;
    // The queue's first register has no owner, so the write stops there. The second register is
    // never sent, and no write result is recorded.
    link.controller.startWriteQueue({m.regMiscOptions, m.regMidiConfig});
    link.settle();
    ASSERT_EQ(host.messageBoxes.size(), 1u);
    EXPECT_EQ(host.messageBoxes[0].title, "Tova37 Param 101 update error");
    EXPECT_TRUE(host.writeResults.empty());
    EXPECT_EQ(link.controller.requestCount(), 1); // only the identity request
    EXPECT_GE(host.overlayHides, 1);
}

TEST(Transfer, FactoryResetIsAcknowledgedAndRestoresDefaults)
{
    Link link{"Tova37"};
    link.identify();
    const int reg = link.controller.map().regNoteToNoteLockTime;
    const auto factory = link.keyboard().registerWords(reg);
    // Changes the keyboard's value so the reset has something to restore.
    link.keyboard().setRegisterWords(reg, {100});
    EXPECT_EQ(link.controller.sendReset(sysex::kResetEverything), 0);
    link.settle();
    ASSERT_TRUE(link.host.resetStatus.has_value());
    EXPECT_EQ(*link.host.resetStatus, 0);
    EXPECT_EQ(link.keyboard().registerWords(reg), factory);
    // The last request sent is the reset frame with sub-code 0x11, the one kResetEverything
    // produced.
    EXPECT_EQ(link.controller.lastRequest, sysex::buildReset({link.controller.map(), 2}, 0x11).bytes);
}

TEST(Transfer, LostReplyAnywhereInAQueueTimesOut)
{
    // Each reply ends its own request's time-out, never the one of the request it leads to.
    struct Case
    {
        bool write;
        // With a write queue of three steps, one answered acknowledge leaves the second one to be
        // lost.
        int answered;    // replies before the one that is lost
        // Reports the keyboard sends on its own must not end the lost request's time-out.
        bool ownReports; // the keyboard sends reports of its own meanwhile
    };
    for (const Case& c : {Case{false, 0, false}, Case{false, 1, false}, Case{false, 5, false},
                          Case{true, 1, false}, Case{false, 2, true}})
    {
        SCOPED_TRACE(testing::Message()
                     << (c.write ? "write" : "full read") << ", lost after " << c.answered);
        ScriptedLink link({"Tova37"});
        auto& controller = link.controller;
        // For reads, the queue is the full read the identity reply starts. For writes, the
        // three-step queue is started by hand.
        controller.readAllOnIdentify = !c.write; // the identity reply starts the full read
        link.identify();
        if (c.write)
        {
            const int a = controller.map().regNoteToNoteLockTime,
                      b = controller.map().regAftertouchPeriodTime;
            link.host.valuesToWrite[a] = {30};
            link.host.valuesToWrite[b] = {50};
            // Register a appears twice so the queue still has a step after any of the lost
            // replies.
            controller.startWriteQueue({a, b, a});
        }
        for (int i = 0; i < c.answered; ++i)
        {
            if (c.write)
                link.reply(writeAck(2, 0));
            else
                link.answerRead();
        }
        if (c.ownReports)
        {
            // Commands 0x5B and 0x5C arrive unasked. They must neither count as the lost reply nor
            // restart its time-out.
            link.reply({0xF0, 0x00, 0x20, 0x63, 0x0F, 2, 0x5B, 0x00, 0xF7}); // EMC test, no error
            link.reply({0xF0, 0x00, 0x20, 0x63, 0x0F, 2, 0x5C, 0x00, 0xF7}); // connection interval
        }
        auto sent = link.ports->sent.size();
        EXPECT_EQ(sent, size_t(c.answered + 2)); // identity, the answered ones, the lost one
        // The time-out is armed for the unanswered request.
        EXPECT_TRUE(controller.replyArmed());
        const int hides = link.host.overlayHides;
        controller.tick();
        controller.tick();
        // After two ticks the request is still waiting; the third tick times it out.
        EXPECT_TRUE(controller.readInProgress || controller.writeInProgress);
        controller.tick();
        if (c.write)
        {
            // The write's register is read back; its answer ends the queue.
            EXPECT_TRUE(controller.readingBack());
            EXPECT_EQ(link.ports->sent.size(), ++sent);
            link.answerRead();
        }
        expectQueueEmpty(controller);
        EXPECT_FALSE(controller.replyArmed());
        EXPECT_EQ(link.host.overlayHides, hides + 1);
        EXPECT_TRUE(link.host.messageBoxes.empty());
        EXPECT_EQ(link.host.fullReadsFinished, 0);
        // Nothing was sent after the transfer ended.
        EXPECT_EQ(link.ports->sent.size(), sent);
    }
}

TEST(Transfer, FullReadAskedWithoutAKeyboardIsNotLeftMarked)
{
    Link link{"Tova37"};
    // Without a keyboard, the full read must end at once and leave readAllInProgress clear.
    link.controller.readAllRegisters();
    EXPECT_FALSE(link.controller.readAllInProgress);
    expectQueueEmpty(link.controller);

    // A later single read is not taken for the end of a full read (no usage report).
    link.identify();
    const int reg = link.controller.map().regMidiConfig;
    link.controller.startReadQueue({reg});
    link.settle();
    // A later single read ends as a plain read and is not counted as a finished full read.
    EXPECT_EQ(link.host.registersReceived, std::vector<int>{reg});
    EXPECT_EQ(link.host.fullReadsFinished, 0);
}

TEST(Transfer, ResetAcknowledgeGoesWhereItsSubCodeSays)
{
    struct Case
    {
        const char* fw;
        std::vector<uint8_t> reply;
        std::optional<int> resetStatus, assignmentsStatus;
        bool box;
    };
    // On firmware 2.1, sub-code 0x11 reports the full reset, 0x22 the assignments reset, and any
    // other sub-code is treated as corrupted. On 1.2 the reply uses command 0x4C, and its byte is
    // the reset status.
    const Case cases[] = {
        {"2.1", resetAck(2, 0x11, 0), 0, std::nullopt, false},
        {"2.1", resetAck(2, 0x22, 4), std::nullopt, 4, false},
        {"2.1", resetAck(2, 0x33, 0), std::nullopt, std::nullopt, true}, // neither reset: corrupted
        {"1.2", {0xF0, 0x00, 0x20, 0x63, 0x0F, 2, 0x4C, 0x06, 0xF7}, 6, std::nullopt, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fw " << c.fw << ", sub-code " << int(c.reply[7]));
        ScriptedLink link({"Tova37"});
        link.identify(2, "1.6", c.fw);
        ASSERT_EQ(link.controller.sendReset(), 0);
        // The reset waits for its acknowledge until the reply below arrives.
        EXPECT_TRUE(link.controller.resetInProgress);
        // Events are cleared so only those caused by the reply are compared.
        link.host.events.clear();
        link.reply(c.reply);
        EXPECT_EQ(link.host.resetStatus, c.resetStatus);
        EXPECT_EQ(link.host.assignmentsResetStatus, c.assignmentsStatus);
        if (c.box)
        {
            ASSERT_EQ(link.host.messageBoxes.size(), 1u);
            EXPECT_EQ(link.host.messageBoxes[0].icon, MessageIcon::Warning);
            EXPECT_EQ(link.host.messageBoxes[0].text, "[Reset all]\n\n" + sysex::errorText(9));
            EXPECT_EQ(link.host.events, juce::StringArray({"box Tova37 Error", "enablePanels"}));
            // A corrupted acknowledge still ends the reset and enables the panels again.
            EXPECT_FALSE(link.controller.resetInProgress);
        }
        else
            EXPECT_TRUE(link.host.messageBoxes.empty());
    }
}

TEST(Transfer, OperationResultReportNamesTheRunningOperation)
{
    enum class Running
    {
        Firmware,
        FullRead,
        Read,
        Write,
        Nothing
    };
    struct Case
    {
        const char* simulated;
        Running running;
        int code;
        const char* line;
        const char* text; // %s: the error text of the code
    };
    const Case cases[] = {
        {"Tova37", Running::Firmware, 0, "TOVA SUCCESSFULLY UPGRADED\nDisconnect USB cable",
         "TOVA SUCCESSFULLY UPGRADED\n\nDisconnect USB cable"},
        {"Tova Air 37 USB", Running::Firmware, 0, "TOVA SUCCESSFULLY UPGRADED\nSwitch OFF then ON your Tova",
         "TOVA SUCCESSFULLY UPGRADED\n\nSwitch OFF then ON your Tova"},
        {"Tova37", Running::Firmware, 12, "ERROR WHILE UPGRADING TOVA\nDisconnect USB cable and try again",
         "ERROR WHILE UPGRADING DEVICE\n\n%s\n\nDisconnect USB cable and try again"},
        {"Tova Air 37 USB", Running::Firmware, 12,
         "ERROR WHILE UPGRADING TOVA\nSwitch OFF then ON your Tova and try again",
         "ERROR WHILE UPGRADING DEVICE\n\n%s\n\nSwitch OFF then ON your Tova and try again"},
        {"Tova37", Running::FullRead, 2, "Communication error\nPlease try again",
         "ERROR WHILE READING PARAMETERS 7\n\n%s\n\nPlease try again"},
        {"Tova37", Running::Read, 2, "Communication error\nPlease try again",
         "ERROR WHILE READING PARAMETER 7\n\n%s\n\nPlease try again"},
        {"Tova37", Running::Write, 17, "Communication error\nPlease try again",
         "ERROR WHILE UPDATING PARAMETER 7\n\n%s\n\nPlease try again"},
        {"Tova37", Running::Nothing, 999, "Communication error\nPlease try again",
         "Error while communicating with the device\n\n%s\n\nPlease try again"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.simulated << " code " << c.code << " " << c.text);
        Link link{c.simulated};
        link.identify();
        auto& controller = link.controller;
        // The register number that appears in the expected parameter texts.
        controller.currentRegister = 7;
        // The flags are set by hand to simulate each running operation; reportResult picks its
        // texts from them.
        controller.firmwareFileChecked = c.running == Running::Firmware;
        controller.fwProgrammingInProgress = c.running == Running::Firmware;
        controller.readAllInProgress = c.running == Running::FullRead;
        controller.readInProgress = c.running == Running::Read;
        controller.writeInProgress = c.running == Running::Write;
        link.host.events.clear();
        // A success gets the Info icon and any other code gets Warning. An Air keyboard's firmware
        // texts say to switch it off and on; a wired one's say to disconnect the cable.
        controller.reportResult(c.code);
        controller.dispatchIncoming(); // the "Tova Info" box is shown asynchronously

        EXPECT_EQ(link.host.statusText, c.line);
        ASSERT_EQ(link.host.messageBoxes.size(), 1u);
        const auto& box = link.host.messageBoxes[0];
        EXPECT_EQ(box.title, "Tova Info");
        EXPECT_EQ(box.icon, c.code == 0 ? MessageIcon::Info : MessageIcon::Warning);
        EXPECT_EQ(box.text, juce::String(c.text).replace("%s", sysex::errorText(c.code)));
        // The overlays are hidden before the box is shown.
        EXPECT_EQ(link.host.events, juce::StringArray({"hide", "hideDoNotDisconnect", "box Tova Info"}));
        EXPECT_FALSE(controller.fwProgrammingInProgress);
        EXPECT_FALSE(controller.firmwareFileChecked);
        // Whatever the code, reportResult clears the firmware flags and sets fwTimedOut.
        EXPECT_TRUE(controller.fwTimedOut);
        // A successful upgrade marks the keyboard for a factory reset at its next identification.
        EXPECT_EQ(link.host.storedResetSerial,
                  c.code == 0 ? controller.identity().serial : juce::String("NoSerial"));
    }
}

TEST(Transfer, OperationResultOnWindowsXpDropsTheConnectionForARescan)
{
    Link link{"Tova37"};
    link.identify();
    link.controller.isWindowsXP = true;
    link.host.events.clear();
    // On XP, after the result the port selectors are cleared and the connection is reset. The
    // keyboard is then left disconnected, and a rescan is offered.
    link.controller.reportResult(12);
    EXPECT_EQ(link.host.events, juce::StringArray({"hide", "hideDoNotDisconnect", "xpClearPortSelectors",
                                                   "connectionReset", "refresh", "xpOfferRescan"}));
    EXPECT_FALSE(link.controller.isKeyboardConnected());
}

TEST(Transfer, AcknowledgesOutOfSequenceAndBluetoothReplies)
{
    const auto comm = [](int code) {
        return "Error while communicating with the device\n\n" + sysex::errorText(code) +
               "\n\nPlease try again";
    };
    const auto bt = [](int code)
    {
        return "ERROR WHILE UPGRADING BLUETOOTH IC\n\n" + sysex::errorText(code) +
               "\n\nPower OFF then ON and try again";
    };
    std::vector<uint8_t> btStatus{0xF0, 0x00, 0x20, 0x63, 0x0F, 5, 0x55};
    // Each character of the name goes out as two bytes: its low four bits, then the rest.
    for (char ch : juce::String("BT12345678"))
        btStatus.insert(btStatus.end(), {uint8_t(ch & 0x0F), uint8_t(ch >> 4)});
    btStatus.insert(btStatus.end(), {0x01, 0x02, 0x03, 0x01, 0xF7}); // versions 0x21 and 0x13

    struct Case
    {
        const char* what;
        std::vector<uint8_t> reply;
        bool timedOut, updateRunning;
        juce::String boxText; // empty: no box
        juce::StringArray events;
    };
    // Each reply arrives while a reset waits, so it can be taken for the reset's answer.
    // Boot-loader and Bluetooth acknowledges give their error boxes. After a time-out they are
    // dropped without a box, and a corrupted boot-loader acknowledge is dropped when nothing is
    // running. Status and connection reports become events.
    const Case cases[] = {
        {"boot-loader ack, nothing programmed",
         {0xF0, 0x00, 0x20, 0x63, 0x0F, 4, 0x62, 0x00, 0xF7},
         false,
         false,
         comm(10),
         {}},
        {"boot-loader ack from the running firmware",
         {0xF0, 0x00, 0x20, 0x63, 0x0F, 4, 0x42, 0x00, 0xF7},
         false,
         false,
         comm(10),
         {}},
        {"boot-loader ack after a time-out",
         {0xF0, 0x00, 0x20, 0x63, 0x0F, 4, 0x62, 0x00, 0xF7},
         true,
         false,
         {},
         {}},
        {"corrupted boot-loader ack, nothing running",
         {0xF0, 0x00, 0x20, 0x63, 0x0F, 4, 0x62, 0x00, 0x00, 0xF7},
         false,
         false,
         {},
         {}},
        {"Bluetooth ack from the boot loader",
         {0xF0, 0x00, 0x20, 0x63, 0x0F, 4, 0x71, 0x00, 0xF7},
         false,
         false,
         bt(10),
         {}},
        {"corrupted Bluetooth ack during an update",
         {0xF0, 0x00, 0x20, 0x63, 0x0F, 4, 0x51, 0x00, 0x00, 0xF7},
         false,
         true,
         bt(9),
         {}},
        {"Bluetooth ack after a time-out",
         {0xF0, 0x00, 0x20, 0x63, 0x0F, 4, 0x71, 0x00, 0xF7},
         true,
         false,
         {},
         {}},
        {"Bluetooth status", btStatus, false, false, {}, {"bluetoothInfo BT12345678 2.1 1.3"}},
        {"Bluetooth connection",
         {0xF0, 0x00, 0x20, 0x63, 0x0F, 5, 0x58, 0x0C, 0x00, 0x10, 0x00, 0x0E, 0x01, 0x03, 0xF7},
         false,
         false,
         {},
         {"bluetoothConnection 12 16 142 3"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedLink link({"Tova Air 37 USB"});
        link.identify(4);
        // Both time-out flags are set alike, so each row checks one state for both kinds of
        // acknowledge.
        link.controller.fwTimedOut = link.controller.btTimedOut = c.timedOut;
        link.controller.btUpdateInProgress = c.updateRunning;
        // It arrives while a reset waits: the one request it can be taken for.
        ASSERT_EQ(link.controller.sendReset(), 0);
        link.host.events.clear();
        link.reply(c.reply);
        // An empty text means no box is expected, and then the events must match exactly.
        if (c.boxText.isEmpty())
        {
            EXPECT_TRUE(link.host.messageBoxes.empty());
            EXPECT_EQ(link.host.events, c.events);
        }
        else
        {
            ASSERT_EQ(link.host.messageBoxes.size(), 1u);
            EXPECT_EQ(link.host.messageBoxes[0].title, "Tova Info");
            EXPECT_EQ(link.host.messageBoxes[0].text, c.boxText);
        }
    }
}

TEST(Transfer, LateRepliesAfterATimeout)
{
    // A late value still updates its register; a late error has no operation left to end. A
    // write's late acknowledge comes after its register has been read back, and answers nothing.
    struct Case
    {
        const char* what;
        bool write;
        bool error;
    };
    const Case cases[] = {
        {"read value", false, false},
        {"read with a bad checksum", false, true},
        {"write acknowledged", true, false},
        {"write refused by the keyboard", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedLink link({"Tova37"});
        link.identify();
        auto& controller = link.controller;
        const int reg = controller.map().regNoteToNoteLockTime;
        if (c.write)
        {
            link.host.valuesToWrite[reg] = {30};
            // The register is queued twice, so a late reply could be mistaken for the second step
            // if the queue were not stopped.
            controller.startWriteQueue({reg, reg});
        }
        else
            controller.startReadQueue({reg, reg});
        // Three ticks: the first request times out with no reply sent.
        for (int i = 0; i < 3; ++i)
            controller.tick();
        if (!c.write)
            expectQueueEmpty(controller);
        const int hides = link.host.overlayHides;

        if (c.write)
            link.reply(writeAck(2, c.error ? 5 : 0));
        else
        {
            auto reply = readReply(2, {40});
            // Flipping a bit in the byte before the end marker makes the reply fail its check, as
            // a bad checksum would.
            if (c.error)
                reply[reply.size() - 2] ^= 1;
            link.reply(reply);
        }
        EXPECT_TRUE(link.host.messageBoxes.empty());
        // A late value still reaches the host; a late corrupted reply or a late acknowledge hands
        // nothing over.
        EXPECT_EQ(link.host.registersReceived,
                  (c.write || c.error) ? std::vector<int>{} : std::vector<int>{reg});
        using WriteResults = std::vector<std::pair<int, int>>;
        // The write's only result is the 999 from its time-out; the late acknowledge adds none.
        const WriteResults written = c.write ? WriteResults{{reg, 999}} : WriteResults{};
        EXPECT_EQ(link.host.writeResults, written);
        if (c.error)
        {
            // A late error has no operation to end, so the overlay is not hidden again.
            EXPECT_EQ(link.host.overlayHides, hides);
        }
        if (c.write)
        {
            // The late acknowledge is recorded as unmatched while the read-back is still waiting.
            EXPECT_EQ(link.host.unmatched, std::vector<sysex::ReplyKind>{sysex::ReplyKind::WriteAck});
            EXPECT_TRUE(controller.readingBack());
            EXPECT_EQ(link.ports->sent.size(), 3u); // identity, write, read-back
            continue;
        }
        expectQueueEmpty(controller);
        // After the late reply nothing more was requested: identity and the one read.
        EXPECT_EQ(link.ports->sent.size(), 2u); // nothing further was asked
    }
}

} // namespace tova::test
