#pragma once

#include "Lanes.h"
#include "SpliceKernels.h"

/*  The splice kernels written once over a lane type (a compiler vector): each instruction
    set's file instantiates them for its own registers. Internal to each file that
    includes it, and built on compiler builtins only (see SpliceKernels.h).
*/
namespace tuvo::splice::kernels
{
namespace
{
/** The estimate, `registers` vectors of candidates side by side per pass. `multiplyAdd`
    is the instruction set's (fused where it has it). */
template <typename Lanes, int registers, Lanes (*multiplyAdd) (Lanes, Lanes, Lanes)>
__attribute__ ((always_inline)) inline void estimateLanes (const Layout& layout, int first, int count, float* cross,
                                                           float* energy) noexcept
{
    constexpr int width = simd::widthOf<Lanes>();

    for (int start = first; start < first + count; start += registers * width)
    {
        Lanes x[(unsigned) registers] = {}, e[(unsigned) registers] = {};

        for (int k = 0; k < referenceLength; ++k)
        {
            const float* y0 = layout.first[k] + start;
            const float* y1 = layout.second[k] + start;
            const Lanes t = simd::splat<Lanes> (layout.fractionFloat[k]);
            const Lanes ref = simd::splat<Lanes> (layout.referenceFloat[k]);

            for (int g = 0; g < registers; ++g)
            {
                const Lanes a = simd::loadLanes<Lanes> (y0 + g * width);
                const Lanes read = multiplyAdd (simd::loadLanes<Lanes> (y1 + g * width) - a, t, a);
                x[g] = multiplyAdd (ref, read, x[g]);
                e[g] = multiplyAdd (read, read, e[g]);
            }
        }

        for (int g = 0; g < registers; ++g)
        {
            simd::storeLanes (cross + (start - first) + g * width, x[g]);
            simd::storeLanes (energy + (start - first) + g * width, e[g]);
        }
    }
}

/** The scores from the sums, lane by lane: cross / sqrt ((floor + energy) x the
    reference's energy), each operation rounded once (the instruction set may do the
    lanes together). */
inline void scoresOneByOne (simd::Doubles8 cross, simd::Doubles8 energy, double referenceEnergy, double* scores) noexcept
{
    for (int c = 0; c < 8; ++c)
        scores[c] = cross[c] / __builtin_sqrt ((energyFloor + energy[c]) * referenceEnergy);
}

/** Eight floats as doubles (exactly). */
inline simd::Doubles8 widenLanes (simd::Floats8 x) noexcept
{
    return __builtin_convertvector(x, simd::Doubles8);
}

/** The search's exact score of eight neighbouring candidates, side by side: the same
    arithmetic as for one, in double, never fused. The instruction set may widen floats
    and finish the scores its own way. */
template <void (*finish) (simd::Doubles8, simd::Doubles8, double, double*) = scoresOneByOne,
          simd::Doubles8 (*widen) (simd::Floats8) = widenLanes>
__attribute__ ((always_inline)) inline void exactLanes (const Layout& layout, const float* const* first, const float* const* second,
                                                        double* scores) noexcept
{
    simd::Doubles8 cross {}, energy {};

    for (int k = 0; k < referenceLength; ++k)
    {
        const simd::Doubles8 a = widen (simd::loadLanes<simd::Floats8> (first[k]));
        const simd::Doubles8 b = widen (simd::loadLanes<simd::Floats8> (second[k]));
        const simd::Doubles8 t = simd::splat<simd::Doubles8> (layout.fraction[k]);
        const simd::Doubles8 ref = simd::splat<simd::Doubles8> (layout.reference[k]);

        const simd::Floats8 interpolated = __builtin_convertvector(a + (b - a) * t, simd::Floats8);
        const simd::Doubles8 read = widen (interpolated);
        cross = cross + ref * read;
        energy = energy + read * read;
    }

    finish (cross, energy, layout.referenceEnergy, scores);
}

/** Each candidate's lowest and highest possible score, written in place of its
    estimates (lowest over the energy, highest over the cross term), in single precision.
    The error terms come rounded up, so every rounding below is relative to its own
    result: at most six of them, 2^-21 together, well inside the 2^-20 widening. */
__attribute__ ((always_inline)) inline void boundLanes (float* cross, float* energy, int count, float crossError,
                                                        float energyError, float referenceEnergy) noexcept
{
    constexpr float widening = (float) floatWidening;
    constexpr float margin = (float) absoluteMargin;
    constexpr float floor = (float) energyFloor;

    for (int c = 0; c < count; ++c)
    {
        const float x = cross[c], e = energy[c];
        const float low = x - crossError, high = x + crossError;
        const float reduced = e - energyError;
        const float smallest = __builtin_sqrtf ((floor + (0.0f < reduced ? reduced : 0.0f)) * referenceEnergy);
        const float largest = __builtin_sqrtf ((floor + e + energyError) * referenceEnergy);

        const float lowestScore = low / (low >= 0.0f ? largest : smallest);
        const float highestScore = high / (high >= 0.0f ? smallest : largest);

        energy[c] = lowestScore - __builtin_fabsf (lowestScore) * widening - margin;
        cross[c] = highestScore + __builtin_fabsf (highestScore) * widening + margin;
    }
}
} // namespace
} // namespace tuvo::splice::kernels
