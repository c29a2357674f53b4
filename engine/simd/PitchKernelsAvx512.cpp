// Compiled with -mavx512f -mavx2 -mfma; only called where the processor has them (InstructionSet).
#include "PitchLanes.h"

#include <immintrin.h>

namespace tuvo::pitch::kernels
{
namespace
{
/** slideLanes, sixteen lags to a register (each lag's sum is the same as in eight). */
void slideAvx512 (float* r, const float* in, int window, int count, int n) noexcept
{
    int t = 0;
    for (; t + 16 <= n; t += 16)
    {
        __m512 lanes = _mm512_loadu_ps (r + t);
        for (int i = 0; i < count; ++i)
        {
            const __m512 entering = _mm512_mul_ps (_mm512_set1_ps (in[i]), _mm512_loadu_ps (in + i + t));
            const __m512 leaving = _mm512_mul_ps (_mm512_set1_ps (in[i + window]), _mm512_loadu_ps (in + i + window + t));
            lanes = _mm512_add_ps (lanes, _mm512_sub_ps (entering, leaving));
        }
        _mm512_storeu_ps (r + t, lanes);
    }
    for (; t < n; t += 8)
    {
        __m256 lanes = _mm256_loadu_ps (r + t);
        for (int i = 0; i < count; ++i)
        {
            const __m256 entering = _mm256_mul_ps (_mm256_set1_ps (in[i]), _mm256_loadu_ps (in + i + t));
            const __m256 leaving = _mm256_mul_ps (_mm256_set1_ps (in[i + window]), _mm256_loadu_ps (in + i + window + t));
            lanes = _mm256_add_ps (lanes, _mm256_sub_ps (entering, leaving));
        }
        _mm256_storeu_ps (r + t, lanes);
    }
}

/** decimateLanes, eight outputs to a register. */
void decimateAvx512 (const float* const* phases, const float* taps, int decimation, int perPhase, int count, float* out) noexcept
{
    int m = 0;
    for (; m + 8 <= count; m += 8)
    {
        __m256 sum = _mm256_setzero_ps();
        for (int q = 0; q < perPhase; ++q)
            for (int p = 0; p < decimation; ++p)
                sum = _mm256_add_ps (sum, _mm256_mul_ps (_mm256_set1_ps (taps[q * decimation + p]), _mm256_loadu_ps (phases[decimation - 1 - p] + perPhase - 1 + m - q)));
        _mm256_storeu_ps (out + m, sum);
    }
    decimateLanes (phases, taps, decimation, perPhase, m, count, out);
}

/** dotLanes with its eight lanes in one register. */
float dotAvx512 (const float* a, const float* b, int n) noexcept
{
    __m256 lanes = _mm256_setzero_ps();
    int j = 0;
    for (; j + 8 <= n; j += 8)
        lanes = _mm256_add_ps (lanes, _mm256_mul_ps (_mm256_loadu_ps (a + j), _mm256_loadu_ps (b + j)));

    float l[8];
    _mm256_storeu_ps (l, lanes);
    float sum = ((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7]));
    for (; j < n; ++j)
        sum += a[j] * b[j];
    return sum;
}
} // namespace

const Kernels avx512 { slideAvx512, dotAvx512, decimateAvx512 };
} // namespace tuvo::pitch::kernels
