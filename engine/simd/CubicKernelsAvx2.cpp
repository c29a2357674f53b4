// Compiled with -mavx2 -mfma; only called where the processor has both (InstructionSet).
#include "CubicKernels.h"

#include <immintrin.h>

namespace tuvo::cubic::kernels
{
namespace
{
inline __m256d tap4 (const float* buffer, __m128i floorIndex, int offset, __m128i mask) noexcept
{
    const __m128i index = _mm_and_si128 (_mm_add_epi32 (floorIndex, _mm_set1_epi32 (offset)), mask);
    return _mm256_cvtps_pd (_mm_i32gather_ps (buffer, index, 4));
}
} // namespace

void readAvx2 (const float* buffer, int mask, const double* positions, int count, float* output) noexcept
{
    const __m128i maskV = _mm_set1_epi32 (mask);
    const __m256d half = _mm256_set1_pd (0.5), twoAndHalf = _mm256_set1_pd (2.5);
    const __m256d two = _mm256_set1_pd (2.0), oneAndHalf = _mm256_set1_pd (1.5);
    int j = 0;

    for (; j + 4 <= count; j += 4)
    {
        const __m256d p = _mm256_loadu_pd (positions + j);
        const __m256d floored = _mm256_floor_pd (p);
        const __m256d t = _mm256_sub_pd (p, floored);
        const __m128i i = _mm256_cvttpd_epi32 (floored);

        const __m256d ym1 = tap4 (buffer, i, -1, maskV), y0 = tap4 (buffer, i, 0, maskV);
        const __m256d y1 = tap4 (buffer, i, 1, maskV), y2 = tap4 (buffer, i, 2, maskV);

        const __m256d c1 = _mm256_mul_pd (half, _mm256_sub_pd (y1, ym1));
        const __m256d c2 = _mm256_sub_pd (_mm256_add_pd (_mm256_sub_pd (ym1, _mm256_mul_pd (twoAndHalf, y0)), _mm256_mul_pd (two, y1)),
                                          _mm256_mul_pd (half, y2));
        const __m256d c3 = _mm256_add_pd (_mm256_mul_pd (half, _mm256_sub_pd (y2, ym1)), _mm256_mul_pd (oneAndHalf, _mm256_sub_pd (y0, y1)));
        const __m256d value = _mm256_add_pd (_mm256_mul_pd (_mm256_add_pd (_mm256_mul_pd (_mm256_add_pd (_mm256_mul_pd (c3, t), c2), t), c1), t), y0);

        const __m256d limited = _mm256_min_pd (_mm256_max_pd (value, _mm256_set1_pd (-largestFloat)), _mm256_set1_pd (largestFloat));
        _mm_storeu_ps (output + j, _mm256_cvtpd_ps (limited));
    }

    readPortable (buffer, mask, positions + j, count - j, output + j);
}
} // namespace tuvo::cubic::kernels
