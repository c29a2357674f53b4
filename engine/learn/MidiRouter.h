#pragma once

#include "MidiLearnEngine.h"

#include <cstdint>

namespace tuvo
{
/** The four voices as MIDI steers them: the processor's parameters, or the renderer's
    settings. Audio thread. */
class VoiceControls
{
public:
    virtual ~VoiceControls() = default;
    /** The voices' intervals and mutes now. */
    virtual Snapshot currentChord() const noexcept = 0;
    /** Sets the intervals and mutes that differ from the chord. */
    virtual void setChord (const Snapshot& chord) noexcept = 0;
    /** Sets one voice's interval (0 = A). */
    virtual void setInterval (int voice, int semitones) noexcept = 0;
};

/** What a MIDI message was, for the window's MIDI chip and learn feedback. */
struct MidiHeard
{
    bool counted = false; // a note-on or a control change
    int channel = -1;     // 1..16
    int controller = -1;  // the controller number; -1 for a note-on
    int value = -1;       // the controller value, or the note's velocity
    bool learned = false; // it was learned as a chord's trigger
};

/*  What MIDI does to the voices. A note-on with a velocity, or a control change other
    than 0, recalls the chord learned on it (or, while learning is armed, learns the
    current chord on it). CC 11 to 14 that no chord takes on their channel set voice A to
    D's interval live. Every other message is passed by. Audio thread; nothing allocates,
    waits or locks.
*/
class MidiRouter final
{
public:
    explicit MidiRouter (MidiLearnEngine& learnEngine) noexcept : learn (learnEngine) {}

    /** Handles one MIDI message (its raw bytes). */
    MidiHeard handle (const std::uint8_t* data, int size, VoiceControls& voices) noexcept;

private:
    void noteOn (int channel, int note, int velocity, VoiceControls& voices, MidiHeard& heard) noexcept;
    void controlChange (int channel, int controller, int value, VoiceControls& voices, MidiHeard& heard) noexcept;

    MidiLearnEngine& learn;
};
} // namespace tuvo
