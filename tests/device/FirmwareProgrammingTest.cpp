// Firmware programming through the boot loader, driven by ticks against the simulated keyboard:
// the restart, the block split, a keyboard already in its boot loader, late acknowledges, and a
// run cut short at every step by an error status, a lost acknowledge or an unplugged keyboard.
#include "LinkFixture.h"

#include "core/FirmwareImageBuilder.h"

namespace tova::test
{
namespace
{

constexpr float kNewVersion = 2.2f;

std::vector<uint8_t> newImage(float bootLoader = 1.6f)
{
    return firmware::buildKeyboardImage(kNewVersion, bootLoader);
}

// The result texts; the advice after them depends on the model (a boot loader tells none).
juce::String failureText(int code)
{
    return "ERROR WHILE UPGRADING DEVICE\n\n" + sysex::errorText(code) + "\n\n";
}

const juce::String kSuccessText = "TOVA SUCCESSFULLY UPGRADED\n\n";

// The one "Tova Info" box shown, and what its text starts with.
void expectBox(Link& link, const juce::String& start)
{
    link.controller.dispatchIncoming();
    ASSERT_EQ(link.host.messageBoxes.size(), 1u);
    EXPECT_EQ(link.host.messageBoxes[0].title, "Tova Info");
    EXPECT_TRUE(link.host.messageBoxes[0].text.startsWith(start)) << link.host.messageBoxes[0].text;
}

// Ticks until the programming has ended and the keyboard was identified again, or limit passes.
void runUntilIdentified(Link& link, int limit = 16)
{
    for (int i = 0; i < limit; ++i)
    {
        link.ticks(1);
        if (!link.controller.fwProgrammingInProgress &&
            (link.controller.isKeyboardConnected() || link.controller.isBootLoaderConnected()))
            return;
    }
}

// Sends the keyboard through a whole update and expects it back in normal mode with the new
// firmware.
void expectUpdateCompletes(Link& link)
{
    link.host.messageBoxes.clear();
    ASSERT_EQ(link.controller.updateFirmware(newImage()), 0);
    link.settle();
    runUntilIdentified(link);
    link.ticks(2); // the keyboard comes back from its boot loader and is identified
    expectBox(link, kSuccessText);
    EXPECT_TRUE(link.controller.isKeyboardConnected());
    EXPECT_FLOAT_EQ(link.controller.identity().firmwareVersion, kNewVersion);
}

// Collects every request the controller sends while the dialogue runs, one reply at a time.
// since: the request count before the dialogue's first request went out.
std::vector<std::vector<uint8_t>> runRecording(Link& link, int since)
{
    std::vector<std::vector<uint8_t>> sent;
    int count = since;
    auto record = [&]
    {
        if (link.controller.requestCount() != count)
        {
            EXPECT_EQ(link.controller.requestCount(), count + 1) << "one request per reply";
            sent.push_back(link.controller.lastRequest);
            count = link.controller.requestCount();
        }
    };
    record();
    for (int guard = 0; guard < 2000; ++guard)
    {
        link.sims->deliverPending();
        if (!link.controller.waitForIncoming(0))
            break;
        link.controller.dispatchIncoming();
        record();
    }
    return sent;
}

uint8_t commandOf(const std::vector<uint8_t>& request)
{
    return request[size_t(sysex::kCommandOffset)];
}

} // namespace

TEST(FirmwareProgramming, UpdatesTheKeyboardThroughItsBootLoader)
{
    Link link{"Tova37,bl=1.6,fw=2.1"};
    link.identify();
    const auto serial = link.controller.identity().serial;

    ASSERT_EQ(link.controller.updateFirmware(newImage()), 0);
    EXPECT_EQ(link.host.statusText, "Restarting Tova in Boot Loader mode ...");
    EXPECT_TRUE(link.controller.fwProgrammingInProgress);
    EXPECT_FALSE(link.controller.isKeyboardConnected());
    EXPECT_EQ(link.controller.replyCountdown(), 10);

    link.ticks(1); // the boot-loader scan: identified, started, erased, programmed, finished
    link.controller.dispatchIncoming();
    EXPECT_TRUE(link.host.events.contains("bootLoaderIdentified"));
    EXPECT_TRUE(link.host.events.contains("erasing"));
    EXPECT_TRUE(link.host.events.contains("hideDoNotDisconnect"));
    EXPECT_EQ(link.host.statusText, "TOVA SUCCESSFULLY UPGRADED\nDisconnect USB cable");
    expectBox(link, kSuccessText);
    EXPECT_EQ(link.host.storedResetSerial, serial);
    EXPECT_FALSE(link.controller.fwProgrammingInProgress);
    EXPECT_FALSE(link.controller.firmwareFileChecked);

    // Progress every 256 bytes, up to the whole image.
    const int length = int(newImage().size());
    ASSERT_FALSE(link.host.programmed.empty());
    for (int sent : link.host.programmed)
        EXPECT_TRUE(sent % 256 == 0 || sent == length) << sent;
    EXPECT_EQ(link.host.programmed.back(), length);

    link.ticks(2); // back in normal mode: the new version, and the upgrade's factory reset is due
    EXPECT_TRUE(link.controller.isKeyboardConnected());
    EXPECT_FLOAT_EQ(link.controller.identity().firmwareVersion, kNewVersion);
    EXPECT_EQ(link.host.storedResetSerial, "NoSerial");
}

TEST(FirmwareProgramming, ImagesAreSentInBlocksOf128BytesThenFinished)
{
    struct Case
    {
        size_t length;
        std::vector<int> blockWords;
        std::vector<int> progress;
    };
    const Case cases[] = {
        {128, {32}, {}},    {256, {32, 32}, {256}},         {384, {32, 32, 32}, {256}},
        {132, {32, 1}, {}}, {260, {32, 32, 1}, {256, 260}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.length << " bytes");
        Link link({"ZAN BL,bl=1.6"}, Link::Delivery::Manual);
        link.controller.tick(); // the boot-loader scan
        link.settle();
        ASSERT_TRUE(link.controller.isBootLoaderConnected());

        auto image = newImage();
        image.resize(c.length);
        const int before = link.controller.requestCount();
        ASSERT_EQ(link.controller.updateFirmware(image), 0); // no restart: straight to the start
        const auto sent = runRecording(link, before);

        std::vector<uint8_t> commands;
        std::vector<int> words;
        for (const auto& r : sent)
        {
            commands.push_back(commandOf(r));
            if (commandOf(r) == uint8_t(sysex::Command::ProgramBlock))
                words.push_back(r[size_t(sysex::kCommandOffset) + 1]);
        }
        std::vector<uint8_t> expected{0x01, 0x04};
        expected.insert(expected.end(), c.blockWords.size(), 0x05);
        expected.push_back(0x06);
        EXPECT_EQ(commands, expected);
        EXPECT_EQ(words, c.blockWords);
        EXPECT_EQ(link.host.programmed, c.progress);
        // So short an image is no firmware: the keyboard's verification refuses it.
        expectBox(link, failureText(12));
        EXPECT_TRUE(link.controller.isBootLoaderConnected());
    }
}

TEST(FirmwareProgramming, AKeyboardAlreadyInItsBootLoaderIsProgrammedWithoutARestart)
{
    for (const char* bl : {"1.4", "1.6"})
    {
        SCOPED_TRACE(bl);
        Link link{juce::String("ZAN BL,bl=" + juce::String(bl)).toRawUTF8()};
        link.controller.tick();
        link.settle();
        ASSERT_TRUE(link.controller.isBootLoaderConnected());
        link.host.events.clear();

        ASSERT_EQ(link.controller.updateFirmware(newImage(juce::String(bl).getFloatValue())), 0);
        EXPECT_NE(commandOf(link.controller.lastRequest), uint8_t(sysex::Command::RestartBootLoader));
        link.settle();
        expectBox(link, kSuccessText);
        link.ticks(2);
        EXPECT_TRUE(link.controller.isKeyboardConnected());
        EXPECT_FLOAT_EQ(link.controller.identity().firmwareVersion, kNewVersion);
    }
}

TEST(FirmwareProgramming, WithoutAKeyboardNothingIsSent)
{
    Link link{};
    EXPECT_EQ(link.controller.updateFirmware(newImage()), 17);
    EXPECT_EQ(link.controller.requestCount(), 0);
    EXPECT_FALSE(link.controller.fwProgrammingInProgress);
    EXPECT_FALSE(link.controller.firmwareFileChecked);
    EXPECT_EQ(link.controller.startBootLoader(), 17);
}

TEST(FirmwareProgramming, AnAcknowledgeAfterItsStepTimedOutIsIgnored)
{
    Link link({"ZAN BL,bl=1.6"}, Link::Delivery::Manual);
    link.controller.tick();
    link.settle();
    ASSERT_EQ(link.controller.updateFirmware(newImage()), 0);
    link.sims->deliverPending(); // the start is acknowledged: the erase goes out
    link.controller.waitForIncoming(0);
    link.controller.dispatchIncoming();
    ASSERT_EQ(commandOf(link.controller.lastRequest), uint8_t(sysex::Command::EraseFlash));

    // The erase is given 10 ticks; its acknowledge is held back until they have passed.
    for (int i = 0; i < 9; ++i)
        link.controller.tick();
    EXPECT_TRUE(link.controller.fwProgrammingInProgress);
    link.controller.tick();
    EXPECT_FALSE(link.controller.fwProgrammingInProgress);
    expectBox(link, failureText(999));

    const int sent = link.controller.requestCount();
    link.settle(); // the late acknowledge: no block follows, nothing more is reported
    link.controller.dispatchIncoming();
    EXPECT_EQ(link.controller.requestCount(), sent);
    EXPECT_EQ(link.host.messageBoxes.size(), 1u);
    EXPECT_FALSE(link.controller.replyArmed());

    // The keyboard stayed in its boot loader and a new update runs through.
    EXPECT_TRUE(link.controller.isBootLoaderConnected());
    link.host.messageBoxes.clear();
    ASSERT_EQ(link.controller.updateFirmware(newImage()), 0);
    link.settle();
    expectBox(link, kSuccessText);
}

// Every step cut short: the right message, nothing left waiting, the keyboard unchanged or in
// its boot loader, and a second update completes. A 48 900-byte image is 383 blocks: the
// session's steps are the start (1), the erase (2), the blocks (3-385) and the finish (386).
TEST(FirmwareProgramming, InterruptionsAtEveryStepEndCleanlyAndASecondUpdateCompletes)
{
    enum class Where
    {
        Restart, // the keyboard is unplugged while it restarts
        Skipped, // the restart does not take: the keyboard comes back running its firmware
        Fault,   // a programming fault of the simulated keyboard
    };
    struct Case
    {
        const char* what;
        Where where;
        const char* fault;
        int code; // -1: any failure
    };
    const Case cases[] = {
        {"unplugged at the restart", Where::Restart, "", 999},
        {"back running its firmware after the restart", Where::Skipped, "blskip=1", 10},
        {"error at start", Where::Fault, "blerror=1/7", 7},
        {"error at erase", Where::Fault, "blerror=2/6", 6},
        {"error at first block", Where::Fault, "blerror=3/4", 4},
        {"error at middle block", Where::Fault, "blerror=194/7", 7},
        {"error at last block", Where::Fault, "blerror=385/7", 7},
        {"error at finish", Where::Fault, "blerror=386/12", 12},
        {"lost ack at start", Where::Fault, "bldrop=1", 999},
        {"lost ack at erase", Where::Fault, "bldrop=2", 999},
        {"lost ack at first block", Where::Fault, "bldrop=3", 999},
        {"lost ack at middle block", Where::Fault, "bldrop=194", 999},
        {"lost ack at last block", Where::Fault, "bldrop=385", 999},
        {"lost ack at finish", Where::Fault, "bldrop=386", -1}, // programmed, but unconfirmed
        {"unplugged at first block", Where::Fault, "blunplug=1", 17},
        {"unplugged at middle block", Where::Fault, "blunplug=192", 17},
        {"unplugged at last block", Where::Fault, "blunplug=383", 17},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::String description = "Tova37,bl=1.6,fw=2.1";
        if (*c.fault != 0)
            description << "," << c.fault;
        Link link{description.toRawUTF8()};
        link.identify();

        ASSERT_EQ(link.controller.updateFirmware(newImage()), 0);
        if (c.where == Where::Restart)
            link.sims->unplug(0);
        link.settle();
        for (int i = 0; i < 14 && link.controller.fwProgrammingInProgress; ++i)
            link.ticks(1);
        link.controller.dispatchIncoming();

        ASSERT_EQ(link.host.messageBoxes.size(), 1u);
        const auto& text = link.host.messageBoxes[0].text;
        if (c.code >= 0)
            EXPECT_TRUE(text.startsWith(failureText(c.code))) << text;
        else
            EXPECT_TRUE(text.startsWith("ERROR WHILE UPGRADING DEVICE\n\n")) << text;
        EXPECT_TRUE(link.host.statusText.startsWith("ERROR WHILE UPGRADING TOVA"));
        EXPECT_FALSE(link.controller.fwProgrammingInProgress);
        EXPECT_FALSE(link.controller.firmwareFileChecked);
        EXPECT_FALSE(link.controller.replyArmed());
        EXPECT_EQ(link.host.storedResetSerial, "NoSerial");

        if (link.sims->keyboard(0).inBootLoader() == false && c.code >= 0 && c.where == Where::Fault &&
            c.code != 17)
            ADD_FAILURE() << "the keyboard should be in its boot loader";
        if (c.code == 17 || c.where == Where::Restart)
            link.sims->replug(0);
        runUntilIdentified(link);
        link.ticks(2);
        ASSERT_TRUE(link.controller.isKeyboardConnected() || link.controller.isBootLoaderConnected());
        if (c.where != Where::Fault)
        {
            EXPECT_FLOAT_EQ(link.controller.identity().firmwareVersion, 2.1f); // unchanged
        }

        ASSERT_NO_FATAL_FAILURE(expectUpdateCompletes(link));
    }
}

// With a second keyboard beside it, the one being updated still goes through its boot loader and
// comes back: its port turning into the boot loader's is no change of keyboards.
TEST(FirmwareProgramming, UpdatesOneOfTwoKeyboards)
{
    Link link{"Tova37,bl=1.6,fw=2.1", "Tova25,bl=1.6,fw=2.1"};
    link.identify();
    ASSERT_EQ(link.host.chooserCount, 2);
    const auto serial = link.controller.identity().serial;

    ASSERT_EQ(link.controller.updateFirmware(newImage()), 0);
    link.settle();
    for (int i = 0; i < 8 && link.host.messageBoxes.empty(); ++i)
        link.ticks(1);
    expectBox(link, kSuccessText);
    EXPECT_EQ(link.host.storedResetSerial, serial);
    const auto& updated = link.sims->keyboard(0).serial() == serial ? link.keyboard(0) : link.keyboard(1);
    EXPECT_FALSE(updated.inBootLoader());
}

} // namespace tova::test
