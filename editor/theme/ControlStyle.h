#pragma once

#include "TuvoLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*  Setting up the window's labels, buttons and choice boxes the same way everywhere: each gets its
    component ID (how tests and tools find it), its text, font, colours and tooltip.
    Message thread.
*/
namespace tuvo::ui
{
/** A label's ID, text, font, text colour (on no background) and justification. */
void styleLabel (juce::Label& label, const juce::String& componentId, const juce::String& text, juce::Font font,
                 juce::Colour textColour, juce::Justification justification);

/** A text button's ID, style, tooltip and click. */
void styleButton (juce::TextButton& button, const juce::String& componentId, ButtonStyle style, const juce::String& tooltip,
                  std::function<void()> onClick);

/** A choice box's ID and colours: a card-coloured field with a lime arrow. */
void styleComboBox (juce::ComboBox& box, const juce::String& componentId);

/** Sets a button's text unless it already says it (no repaint then). */
void setButtonText (juce::Button& button, const juce::String& text);
/** A button's fill and text colours, overriding its style's. */
void setButtonColours (juce::Button& button, juce::Colour fill, juce::Colour text);
/** Back to its style's colours. */
void removeButtonColours (juce::Button& button);
} // namespace tuvo::ui
