#pragma once

// The pitch kernels written once over a lane type (a compiler vector of floats), included
// by each instruction set's file (nothing from the standard library, so that nothing is
// compiled for a wider set than it runs on). Every lag, output and lane is summed in the
// same order whatever the width, so every set gives the same floats.
#include "Lanes.h"
#include "PitchKernels.h"

namespace tuvo::pitch::kernels
{
namespace
{
/** The slide over the lags from `first` up to the last whole group of lanes below n;
    returns where it stopped. */
template <typename Lanes>
__attribute__ ((always_inline)) inline int slideLanes (float* __restrict r, const float* __restrict in, int window, int count,
                                                       int first, int n) noexcept
{
    constexpr int width = simd::widthOf<Lanes>();
    int t = first;

    for (; t + width <= n; t += width)
    {
        Lanes lanes = simd::loadLanes<Lanes> (r + t);
        for (int i = 0; i < count; ++i)
        {
            const Lanes entering = simd::splat<Lanes> (in[i]) * simd::loadLanes<Lanes> (in + i + t);
            const Lanes leaving = simd::splat<Lanes> (in[i + window]) * simd::loadLanes<Lanes> (in + i + window + t);
            lanes = lanes + (entering - leaving);
        }
        simd::storeLanes (r + t, lanes);
    }

    return t;
}

/** The decimator, `width` outputs side by side, the last few one by one. */
template <typename Lanes>
__attribute__ ((always_inline)) inline void decimateLanes (const float* const* phases, const float* __restrict taps, int decimation,
                                                           int perPhase, int count, float* __restrict out) noexcept
{
    constexpr int width = simd::widthOf<Lanes>();
    int m = 0;

    for (; m + width <= count; m += width)
    {
        Lanes sum {};
        for (int q = 0; q < perPhase; ++q)
            for (int p = 0; p < decimation; ++p)
                sum = sum + simd::splat<Lanes> (taps[q * decimation + p]) * simd::loadLanes<Lanes> (phases[decimation - 1 - p] + perPhase - 1 + m - q);
        simd::storeLanes (out + m, sum);
    }

    for (; m < count; ++m)
    {
        float sum = 0.0f;
        for (int q = 0; q < perPhase; ++q)
            for (int p = 0; p < decimation; ++p)
                sum += taps[q * decimation + p] * phases[decimation - 1 - p][perPhase - 1 + m - q];
        out[m] = sum;
    }
}

/** The dot product in eight lanes, whatever the instruction set. */
__attribute__ ((always_inline)) inline float dotLanes (const float* __restrict a, const float* __restrict b, int n) noexcept
{
    simd::Floats8 lanes {};
    int j = 0;
    for (; j + 8 <= n; j += 8)
        lanes = lanes + simd::loadLanes<simd::Floats8> (a + j) * simd::loadLanes<simd::Floats8> (b + j);

    float sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    for (; j < n; ++j)
        sum += a[j] * b[j];
    return sum;
}
} // namespace
} // namespace tuvo::pitch::kernels
