#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tuvo::render
{
/** A sample scaled to a full scale of `full` (32768 for 16 bits, 8388608 for 24), rounded to
    the nearest integer (halves to even) and held at full scale. Both output types quantise
    with it, so a FLAC file holds exactly the integers the WAV file would. */
inline std::int32_t toInteger (float sample, double full)
{
    // Adding 1.5 x 2^52 and taking it away again leaves the nearest integer (halves to
    // even, as std::rint in the default rounding mode) of anything below 2^51, in two
    // additions instead of a library call.
    constexpr double roundingShift = 6755399441055744.0;
    const double scaled = std::clamp ((double) sample, -2.0, 2.0) * full;
    const double rounded = (scaled + roundingShift) - roundingShift;
    return (std::int32_t) std::clamp (rounded, -(full - 1.0), full - 1.0);
}
} // namespace tuvo::render
