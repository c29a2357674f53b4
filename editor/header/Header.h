#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tuvo::ui
{
/*  The window's header: the logo, "VELMORA", "CHORDWELL" and the subtitle (which turns
    into the headphone warning while the app plays through a computer's speakers), the
    Rec button (standalone app only) and "Setup guides", over the divider. The owner
    answers the buttons (onRec, onSetupGuides). Message thread.
*/
class Header final : public juce::Component
{
public:
    /** With the Rec button in the standalone app; without it in a host. */
    explicit Header (bool withRecButton);

    std::function<void()> onRec, onSetupGuides;

    /** The Rec button's text and colours: idle, or recording for so many seconds. */
    void showRecording (bool recording, int elapsedSeconds);
    /** The headphone warning instead of the subtitle, or the subtitle again. */
    void showSpeakerWarning (bool speakers);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Image logo;
    juce::Label brandLabel, titleLabel, subtitleLabel;
    juce::TextButton setupGuidesButton { "Setup guides" };
    juce::TextButton recButton;
    const juce::String subtitleText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
} // namespace tuvo::ui
