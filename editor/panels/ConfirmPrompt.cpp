/*
 * Asks a yes-or-no question on a card drawn over a dimmed fill of the prompt's whole area, with a
 * cancel and a confirm button. The prompt takes whatever bounds its parent gives it, the card is
 * centred in them, and both buttons sit at the card's bottom right. Confirm runs onConfirm;
 * Cancel, Return and Escape all go through cancel, which runs onCancel when it is set.
 */
#include "ConfirmPrompt.h"

#include "PanelFrame.h"

#include "editor/Layout.h"
#include "editor/theme/Theme.h"
#include "editor/theme/TuvoLookAndFeel.h"

namespace tuvo::ui
{
namespace
{
namespace colour = theme::colour;
namespace font = theme::font;

using namespace layout::promptPart;
} // namespace

juce::String deleteAllChordsQuestion (int count)
{
    // Only a count of exactly 1 is singular; 0 reads "Delete all 0 learned chords?".
    return count == 1 ? juce::String ("Delete 1 learned chord?")
                      : "Delete all " + juce::String (count) + " learned chords?";
}

ConfirmPrompt::ConfirmPrompt (const juce::String& questionText, const juce::String& detailText, const juce::String& action)
    : question (questionText),
      detail (detailText),
      confirmButton (action)
{
    setComponentID ("confirmPrompt");
    setOpaque (false);
    // Without keyboard focus, keyPressed would not see Return and Escape.
    setWantsKeyboardFocus (true);

    // The safe answer looks like the one to take, and is the one Return takes.
    TuvoLookAndFeel::setStyle (cancelButton, ButtonStyle::accent);
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (cancelButton);

    TuvoLookAndFeel::setStyle (confirmButton, ButtonStyle::warning);
    confirmButton.onClick = [this] { if (onConfirm) onConfirm(); };
    addAndMakeVisible (confirmButton);
}

juce::Rectangle<int> ConfirmPrompt::cardBounds() const
{
    return getLocalBounds().withSizeKeepingCentre (cardWidth, cardHeight);
}

void ConfirmPrompt::resized()
{
    const auto card = cardBounds();
    // Both buttons sit margin above the card's bottom: confirm against the right edge, cancel
    // buttonGap to its left.
    const int y = card.getBottom() - margin - buttonHeight;
    confirmButton.setBounds (card.getRight() - margin - buttonWidth, y, buttonWidth, buttonHeight);
    cancelButton.setBounds (confirmButton.getX() - buttonGap - buttonWidth, y, buttonWidth, buttonHeight);
}

void ConfirmPrompt::paint (juce::Graphics& g)
{
    // The window behind, dimmed: still there, out of reach.
    g.fillAll (colour::bg.withAlpha (0.78f));

    const auto card = cardBounds();
    {
        // The saved state comes back at the block's end, so the moved origin applies only to the
        // frame.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (card.getPosition());
        paintPanelFrame (g, card.withZeroOrigin());
    }

    g.setColour (colour::text);
    g.setFont (font::outfit (font::bold, 16.0f, 0.0f));
    g.drawText (question, card.getX() + margin, card.getY() + questionTop, card.getWidth() - 2 * margin, questionHeight,
                juce::Justification::centredLeft, true);

    // The detail wraps at the card's width, line by line as it reads.
    juce::AttributedString text;
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (2.0f);
    text.append (detail, font::outfit (font::regular, 11.5f, 0.0f), colour::textBody);
    juce::TextLayout layout;
    // The layout's width is the card's inner width; its height follows from how many lines the
    // detail wraps into.
    layout.createLayout (text, (float) (card.getWidth() - 2 * margin));
    layout.draw (g, juce::Rectangle<float> ((float) (card.getX() + margin), (float) (card.getY() + detailTop), layout.getWidth(), layout.getHeight()));
}

bool ConfirmPrompt::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey || key == juce::KeyPress::returnKey)
    {
        cancel();
        return true;
    }

    // Other keys return false, so they pass on to other key listeners.
    return false;
}

void ConfirmPrompt::cancel()
{
    if (onCancel)
        onCancel();
}
} // namespace tuvo::ui
