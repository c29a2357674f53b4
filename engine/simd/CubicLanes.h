#pragma once

#include "CubicKernels.h"
#include "Lanes.h"

/*  The Catmull-Rom reads written once over a lane type: `Isa` names the double lanes (D),
    the matching int32 and float lanes (I, F), and what its instruction set does its own
    way: floor(), gathering a sample to each lane, and min() and max() (a < b ? a : b and
    a > b ? a : b lane by lane). The spline's arithmetic is
    cubicRead()'s, operation for operation. Internal to each file that includes it.
*/
namespace tuvo::cubic::kernels
{
namespace
{
template <typename Isa>
__attribute__ ((always_inline)) inline void readLanes (const float* buffer, int mask, const double* positions, int count,
                                                       float* output) noexcept
{
    using D = typename Isa::D;
    using I = typename Isa::I;
    using F = typename Isa::F;
    constexpr int width = simd::widthOf<D>();

    const D half = simd::splat<D> (0.5), twoAndHalf = simd::splat<D> (2.5);
    const D two = simd::splat<D> (2.0), oneAndHalf = simd::splat<D> (1.5);
    const D highest = simd::splat<D> (largestFloat), lowest = simd::splat<D> (-largestFloat);
    const I maskLanes = simd::splat<I> (mask);
    int j = 0;

    for (; j + width <= count; j += width)
    {
        const D p = simd::loadLanes<D> (positions + j);
        const D floored = Isa::floor (p);
        const D t = p - floored;
        const I i = __builtin_convertvector(floored, I);

        const D ym1 = Isa::gather (buffer, (i - 1) & maskLanes), y0 = Isa::gather (buffer, i & maskLanes);
        const D y1 = Isa::gather (buffer, (i + 1) & maskLanes), y2 = Isa::gather (buffer, (i + 2) & maskLanes);

        const D c1 = half * (y1 - ym1);
        const D c2 = ((ym1 - twoAndHalf * y0) + two * y1) - half * y2;
        const D c3 = half * (y2 - ym1) + oneAndHalf * (y0 - y1);
        const D value = ((c3 * t + c2) * t + c1) * t + y0;

        simd::storeLanes (output + j, __builtin_convertvector(Isa::min (Isa::max (value, lowest), highest), F));
    }

    readPortable (buffer, mask, positions + j, count - j, output + j);
}
} // namespace
} // namespace tuvo::cubic::kernels
