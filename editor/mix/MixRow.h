#pragma once

#include "editor/cards/LevelBar.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace tuvo::ui
{
/*  The mix row: the input meter and IN knob on the left, the dry/wet (or harmony level)
    slider with its label and the Hear-me switch in the middle, the OUT knob and output
    meter on the right, all attached to their parameters. Each tick moves the meters.
    Message thread.
*/
class MixRow final : public juce::Component
{
public:
    /** `popupParent`: where the knobs' value bubbles show (the whole window, so that
        they are not cut at the row's edge). */
    MixRow (juce::AudioProcessorValueTreeState& parameters, juce::Component& popupParent);
    ~MixRow() override;

    /** One tick: the meters towards the input and output levels (linear), and the label
        for the Hear-me switch as it stands (a host may have changed it). */
    void update (float inputLevel, float outputLevel);

    void resized() override;

private:
    void setUpGainKnob (juce::Slider& slider, juce::Label& label, const juce::String& id, const juce::String& text,
                        const juce::String& tooltip, juce::Component& popupParent);
    /** The Hear-me switch's colours and the slider's label for its state. */
    void syncHearMe();
    juce::Rectangle<int> local (juce::Rectangle<int> inWindow) const { return inWindow - getPosition(); }

    LevelBar inputMeter, outputMeter;
    juce::Slider inputGainSlider, outputGainSlider, dryWetSlider;
    juce::Label inputGainLabel, outputGainLabel, dryWetLabel;
    juce::TextButton hearMeButton { "Hear me" };
    std::optional<bool> shownHearMe; // what the label says

    // After their controls, so that they go first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> inputGainAttachment, outputGainAttachment,
        dryWetAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> hearMeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixRow)
};
} // namespace tuvo::ui
