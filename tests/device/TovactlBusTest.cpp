// tovactl as the host of the virtual MIDI bus, with keyboards connecting while it starts.

#include "BusTestSupport.h"
#include "device/MidiBusDevice.h"

#include <gtest/gtest.h>

namespace tova::test
{

TEST(TovactlBus, PortsWaitsForKeyboardsThatAreStillAnnouncingThemselves)
{
    TempSocketPath socket;
    juce::ChildProcess tovactl;
    ASSERT_TRUE(
        tovactl.start(juce::StringArray{TOVACTL_BINARY, "--midi-bus", socket.path(), "--wait", "10", "ports"},
                      juce::ChildProcess::wantStdOut));

    std::unique_ptr<RawClient> slow;
    ASSERT_TRUE(eventually(
        [&]
        {
            slow = std::make_unique<RawClient>(socket.path());
            return slow->isOpen();
        }));
    MidiBusDevice quick("Tova37");
    ASSERT_TRUE(quick.connect(socket.path()));

    // A tovactl that listed as soon as the quick keyboard appeared would be done by now. The
    // slow one still has most of its time to announce itself.
    EXPECT_FALSE(tovactl.waitForProcessToFinish(1000));
    ASSERT_TRUE(slow->write(helloFrame("Tova25")));

    const auto output = tovactl.readAllProcessOutput();
    EXPECT_EQ(tovactl.getExitCode(), 0u);
    EXPECT_TRUE(output.contains("bus:\n"
                                "  in  0: Tova25\n"
                                "  in  1: Tova37\n"
                                "  out 0: Tova25\n"
                                "  out 1: Tova37\n"))
        << output;
}

} // namespace tova::test
