/*
 * Reads a power-of-two ring buffer at fractional positions with Catmull-Rom cubics, sending whole
 * batches to an AVX-512 or AVX2 kernel on x86-64 when the instruction set allows, and otherwise to
 * a scalar loop over cubicRead.
 */
#include "CubicReads.h"

#include "simd/CubicKernels.h"
#include "simd/InstructionSet.h"

#include <algorithm>

namespace tuvo::cubic
{
double cubicRead (const float* buffer, int mask, double position) noexcept
{
    // floor() as an int, exactly: positions stay far inside the int range.
    int i = (int) position;
    // The cast truncates toward zero, so a negative position needs one step down: -2.5 casts to
    // -2, which is above -2.5, so i becomes -3 and t = 0.5.
    i -= (double) i > position ? 1 : 0;
    const double t = position - i;

    // The mask wraps every index into the ring, negative ones included: with mask 7, -1 & 7 is 7.
    const double ym1 = buffer[(i - 1) & mask];
    const double y0 = buffer[i & mask];
    const double y1 = buffer[(i + 1) & mask];
    const double y2 = buffer[(i + 2) & mask];

    const double c1 = 0.5 * (y1 - ym1);
    const double c2 = ym1 - 2.5 * y0 + 2.0 * y1 - 0.5 * y2;
    const double c3 = 0.5 * (y2 - ym1) + 1.5 * (y0 - y1);
    return ((c3 * t + c2) * t + c1) * t + y0;
}

void readPortable (const float* buffer, int mask, const double* positions, int count, float* output) noexcept
{
    for (int j = 0; j < count; ++j)
        output[j] = (float) std::clamp (cubicRead (buffer, mask, positions[j]), -largestFloat, largestFloat);
}

void readManyWith (simd::InstructionSet set, const float* buffer, int mask, const double* positions, int count, float* output) noexcept
{
#if defined(__x86_64__)
    if (set == simd::InstructionSet::avx512)
        return kernels::readAvx512 (buffer, mask, positions, count, output);
    if (set == simd::InstructionSet::avx2)
        return kernels::readAvx2 (buffer, mask, positions, count, output);
#endif
    readPortable (buffer, mask, positions, count, output);
}

void readMany (const float* buffer, int mask, const double* positions, int count, float* output) noexcept
{
    readManyWith (simd::best(), buffer, mask, positions, count, output);
}
} // namespace tuvo::cubic
