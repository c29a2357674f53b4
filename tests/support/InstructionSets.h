#pragma once

#include "engine/simd/InstructionSet.h"

#include <vector>

namespace tuvo::test
{
/** Every instruction set of the vector kernels this processor can run, portable first. */
inline std::vector<simd::InstructionSet> runnableInstructionSets()
{
    std::vector<simd::InstructionSet> sets { simd::InstructionSet::portable };
    for (const auto set : { simd::InstructionSet::avx2, simd::InstructionSet::avx512 })
        if (set <= simd::best())
            sets.push_back (set);
    return sets;
}
} // namespace tuvo::test
