// Compiled with -mavx512f -mavx2 -mfma; only called where the processor has them
// (InstructionSet).
#include "SpliceLanes.h"

#if defined(__GNUC__) && ! defined(__clang__)
// GCC 12's AVX-512 conversion intrinsics trip its own uninitialised-value warnings.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace tuvo::splice::kernels
{
namespace
{
/** The estimate with fused multiply-adds: sixteen candidates in one register, two
    groups at once. */
void estimateAvx512 (const Layout& layout, int first, int count, float* cross, float* energy) noexcept
{
    for (int start = first; start < first + count; start += 2 * lanes)
    {
        __m512 x0 = _mm512_setzero_ps(), x1 = _mm512_setzero_ps();
        __m512 e0 = _mm512_setzero_ps(), e1 = _mm512_setzero_ps();

        for (int k = 0; k < referenceLength; ++k)
        {
            const float* y0 = layout.first[k] + start;
            const float* y1 = layout.second[k] + start;
            const __m512 t = _mm512_set1_ps (layout.fractionFloat[k]);
            const __m512 ref = _mm512_set1_ps (layout.referenceFloat[k]);

            const __m512 a0 = _mm512_loadu_ps (y0), a1 = _mm512_loadu_ps (y0 + lanes);
            const __m512 r0 = _mm512_fmadd_ps (_mm512_sub_ps (_mm512_loadu_ps (y1), a0), t, a0);
            const __m512 r1 = _mm512_fmadd_ps (_mm512_sub_ps (_mm512_loadu_ps (y1 + lanes), a1), t, a1);

            x0 = _mm512_fmadd_ps (ref, r0, x0);
            x1 = _mm512_fmadd_ps (ref, r1, x1);
            e0 = _mm512_fmadd_ps (r0, r0, e0);
            e1 = _mm512_fmadd_ps (r1, r1, e1);
        }

        float* xs = cross + (start - first);
        float* es = energy + (start - first);
        _mm512_storeu_ps (xs, x0);
        _mm512_storeu_ps (xs + lanes, x1);
        _mm512_storeu_ps (es, e0);
        _mm512_storeu_ps (es + lanes, e1);
    }
}

void boundAvx512 (float* cross, float* energy, int count, float crossError, float energyError, float referenceEnergy) noexcept
{
    boundLanes (cross, energy, count, crossError, energyError, referenceEnergy);
}

/** The exact scores: the eight candidates in one register of doubles. */
void exactAvx512 (const Layout& layout, const float* const* first, const float* const* second, double* scores) noexcept
{
    __m512d x = _mm512_setzero_pd(), e = _mm512_setzero_pd();

    for (int k = 0; k < referenceLength; ++k)
    {
        const __m512d t = _mm512_set1_pd (layout.fraction[k]);
        const __m512d ref = _mm512_set1_pd (layout.reference[k]);
        const __m512d a = _mm512_cvtps_pd (_mm256_loadu_ps (first[k]));
        const __m512d b = _mm512_cvtps_pd (_mm256_loadu_ps (second[k]));
        const __m512d r = _mm512_cvtps_pd (_mm512_cvtpd_ps (_mm512_add_pd (a, _mm512_mul_pd (_mm512_sub_pd (b, a), t))));

        x = _mm512_add_pd (x, _mm512_mul_pd (ref, r));
        e = _mm512_add_pd (e, _mm512_mul_pd (r, r));
    }

    const __m512d total = _mm512_mul_pd (_mm512_add_pd (_mm512_set1_pd (energyFloor), e), _mm512_set1_pd (layout.referenceEnergy));
    _mm512_storeu_pd (scores, _mm512_div_pd (x, _mm512_sqrt_pd (total)));
}
} // namespace

const Kernels avx512 { estimateAvx512, boundAvx512, exactAvx512 };
} // namespace tuvo::splice::kernels
