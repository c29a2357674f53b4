#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>

// Every test binary runs with JUCE's runtime (message manager, timers) set up, as a
// host or the standalone app would have it, and with HOME and XDG_CONFIG_HOME in a
// temporary folder, so no test ever reads or writes the user's own files.
int main (int argc, char** argv)
{
    // JUCE loads the X11 libraries when a window first opens and unloads them at exit;
    // what their own caches hold would then look leaked to LeakSanitizer. Kept loaded,
    // the caches stay reachable, as they are in a running program.
    for (const char* library : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1",
                                 "libXrandr.so.2", "libXrender.so.1" })
        dlopen (library, RTLD_LAZY | RTLD_NODELETE);

    ::testing::InitGoogleTest (&argc, argv);
    tuvo::test::ScopedHome privateHome;
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return RUN_ALL_TESTS();
}
