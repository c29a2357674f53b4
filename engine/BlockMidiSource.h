#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tuvo
{
/*  MIDI that reaches the processor beside its host's: an audio back end of the app's own
    (JACK) fills a buffer with the events of the block about to be processed, at their
    frames, before it calls the processor, and empties it afterwards. Audio thread.
*/
class BlockMidiSource
{
public:
    virtual ~BlockMidiSource() = default;

    /** The events of the block being processed, at their sample positions. */
    virtual const juce::MidiBuffer& getBlockMidi() const noexcept = 0;
};
} // namespace tuvo
