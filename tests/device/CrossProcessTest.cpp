// The same dialogue across a process boundary: tova-sim plugged into the virtual MIDI bus, the
// controller listening on it. Waits are bounded polls on the link's state, never fixed sleeps.

#include "RecordingHost.h"
#include "device/MidiBusHost.h"
#include "device/MidiController.h"

#include <gtest/gtest.h>

namespace tova::test
{

namespace
{
// Holds one controller whose MIDI ports come from a virtual bus host on a temporary socket, with
// tova-sim started as a child process to act as the keyboard. Members are built in declaration
// order, so socketFile exists before bus reads its path, and controller exists before host takes a
// reference to it.
struct BusLink
{
    juce::TemporaryFile socketFile{".sock"};
    std::shared_ptr<MidiBusHost> bus = std::make_shared<MidiBusHost>(socketFile.getFile().getFullPathName());
    MidiController controller;
    RecordingHost host{controller};
    juce::ChildProcess keyboard;

    BusLink()
    {
        // Identifying does not start a full read on its own, so the test can start one itself and
        // count exactly what it receives.
        controller.readAllOnIdentify = false;
        controller.setPortBackend(bus);
    }

    ~BusLink()
    {
        // The destructor body runs before any member is destroyed, so the controller lets go of
        // the bus while the bus and the simulator still exist.
        controller.setPortBackend(nullptr);
        keyboard.kill();
    }

    bool plugIn(const juce::StringArray& simArguments)
    {
        // If the bus cannot listen on its socket, no simulator is launched and the caller sees
        // false.
        if (!bus->start())
            return false;
        juce::StringArray command{TOVA_SIM_BINARY, "--midi-bus", bus->socketPath()};
        command.addArray(simArguments);
        // Stream flags of 0 ask for none of the child's output streams.
        return keyboard.start(command, 0);
    }

    // Runs the link like the program's message loop would, until done() or ten seconds.
    template <typename Done> bool pumpUntil(Done done)
    {
        // The deadline is ten seconds on the high-resolution millisecond counter, checked once per
        // turn of the loop.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;
        while (!done())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;
            // Nothing here calls tick, so this stands in for the first keyboard scan: it connects
            // once the simulator's input shows on the bus, and only while no request has gone out,
            // so identification is asked at most once.
            if (!controller.isConnected() && !bus->inputNames().isEmpty() && controller.requestCount() == 0)
                controller.connectNow();
            // Waits at most 20 ms for input, then handles it on this thread, so a loop turn with
            // no message still gets back to the deadline check.
            if (controller.waitForIncoming(20))
                controller.dispatchIncoming();
        }
        return true;
    }
};
} // namespace

TEST(CrossProcess, ControllerReadsAndWritesTovaSimOverTheBus)
{
    BusLink link;
    ASSERT_TRUE(link.plugIn(
        {"--model", "Tova Air 37 USB", "--serial", "0000000100000002000000AB", "--latency-ms", "1"}));
    ASSERT_TRUE(link.pumpUntil([&] { return link.controller.isKeyboardConnected(); }));
    EXPECT_EQ(link.controller.modelName(), "Tova Air 37");
    EXPECT_EQ(link.controller.identity().serial, "0000000100000002000000AB");
    // The simulator was started as an Air 37, and the controller learned its device byte from the
    // identity reply.
    EXPECT_EQ(link.controller.deviceByte, 4);

    link.controller.readAllRegisters();
    ASSERT_TRUE(
        link.pumpUntil([&] { return link.host.fullReadsFinished == 1 || !link.host.messageBoxes.empty(); }));
    EXPECT_TRUE(link.host.messageBoxes.empty());
    // The comparison is of whole sequences, so every register must arrive, in the order of the
    // full register list.
    EXPECT_EQ(link.host.registersReceived, link.controller.fullRegisterList());

    const int reg = link.controller.map().regSmoothNoteTriggerTime;
    link.host.valuesToWrite[reg] = {120};
    link.controller.startWriteQueue({reg});
    ASSERT_TRUE(link.pumpUntil([&] { return !link.host.writeResults.empty(); }));
    EXPECT_EQ(link.host.writeResults.back(), std::make_pair(reg, 0));
    // Clearing the cached word means the read that follows can only show 120 if it came back from
    // the simulator.
    link.controller.registerImage[size_t(reg)][0] = 0;
    link.controller.startReadQueue({reg});
    ASSERT_TRUE(
        link.pumpUntil([&] { return !link.controller.readInProgress && link.controller.queueLength == -1; }));
    EXPECT_EQ(link.controller.registerImage[size_t(reg)][0], 120u);

    // Unplugging is closing the connection: the next keyboard scan notices.
    link.keyboard.kill();
    ASSERT_TRUE(link.pumpUntil([&] { return link.bus->inputNames().isEmpty(); }));
    // Ticks alternate between the boot-loader scan and the keyboard scan, so two ticks make sure a
    // keyboard scan runs and finds the port gone.
    link.controller.tick();
    link.controller.tick();
    EXPECT_FALSE(link.controller.isKeyboardConnected());
    // Losing the keyboard puts back the default identity, not just a disconnected flag.
    EXPECT_EQ(link.controller.identity(), DeviceIdentity{});
}

} // namespace tova::test
