// Compiled with -mavx2 -mfma; only called where the processor has both (InstructionSet).
#include "SpliceLanes.h"

#include <immintrin.h>

namespace tuvo::splice::kernels
{
namespace
{
/** a * b + c, rounded once. */
simd::Floats8 multiplyAdd (simd::Floats8 a, simd::Floats8 b, simd::Floats8 c) noexcept
{
    return _mm256_fmadd_ps (a, b, c);
}

/** The scores, four lanes at a time. */
void scoresAvx2 (simd::Doubles8 cross, simd::Doubles8 energy, double referenceEnergy, double* scores) noexcept
{
    const __m256d floor = _mm256_set1_pd (energyFloor), reference = _mm256_set1_pd (referenceEnergy);
    for (int half = 0; half < 2; ++half)
    {
        const __m256d x = _mm256_loadu_pd ((const double*) &cross + 4 * half);
        const __m256d e = _mm256_loadu_pd ((const double*) &energy + 4 * half);
        _mm256_storeu_pd (scores + 4 * half, _mm256_div_pd (x, _mm256_sqrt_pd (_mm256_mul_pd (_mm256_add_pd (floor, e), reference))));
    }
}

/** Sixteen candidates in two registers of eight. */
void estimateAvx2 (const Layout& layout, int first, int count, float* cross, float* energy) noexcept
{
    estimateLanes<simd::Floats8, 2, multiplyAdd> (layout, first, count, cross, energy);
}

void boundAvx2 (float* cross, float* energy, int count, float crossError, float energyError, float referenceEnergy) noexcept
{
    boundLanes (cross, energy, count, crossError, energyError, referenceEnergy);
}

/** The eight candidates in two registers of four doubles. */
void exactAvx2 (const Layout& layout, const float* const* first, const float* const* second, double* scores) noexcept
{
    exactLanes<scoresAvx2> (layout, first, second, scores);
}
} // namespace

const Kernels avx2 { estimateAvx2, boundAvx2, exactAvx2 };
} // namespace tuvo::splice::kernels
