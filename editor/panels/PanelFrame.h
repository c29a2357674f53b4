#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace tuvo::ui
{
/** The overlay panels' card: the panel's whole area filled raised with rounded corners
    (12) and a one-pixel outline. */
void paintPanelFrame (juce::Graphics& g, juce::Rectangle<int> bounds);

/** A panel's heading at its top left: the title (Outfit 700, 16) and under it a line
    (Outfit 400, 10.5) of the given width, muted unless a colour is given. */
void paintPanelHeading (juce::Graphics& g, const juce::String& title, const juce::String& line, int lineWidth,
                        std::optional<juce::Colour> lineColour = std::nullopt);
} // namespace tuvo::ui
