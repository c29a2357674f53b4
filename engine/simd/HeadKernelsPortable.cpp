/*
 * Compiles the heads' shared lane arithmetic without instruction-set intrinsics, reading a
 * comparison mask lane by lane, and chooses the advance kernel for an instruction set.
 */
#include "HeadLanes.h"

namespace tuvo::heads
{
namespace
{
int laneBits (Mask m) noexcept
{
    int bits = 0;
    // Bit v is set where lane v compared true, so true lanes 0 and 2 give 5.
    for (int v = 0; v < lanes; ++v)
        bits |= (m[v] != 0 ? 1 : 0) << v;
    return bits;
}
} // namespace

int advancePortable (Heads& heads, const Limits& limits, int write, int count, const Reads& reads, int& leaving) noexcept
{
    return advanceLanes<laneBits> (heads, limits, write, count, reads, leaving);
}

AdvanceFunction advanceFor (simd::InstructionSet set) noexcept
{
#if defined(__x86_64__)
    // Both avx2 and avx512 get the AVX2 kernel, because no wider head kernel exists.
    if (set != simd::InstructionSet::portable)
        return advanceAvx2;
#endif
    (void) set;
    return advancePortable;
}
} // namespace tuvo::heads
