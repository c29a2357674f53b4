#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test binary runs with JUCE's runtime (message manager, timers) set up,
// as a host or the standalone app would have it.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return RUN_ALL_TESTS();
}
