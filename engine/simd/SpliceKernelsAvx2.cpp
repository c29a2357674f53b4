// Compiled with -mavx2 -mfma; only called where the processor has both (InstructionSet).
#include "SpliceLanes.h"

#include <immintrin.h>

namespace tuvo::splice::kernels
{
namespace
{
/** The estimate with fused multiply-adds: sixteen candidates in two registers of eight. */
void estimateAvx2 (const Layout& layout, int first, int count, float* cross, float* energy) noexcept
{
    for (int start = first; start < first + count; start += lanes)
    {
        __m256 x0 = _mm256_setzero_ps(), x1 = _mm256_setzero_ps();
        __m256 e0 = _mm256_setzero_ps(), e1 = _mm256_setzero_ps();

        for (int k = 0; k < referenceLength; ++k)
        {
            const float* y0 = layout.first[k] + start;
            const float* y1 = layout.second[k] + start;
            const __m256 t = _mm256_set1_ps (layout.fractionFloat[k]);
            const __m256 ref = _mm256_set1_ps (layout.referenceFloat[k]);

            const __m256 a0 = _mm256_loadu_ps (y0), a1 = _mm256_loadu_ps (y0 + 8);
            const __m256 r0 = _mm256_fmadd_ps (_mm256_sub_ps (_mm256_loadu_ps (y1), a0), t, a0);
            const __m256 r1 = _mm256_fmadd_ps (_mm256_sub_ps (_mm256_loadu_ps (y1 + 8), a1), t, a1);

            x0 = _mm256_fmadd_ps (ref, r0, x0);
            x1 = _mm256_fmadd_ps (ref, r1, x1);
            e0 = _mm256_fmadd_ps (r0, r0, e0);
            e1 = _mm256_fmadd_ps (r1, r1, e1);
        }

        float* xs = cross + (start - first);
        float* es = energy + (start - first);
        _mm256_storeu_ps (xs, x0);
        _mm256_storeu_ps (xs + 8, x1);
        _mm256_storeu_ps (es, e0);
        _mm256_storeu_ps (es + 8, e1);
    }
}

void boundAvx2 (float* cross, float* energy, int count, float crossError, float energyError, float referenceEnergy) noexcept
{
    boundLanes (cross, energy, count, crossError, energyError, referenceEnergy);
}

/** The exact scores: the eight candidates in two registers of four doubles. */
void exactAvx2 (const Layout& layout, const float* const* first, const float* const* second, double* scores) noexcept
{
    __m256d x0 = _mm256_setzero_pd(), x1 = _mm256_setzero_pd();
    __m256d e0 = _mm256_setzero_pd(), e1 = _mm256_setzero_pd();

    for (int k = 0; k < referenceLength; ++k)
    {
        const __m256d t = _mm256_set1_pd (layout.fraction[k]);
        const __m256d ref = _mm256_set1_pd (layout.reference[k]);
        const __m256d a0 = _mm256_cvtps_pd (_mm_loadu_ps (first[k])), a1 = _mm256_cvtps_pd (_mm_loadu_ps (first[k] + 4));
        const __m256d b0 = _mm256_cvtps_pd (_mm_loadu_ps (second[k])), b1 = _mm256_cvtps_pd (_mm_loadu_ps (second[k] + 4));

        const __m256d r0 = _mm256_cvtps_pd (_mm256_cvtpd_ps (_mm256_add_pd (a0, _mm256_mul_pd (_mm256_sub_pd (b0, a0), t))));
        const __m256d r1 = _mm256_cvtps_pd (_mm256_cvtpd_ps (_mm256_add_pd (a1, _mm256_mul_pd (_mm256_sub_pd (b1, a1), t))));

        x0 = _mm256_add_pd (x0, _mm256_mul_pd (ref, r0));
        x1 = _mm256_add_pd (x1, _mm256_mul_pd (ref, r1));
        e0 = _mm256_add_pd (e0, _mm256_mul_pd (r0, r0));
        e1 = _mm256_add_pd (e1, _mm256_mul_pd (r1, r1));
    }

    const __m256d floor = _mm256_set1_pd (energyFloor), energy = _mm256_set1_pd (layout.referenceEnergy);
    _mm256_storeu_pd (scores, _mm256_div_pd (x0, _mm256_sqrt_pd (_mm256_mul_pd (_mm256_add_pd (floor, e0), energy))));
    _mm256_storeu_pd (scores + 4, _mm256_div_pd (x1, _mm256_sqrt_pd (_mm256_mul_pd (_mm256_add_pd (floor, e1), energy))));
}
} // namespace

const Kernels avx2 { estimateAvx2, boundAvx2, exactAvx2 };
} // namespace tuvo::splice::kernels
