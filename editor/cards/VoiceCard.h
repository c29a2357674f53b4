#pragma once

#include "LevelBar.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/*  One voice card's controls and its per-tick update: the interval three ways (knob,
    signed number, musical name), the mute switch and the voice's level meter. The
    editor builds the cards (setupVoiceUI) and paints their backgrounds; the update
    below decides what changed, so the editor repaints only that.
*/
namespace tuvo::ui
{
struct VoiceUI
{
    juce::Label nameLabel;
    juce::Slider knob;
    juce::Label intervalLabel;
    juce::Label intervalNameLabel;
    juce::ToggleButton muteButton { "MUTE" };
    LevelBar meter;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> intervalAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> muteAttachment;

    bool live = false;
    int shownInterval = 0;
    float displayPos = 0.5f;
    bool animating = false;
    int flashTicks = 0;

    VoiceUI();
};

/** What one card update asks the editor to repaint. */
struct CardChanges
{
    bool card = false;  // the card area (flash starts or ends)
    bool knob = false;  // the knob (a glide step)
    bool meter = false; // the level meter
    bool liveChanged = false;
};

/** One tick of a card: reads the rounded interval, the mute and the voice's level,
    flashes and glides the knob on an interval change (no glide while `knobHeld`, the
    mouse holding the knob), sets the number and name texts and colours, advances the
    meter. Message thread. */
CardChanges updateVoiceCard (VoiceUI& card, float rawInterval, float rawMute, float voiceLevel, bool knobHeld);

/** "+7", "0", "-12". */
juce::String intervalText (int interval);
/** "minor 3rd up", "octave + 5th up", "2 octaves down", "unison", or "muted". */
juce::String intervalDescription (int interval, bool muted);
} // namespace tuvo::ui
