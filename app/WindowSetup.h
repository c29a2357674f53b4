#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tuvo
{
/** Hides every text button labelled "Options" among the direct children of the window.
    JUCE's standalone window adds one that opens its own settings dialog and state
    commands; the editor's settings panel takes its place. Returns how many were hidden.
    Message thread. */
int hideOptionsButtons (juce::Component& window);
} // namespace tuvo
