/*
 * Instantiates the lane-generic splice kernels from SpliceLanes.h for the portable 16-float
 * compiler vector, with an unfused multiply-add, and publishes them as the `portable` kernel
 * table.
 */
#include "SpliceLanes.h"

namespace tuvo::splice::kernels
{
namespace
{
/** a * b + c, rounded twice. */
simd::Floats16 multiplyAdd (simd::Floats16 a, simd::Floats16 b, simd::Floats16 c) noexcept
{
    return a * b + c;
}

void estimatePortable (const Layout& layout, int first, int count, float* cross, float* energy) noexcept
{
    // One register of sixteen lanes per pass, so each pass of the loop estimates sixteen
    // neighbouring candidates.
    estimateLanes<simd::Floats16, 1, multiplyAdd> (layout, first, count, cross, energy);
}

void boundPortable (float* cross, float* energy, int count, float crossError, float energyError, float referenceEnergy) noexcept
{
    boundLanes (cross, energy, count, crossError, energyError, referenceEnergy);
}

void exactPortable (const Layout& layout, const float* const* first, const float* const* second, double* scores) noexcept
{
    exactLanes (layout, first, second, scores);
}
} // namespace

// Aggregate initialisation fills Kernels' members in declaration order: estimate, bound, exact.
const Kernels portable { estimatePortable, boundPortable, exactPortable };
} // namespace tuvo::splice::kernels
