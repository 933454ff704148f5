// The window's tests run on a JUCE message thread of their own: the controller's ticks, replies
// and the panels' timers are driven by the tests directly, but components need the message
// manager and a display.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
