#pragma once

#include "SpliceKernels.h"

/*  The splice kernels' arithmetic written once for any width: the portable kernels are
    these, and the vector files compile the bounds from them too. Internal to each file
    that includes it, and built on compiler builtins only (see SpliceKernels.h).
*/
namespace tuvo::splice::kernels
{
namespace
{
__attribute__ ((always_inline)) inline void estimateLanes (const Layout& layout, int first, int count,
                                                           float* cross, float* energy) noexcept
{
    for (int start = first; start < first + count; start += lanes)
    {
        float x[lanes] = {}, e[lanes] = {};

        for (int k = 0; k < referenceLength; ++k)
        {
            const float* __restrict y0 = layout.first[k] + start;
            const float* __restrict y1 = layout.second[k] + start;
            const float t = layout.fractionFloat[k];
            const float ref = layout.referenceFloat[k];

            for (int c = 0; c < lanes; ++c)
            {
                const float read = y0[c] + (y1[c] - y0[c]) * t;
                x[c] += ref * read;
                e[c] += read * read;
            }
        }

        for (int c = 0; c < lanes; ++c)
        {
            cross[start - first + c] = x[c];
            energy[start - first + c] = e[c];
        }
    }
}

/** The same arithmetic as the search's exact score of one candidate, eight side by side. */
__attribute__ ((always_inline)) inline void exactLanes (const Layout& layout, const float* const* first, const float* const* second,
                                                        double* scores) noexcept
{
    constexpr int width = 8;
    double cross[width] = {}, energy[width] = {};

    for (int k = 0; k < referenceLength; ++k)
    {
        const float* __restrict y0 = first[k];
        const float* __restrict y1 = second[k];
        const double t = layout.fraction[k];
        const double ref = layout.reference[k];

        for (int c = 0; c < width; ++c)
        {
            const double a = y0[c];
            const double b = y1[c];
            const double read = (float) (a + (b - a) * t);
            cross[c] += ref * read;
            energy[c] += read * read;
        }
    }

    for (int c = 0; c < width; ++c)
        scores[c] = cross[c] / __builtin_sqrt ((energyFloor + energy[c]) * layout.referenceEnergy);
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
