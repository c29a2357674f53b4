/*
 * Names a trigger by its channel plus either the note name, using sharps with middle C as octave
 * 4, or the controller number.
 */
#include "TriggerNames.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tuvo
{
juce::String describeTrigger (const Trigger& trigger)
{
    const juce::String channel = "Ch " + juce::String (trigger.channel) + "  ";

    if (trigger.kind == Trigger::note)
        return channel + juce::MidiMessage::getMidiNoteName (trigger.number, true, true, 4);

    return channel + "CC " + juce::String (trigger.number);
}
} // namespace tuvo
