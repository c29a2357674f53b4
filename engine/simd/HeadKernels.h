#pragma once

#include "InstructionSet.h"

/*  The voice bank's heads advanced four at a time: one lane per voice, each lane doing
    exactly what DelayLineShifter::process does for its voice, sample by sample (the same
    double operations in the same order, no fused multiply-adds). One file per
    instruction set compiles the lanes (HeadLanes.h) for it.
*/
namespace tuvo::heads
{
inline constexpr int lanes = 4;

/** The four heads, lane v being voice v. Positions and lengths are whole numbers held
    as doubles. */
struct alignas (32) Heads
{
    double ratio[lanes], target[lanes], delay[lanes], fadeDelay[lanes];
    double fadePos[lanes];    // -1 while gliding, 1..fadeLength while crossfading
    double fadeLength[lanes]; // of the running (or last) crossfade
};

/** What a stretch of samples reads: per sample n and voice v, at [n * lanes + v], the
    new head's position, the old head's, and the crossfade's gain (-1 without one: the
    sample is the new head's read alone). */
struct Reads
{
    double* newPositions;
    double* oldPositions;
    double* gains;
};

/** The bank's geometry. */
struct Limits
{
    int bufferMask;  // the ring's length - 1
    double guard;    // a head below this delay splices (4 + the crossfade)
    double maxDelay; // ... and above this one (the window)
};

/** Advances the heads over up to `count` samples, the first written at ring index
    `write`, filling `reads` from sample 0. Stops after the first sample at which a
    gliding head leaves its range: returns how many samples were done, and sets bit v of
    `leaving` for each voice that must splice there (0 when none did). */
using AdvanceFunction = int (*) (Heads& heads, const Limits& limits, int write, int count, const Reads& reads,
                                 int& leaving) noexcept;

int advancePortable (Heads&, const Limits&, int, int, const Reads&, int&) noexcept;
#if defined(__x86_64__)
int advanceAvx2 (Heads&, const Limits&, int, int, const Reads&, int&) noexcept;
#endif

/** The kernel of an instruction set up to simd::best(). */
AdvanceFunction advanceFor (simd::InstructionSet set) noexcept;
} // namespace tuvo::heads
