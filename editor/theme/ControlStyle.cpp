/*
 * Free helpers give labels, text buttons and combo boxes their component ID, text, font, colours,
 * style, tooltip and click handler in one call. The last three adjust a button's text and colours
 * after setup, on top of the style that TuvoLookAndFeel paints from.
 */
#include "ControlStyle.h"

#include "Theme.h"

namespace tuvo::ui
{
void styleLabel (juce::Label& label, const juce::String& componentId, const juce::String& text, juce::Font font,
                 juce::Colour textColour, juce::Justification justification)
{
    label.setComponentID (componentId);
    // dontSendNotification keeps setup from firing the label's change listeners.
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, textColour);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setJustificationType (justification);
}

void styleButton (juce::TextButton& button, const juce::String& componentId, ButtonStyle style, const juce::String& tooltip,
                  std::function<void()> onClick)
{
    button.setComponentID (componentId);
    // The style is only stored on the button as a property; the look-and-feel reads it back each
    // time it paints.
    TuvoLookAndFeel::setStyle (button, style);
    button.setTooltip (tooltip);
    // Replaces any earlier click handler.
    button.onClick = std::move (onClick);
}

void styleComboBox (juce::ComboBox& box, const juce::String& componentId)
{
    namespace colour = theme::colour;
    box.setComponentID (componentId);
    box.setColour (juce::ComboBox::backgroundColourId, colour::card);
    box.setColour (juce::ComboBox::textColourId, colour::text);
    box.setColour (juce::ComboBox::outlineColourId, colour::border);
    box.setColour (juce::ComboBox::arrowColourId, colour::lime);
    box.setColour (juce::ComboBox::focusedOutlineColourId, colour::lime);
}

void setButtonText (juce::Button& button, const juce::String& text)
{
    // The texts are compared first, so an unchanged text leaves the button untouched.
    if (button.getButtonText() != text)
        button.setButtonText (text);
}

void setButtonColours (juce::Button& button, juce::Colour fill, juce::Colour text)
{
    // The look-and-feel checks isColourSpecified for these ids, so colours set here win over the
    // style's.
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::textColourOffId, text);
}

void removeButtonColours (juce::Button& button)
{
    // With the ids removed, isColourSpecified is false again and the style's colours return.
    button.removeColour (juce::TextButton::buttonColourId);
    button.removeColour (juce::TextButton::textColourOffId);
}
} // namespace tuvo::ui
