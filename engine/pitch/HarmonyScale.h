#pragma once

#include <array>

namespace tuvo
{
/*  Harmony that follows a key: which scale note a voice sings over an input note when its
    interval is read as a number of scale steps. Plain functions, real-time safe.
*/
namespace scale
{
/** The scales, in the order hosts list them. */
enum class Kind
{
    major,
    naturalMinor,
    harmonicMinor,
    dorian,
    mixolydian,
    majorPentatonic,
    minorPentatonic
};

inline constexpr int numKinds = 7;

/** A scale's notes: semitones above its key, ascending, and how many there are. */
struct Notes
{
    std::array<int, 7> offsets {};
    int size = 0;
};

Notes notesOf (Kind kind) noexcept;

/** The number of scale steps an interval of whole semitones means in a seven-note scale:
    1-2 a second (1), 3-4 a third (2), 5 a fourth (3), 6-7 a fifth (4), 8-9 a sixth (5),
    10-11 a seventh (6), 12 an octave (7), and so on above the octave; negative below. */
int diatonicSteps (int semitones) noexcept;

/** The same share of an octave in a scale of `size` notes: a pentatonic scale's octave is
    five steps, its third one, its fifth three. */
int stepsInScale (int semitones, int size) noexcept;

/** How many semitones a voice with this interval moves from the input note (a MIDI note
    number) in the key (0 = C .. 11 = B) and scale: to the scale note that many steps from
    the input's. Over an input outside the scale, to the scale note whose distance is
    closest to the step's own size (a third 3-4 semitones, a fifth 7, ...; an octave is
    the input's own octave), so that a third is never sung as a second. */
int shiftFor (int inputNote, int interval, int key, Kind kind) noexcept;

/** What a voice with this interval sings in Scale mode over the note held (-1 for none
    yet): shiftFor(), within -24..24; the interval itself as semitones for a unison (0)
    or before any note has been heard. */
int scaleShift (int heldNote, int interval, int key, Kind kind) noexcept;
} // namespace scale
} // namespace tuvo
