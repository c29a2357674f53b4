#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test binary runs with JUCE's runtime (message manager, timers) set up, as a
// host or the standalone app would have it, and with HOME and XDG_CONFIG_HOME in a
// temporary folder, so no test ever reads or writes the user's own files.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    tuvo::test::ScopedHome privateHome;
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return RUN_ALL_TESTS();
}
