// The device tests run on a JUCE message thread of their own: the controller's timers and async
// updates are driven by the tests directly, but JUCE objects still need the message manager.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
