#include "CubicReads.h"

#include <algorithm>
#include <cfloat>

#if defined(__x86_64__)
 // GCC 12's AVX-512 conversion intrinsics trip its own uninitialised-value warning.
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wuninitialized"
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
 #include <immintrin.h>
#endif

namespace tuvo::cubic
{
double cubicRead (const float* buffer, int mask, double position) noexcept
{
    // floor() as an int, exactly: positions stay far inside the int range.
    int i = (int) position;
    i -= (double) i > position ? 1 : 0;
    const double t = position - i;

    const double ym1 = buffer[(i - 1) & mask];
    const double y0 = buffer[i & mask];
    const double y1 = buffer[(i + 1) & mask];
    const double y2 = buffer[(i + 2) & mask];

    const double c1 = 0.5 * (y1 - ym1);
    const double c2 = ym1 - 2.5 * y0 + 2.0 * y1 - 0.5 * y2;
    const double c3 = 0.5 * (y2 - ym1) + 1.5 * (y0 - y1);
    return ((c3 * t + c2) * t + c1) * t + y0;
}

namespace
{
// The spline overshoots its four samples by up to a quarter of their range, so near the
// float limit a read can leave the float range; it is held at the largest float.
constexpr double largestFloat = FLT_MAX;

void readPortable (const float* buffer, int mask, const double* positions, int count, float* output) noexcept
{
    for (int j = 0; j < count; ++j)
        output[j] = (float) std::clamp (cubicRead (buffer, mask, positions[j]), -largestFloat, largestFloat);
}

#if defined(__x86_64__)
__attribute__ ((target ("avx2"))) inline __m256d tap4 (const float* buffer, __m128i floorIndex, int offset, __m128i mask) noexcept
{
    const __m128i index = _mm_and_si128 (_mm_add_epi32 (floorIndex, _mm_set1_epi32 (offset)), mask);
    return _mm256_cvtps_pd (_mm_i32gather_ps (buffer, index, 4));
}

__attribute__ ((target ("avx512f,avx2"))) inline __m512d tap8 (const float* buffer, __m256i floorIndex, int offset, __m256i mask) noexcept
{
    const __m256i index = _mm256_and_si256 (_mm256_add_epi32 (floorIndex, _mm256_set1_epi32 (offset)), mask);
    return _mm512_cvtps_pd (_mm256_i32gather_ps (buffer, index, 4));
}

/** Four reads side by side: the same operations, in the same order, as cubicRead. */
__attribute__ ((target ("avx2"))) void readAvx2 (const float* buffer, int mask, const double* positions, int count, float* output) noexcept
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

/** Eight reads side by side: the same operations, in the same order, as cubicRead. */
__attribute__ ((target ("avx512f,avx2"))) void readAvx512 (const float* buffer, int mask, const double* positions, int count, float* output) noexcept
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
#endif

using Reader = void (*) (const float*, int, const double*, int, float*) noexcept;

/** The widest reader this processor runs, chosen when the program loads. */
const Reader chosenReader = [] {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx2"))
        return &readAvx512;
    if (__builtin_cpu_supports ("avx2"))
        return &readAvx2;
#endif
    return &readPortable;
}();
} // namespace

void readMany (const float* buffer, int mask, const double* positions, int count, float* output) noexcept
{
    chosenReader (buffer, mask, positions, count, output);
}
} // namespace tuvo::cubic

#if defined(__x86_64__)
 #pragma GCC diagnostic pop
#endif
