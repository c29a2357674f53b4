#pragma once

#include "LevelBar.h"

#include "editor/status/StatusReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/*  One voice card (A to D): its background and letter badge, the interval three ways
    (knob, signed number, musical name), the mute switch and the voice's level meter,
    with the knob and switch attached to the voice's parameters. Each tick it updates
    itself from the voice's reading: an interval change flashes the card and glides the
    knob; it repaints only what changed. Message thread.
*/
namespace tuvo::ui
{
/** What one card update repainted. */
struct CardChanges
{
    bool card = false;  // the card (its flash starts or ends)
    bool knob = false;  // the knob (a glide step)
    bool meter = false; // the level meter
    bool liveChanged = false;
};

class VoiceCard final : public juce::Component
{
public:
    /** Card `index` (0 for A .. 3 for D), with component ID "card-A" .. "card-D"; its
        parts are "name", "knob", "interval", "intervalName", "mute" and "meter". */
    explicit VoiceCard (int index);
    ~VoiceCard() override;

    /** Binds the knob and the mute switch to the voice's parameters. */
    void attach (juce::AudioProcessorValueTreeState& parameters);

    /** One tick: shows the reading (no glide while the mouse holds the knob). */
    CardChanges update (const VoiceReading& voice);
    /** The same, saying whether the knob is held. */
    CardChanges update (const VoiceReading& voice, bool knobHeld);

    /** Under an open panel the card's background is not drawn (a flashing card would
        show at the panel's edges). */
    void setCovered (bool covered);

    /** Sounding: an interval other than unison, not muted. */
    bool isLive() const noexcept { return live; }
    /** Ticks left of the flash after an interval change. */
    int getFlashTicks() const noexcept { return flashTicks; }
    /** Where the knob is drawn, 0..1 over -24..+24 (it glides after a change). */
    float getDisplayPos() const noexcept { return displayPos; }
    bool isGliding() const noexcept { return animating; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** A rectangle of the window in this card's coordinates. */
    juce::Rectangle<int> local (juce::Rectangle<int> inWindow) const;
    int windowWidth() const;

    const int index;
    juce::Label nameLabel;
    juce::Slider knob;
    juce::Label intervalLabel;
    juce::Label intervalNameLabel;
    juce::ToggleButton muteButton { "MUTE" };
    LevelBar meter;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> intervalAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> muteAttachment;

    /** What the interval labels show; an impossible interval at first, so the first
        update writes them. */
    struct ShownLabels
    {
        int interval = 1000;
        bool muted = false, followsScale = false;
        int shift = 0, scaleSize = 0;

        bool operator== (const ShownLabels& other) const noexcept
        {
            return interval == other.interval && muted == other.muted && followsScale == other.followsScale
                && shift == other.shift && scaleSize == other.scaleSize;
        }
    };

    bool live = false, covered = false;
    int shownInterval = 0;
    ShownLabels shownLabels;
    bool tooltipFollowsScale = false;
    float displayPos = 0.5f;
    bool animating = false;
    int flashTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceCard)
};

/** The voice knob's tooltip: semitones in Intervals mode, scale steps in Scale mode. */
juce::String knobTooltip (bool followsScale);
/** "+7", "0", "-12". */
juce::String intervalText (int interval);
/** "minor 3rd up", "octave + 5th up", "2 octaves down", "unison", or "muted". */
juce::String intervalDescription (int interval, bool muted);
/** What a voice sings in Scale mode, named by the scale step its interval reads as and
    the quality the scale gives it: "3rd up (minor)", "5th up", "4th down (augmented)",
    "octave up". In a five-note scale, whose steps are not a seven-note scale's, the
    interval sung as intervalDescription() names it. */
juce::String scaleStepDescription (int interval, int shift, int scaleSize);
} // namespace tuvo::ui
