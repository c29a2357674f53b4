#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tuvo::ui
{
/*  A question asked inside the window before something that cannot be undone: the
    window dims, and a card in its middle asks it, with Cancel (the default: Return and
    Escape both cancel) and the action's own button. Nothing else in the window can be
    clicked while it is up. Message thread.
*/
class ConfirmPrompt final : public juce::Component
{
public:
    /** `question` is the card's title, `detail` a line under it, `action` the text of
        the button that goes ahead. */
    ConfirmPrompt (const juce::String& question, const juce::String& detail, const juce::String& action);

    /** Run by the action's button. */
    std::function<void()> onConfirm;
    /** Run by Cancel, Return and Escape. */
    std::function<void()> onCancel;

    /** The card, centred in the prompt's bounds. */
    juce::Rectangle<int> cardBounds() const;

    const juce::String& getQuestion() const noexcept { return question; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::TextButton& getConfirmButton() noexcept { return confirmButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void cancel();

    const juce::String question, detail;
    juce::TextButton cancelButton { "Cancel" };
    juce::TextButton confirmButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmPrompt)
};

/** "Delete all 9 learned chords?", or "Delete 1 learned chord?". */
juce::String deleteAllChordsQuestion (int count);
} // namespace tuvo::ui
