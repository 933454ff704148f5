// Finding keyboards among the MIDI ports and identifying them.

#include "LinkFixture.h"
#include "ScriptedPorts.h"

namespace tova::test
{

// One simulated keyboard description and what identifying it must produce: key count, Air flag,
// the model name shown, and the register count of the map built for it.
struct ModelCase
{
    const char* simulated;
    int keyCount;
    bool isAir;
    const char* modelName;
    int registerCount;
};

TEST(Detection, IdentifiesEveryModelFamilyByItsPortName)
{
    // The 25-key rows show that versions change the outcome as well as the port name: with no
    // versions given it is named Tova25 with 79 registers, with bl=1.5 and fw=2.1 it is named Tova
    // with 79, and with bl=1.4 and fw=1.2 it is named Tova with 74.
    const ModelCase cases[] = {
        {"Tova37", 37, false, "Tova37", 103},
        {"Tova25", 25, false, "Tova25", 79},
        {"Tova Air 25 BLE,bl=1.6,fw=2.0", 25, true, "Tova Air 25", 75},
        {"Tova Air 37 USB", 37, true, "Tova Air 37", 100},
        {"Tova25,bl=1.5,fw=2.1", 25, false, "Tova", 79},
        {"Tova,bl=1.4,fw=1.2", 25, false, "Tova", 74},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.simulated);
        Link link{c.simulated};
        link.identify();
        const auto& id = link.controller.identity();
        EXPECT_EQ(id.keyCount, c.keyCount);
        EXPECT_EQ(id.isAir, c.isAir);
        EXPECT_FALSE(id.viaBle); // cleared by the reply: not through the Vexlink adapter
        EXPECT_EQ(link.controller.modelName(), c.modelName);
        EXPECT_EQ(link.controller.map().registerCount, c.registerCount);
        // The serial and device byte must equal the simulator's own, so they come from the reply
        // and not from the port name.
        EXPECT_EQ(id.serial, link.keyboard().serial());
        EXPECT_EQ(link.controller.deviceByte, link.keyboard().deviceByte());
        // Identifying triggers at least one refresh of the host.
        EXPECT_GE(link.host.refreshCount, 1);
    }
}

TEST(Detection, PortNameFlagsAndTheVexlinkAdapter)
{
    // viaBleBeforeReply is what the port name alone gives, and viaBleAfterReply is what remains
    // once the identity reply has been handled.
    struct Case
    {
        const char* port;
        uint8_t deviceByte;
        int keyCount;
        bool isAir, viaBleBeforeReply, viaBleAfterReply, viaVexlink;
    };
    // "Tova Air 37 BLE" is BLE until the reply clears it, while "USB BLE" is never BLE. Through
    // Vexlink the BLE flag stays set, device byte 2 gives a 37-key non-Air model, and byte 3 gives
    // a 25-key Air.
    const Case cases[] = {
        {"Tova Air 37 BLE", 4, 37, true, true, false, false},
        {"Tova Air 37 USB BLE", 4, 37, true, false, false, false},
        {"Tova 25", 1, 25, false, false, false, false},
        // Through the adapter the port name says nothing: the device byte gives the model.
        {"Vexlink", 2, 37, false, true, true, true},
        {"Vexlink MIDI 1", 3, 25, true, true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.port);
        auto ports = std::make_shared<ScriptedPorts>();
        ports->inputs = ports->outputs = {c.port};
        MidiController controller;
        RecordingHost host{controller};
        controller.readAllOnIdentify = false;
        controller.setPortBackend(ports);
        // A connect sends exactly one identify request, on port 0, before any reply.
        controller.connectNow();
        ASSERT_EQ(ports->sent.size(), 1u);
        EXPECT_EQ(ports->sent[0].second, sysex::buildIdentify().bytes);
        EXPECT_EQ(controller.identity().viaBle, c.viaBleBeforeReply);

        // The last argument is false, so this is a keyboard's reply; the boot-loader tests pass
        // true and expect boot-loader mode.
        ports->inject(0, identityReply(c.deviceByte, "1.6", "2.1", false));
        controller.dispatchIncoming();
        const auto& id = controller.identity();
        EXPECT_TRUE(controller.isKeyboardConnected());
        EXPECT_EQ(id.keyCount, c.keyCount);
        EXPECT_EQ(id.isAir, c.isAir);
        EXPECT_EQ(id.viaBle, c.viaBleAfterReply);
        EXPECT_EQ(id.viaVexlink, c.viaVexlink);
        EXPECT_EQ(controller.deviceByte, c.deviceByte);
        // The scripted backend is detached before the controller on the stack is destroyed.
        controller.setPortBackend(nullptr);
    }
}

