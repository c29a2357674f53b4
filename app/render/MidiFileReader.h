#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace tuvo::render
{
/** A note or controller event of a MIDI file at its time in seconds. */
struct TimedMidiEvent
{
    double seconds = 0.0;
    juce::MidiMessage message;
};

/*  A Standard MIDI File (format 0, 1 or 2; ticks per quarter note or SMPTE frames) read
    strictly: every length is checked against what the file and the track hold, a tempo
    event must be three bytes, running status, SysEx (F0 and F7) and meta events are
    read as the standard says. A file broken anywhere is refused with the problem named;
    nothing is ever read beyond the file.

    Only note-ons, note-offs and control changes are kept, merged across tracks in time
    order (events at the same time in track order, then file order), with times taken
    from the tempo events of every track.
*/
struct MidiFileContents
{
    std::vector<TimedMidiEvent> events;
    juce::String error; // a phrase following the file's name ("is not a MIDI file"), or empty
};

/** Reads the bytes of a MIDI file. */
MidiFileContents readMidiFile (const std::string& bytes);
} // namespace tuvo::render
