// Compiled with -mavx512f -mavx2 -mfma; only called where the processor has them
// (InstructionSet).
#include "CubicKernels.h"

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
inline __m512d tap8 (const float* buffer, __m256i floorIndex, int offset, __m256i mask) noexcept
{
    const __m256i index = _mm256_and_si256 (_mm256_add_epi32 (floorIndex, _mm256_set1_epi32 (offset)), mask);
    return _mm512_cvtps_pd (_mm256_i32gather_ps (buffer, index, 4));
}
} // namespace

void readAvx512 (const float* buffer, int mask, const double* positions, int count, float* output) noexcept
{
    const __m256i maskV = _mm256_set1_epi32 (mask);
    const __m512d half = _mm512_set1_pd (0.5), twoAndHalf = _mm512_set1_pd (2.5);
    const __m512d two = _mm512_set1_pd (2.0), oneAndHalf = _mm512_set1_pd (1.5);
    int j = 0;

    for (; j + 8 <= count; j += 8)
    {
        const __m512d p = _mm512_loadu_pd (positions + j);
        const __m512d floored = _mm512_roundscale_pd (p, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m512d t = _mm512_sub_pd (p, floored);
        const __m256i i = _mm512_cvttpd_epi32 (floored);

        const __m512d ym1 = tap8 (buffer, i, -1, maskV), y0 = tap8 (buffer, i, 0, maskV);
        const __m512d y1 = tap8 (buffer, i, 1, maskV), y2 = tap8 (buffer, i, 2, maskV);

        const __m512d c1 = _mm512_mul_pd (half, _mm512_sub_pd (y1, ym1));
        const __m512d c2 = _mm512_sub_pd (_mm512_add_pd (_mm512_sub_pd (ym1, _mm512_mul_pd (twoAndHalf, y0)), _mm512_mul_pd (two, y1)),
                                          _mm512_mul_pd (half, y2));
        const __m512d c3 = _mm512_add_pd (_mm512_mul_pd (half, _mm512_sub_pd (y2, ym1)), _mm512_mul_pd (oneAndHalf, _mm512_sub_pd (y0, y1)));
        const __m512d value = _mm512_add_pd (_mm512_mul_pd (_mm512_add_pd (_mm512_mul_pd (_mm512_add_pd (_mm512_mul_pd (c3, t), c2), t), c1), t), y0);

        const __m512d limited = _mm512_min_pd (_mm512_max_pd (value, _mm512_set1_pd (-largestFloat)), _mm512_set1_pd (largestFloat));
        _mm256_storeu_ps (output + j, _mm512_cvtpd_ps (limited));
    }

    readPortable (buffer, mask, positions + j, count - j, output + j);
}
} // namespace tuvo::cubic::kernels
