/*
 * Detects once, during static initialisation, the widest instruction set the kernels can use, and
 * hands that stored choice to every caller.
 */
#include "InstructionSet.h"

namespace tuvo::simd
{
namespace
{
InstructionSet detect() noexcept
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    // AVX-512 is chosen only together with AVX2 and FMA, because its kernels also need both.
    const bool avx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    if (avx2 && __builtin_cpu_supports ("avx512f"))
        return InstructionSet::avx512;
    if (avx2)
        return InstructionSet::avx2;
#endif
    return InstructionSet::portable;
}

const InstructionSet chosen = detect();
} // namespace

InstructionSet best() noexcept
{
    return chosen;
}
} // namespace tuvo::simd
