#pragma once

/*  How a voice's read head moves, the same for the single voice (DelayLineShifter), the
    four voices in one pass (VoiceBank) and their vector lanes: plain constants and one
    formula, no library code (the vector files include it too).
*/
namespace tuvo::head
{
/** The shortest read delay, in samples: the cubic read needs two samples ahead. */
inline constexpr double minimumDelay = 4.0;
/** Each sample the ratio moves this share of the way to its target. */
inline constexpr double smoothing = 0.005;
/** A splice's crossfade is never shorter than this, in samples. */
inline constexpr int shortestCrossfade = 16;

/** The crossfade of a splice from delay d at the ratio: the old head needs (d - 4) /
    |1 - ratio| samples to reach the guard, so a fast head gets a crossfade that short,
    never under 16 samples nor over the nominal length. */
inline int crossfadeAfterSplice (double d, double ratio, int nominalLength) noexcept
{
    const double speed = __builtin_fabs (1.0 - ratio);
    if (! (speed > 1.0))
        return nominalLength;

    const double wanted = (d - minimumDelay) / speed;
    const double atLeast = wanted > (double) shortestCrossfade ? wanted : (double) shortestCrossfade;
    return (int) (atLeast < (double) nominalLength ? atLeast : (double) nominalLength);
}
} // namespace tuvo::head
