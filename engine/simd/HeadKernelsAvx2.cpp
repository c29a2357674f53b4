// Compiled with -mavx2 -mfma; only called where the processor has both (InstructionSet).
#include "HeadLanes.h"

#include <immintrin.h>

namespace tuvo::heads
{
namespace
{
int laneBits (Mask m) noexcept
{
    return _mm256_movemask_pd (_mm256_castsi256_pd ((__m256i) m));
}
} // namespace

int advanceAvx2 (Heads& heads, const Limits& limits, int write, int count, const Reads& reads, int& leaving) noexcept
{
    return advanceLanes<laneBits> (heads, limits, write, count, reads, leaving);
}
} // namespace tuvo::heads
