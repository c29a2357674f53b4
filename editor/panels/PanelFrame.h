#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tuvo::ui
{
/** The overlay panels' card: the panel's whole area filled raised with rounded corners
    (12) and a one-pixel outline. */
void paintPanelFrame (juce::Graphics& g, juce::Rectangle<int> bounds);
} // namespace tuvo::ui
