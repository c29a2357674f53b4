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
    slideAvx2From (r, in, window, count, t, n); // the last eight lags, if any
}

} // namespace

const Kernels avx512 { slideAvx512, dotAvx2, decimateAvx2 };
} // namespace tuvo::pitch::kernels