TEST(Detection, BootLoaderPortIsFoundOnTheBootLoaderTick)
{
    // The boot loader is recognised with and without the " MIDI 1" suffix on its port name.
    for (const char* bootLoaderName : {"ZAN BL", "ZAN BL MIDI 1"})
    {
        SCOPED_TRACE(bootLoaderName);
        auto ports = std::make_shared<ScriptedPorts>();
        ports->inputs = ports->outputs = {"Tova37", bootLoaderName};
        MidiController controller;
        RecordingHost host{controller};
        controller.setPortBackend(ports);

        // Although Tova37 is listed, the keyboard scan sends nothing and opens no chooser once it
        // meets the boot loader's port.
        controller.connectNow(); // a keyboard scan: the boot loader's port ends it
        EXPECT_EQ(host.chooserCount, 0);
        EXPECT_TRUE(ports->sent.empty());

        controller.tick(); // the boot-loader scan
        // The boot-loader scan asks on port 1, which is the boot loader's index in the port list.
        ASSERT_EQ(ports->sent.size(), 1u);
        EXPECT_EQ(ports->sent[0].first, 1);
        ports->inject(1, identityReply(0, "1.6", "2.1", true));
        controller.dispatchIncoming();
        EXPECT_TRUE(controller.isBootLoaderConnected());
        EXPECT_FALSE(controller.isKeyboardConnected());
        EXPECT_TRUE(controller.identity().bootLoaderMode);
        // A boot loader starts firmware step 1 with device byte 0, and the controller treats it as
        // neither a keyboard nor a reason to rebuild the map.
        EXPECT_EQ(controller.fwStep, 1);
        EXPECT_EQ(controller.deviceByte, 0);
        EXPECT_EQ(host.identifiedCount, 0); // no map rebuild, no full read
        controller.setPortBackend(nullptr);
    }
}

TEST(Detection, SimulatedBootLoaderBesideAKeyboard)
{
    // Simulator 0 is the keyboard and simulator 1 the boot loader, listed in that order.
    Link link{"Tova37", "ZAN BL,bl=1.6,fw=2.1"};
    link.controller.connectNow(); // the keyboard scan stops at the boot loader's port
    link.settle();
    EXPECT_FALSE(link.controller.isConnected());
    EXPECT_EQ(link.host.chooserCount, 0);
    link.ticks(1); // the boot-loader scan
    EXPECT_TRUE(link.controller.isBootLoaderConnected());
    EXPECT_EQ(link.controller.identity().serial, link.keyboard(1).serial());
    EXPECT_EQ(link.controller.fwStep, 1);
    EXPECT_EQ(link.controller.deviceByte, 0);
    // One request in all: the keyboard scan sent nothing, and the boot-loader scan sent the single
    // identify.
    EXPECT_EQ(link.controller.requestCount(), 1);

    // The boot loader goes away (the keyboard restarts): its scan notices on its own tick.
    link.sims->unplug(1);
    // Two ticks make sure the boot-loader scan runs again and sees its port gone, which puts the
    // firmware step back to 0.
    link.ticks(2);
    EXPECT_FALSE(link.controller.isBootLoaderConnected());
    EXPECT_EQ(link.controller.fwStep, 0);
}

// Three inputs against two outputs: while the counts differ, no scan opens an input or sends
// anything.
TEST(Detection, NothingOpensWhileInputAndOutputCountsDisagree)
{
    auto ports = std::make_shared<ScriptedPorts>();
    ports->inputs = {"Tova37", "Tova25", "Tova Air 25 BLE"};
    ports->outputs = {"Tova37", "Tova25"};
    MidiController controller;
    RecordingHost host{controller};
    controller.setPortBackend(ports);
    controller.connectNow();
    // Four ticks cover two boot-loader scans and two keyboard scans.
    for (int i = 0; i < 4; ++i)
        controller.tick();
    EXPECT_EQ(ports->inputOpens, 0);
    EXPECT_TRUE(ports->sent.empty());
    controller.setPortBackend(nullptr);
}

