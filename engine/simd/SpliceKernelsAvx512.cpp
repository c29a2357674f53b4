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
/** a * b + c, rounded once. */
simd::Floats16 multiplyAdd (simd::Floats16 a, simd::Floats16 b, simd::Floats16 c) noexcept
{
    return _mm512_fmadd_ps (a, b, c);
}

/** The scores, the eight lanes together. */
void scoresAvx512 (simd::Doubles8 cross, simd::Doubles8 energy, double referenceEnergy, double* scores) noexcept
{
    const __m512d total = _mm512_mul_pd (_mm512_add_pd (_mm512_set1_pd (energyFloor), energy), _mm512_set1_pd (referenceEnergy));
    _mm512_storeu_pd (scores, _mm512_div_pd (cross, _mm512_sqrt_pd (total)));
}

/** Eight floats as doubles in one instruction. */
simd::Doubles8 widenAvx512 (simd::Floats8 x) noexcept
{
    return _mm512_cvtps_pd (x);
}

/** Sixteen candidates to a register, two groups at once. */
void estimateAvx512 (const Layout& layout, int first, int count, float* cross, float* energy) noexcept
{
    estimateLanes<simd::Floats16, 2, multiplyAdd> (layout, first, count, cross, energy);
}

void boundAvx512 (float* cross, float* energy, int count, float crossError, float energyError, float referenceEnergy) noexcept
{
    boundLanes (cross, energy, count, crossError, energyError, referenceEnergy);
}

/** The eight candidates in one register of doubles. */
void exactAvx512 (const Layout& layout, const float* const* first, const float* const* second, double* scores) noexcept
{
    exactLanes<scoresAvx512, widenAvx512> (layout, first, second, scores);
}
} // namespace

const Kernels avx512 { estimateAvx512, boundAvx512, exactAvx512 };
} // namespace tuvo::splice::kernels
