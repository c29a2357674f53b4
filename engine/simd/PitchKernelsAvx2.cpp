// Compiled with -mavx2 -mfma; only called where the processor has both (InstructionSet).
#include "PitchLanes.h"

namespace tuvo::pitch::kernels
{
namespace
{
void slideAvx2 (float* r, const float* in, int window, int count, int n) noexcept
{
    slideLanes<simd::Floats8> (r, in, window, count, 0, n);
}

void decimateAvx2 (const float* const* phases, const float* taps, int decimation, int perPhase, int count, float* out) noexcept
{
    decimateLanes<simd::Floats8> (phases, taps, decimation, perPhase, count, out);
}

float dotAvx2 (const float* a, const float* b, int n) noexcept
{
    return dotLanes (a, b, n);
}
} // namespace

const Kernels avx2 { slideAvx2, dotAvx2, decimateAvx2 };
} // namespace tuvo::pitch::kernels
