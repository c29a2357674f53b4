#include "DelayLineShifter.h"

#include "CubicReads.h"
#include "HeadMotion.h"
#include "SpliceSearch.h"

#include <algorithm>

namespace tuvo
{
using head::minimumDelay;
using head::smoothing;

void DelayLineShifter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // At very low rates (below about 167 Hz) the lengths would round to nothing, and the
    // crossfade divides by its length.
    windowLength = std::max (1, (int) (sampleRate * 0.04));
    crossfadeLength = std::max (1, (int) (sampleRate * 0.006));

    bufferSize = 1;
    while (bufferSize < 4 * windowLength)
        bufferSize *= 2;

    bufferMask = bufferSize - 1;
    // A chunk's writes must never reach what its deferred reads look at, one window back.
    chunkLength = std::clamp (bufferSize - windowLength - 8, 1, maxChunk);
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

void DelayLineShifter::splice (double w) noexcept
{
    const double d = delay;
    fadeDelay = d;

    const int best = splice::chooseDelay ({ buffer.data(), bufferMask, w, d, ratio, windowLength, crossfadeLength,
                                            spliceScratch.data(), (int) spliceScratch.size() });

    fadeLength = head::crossfadeAfterSplice (d, ratio, crossfadeLength);
    fadePos = 1;
    delay = best;
}

void DelayLineShifter::process (const float* input, float* output, int numSamples) noexcept
{
    float* const b = buffer.data();
    const double guard = minimumDelay + crossfadeLength;

    // Each output sample is one cubic read, or two during a crossfade. The reads are
    // collected while the state advances sample by sample, then done together; a read
    // always lies behind every sample written in its chunk, so doing it later reads the
    // same data.
    double positions[maxChunk], fadeNew[maxChunk], fadeOld[maxChunk], fadeGain[maxChunk];
    int samples[maxChunk], fadeSamples[maxChunk];
    float values[maxChunk], fadeNewValues[maxChunk], fadeOldValues[maxChunk];

    // Once a smoothing step leaves the ratio unchanged it stays unchanged for the rest of
    // the call (the target is fixed during it), so the step is skipped from then on.
    bool gliding = true;

    // The per-sample state lives in locals here, stored back around splices and at the end.
    int write = writePos;
    double currentRatio = ratio, currentDelay = delay, oldDelay = fadeDelay;
    int position = fadePos, length = fadeLength;
    const double target = targetRatio, maxDelay = windowLength;

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int end = std::min (numSamples, start + chunkLength);
        int collected = 0, fading = 0;

        for (int n = start; n < end; ++n)
        {
            b[write] = input[n];

            if (gliding)
            {
                const double next = currentRatio + (target - currentRatio) * smoothing;
                gliding = next != currentRatio;
                currentRatio = next;
            }

            const double step = 1.0 - currentRatio;
            currentDelay += step;
            const double w = write;

            if (position < 0)
            {
                // The sample is read before a splice moves the head.
                positions[collected] = w - currentDelay;
                samples[collected++] = n;

                if (currentDelay < guard || currentDelay > maxDelay)
                {
                    ratio = currentRatio;
                    delay = currentDelay;
                    splice (w);
                    currentDelay = delay;
                    oldDelay = fadeDelay;
                    position = fadePos;
                    length = fadeLength;
                }
            }
            else
            {
                oldDelay = std::max (minimumDelay, oldDelay + step);
                currentDelay = std::max (minimumDelay, currentDelay);

                fadeNew[fading] = w - currentDelay;
                fadeOld[fading] = w - oldDelay;
                fadeGain[fading] = (double) position / length;
                fadeSamples[fading++] = n;

                position = position >= length ? -1 : position + 1;
            }

            write = (write + 1) & bufferMask;
        }

        cubic::readMany (b, bufferMask, positions, collected, values);
        for (int j = 0; j < collected; ++j)
            output[samples[j]] = values[j];

        // The linear crossfade, the new head rising.
        cubic::readMany (b, bufferMask, fadeNew, fading, fadeNewValues);
        cubic::readMany (b, bufferMask, fadeOld, fading, fadeOldValues);
        for (int j = 0; j < fading; ++j)
        {
            const double g = fadeGain[j];
            output[fadeSamples[j]] = (float) (fadeNewValues[j] * g + fadeOldValues[j] * (1.0 - g));
        }
    }

    writePos = write;
    ratio = currentRatio;
    delay = currentDelay;
    fadeDelay = oldDelay;
    fadePos = position;
    fadeLength = length;
}
} // namespace tuvo
