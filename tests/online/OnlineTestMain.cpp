// The online tests run on a JUCE message thread of their own: download results are handed over
// through it, and the tests step it by hand.
#include "OnlineTestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    tova::test::demoFolder().deleteRecursively();
    return failed;
}