TEST(Detection, UnansweredIdentityIsRepeatedTwoTicksLater)
{
    Link link{"Tova37"};
    link.controller.readAllOnIdentify = false;
    // The first identify request goes unanswered; the second gets its reply.
    link.keyboard().faults.dropReplies = 1;
    link.controller.connectNow();
    link.settle();
    EXPECT_FALSE(link.controller.isConnected());
    link.ticks(1); // boot-loader tick
    EXPECT_EQ(link.controller.requestCount(), 1);
    link.ticks(1); // keyboard tick: open again, ask again
    EXPECT_EQ(link.controller.requestCount(), 2);
    EXPECT_TRUE(link.controller.isKeyboardConnected());
}

TEST(Detection, ConnectedKeyboardIsNeitherReopenedNorAskedAgain)
{
    Link link{"Tova37"};
    link.identify();
    const int before = link.controller.requestCount();
    // Six ticks include three keyboard scans, and none of them re-sends the identify to a keyboard
    // that is already identified.
    link.ticks(6);
    EXPECT_EQ(link.controller.requestCount(), before);
    EXPECT_TRUE(link.controller.isKeyboardConnected());
}

TEST(Detection, TwoKeyboardsFillTheChooserAndTheChoiceConnectsTheOther)
{
    Link link{"Tova37", "Tova Air 25 BLE,bl=1.6,fw=2.0"};
    link.identify();
    // With two keyboards found, the chooser holds both, and the first one, index 0, is connected.
    EXPECT_EQ(link.host.chooserCount, 2);
    EXPECT_EQ(link.controller.selectedDevice, 0);
    EXPECT_EQ(link.controller.modelName(), "Tova37");

    // The user picks the second one: the device panel drops the connection, the next keyboard
    // tick opens the chosen pair.
    link.host.chosenKeyboard = 1;
    link.ticks(2);
    EXPECT_EQ(link.controller.modelName(), "Tova37"); // still connected: the choice waits
    // Only after the connection is dropped can the next keyboard scan open the chosen pair.
    link.controller.resetConnection(false);
    link.ticks(2);
    EXPECT_EQ(link.controller.selectedDevice, 1);
    EXPECT_TRUE(link.controller.isKeyboardConnected());
    EXPECT_EQ(link.controller.modelName(), "Tova Air 25");
    EXPECT_EQ(link.controller.identity().serial, link.keyboard(1).serial());
}

TEST(Detection, UnpluggingRestoresTheDefaultIdentity)
{
    Link link{"Tova Air 25 BLE,bl=1.6,fw=2.0"};
    link.identify();
    link.sims->unplug(0);
    // Two ticks reach the keyboard scan that finds no port.
    link.ticks(2);
    EXPECT_FALSE(link.controller.isConnected());
    EXPECT_FALSE(link.controller.isKeyboardConnected());
    EXPECT_EQ(link.controller.identity(), DeviceIdentity{});
    EXPECT_EQ(link.controller.identity().serial, "000000000000000000000000");
    EXPECT_EQ(link.controller.identity().keyCount, 37);

    // Plugging it back in, the next keyboard scan, two ticks later, identifies it again.
    link.sims->replug(0);
    link.ticks(2);
    EXPECT_TRUE(link.controller.isKeyboardConnected());
    EXPECT_EQ(link.controller.modelName(), "Tova Air 25");
}

