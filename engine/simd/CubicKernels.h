#pragma once

/*  The Catmull-Rom reader's vector kernels (see CubicReads.h), one file per instruction
    set, compiled for it: the same operations, in the same order, as cubicRead(), several
    positions side by side; the positions left over go to the portable reader. They use
    compiler builtins and intrinsics only (see SpliceKernels.h for why).
*/
namespace tuvo::cubic
{
/** The spline overshoots its four samples by up to a quarter of their range, so near
    the float limit a read can leave the float range; it is held at the largest float. */
inline constexpr double largestFloat = __FLT_MAX__;

/** output[j] = float (cubicRead (positions[j])), held within the float range. */
void readPortable (const float* buffer, int mask, const double* positions, int count, float* output) noexcept;

namespace kernels
{
#if defined(__x86_64__)
/** Four reads at a time; AVX2. */
void readAvx2 (const float* buffer, int mask, const double* positions, int count, float* output) noexcept;
/** Eight reads at a time; AVX-512F and AVX2. */
void readAvx512 (const float* buffer, int mask, const double* positions, int count, float* output) noexcept;
#endif
} // namespace kernels
} // namespace tuvo::cubic
