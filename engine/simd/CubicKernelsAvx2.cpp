// Compiled with -mavx2 -mfma; only called where the processor has both (InstructionSet).
#include "CubicLanes.h"

#include <immintrin.h>

namespace tuvo::cubic::kernels
{
namespace
{
/** Four reads at a time. */
struct Avx2
{
    using D = simd::Doubles4;
    using I = int __attribute__ ((vector_size (16)));
    using F = float __attribute__ ((vector_size (16)));

    static D floor (D p) noexcept { return _mm256_floor_pd (p); }
    static D gather (const float* buffer, I index) noexcept { return _mm256_cvtps_pd (_mm_i32gather_ps (buffer, (__m128i) index, 4)); }
    static D min (D a, D b) noexcept { return _mm256_min_pd (a, b); }
    static D max (D a, D b) noexcept { return _mm256_max_pd (a, b); }
};
} // namespace

void readAvx2 (const float* buffer, int mask, const double* positions, int count, float* output) noexcept
{
    readLanes<Avx2> (buffer, mask, positions, count, output);
}
} // namespace tuvo::cubic::kernels