TEST(Detection, RepliesFromOtherDevicesAreIgnored)
{
    auto ports = std::make_shared<ScriptedPorts>();
    ports->inputs = ports->outputs = {"Tova37"};
    MidiController controller;
    RecordingHost host{controller};
    controller.readAllOnIdentify = false;
    controller.setPortBackend(ports);
    controller.connectNow();
    ports->inject(0, identityReply(0xFF, "1.6", "2.1", false)); // 0xFF: never processed
    controller.dispatchIncoming();
    EXPECT_FALSE(controller.isConnected());
    // Once a reply from device byte 2 is accepted, that byte is the connected keyboard's.
    ports->inject(0, identityReply(2, "1.6", "2.1", false));
    controller.dispatchIncoming();
    EXPECT_TRUE(controller.isKeyboardConnected());

    // Now replies must come from device 2 (or the Bluetooth chip, 5).
    controller.readRegister(controller.map().regMidiConfig);
    // Builds the reply to the pending read from a given device: the word 0x123 packed into five
    // bytes, followed by their checksum.
    auto read = [&](uint8_t device)
    {
        std::vector<uint8_t> m{0xF0, 0x00, 0x20, 0x63, 0x0F, device, 0x47};
        uint8_t packed[5];
        packing::packWord(0x123, packed);
        m.insert(m.end(), packed, packed + 5);
        m.push_back(packing::checksum(packed, 5));
        m.push_back(0xF7);
        return m;
    };
    ports->inject(0, read(3));
    controller.dispatchIncoming();
    // A reply from device 3 leaves the read waiting; one from device 5 completes it and stores the
    // word.
    EXPECT_TRUE(controller.readInProgress);
    ports->inject(0, read(5));
    controller.dispatchIncoming();
    EXPECT_FALSE(controller.readInProgress);
    EXPECT_EQ(controller.registerImage[controller.map().regMidiConfig][0], 0x123u);
    controller.setPortBackend(nullptr);
}

TEST(Detection, CorruptedIdentityReplyIdentifiesNothing)
{
    ScriptedLink link({"Tova37"});
    link.controller.connectNow();
    auto corrupted = identityReply(2, "1.6", "2.1", false);
    corrupted.erase(corrupted.end() - 2); // the end byte one place early
    link.reply(corrupted);
    // A malformed reply leaves no identity, no rebuilt map and no refresh.
    EXPECT_FALSE(link.controller.isConnected());
    EXPECT_FALSE(link.controller.isKeyboardConnected());
    EXPECT_EQ(link.controller.identity().serial, DeviceIdentity{}.serial);
    EXPECT_EQ(link.host.identifiedCount, 0); // no map rebuilt for it
    EXPECT_EQ(link.host.refreshCount, 0);

    // Asked again on the next keyboard tick, the keyboard is identified.
    link.controller.tick();
    // The second tick is the keyboard scan, which sends the identify again, so two requests have
    // gone out.
    link.controller.tick();
    ASSERT_EQ(link.ports->sent.size(), 2u);
    link.reply(identityReply(2, "1.6", "2.1", false));
    EXPECT_TRUE(link.controller.isKeyboardConnected());
    EXPECT_EQ(link.controller.identity().serial, "0000000100000002000000AB");
    // The help page shows the keyboard's versions: it is fetched again after the refresh.
    EXPECT_EQ(link.host.events, juce::StringArray({"refresh", "helpPageNotLoaded"}));
}

TEST(Detection, WindowsXpUsesThePortsTheUserSelected)
{
    ScriptedLink link({"MIDI A", "MIDI B"}); // the names tell nothing there
    link.ports->outputs = {"Out 1", "Out 2", "Out 3"};
    link.controller.isWindowsXP = true;

    link.controller.tick(); // the selectors are empty: they are filled, nothing else
    EXPECT_EQ(link.host.xpInputs, link.ports->inputs);
    EXPECT_EQ(link.host.xpOutputs, link.ports->outputs);
    EXPECT_EQ(link.ports->inputOpens, 0);

    // The first input with the third output: index 0 is a choice, not a failure.
    link.host.xpInput = 0;
    link.host.xpOutput = 2;
    // The chosen output index 2 receives the identify, and input 0 is opened.
    link.controller.tick();
    ASSERT_EQ(link.ports->sent.size(), 1u);
    EXPECT_EQ(link.ports->sent[0].first, 2);
    EXPECT_EQ(link.ports->openInputs.count(0), 1u);

    link.reply(identityReply(3, "1.6", "2.1", false)); // device byte 3: an Air 25
    EXPECT_TRUE(link.controller.isKeyboardConnected());
    EXPECT_EQ(link.controller.identity().keyCount, 25);
    EXPECT_TRUE(link.controller.identity().isAir);
    EXPECT_EQ(link.controller.modelName(), "Tova Air 25");

    // No loss detection there: the chosen pair stays in use.
    link.ports->inputs.clear();
    link.ports->outputs.clear();
    // Even with both port lists emptied, two ticks send nothing new and the keyboard stays
    // connected.
    link.controller.tick();
    link.controller.tick();
    EXPECT_TRUE(link.controller.isKeyboardConnected());
    EXPECT_EQ(link.ports->sent.size(), 1u);
}

