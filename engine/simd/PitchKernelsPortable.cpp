/*
 * Fills the portable pitch kernel table from the shared lane loops at eight float lanes, the width
 * the AVX2 kernels use, so both give the same floats.
 */
#include "PitchLanes.h"

namespace tuvo::pitch::kernels
{
namespace
{
void slidePortable (float* r, const float* in, int window, int count, int n) noexcept
{
    // Starting at lag 0 covers all n lags, because n is a multiple of eight.
    slideLanes<simd::Floats8> (r, in, window, count, 0, n);
}

void decimatePortable (const float* const* phases, const float* taps, int decimation, int perPhase, int count, float* out) noexcept
{
    decimateLanes<simd::Floats8> (phases, taps, decimation, perPhase, count, out);
}

float dotPortable (const float* a, const float* b, int n) noexcept
{
    return dotLanes (a, b, n);
}
} // namespace

const Kernels portable { slidePortable, dotPortable, decimatePortable };
} // namespace tuvo::pitch::kernels
