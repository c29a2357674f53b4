#pragma once

#include "PitchTracker.h"

#include <array>

namespace tuvo
{
/*  The input's note from the tracker's estimates, steady enough to steer the voices.

    - The note is the centre of the pitch, not the pitch of the moment: once the pitch
      swings up and down like a vibrato (turning points of the median of three hops, 30
      to 170 ms apart, swings of 0.15 to 3 semitones, two half-cycles in a row alike),
      the centre of its last three turning points is what is sung (of the last two while
      a vibrato was heard in the last 300 ms), and it moves the note only when it strays
      more than 0.8 semitone from it (0.65 from two). Once known, a vibrato of +-100 cents
      never changes the note.
    - A real step is taken at once: the pitch leaves the vibrato's band (its centre +- its
      swing, + half a semitone) and the note, or, without vibrato, strays more than 0.65
      semitone from the note (more while a vibrato was heard lately), and two hops agree
      on where it went. A jump of exactly an octave, or an octave and a fifth up (a harmonic taken for
      the note), must be heard over 4 hops.
    - Out of silence or a quiet stretch (4 hops or more unvoiced, or 30 dB under the
      singing before) a new note must be heard over 4 hops (about 11 ms); until then, and
      through any gap, the note held is the last one sung.

    Real-time safe; audio thread.
*/
class NoteFollower final
{
public:
    /** Sets the time between estimates (the tracker's hop); 1/375 s until called. */
    void prepare (double hopSeconds) noexcept;
    /** Forgets every note. */
    void reset() noexcept;
    /** Takes one hop's estimate. */
    void update (const PitchEstimate& estimate) noexcept;

    /** The note (MIDI number) heard now: the note taken, while the input is voiced; -1
        otherwise. */
    int getHeardNote() const noexcept { return heard ? heldNote : -1; }
    /** The note taken last, held through silence; -1 before the first one. */
    int getHeldNote() const noexcept { return heldNote; }
    /** How far the input is from the note heard, in cents. */
    float getCents() const noexcept { return cents; }

    /** The MIDI note number of a frequency, with fractions (69 = A4 = 440 Hz). */
    static float noteNumberOf (float frequencyHz) noexcept;

private:
    struct TurningPoint
    {
        float pitch = 0.0f;
        unsigned hop = 0;
    };

    void silence() noexcept;
    void followTurningPoints (float pitch) noexcept;
    void findCentre() noexcept;
    void propose (float pitch, int hopsNeeded) noexcept;
    void take (int note) noexcept;

    static constexpr float keepWithin = 0.65f;     // semitones from the note taken, without vibrato
    static constexpr float keepWithVibrato = 0.8f; // ... and of the vibrato's centre
    static constexpr float stepMargin = 0.5f;      // beyond the vibrato's band: a step
    static constexpr float turnBack = 0.1f;        // a turning point, once the pitch comes back this far
    static constexpr float minSwing = 0.15f, maxSwing = 3.0f;
    static constexpr float quietShare = 0.001f; // 30 dB under the singing
    static constexpr int confirmHops = 2, carefulHops = 4, gapHops = 4;

    // Times in hops, from prepare().
    unsigned minHalfCycle = 11, maxHalfCycle = 64, swingMemory = 112;
    float loudnessFall = 0.9939f; // 10 dB a second

    int heldNote = -1;
    bool heard = false;
    float cents = 0.0f;
    unsigned hop = 0;

    // The note proposed and how many hops in a row agreed with it.
    int pendingNote = -1, pendingHops = 0, pendingNeeded = 0;
    float pendingSum = 0.0f;

    int unvoicedRun = 0;
    bool afterGap = true; // no note sung yet, or silence since
    float loudness = 0.0f;

    // The pitch's turning points, newest first, and the run toward the next one.
    std::array<TurningPoint, 3> turns {};
    int numTurns = 0;
    int direction = 0; // +1 rising, -1 falling, 0 not yet known
    TurningPoint extreme;
    bool runStarted = false;
    std::array<float, 3> recent {}; // the last three hops' pitches, newest first
    float low = 0.0f, high = 0.0f;  // the run's range until its direction is known

    // Where the pitch is centred: from 2 or 3 turning points (0: not known), its swing,
    // and the swing of the last vibrato heard, with when it was heard.
    int centreFrom = 0;
    float centre = 0.0f, swing = 0.0f, lastSwing = 0.0f;
    unsigned lastSwingHop = 0;
    unsigned stepHop = 0; // when the last new note was taken
};
} // namespace tuvo