TEST(Detection, BootLoaderAnsweringDuringProgrammingIsASequenceError)
{
    ScriptedLink link({"ZAN BL"});
    auto& c = link.controller;
    // Puts the controller in the middle of a firmware update without running one, so the boot
    // loader's identity arrives out of sequence.
    c.fwStep = 3; // programming blocks
    c.fwProgrammingInProgress = c.firmwareFileChecked = true;
    c.tick(); // the boot-loader scan
    link.reply(identityReply(0, "1.6", "2.1", true));
    EXPECT_TRUE(c.isBootLoaderConnected());
    // The update is dropped, its checked image forgotten, the time-out flag set, and one error box
    // shown.
    EXPECT_FALSE(c.fwProgrammingInProgress);
    EXPECT_FALSE(c.firmwareFileChecked);
    EXPECT_TRUE(c.fwTimedOut);
    ASSERT_EQ(link.host.messageBoxes.size(), 1u);
    EXPECT_EQ(link.host.messageBoxes[0].title, "Tova Info");
    EXPECT_TRUE(link.host.messageBoxes[0].text.startsWith("ERROR WHILE UPGRADING DEVICE\n\n"));
    EXPECT_TRUE(link.host.messageBoxes[0].text.contains("Wrong command sequence"));
    EXPECT_TRUE(link.host.events.contains("hideDoNotDisconnect"));
}

TEST(Detection, LosingTheKeyboardEndsTheOperationBeforeTheConnectionIsReset)
{
    // Runs the loss once during a full read and once during a factory reset.
    for (const bool reset : {false, true})
    {
        SCOPED_TRACE(reset ? "factory reset" : "full read");
        Link link{"Tova37"};
        link.identify();
        auto& c = link.controller;
        if (reset)
        {
            // The reset loses the keyboard after its first request; the full read after its
            // second, so the queue is part-way through.
            link.keyboard().faults.unplugAfterRequests = 1;
            ASSERT_EQ(c.sendReset(), 0);
        }
        else
        {
            link.keyboard().faults.unplugAfterRequests = 2;
            c.readAllRegisters();
        }
        link.settle();
        // Only the events caused by the loss are recorded from here on.
        link.host.events.clear();
        link.ticks(2); // the keyboard tick finds no port

        // The operation hears of it (code 17) first; the armed reply time-out then expires,
        // which hides the overlay of anything else still waiting (a reset has no code-17 path).
        juce::StringArray expected;
        // For the read, the failure is reported first: overlay hidden and a read-error box naming
        // the register it was waiting on.
        if (!reset)
            expected.addArray(
                {"hide", "box Tova37 Param " + juce::String(c.currentRegister) + " read error"});
        expected.addArray({"connectionReset", "refresh", "hide"});
        EXPECT_EQ(link.host.events, expected);
        // Afterwards no reply is awaited, the transfer queue starts with its end marker, and the
        // queue length is -1.
        EXPECT_FALSE(c.replyArmed());
        EXPECT_EQ(c.transferQueue[0], MidiController::kQueueEnd);
        EXPECT_EQ(c.queueLength, -1);
    }
}

