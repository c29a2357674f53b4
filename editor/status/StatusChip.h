#pragma once

#include "StatusText.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tuvo::ui
{
/*  One of the three status chips under the header (MIDI, Audio, Harmony): a rounded
    box with a marker dot, a title and a value. What it says comes from StatusText's
    chip functions; show() repaints it only when that changed. Clicks go through it.
    Message thread.
*/
class StatusChip final : public juce::Component
{
public:
    StatusChip();

    /** Shows a chip's look; repaints only if it differs from what is shown. */
    void show (const ChipView& view);
    const ChipView& getShown() const noexcept { return shown; }

    void paint (juce::Graphics&) override;

private:
    ChipView shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusChip)
};
} // namespace tuvo::ui
