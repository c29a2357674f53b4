#include "DelayLineShifter.h"

#include "SpliceSearch.h"

#include <algorithm>
#include <cmath>

namespace tuvo
{
namespace
{
constexpr double minimumDelay = 4.0;
constexpr double smoothing = 0.005;
constexpr int shortestCrossfade = 16;
} // namespace

void DelayLineShifter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    windowLength = (int) (sampleRate * 0.04);
    crossfadeLength = (int) (sampleRate * 0.006);

    bufferSize = 1;
    while (bufferSize < 4 * windowLength)
        bufferSize *= 2;

    bufferMask = bufferSize - 1;
    buffer.assign ((size_t) bufferSize, 0.0f);
    spliceScratch.assign ((size_t) splice::scratchSizeFor (windowLength), 0.0f);
    writePos = 0;
    delay = windowLength * 0.5;
    fadeDelay = 0.0;
    fadePos = -1;
    fadeLength = crossfadeLength;
    ratio = 1.0;
    targetRatio = 1.0;
}

void DelayLineShifter::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePos = 0;
    delay = windowLength * 0.5;
    fadeDelay = 0.0;
    fadePos = -1;
    fadeLength = crossfadeLength;
    ratio = targetRatio;
}

namespace
{
/** floor() of a read position as an int, exactly (positions stay far inside int range). */
inline int floorToInt (double position) noexcept
{
    const int i = (int) position;
    return (double) i > position ? i - 1 : i;
}
} // namespace

__attribute__ ((always_inline)) inline double DelayLineShifter::cubicRead (double position) const noexcept
{
    const int i = floorToInt (position);
    const double t = position - i;
    const float* b = buffer.data();

    const double ym1 = b[(i - 1) & bufferMask];
    const double y0 = b[i & bufferMask];
    const double y1 = b[(i + 1) & bufferMask];
    const double y2 = b[(i + 2) & bufferMask];

    const double c1 = 0.5 * (y1 - ym1);
    const double c2 = ym1 - 2.5 * y0 + 2.0 * y1 - 0.5 * y2;
    const double c3 = 0.5 * (y2 - ym1) + 1.5 * (y0 - y1);
    return ((c3 * t + c2) * t + c1) * t + y0;
}

void DelayLineShifter::splice (double w) noexcept
{
    const double d = delay;
    fadeDelay = d;

    const int best = splice::chooseDelay ({ buffer.data(), bufferMask, w, d, ratio, windowLength, crossfadeLength,
                                            spliceScratch.data(), (int) spliceScratch.size() });

    // The old head needs (d - 4) / |1 - ratio| samples to reach the guard; a fast head
    // gets a crossfade that short, never under 16 samples nor over the nominal length.
    const double speed = std::abs (1.0 - ratio);
    fadeLength = speed > 1.0 ? (int) std::min (std::max ((d - minimumDelay) / speed, (double) shortestCrossfade), (double) crossfadeLength)
                             : crossfadeLength;
    fadePos = 1;
    delay = best;
}

void DelayLineShifter::process (const float* input, float* output, int numSamples) noexcept
{
    float* const b = buffer.data();
    const double guard = minimumDelay + crossfadeLength;

    // Once a smoothing step leaves the ratio unchanged it stays unchanged for the rest of
    // the call (the target is fixed during it), so the step is skipped from then on.
    bool gliding = true;

    for (int n = 0; n < numSamples; ++n)
    {
        b[writePos] = input[n];

        if (gliding)
        {
            const double next = ratio + (targetRatio - ratio) * smoothing;
            gliding = next != ratio;
            ratio = next;
        }

        const double step = 1.0 - ratio;
        delay += step;

        const double w = writePos;
        double out;

        if (fadePos < 0)
        {
            out = cubicRead (w - delay);

            if (delay < guard || delay > windowLength)
                splice (w);
        }
        else
        {
            fadeDelay = std::max (minimumDelay, fadeDelay + step);
            delay = std::max (minimumDelay, delay);

            const double g = (double) fadePos / fadeLength;
            out = (float) cubicRead (w - delay) * g + (float) cubicRead (w - fadeDelay) * (1.0 - g);

            fadePos = fadePos >= fadeLength ? -1 : fadePos + 1;
        }

        output[n] = (float) out;
        writePos = (writePos + 1) & bufferMask;
    }
}
} // namespace tuvo
