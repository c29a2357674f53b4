#include "VoiceBank.h"

#include "CubicReads.h"
#include "HeadMotion.h"
#include "SpliceSearch.h"

#include <algorithm>

namespace tuvo
{
void VoiceBank::prepare (double sampleRate, simd::InstructionSet set)
{
    windowLength = std::max (1, (int) (sampleRate * 0.04));
    crossfadeLength = std::max (1, (int) (sampleRate * 0.006));

    int bufferSize = 1;
    while (bufferSize < 4 * windowLength)
        bufferSize *= 2;

    // A chunk's writes must never reach what its deferred reads look at, one window back.
    chunkLength = std::clamp (bufferSize - windowLength - 8, 1, maxChunk);
    limits = { bufferSize - 1, head::minimumDelay + crossfadeLength, (double) windowLength };
    advance = heads::advanceFor (set);
    buffer.assign ((size_t) bufferSize, 0.0f);
    spliceScratch.assign ((size_t) splice::scratchSizeFor (windowLength), 0.0f);
    writePos = 0;

    for (int v = 0; v < numVoices; ++v)
    {
        heads.target[v] = 1.0;
        restartHead (v, 1.0);
    }
}

void VoiceBank::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePos = 0;

    for (int v = 0; v < numVoices; ++v)
        restartHead (v, heads.target[v]);
}

void VoiceBank::restartHead (int v, double ratio) noexcept
{
    heads.ratio[v] = ratio;
    heads.delay[v] = windowLength * 0.5;
    heads.fadeDelay[v] = 0.0;
    heads.fadePos[v] = -1.0;
    heads.fadeLength[v] = crossfadeLength;
}

void VoiceBank::splice (int v, double w) noexcept
{
    const double d = heads.delay[v], ratio = heads.ratio[v];
    heads.fadeDelay[v] = d;

    const int best = splice::chooseDelay ({ buffer.data(), limits.bufferMask, w, d, ratio, windowLength, crossfadeLength,
                                            spliceScratch.data(), (int) spliceScratch.size() });

    heads.fadeLength[v] = head::crossfadeAfterSplice (d, ratio, crossfadeLength);
    heads.fadePos[v] = 1.0;
    heads.delay[v] = best;
}

void VoiceBank::process (const float* input, float* output, int numSamples) noexcept
{
    float* const b = buffer.data();

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int length = std::min (numSamples - start, chunkLength);

        // The chunk's input goes in first: the heads and the splice search only ever look
        // behind the sample just written, and nothing this chunk reads is overwritten.
        for (int n = 0, write = writePos; n < length; ++n, write = (write + 1) & limits.bufferMask)
            b[write] = input[start + n];

        processChunk (output + start * numVoices, length);
    }
}

void VoiceBank::processChunk (float* output, int length) noexcept
{
    for (int n = 0; n < length;)
    {
        const heads::Reads reads { newPositions.data() + n * numVoices, oldPositions.data() + n * numVoices,
                                   gains.data() + n * numVoices };
        int leaving = 0;
        const int done = advance (heads, limits, writePos, length - n, reads, leaving);
        writePos = (writePos + done) & limits.bufferMask;
        n += done;

        // The heads that left their range splice at the sample just done.
        const double w = (writePos - 1) & limits.bufferMask;
        for (int v = 0; v < numVoices; ++v)
            if ((leaving >> v & 1) != 0)
                splice (v, w);
    }

    const int reads = length * numVoices;
    cubic::readMany (buffer.data(), limits.bufferMask, newPositions.data(), reads, output);

    // The old head is read only where a crossfade runs; there the sample is the linear
    // crossfade, the new head rising.
    int fading = 0;
    for (int j = 0; j < reads; ++j)
    {
        fadingReads[(size_t) fading] = j;
        fadingPositions[(size_t) fading] = oldPositions[(size_t) j];
        fading += gains[(size_t) j] >= 0.0 ? 1 : 0;
    }

    cubic::readMany (buffer.data(), limits.bufferMask, fadingPositions.data(), fading, oldValues.data());

    for (int k = 0; k < fading; ++k)
    {
        const auto j = (size_t) fadingReads[(size_t) k];
        const double g = gains[j];
        output[j] = (float) (output[j] * g + oldValues[(size_t) k] * (1.0 - g));
    }
}
} // namespace tuvo
