#pragma once

#include "engine/learn/MidiLearnEngine.h"

#include <juce_core/juce_core.h>

namespace tuvo::ui
{
/** "A: +4    B: +7    C: mute    D: -12": each voice's interval, or "mute". */
juce::String snapshotText (const MidiLearnEngine::Snapshot& snapshot);

/** True for a trigger on CC 11 to 14, which takes that controller from the voice
    interval it steers live. */
bool overridesLiveControl (const MidiLearnEngine::Trigger& trigger);
} // namespace tuvo::ui
