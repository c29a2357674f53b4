#pragma once

#include "PitchTracker.h"

namespace tuvo
{
/*  The input's note from the tracker's estimates, steady enough to steer the voices: a new
    note is taken once two hops in a row agree on it (one stray estimate never moves a
    voice), and kept while the pitch stays within 0.65 semitone of it (vibrato and bends
    of less do not flip it back and forth). While the input is unvoiced the note taken
    last is held. Real-time safe; audio thread.
*/
class NoteFollower final
{
public:
    /** Forgets every note. */
    void reset() noexcept;
    /** Takes one hop's estimate. */
    void update (const PitchEstimate& estimate) noexcept;

    /** The note (MIDI number) heard now: the note taken, while the input is voiced; -1
        otherwise. */
    int getHeardNote() const noexcept { return voiced ? heldNote : -1; }
    /** The note taken last, held through silence; -1 before the first one. */
    int getHeldNote() const noexcept { return heldNote; }
    /** How far the input is from the note heard, in cents. */
    float getCents() const noexcept { return cents; }

    /** The MIDI note number of a frequency, with fractions (69 = A4 = 440 Hz). */
    static float noteNumberOf (float frequencyHz) noexcept;

private:
    static constexpr float keepWithin = 0.65f; // semitones from the note taken
    int heldNote = -1, pendingNote = -1;
    bool voiced = false;
    float cents = 0.0f;
};
} // namespace tuvo
