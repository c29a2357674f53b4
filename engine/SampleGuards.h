#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

/*  Guards at the processor's edges. Whatever a host feeds in, what leaves is finite and
    never subnormal: one NaN would poison every later effect and the host's mix bus.
    All of these run on the audio thread, never allocate, and leave ordinary audio
    (finite, normal samples) bit for bit as it was. Written so that the compiler
    vectorises them: plain loops over bit patterns with selects, no branches.
*/
namespace tuvo::guards
{
namespace detail
{
constexpr std::uint32_t magnitudeMask = 0x7fffffffu;
constexpr std::uint32_t infinityBits = 0x7f800000u; // also the smallest NaN magnitude
constexpr std::uint32_t smallestNormalBits = 0x00800000u;

inline std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}
} // namespace detail

/** NaN and infinite samples become silence (0). Audio thread. */
inline void silenceNonFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const bool finite = (detail::bitsOf (samples[i]) & detail::magnitudeMask) < detail::infinityBits;
        samples[i] = finite ? samples[i] : 0.0f;
    }
}

/** Infinities become the largest float of their sign; NaN becomes 0. Used where a gain
    may have pushed a finite sample past the float range. Audio thread. */
inline void saturate (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float limited = x > FLT_MAX ? FLT_MAX : (x < -FLT_MAX ? -FLT_MAX : x);
        samples[i] = x == x ? limited : 0.0f;
    }
}

/** What may leave the processor: NaN becomes 0, infinities the largest float of their
    sign, subnormals 0. Audio thread. */
inline void makeSafeForOutput (float* samples, int numSamples) noexcept
{
    saturate (samples, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const bool tiny = (detail::bitsOf (samples[i]) & detail::magnitudeMask) < detail::smallestNormalBits;
        samples[i] = tiny ? 0.0f : samples[i];
    }
}

/** Clamps a value that is to be mixed so that sums and products of a few of them can
    neither overflow nor meet 0 x infinity: far beyond any audio level. */
inline float withinMixRange (float x) noexcept
{
    constexpr float limit = 1.0e30f;
    return x > limit ? limit : (x < -limit ? -limit : x);
}
} // namespace tuvo::guards
