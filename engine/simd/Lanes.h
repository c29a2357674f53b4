#pragma once

/*  The lane types the vector kernels are written over: the compiler's own vectors (GCC's
    and clang's vector extensions), which each instruction set's file compiles for its
    registers, with the few operations the kernels need beside + - * / and comparisons.
    Everything here is internal to the file that includes it and built on compiler
    builtins only (see SpliceKernels.h).
*/
// The lanes never cross a call between files (everything here is internal and inlined),
// so how a file without AVX would pass them does not matter (GCC and clang both warn).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tuvo::simd
{
namespace
{
using Floats8 = float __attribute__ ((vector_size (32)));
using Floats16 = float __attribute__ ((vector_size (64)));
using Doubles4 = double __attribute__ ((vector_size (32)));
using Doubles8 = double __attribute__ ((vector_size (64)));

/** The number of lanes of a vector type. */
template <typename Vector>
constexpr int widthOf() noexcept
{
    return (int) (sizeof (Vector) / sizeof (Vector {}[0]));
}

template <typename Vector, typename Element>
inline Vector loadLanes (const Element* p) noexcept
{
    Vector v;
    __builtin_memcpy (&v, p, sizeof (v));
    return v;
}

template <typename Vector, typename Element>
inline void storeLanes (Element* p, Vector v) noexcept
{
    __builtin_memcpy (p, &v, sizeof (v));
}

/** Every lane `x`, as it is (-0 stays -0: x times one, which the compiler makes a plain
    broadcast). */
template <typename Vector, typename Element>
inline Vector splat (Element x) noexcept
{
    const Vector ones = Vector {} + (Element) 1;
    return ones * x;
}

/** Lane by lane: `a` where `mask` (a comparison's result) holds, else `b`. */
template <typename Vector, typename Mask>
inline Vector select (Mask mask, Vector a, Vector b) noexcept
{
#if defined(__clang__)
    return (Vector) (((Mask) a & mask) | ((Mask) b & ~mask)); // (which clang makes a blend)
#else
    return mask ? a : b; // one blend instruction where the set has it
#endif
}
} // namespace
} // namespace tuvo::simd
