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
    const double scaled = std::rint (std::clamp ((double) sample, -2.0, 2.0) * full);
    return (std::int32_t) std::clamp (scaled, -(full - 1.0), full - 1.0);
}
} // namespace tuvo::render
