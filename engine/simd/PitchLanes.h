#pragma once

// The pitch kernels' loops, included by each instruction set's file (nothing from the
// standard library, so that nothing is compiled for a wider set than it runs on).
#include "PitchKernels.h"

namespace tuvo::pitch::kernels
{
inline void slideLanes (float* __restrict r, const float* __restrict in, int window, int count, int n) noexcept
{
    for (int t = 0; t < n; t += 8)
    {
        float lanes[8];
        for (int k = 0; k < 8; ++k)
            lanes[k] = r[t + k];
        for (int i = 0; i < count; ++i)
        {
            const float entering = in[i], leaving = in[i + window];
            for (int k = 0; k < 8; ++k)
                lanes[k] += entering * in[i + t + k] - leaving * in[i + window + t + k];
        }
        for (int k = 0; k < 8; ++k)
            r[t + k] = lanes[k];
    }
}

inline void decimateLanes (const float* const* phases, const float* __restrict taps, int decimation, int perPhase, int first,
                           int count, float* __restrict out) noexcept
{
    for (int m = first; m < count; ++m)
    {
        float sum = 0.0f;
        for (int q = 0; q < perPhase; ++q)
            for (int p = 0; p < decimation; ++p)
                sum += taps[q * decimation + p] * phases[decimation - 1 - p][perPhase - 1 + m - q];
        out[m] = sum;
    }
}

inline float dotLanes (const float* __restrict a, const float* __restrict b, int n) noexcept
{
    float lanes[8] = {};
    int j = 0;
    for (; j + 8 <= n; j += 8)
        for (int k = 0; k < 8; ++k)
            lanes[k] += a[j + k] * b[j + k];

    float sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    for (; j < n; ++j)
        sum += a[j] * b[j];
    return sum;
}
} // namespace tuvo::pitch::kernels
