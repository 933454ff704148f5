// The keyboard count changes (a second keyboard plugged in, one of two unplugged): whatever was
// running ends as for an unplugged keyboard, and until the keyboard now in use identifies itself
// the link holds no keyboard, so nothing goes out with the previous keyboard's device byte or
// register numbers.

#include "LinkFixture.h"

namespace tova::test
{

namespace
{
enum class Phase
{
    Identifying,
    Reading,
    Writing
};
} // namespace

TEST(KeyboardSwitch, CountChangeEndsTheTransferAndWaitsForTheNextKeyboardsIdentity)
{
    struct Case
    {
        const char* what;
        bool countUp;
        Phase phase;
    };
    const Case cases[] = {
        {"count up while identifying", true, Phase::Identifying},
        {"count up while reading", true, Phase::Reading},
        {"count up while writing", true, Phase::Writing},
        {"count down while identifying", false, Phase::Identifying},
        {"count down while reading", false, Phase::Reading},
        {"count down while writing", false, Phase::Writing},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Keyboard 0 is listed first whenever it is plugged in. Up: keyboard 1 is in use and
        // keyboard 0 arrives; down: keyboard 0 is in use and goes away.
        Link link({"Tova37", "Tova Air 25 BLE,bl=1.6,fw=2.0"}, Link::Delivery::Manual);
        auto& controller = link.controller;
        if (c.countUp)
            link.sims->unplug(0);
        link.identify();
        const int previous = c.countUp ? 1 : 0, next = c.countUp ? 0 : 1;
        ASSERT_EQ(controller.identity().serial, link.keyboard(previous).serial());
        const auto& oldMap = controller.map();
        const int reg = oldMap.regMidiConfig;
        link.ticks(1); // a boot-loader tick: the next one looks for keyboards

        // The operation is left waiting for its reply.
        switch (c.phase)
        {
        case Phase::Identifying:
            controller.resetConnection(false);
            controller.connectNow();
            controller.tick(); // a boot-loader tick again; the identity reply still waits
            break;
        case Phase::Reading:
            controller.startReadQueue({reg, oldMap.regNoiseFloor});
            break;
        case Phase::Writing:
            link.host.valuesToWrite[reg] = {0x12};
            controller.startWriteQueue({reg});
            break;
        }
        ASSERT_EQ(link.sims->pendingCount(), 1);

        if (c.countUp)
            link.sims->replug(0);
        else
            link.sims->unplug(0);
        link.keyboard(next).faults.dropReplies = 1; // the next keyboard's identity is lost
        link.host.finishes.clear();
        controller.tick(); // the keyboard tick that sees the new count, before any reply arrives
        link.settle();

        EXPECT_FALSE(controller.isKeyboardConnected());
        EXPECT_EQ(controller.identity().serial, DeviceIdentity{}.serial);
        EXPECT_EQ(controller.map().registerCount, buildRegisterMap(DeviceIdentity{}).registerCount);
        EXPECT_FALSE(controller.isBusy() || controller.readingBack());
        if (c.phase != Phase::Identifying)
        {
            ASSERT_EQ(link.host.finishes.size(), 1u);
            EXPECT_EQ(link.host.finishes[0].code, 17);
            EXPECT_EQ(link.host.finishes[0].kind,
                      c.phase == Phase::Reading ? TransferKind::Read : TransferKind::Write);
        }

        // The identity request is repeated like any unanswered one, and the keyboard now in use
        // answers it.
        link.ticks(2);
        ASSERT_TRUE(controller.isKeyboardConnected());
        EXPECT_EQ(controller.identity().serial, link.keyboard(next).serial());
        EXPECT_EQ(controller.deviceByte, link.keyboard(next).deviceByte());

        // Every later request uses its device byte and its map.
        const auto& map = controller.map();
        const int midiConfig = map.regMidiConfig;
        link.host.valuesToWrite[midiConfig] = {0x21};
        controller.startWriteQueue({midiConfig});
        link.settle();
        EXPECT_EQ(link.keyboard(next).registerWords(midiConfig), std::vector<uint32_t>{0x21});
        controller.startReadQueue({map.regNoiseFloor});
        link.settle();
        EXPECT_EQ(controller.lastRequest,
                  sysex::buildReadRegister({map, controller.deviceByte}, map.regNoiseFloor).bytes);
        EXPECT_EQ(controller.registerImage[size_t(map.regNoiseFloor)][0],
                  link.keyboard(next).registerWords(map.regNoiseFloor)[0]);

        // A later unplug finds nothing running: no false box.
        const auto boxes = link.host.messageBoxes.size();
        link.sims->unplug(next);
        link.ticks(4);
        EXPECT_EQ(link.host.messageBoxes.size(), boxes);
    }
}

} // namespace tova::test
