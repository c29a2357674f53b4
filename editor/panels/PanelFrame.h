#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tuvo::ui
{
/** The overlay panels' card: a raised, rounded, outlined rectangle over the voice
    cards, with a title in its top-left corner. */
void paintPanelFrame (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title);
} // namespace tuvo::ui
