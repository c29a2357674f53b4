#pragma once

#include "HeadKernels.h"
#include "Lanes.h"
#include "engine/HeadMotion.h"

/*  The heads' arithmetic written once over a lane type of four doubles (a compiler
    vector): each instruction-set file includes it and compiles it for its own registers.
    Internal to each file that includes it.
*/
namespace tuvo::heads
{
namespace
{
using Lanes = simd::Doubles4;
/** What comparing lanes gives: all bits set in a lane where it holds, none elsewhere. */
using Mask = decltype (Lanes {} < Lanes {});

inline Lanes load (const double* p) noexcept { return simd::loadLanes<Lanes> (p); }
inline void store (double* p, Lanes v) noexcept { simd::storeLanes (p, v); }
inline Lanes splat (double x) noexcept { return simd::splat<Lanes> (x); }
inline Lanes select (Mask mask, Lanes a, Lanes b) noexcept { return simd::select (mask, a, b); }

/** max (x, floor) lane by lane, as std::max (floor, x) gives it for numbers: x when it is
    above the floor, else the floor (one instruction where the instruction set has it). */
inline Lanes atLeast (Lanes x, Lanes floor) noexcept { return select (x > floor, x, floor); }

/** The lanes' arithmetic; `bitsOf` turns a mask into one bit per lane (the instruction
    set's own way). */
template <int (*bitsOf) (Mask)>
__attribute__ ((always_inline)) inline int advanceLanes (Heads& heads, const Limits& limits, int write, int count,
                                                         const Reads& reads, int& leaving) noexcept
{
    using head::minimumDelay;
    using head::smoothing;

    Lanes ratio = load (heads.ratio), delay = load (heads.delay), fadeDelay = load (heads.fadeDelay);
    Lanes fadePos = load (heads.fadePos), fadeLength = load (heads.fadeLength);
    const Lanes target = load (heads.target);
    const Lanes one = splat (1.0), minimum = splat (minimumDelay), none = splat (-1.0);
    const Lanes zero = splat (0.0), lowest = splat (-__builtin_huge_val()), smoothingLanes = splat (smoothing);
    const Lanes guard = splat (limits.guard), maxDelay = splat (limits.maxDelay);
    const int bufferMask = limits.bufferMask;
    double* const newPositions = reads.newPositions;
    double* const oldPositions = reads.oldPositions;
    double* const gains = reads.gains;

    leaving = 0;
    int n = 0;

    // Once a smoothing step leaves every ratio as it is, it would leave them so for the
    // rest of the call (the targets are fixed during it): the step is skipped from then on.
    bool gliding = true;

    while (n < count)
    {
        const Lanes w = splat ((double) write);

        if (gliding)
        {
            // A lane whose ratio has arrived gets it back unchanged.
            const Lanes next = ratio + (target - ratio) * smoothingLanes;
            gliding = bitsOf (next != ratio) != 0;
            ratio = next;
        }

        const Lanes step = one - ratio;
        delay = delay + step;

        // Crossfading heads: both move, neither below the minimum delay. (The other lanes'
        // old head stays: it moves by +0 and is held above minus infinity.)
        const Mask fading = fadePos >= zero;
        const Lanes floor = select (fading, minimum, lowest);
        fadeDelay = atLeast (fadeDelay + select (fading, step, zero), floor);
        delay = atLeast (delay, floor);

        store (newPositions + n * lanes, w - delay);
        store (oldPositions + n * lanes, w - fadeDelay);
        store (gains + n * lanes, select (fading, fadePos / fadeLength, none));

        fadePos = select (fading, select (fadePos >= fadeLength, none, fadePos + one), fadePos);

        write = (write + 1) & bufferMask;
        ++n;

        // A gliding head that left its range splices at this sample (after its read).
        const Mask out = (delay < guard) | (delay > maxDelay);
        if (const int bits = bitsOf (out & ~fading); bits != 0)
        {
            leaving = bits;
            break;
        }
    }

    store (heads.ratio, ratio);
    store (heads.delay, delay);
    store (heads.fadeDelay, fadeDelay);
    store (heads.fadePos, fadePos);
    store (heads.fadeLength, fadeLength);
    return n;
}
} // namespace
} // namespace tuvo::heads
