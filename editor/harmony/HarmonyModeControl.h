#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace tuvo::ui
{
/*  The harmony mode in the mix row: a switch between "INTERVALS" (each voice moves the
    input by its interval) and "SCALE" (each voice sings the scale note its interval
    names), and the key and scale, all attached to their parameters. The key and the
    scale can be set in either mode; in Intervals mode they are shown dimmed, since they
    change nothing then. Message thread.
*/
class HarmonyModeControl final : public juce::Component
{
public:
    explicit HarmonyModeControl (juce::AudioProcessorValueTreeState& parameters);
    ~HarmonyModeControl() override;

    /** One tick: the switch's text and the dimming as the mode stands (a host or a
        preset may have changed it). */
    void update();

    void resized() override;

private:
    juce::Rectangle<int> local (juce::Rectangle<int> inWindow) const { return inWindow - getPosition(); }

    juce::TextButton modeButton;
    juce::ComboBox keyBox, scaleBox;
    std::optional<bool> shownScale;

    // After their controls, so that they go first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> modeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> keyAttachment, scaleAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonyModeControl)
};
} // namespace tuvo::ui