TEST(Detection, LosingTheKeyboardDuringAnUpdateReportsThatUpdate)
{
    struct Case
    {
        bool bluetooth;
        // Firmware hides both overlays before the reset and shows its box only afterwards;
        // Bluetooth reports, shows its box and ends before the reset.
        juce::StringArray events; // before the connection is reset
        const char* text;         // %s: the text of code 17
    };
    const Case cases[] = {
        {false,
         {"hide", "hideDoNotDisconnect"},
         "ERROR WHILE UPGRADING DEVICE\n\n%s\n\nDisconnect USB cable and try again"},
        {true,
         {"bluetoothStatus ERROR WHILE UPGRADING BLUETOOTH IC", "box Tova Info", "bluetoothUpdateEnded"},
         "ERROR WHILE UPGRADING BLUETOOTH IC\n\n%s\n\nPower OFF then ON and try again"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bluetooth ? "Bluetooth chip" : "firmware");
        Link link{"Tova37"};
        link.identify();
        auto& controller = link.controller;
        // The update flags are set directly, so only the loss path runs and no update is actually
        // driven.
        controller.btUpdateInProgress = c.bluetooth;
        controller.fwProgrammingInProgress = !c.bluetooth;
        link.sims->unplug(0);
        link.host.events.clear();
        link.ticks(2);
        controller.dispatchIncoming(); // the controller's own reports are shown asynchronously

        auto expected = c.events;
        expected.addArray({"connectionReset", "refresh"});
        if (!c.bluetooth)
            expected.add("box Tova Info");
        EXPECT_EQ(link.host.events, expected);
        ASSERT_EQ(link.host.messageBoxes.size(), 1u);
        // The Bluetooth result is an information box even when it reports a failure.
        EXPECT_EQ(link.host.messageBoxes[0].icon, c.bluetooth ? MessageIcon::Info : MessageIcon::Warning);
        // Both texts embed the error text of code 17 where %s stands.
        EXPECT_EQ(link.host.messageBoxes[0].text, juce::String(c.text).replace("%s", sysex::errorText(17)));
        EXPECT_TRUE(c.bluetooth ? controller.btTimedOut : controller.fwTimedOut);
        EXPECT_FALSE(controller.btUpdateInProgress || controller.fwProgrammingInProgress);
    }
}

TEST(Detection, ReportsOfTheirOwnDoNotNameTheDeviceByte)
{
    ScriptedLink link({"Tova37"});
    // The keyboard is identified with device byte 2.
    link.identify(2);
    // Before any further request, the keyboard's and the Bluetooth chip's own reports arrive.
    link.reply({0xF0, 0x00, 0x20, 0x63, 0x0F, 5, 0x5B, 0x00, 0xF7});
    link.reply({0xF0, 0x00, 0x20, 0x63, 0x0F, 5, 0x5E, 0x00, 0xF7}); // unknown reply code
    EXPECT_EQ(link.controller.deviceByte, 2);
    link.controller.readRegister(link.controller.map().regMidiConfig);
    ASSERT_EQ(link.ports->sent.size(), 2u);
    EXPECT_EQ(link.ports->sent[1].second[sysex::kDeviceByteOffset], 2);
}

TEST(Detection, BootLoaderIdentityLeadsWhereTheUpdateStands)
{
    struct Case
    {
        bool imageChecked;
        const char* bl;
        const char* event;
    };
    // With a checked image the boot loader's identity leads on to the update for both versions;
    // without one, bl 1.4 asks for the firmware-upgrade button and bl 1.5 asks for the device
    // type, naming the serial.
    const Case cases[] = {
        {true, "1.6", "bootLoaderIdentified"},
        {true, "1.4", "bootLoaderIdentified"},
        {false, "1.4", "pressFirmwareUpgradeButton"},
        {false, "1.5", "chooseDeviceType 0000000100000002000000AB"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "image " << c.imageChecked << ", bl " << c.bl);
        ScriptedLink link({"ZAN BL"});
        link.controller.firmwareFileChecked = c.imageChecked;
        link.controller.tick(); // the boot-loader scan
        link.reply(identityReply(0, c.bl, "2.1", true));
        // The step event follows the refresh and the help-page reload.
        EXPECT_EQ(link.host.events, juce::StringArray({"refresh", "helpPageNotLoaded", c.event}));
    }
}

} // namespace tova::test

namespace tova::test
{

TEST(Detection, StartingDetectionLooksForAKeyboardAtOnce)
{
    Link link{"Tova37"};
    link.controller.readAllOnIdentify = false;
    // Starting detection runs a keyboard scan at once, without waiting for a tick.
    link.controller.startDetection();
    link.settle(); // no tick has run
    EXPECT_TRUE(link.controller.isKeyboardConnected());
    EXPECT_EQ(link.controller.requestCount(), 1);
    // The first tick then looks for the boot loader, and the keyboard is not asked again.
    link.ticks(2);
    EXPECT_EQ(link.controller.requestCount(), 1);
}

} // namespace tova::test
