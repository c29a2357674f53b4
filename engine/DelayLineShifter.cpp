#include "DelayLineShifter.h"

#include <algorithm>
#include <cmath>

namespace tuvo
{
namespace
{
constexpr double minimumDelay = 4.0;
constexpr double smoothing = 0.005;
constexpr double jumpOffset = 0.12;
constexpr double searchHalfWidth = 0.25;
constexpr int searchMargin = 2;
constexpr int coarseStep = 4;
constexpr int fineRadius = 3;
constexpr double energyFloor = 1e-12;
constexpr double initialBestScore = -1e18;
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

float DelayLineShifter::linearRead (double position) const noexcept
{
    const double floored = std::floor (position);
    const int i = (int) floored;
    const double t = position - floored;

    const double y0 = buffer[(size_t) (i & bufferMask)];
    const double y1 = buffer[(size_t) ((i + 1) & bufferMask)];
    return (float) (y0 + (y1 - y0) * t);
}

double DelayLineShifter::scoreCandidate (double w, int candidateDelay, double referenceEnergy) const noexcept
{
    const double start = w - candidateDelay;
    double cross = 0.0;
    double energy = 0.0;

    for (int k = 0; k < referenceLength; ++k)
    {
        const double c = linearRead (start - (referenceLength - 1 - k) * ratio);
        cross += (double) reference[(size_t) k] * c;
        energy += c * c;
    }

    return cross / std::sqrt ((energyFloor + energy) * referenceEnergy);
}

void DelayLineShifter::splice (double w) noexcept
{
    const double n = windowLength;
    const int m = crossfadeLength;
    const double d = delay;
    const double r = w - d;

    fadeDelay = d;

    const double target = ratio > 1.0 ? n - jumpOffset * n
                                      : minimumDelay + m + jumpOffset * n;

    double referenceEnergy = energyFloor;
    for (int k = 0; k < referenceLength; ++k)
    {
        const float value = linearRead (r - (referenceLength - 1 - k) * ratio);
        reference[(size_t) k] = value;
        referenceEnergy += (double) value * value;
    }

    const int lo = (int) std::max (minimumDelay + m + searchMargin, target - searchHalfWidth * n);
    const int hi = (int) std::min (n - searchMargin, target + searchHalfWidth * n);

    int best = (int) target;
    double bestScore = initialBestScore;

    for (int candidate = lo; candidate <= hi; candidate += coarseStep)
    {
        const double score = scoreCandidate (w, candidate, referenceEnergy);
        if (score > bestScore)
        {
            best = candidate;
            bestScore = score;
        }
    }

    const int coarseWinner = best;
    const int fineEnd = std::min (hi, coarseWinner + fineRadius);

    for (int candidate = std::max (lo, coarseWinner - fineRadius); candidate <= fineEnd; ++candidate)
    {
        if (candidate == coarseWinner)
            continue;

        const double score = scoreCandidate (w, candidate, referenceEnergy);
        if (score > bestScore)
        {
            best = candidate;
            bestScore = score;
        }
    }

    const double speed = std::abs (1.0 - ratio);
    fadeLength = speed > 1.0 ? (int) std::min (std::max ((d - minimumDelay) / speed, (double) shortestCrossfade), (double) m)
                             : m;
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
