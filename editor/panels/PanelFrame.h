#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tuvo::ui
{
/** The overlay panels' card: the panel's whole area filled raised with rounded corners
    (12) and a one-pixel outline. */
void paintPanelFrame (juce::Graphics& g, juce::Rectangle<int> bounds);

/** A panel's heading at its top left: the title (Outfit 700, 16) and under it a muted
    line (Outfit 400, 10.5) of the given width. */
void paintPanelHeading (juce::Graphics& g, const juce::String& title, const juce::String& line, int lineWidth);
} // namespace tuvo::ui
