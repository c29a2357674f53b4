#pragma once

namespace tuvo
{
/*  The splice search of a DelayLineShifter voice: which delay to jump to so that the
    new read head best continues what the old one just played.

    The last 220 samples the head played (read at the current ratio, oldest first) are
    compared with the same stretch behind every candidate delay by normalised
    cross-correlation of linearly interpolated reads. Candidates are searched every 4
    samples around the jump target, then ±3 samples around the coarse winner; a later
    candidate must score strictly higher to win, so ties go to the earlier one.

    The scores are computed several candidates at a time (with AVX2 where the processor
    has it, chosen at run time), but every candidate's arithmetic is exactly the plain
    formula's: the same double reads, the same sums in the same order, so the choice
    never depends on the instruction set. Audio thread; never allocates.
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
};

/** The delay to jump to. */
int chooseDelay (const Frame& frame) noexcept;

/** The same choice with the portable kernel only, whatever the processor offers. */
int chooseDelayPortable (const Frame& frame) noexcept;

/** True when chooseDelay runs the AVX2 kernel on this processor. */
bool usesAvx2() noexcept;
} // namespace splice
} // namespace tuvo
