/*
 * Text for learned mappings: a snapshot's voices in one line, and whether a trigger is a control
 * change on a voice's own controller.
 */
#include "MappingText.h"

namespace tuvo::ui
{
juce::String snapshotText (const MidiLearnEngine::Snapshot& snapshot)
{
    juce::StringArray voices;

    for (size_t v = 0; v < snapshot.intervals.size(); ++v)
    {
        const int interval = snapshot.intervals[v];
        // intervals {4, -3, 0} with the last muted give "A: +4    B: -3    C: mute"; zero shows as
        // "0".
        const auto value = snapshot.mutes[v] ? juce::String ("mute")
                                             : (interval > 0 ? "+" : "") + juce::String (interval);
        voices.add (juce::String::charToString ((juce::juce_wchar) ('A' + v)) + ": " + value);
    }

    return voices.joinIntoString ("    ");
}

bool overridesLiveControl (const MidiLearnEngine::Trigger& trigger)
{
    return trigger.kind == Trigger::controlChange && voices::isVoiceController (trigger.number);
}
} // namespace tuvo::ui
