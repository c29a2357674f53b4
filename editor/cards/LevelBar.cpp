/*
 * Keeps a level and a held peak that advance() moves one tick at a time, and paints them as a
 * rounded trough with a fill rising from the bottom and a 2-pixel peak line.
 */
#include "LevelBar.h"

#include "editor/theme/Theme.h"

namespace tuvo::ui
{
LevelBar::LevelBar (juce::Colour fill, juce::Colour peakTick)
    : fillColour (fill),
      peakColour (peakTick)
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

bool LevelBar::advance (float target) noexcept
{
    const float oldLevel = level;
    const float oldPeak = peak;

    // The level rises at once and otherwise decays: 0.5 becomes 0.44 after one tick. Anything
    // under 0.002 snaps to zero so the bar ends empty.
    float next = level < target ? target : level * 0.88f;
    if (next < 0.002f)
        next = 0.0f;
    level = next;

    if (level >= peak)
    {
        peak = level;
        holdTicks = 20;
    }
    else if (holdTicks > 0)
    {
        --holdTicks;
    }
    else
    {
        // After the hold the peak falls 0.012 per tick, never below the current level.
        peak = juce::jmax (peak - 0.012f, level);
    }

    return std::abs (level - oldLevel) > 0.002f || std::abs (peak - oldPeak) > 0.002f;
}

void LevelBar::paint (juce::Graphics& g)
{
    const float bw = (float) getWidth();
    const float bh = (float) getHeight();
    const float corner = bw * 0.5f;

    g.setColour (theme::colour::bg);
    g.fillRoundedRectangle (0.0f, 0.0f, bw, bh, corner);
    g.setColour (theme::colour::border);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (bw - 1.0f, 0.0f), juce::jmax (bh - 1.0f, 0.0f), corner, 1.0f);

    if (level > 0.0f)
    {
        // The fill is at least as tall as the bar is wide, so its rounded ends stay whole even at
        // tiny levels.
        const float fh = juce::jmax (level * bh, bw);
        g.setColour (fillColour);
        g.fillRoundedRectangle (0.0f, bh - fh, bw, fh, corner);
    }

    if (peak > 0.0f)
    {
        g.setColour (peakColour);
        g.fillRect (0.0f, bh - juce::jmax (peak * bh, 2.0f), bw, 2.0f);
    }
}
} // namespace tuvo::ui
