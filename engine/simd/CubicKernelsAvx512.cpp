// Compiled with -mavx512f -mavx2 -mfma; only called where the processor has them
// (InstructionSet).
#include "CubicLanes.h"

#if defined(__GNUC__) && ! defined(__clang__)
// GCC 12's AVX-512 conversion intrinsics trip its own uninitialised-value warnings.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace tuvo::cubic::kernels
{
namespace
{
/** Eight reads at a time. */
struct Avx512
{
    using D = simd::Doubles8;
    using I = int __attribute__ ((vector_size (32)));
    using F = simd::Floats8;

    static D floor (D p) noexcept { return _mm512_roundscale_pd (p, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static D gather (const float* buffer, I index) noexcept { return _mm512_cvtps_pd (_mm256_i32gather_ps (buffer, (__m256i) index, 4)); }
    static D min (D a, D b) noexcept { return _mm512_min_pd (a, b); }
    static D max (D a, D b) noexcept { return _mm512_max_pd (a, b); }
};
} // namespace

void readAvx512 (const float* buffer, int mask, const double* positions, int count, float* output) noexcept
{
    readLanes<Avx512> (buffer, mask, positions, count, output);
}
} // namespace tuvo::cubic::kernels
