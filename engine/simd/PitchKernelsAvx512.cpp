// Compiled with -mavx512f -mavx2 -mfma; only called where the processor has them (InstructionSet).
#include "PitchLanes.h"

namespace tuvo::pitch::kernels
{
namespace
{
/** Sixteen lags to a register (each lag's sum is the same as in eight), the last eight
    lags, if any, in eight. */
void slideAvx512 (float* r, const float* in, int window, int count, int n) noexcept
{
    const int done = slideLanes<simd::Floats16> (r, in, window, count, 0, n);
    slideLanes<simd::Floats8> (r, in, window, count, done, n);
}

void decimateAvx512 (const float* const* phases, const float* taps, int decimation, int perPhase, int count, float* out) noexcept
{
    decimateLanes<simd::Floats8> (phases, taps, decimation, perPhase, count, out);
}

float dotAvx512 (const float* a, const float* b, int n) noexcept
{
    return dotLanes (a, b, n);
}
} // namespace

const Kernels avx512 { slideAvx512, dotAvx512, decimateAvx512 };
} // namespace tuvo::pitch::kernels
