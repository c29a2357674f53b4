#pragma once

#include "simd/InstructionSet.h"

namespace tuvo
{
/*  Catmull-Rom reads of a ring buffer at many fractional positions at once.

    Each read takes the four samples around floor(p) (masked into the ring) and
    evaluates ((c3 t + c2) t + c1) t + y0 in double, c1 = (y1 - y-1) / 2,
    c2 = y-1 - 2.5 y0 + 2 y1 - y2 / 2, c3 = (y2 - y-1) / 2 + 1.5 (y0 - y1), exactly as
    cubicRead() below does for one position; with AVX2 or AVX-512 (chosen at run time)
    several positions are read side by side with the very same arithmetic, so the
    results never depend on the instruction set. Audio thread; never allocates.
*/
namespace cubic
{
/** One read; the reference arithmetic. */
double cubicRead (const float* buffer, int mask, double position) noexcept;

/** output[j] = float (cubicRead (positions[j])) for j < count, held within the float
    range. */
void readMany (const float* buffer, int mask, const double* positions, int count, float* output) noexcept;

/** readMany with the kernel of an instruction set up to simd::best(). */
void readManyWith (simd::InstructionSet set, const float* buffer, int mask, const double* positions, int count, float* output) noexcept;
} // namespace cubic
} // namespace tuvo
