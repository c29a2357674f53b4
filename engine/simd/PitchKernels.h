#pragma once

/*  The pitch tracker's vector kernels (see PitchTracker.h), one file per instruction set,
    compiled for it from the same loops written over a lane type (PitchLanes.h):
    element-wise sums over lags, and a dot product in eight fixed lanes, so that every set
    gives the same floats.
*/
namespace tuvo::pitch
{
/** The kernels of one instruction set. */
struct Kernels
{
    /** The window's autocorrelation slid by `count` samples: r[t] += in[i] in[i + t]
        - in[i + window] in[i + window + t], summed over i < count in that order, for
        t < n; n is a multiple of eight. `in` is newest first. */
    void (*slide) (float* r, const float* in, int window, int count, int n) noexcept;
    /** The sum of a[j] * b[j], for j < n, summed in eight lanes. */
    float (*dot) (const float* a, const float* b, int n) noexcept;
    /** The low-passed input, one sample in `decimation` (polyphase): out[m] = the sum over
        q < perPhase (outer) and p < decimation (inner) of taps[q * decimation + p] *
        phases[decimation - 1 - p][perPhase - 1 + m - q], for m < count. */
    void (*decimate) (const float* const* phases, const float* taps, int decimation, int perPhase, int count, float* out) noexcept;
};

namespace kernels
{
extern const Kernels portable;
#if defined(__x86_64__)
extern const Kernels avx2;
extern const Kernels avx512;
#endif
} // namespace kernels
} // namespace tuvo::pitch
