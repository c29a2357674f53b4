#pragma once

#include <juce_core/juce_core.h>

namespace tuvo::platform
{
/** Why the app cannot open a window, in one line; empty when it can. On Linux it opens
    and closes a connection to the X display the way JUCE will (DISPLAY, else ":0.0"),
    before JUCE tries and crashes without one. Message thread, before any window. */
juce::String displayProblem();
} // namespace tuvo::platform
