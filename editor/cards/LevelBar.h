#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tuvo::ui
{
/*  A thin vertical level meter with a held peak tick, for the voice cards and the
    input and output. Its owner advances it once per editor tick and repaints it only
    when advance() says the picture changed. Clicks go through it.
*/
class LevelBar final : public juce::Component
{
public:
    LevelBar (juce::Colour fill, juce::Colour peakTick);

    /** One tick of the ballistics towards `target` (0..1): instant rise, fall by 12 %
        per tick, a peak held for 20 ticks then falling 0.012 per tick. Returns true
        when the level or the peak moved by more than 0.002. Message thread. */
    bool advance (float target) noexcept;

    float getLevel() const noexcept { return level; }
    float getPeak() const noexcept { return peak; }
    int getHoldTicks() const noexcept { return holdTicks; }

    void paint (juce::Graphics&) override;

private:
    juce::Colour fillColour, peakColour;
    float level = 0.0f;
    float peak = 0.0f;
    int holdTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelBar)
};
} // namespace tuvo::ui
