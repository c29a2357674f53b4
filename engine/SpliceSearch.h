#pragma once

#include "simd/InstructionSet.h"

namespace tuvo
{
/*  The splice search of a DelayLineShifter voice: which delay to jump to so that the
    new read head best continues what the old one just played.

    The last 220 samples the head played (read at the current ratio, oldest first) are
    compared with the same stretch behind every candidate delay by normalised
    cross-correlation of linearly interpolated reads. Candidates are searched every 4
    samples around the jump target, then ±3 samples around the coarse winner; a later
    candidate must score strictly higher to win, so ties go to the earlier one.

    Every candidate read position (w - D) - (219 - k) x ratio splits exactly into a
    whole part and a fraction shared by all candidates, so all coarse scores can be
    estimated at once in single precision from contiguous memory (with AVX2 or AVX-512
    where the processor has them, chosen at run time). Only the candidates that the
    estimate's proven error bound cannot rule out are then scored exactly, in double,
    as the formula says. The choice is therefore exactly the formula's, whatever the
    instruction set. Audio thread; never allocates.
*/
namespace splice
{
inline constexpr int referenceLength = 220;

/** The voice's state at the moment of the splice. */
struct Frame
{
    const float* buffer = nullptr; // the voice's ring buffer
    int bufferMask = 0;            // its length - 1 (a power of two)
    double writePosition = 0.0;    // w: the index the current input sample went to
    double delay = 0.0;            // d: the old head's delay after this sample's step
    double ratio = 1.0;            // the current transposition ratio
    int windowLength = 0;          // N: the maximum delay
    int crossfadeLength = 0;       // M: the nominal crossfade, also the guard above 4
    float* scratch = nullptr;      // working memory of scratchSizeFor (windowLength) floats
    int scratchSize = 0;           // its size; a smaller one (or none) makes the search slower
};

/** The scratch a frame needs for ratios up to 4 (floats). */
int scratchSizeFor (int windowLength) noexcept;

/** The delay to jump to. */
int chooseDelay (const Frame& frame) noexcept;

/** The same choice with the portable estimate, whatever the processor offers. */
int chooseDelayPortable (const Frame& frame) noexcept;

/** The same choice with the kernels of an instruction set up to simd::best(). */
int chooseDelayWith (const Frame& frame, simd::InstructionSet set) noexcept;

/** The same choice scoring every candidate exactly, without estimates. */
int chooseDelayExhaustively (const Frame& frame) noexcept;

/** True when chooseDelay estimates with AVX2 or AVX-512 on this processor. */
bool usesVectorKernel() noexcept;
} // namespace splice
} // namespace tuvo
