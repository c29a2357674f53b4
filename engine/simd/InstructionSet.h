#pragma once

namespace tuvo::simd
{
/*  The widest instruction set of this processor that the vector kernels use. Every
    kernel computes exactly what its portable form computes, so the choice changes the
    speed only, never a sample.
*/
enum class InstructionSet
{
    portable,
    avx2,  // AVX2 with FMA
    avx512 // AVX-512F, with AVX2 and FMA
};

/** Found once while the program loads, so the audio thread never meets a first-use
    guard. Any thread (not from another file's static initialiser). */
InstructionSet best() noexcept;
} // namespace tuvo::simd
