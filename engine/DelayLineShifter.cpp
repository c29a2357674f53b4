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

double DelayLineShifter::cubicRead (double position) const noexcept
{
    const double floored = std::floor (position);
    const int i = (int) floored;
    const double t = position - floored;

    const double ym1 = buffer[(size_t) ((i - 1) & bufferMask)];
    const double y0 = buffer[(size_t) (i & bufferMask)];
    const double y1 = buffer[(size_t) ((i + 1) & bufferMask)];
    const double y2 = buffer[(size_t) ((i + 2) & bufferMask)];

    const double c1 = 0.5 * (y1 - ym1);
    const double c2 = ym1 - 2.5 * y0 + 2.0 * y1 - 0.5 * y2;
    const double c3 = 0.5 * (y2 - ym1) + 1.5 * (y0 - y1);
    return ((c3 * t + c2) * t + c1) * t + y0;
}

void DelayLineShifter::splice (double w) noexcept
{
    const double d = delay;
    fadeDelay = d;

    const int best = splice::chooseDelay ({ buffer.data(), bufferMask, w, d, ratio, windowLength, crossfadeLength });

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
    for (int n = 0; n < numSamples; ++n)
    {
        buffer[(size_t) writePos] = input[n];
        ratio += (targetRatio - ratio) * smoothing;

        const double step = 1.0 - ratio;
        delay += step;

        const double w = writePos;
        double out;

        if (fadePos < 0)
        {
            out = cubicRead (w - delay);

            if (delay < minimumDelay + crossfadeLength || delay > windowLength)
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
