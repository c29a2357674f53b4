// Compiled with -mavx2 -mfma; only called where the processor has both (InstructionSet).
#include "PitchLanes.h"

#include <immintrin.h>

namespace tuvo::pitch::kernels
{
namespace
{
/** slideLanes with its eight lanes in one register. */
void slideAvx2 (float* r, const float* in, int window, int count, int n) noexcept
{
    slideAvx2From (r, in, window, count, 0, n);
}

} // namespace

void slideAvx2From (float* r, const float* in, int window, int count, int first, int n) noexcept
{
    for (int t = first; t < n; t += 8)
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
void decimateAvx2 (const float* const* phases, const float* taps, int decimation, int perPhase, int count, float* out) noexcept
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
float dotAvx2 (const float* a, const float* b, int n) noexcept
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
const Kernels avx2 { slideAvx2, dotAvx2, decimateAvx2 };
} // namespace tuvo::pitch::kernels
