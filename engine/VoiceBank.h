#pragma once

#include "simd/HeadKernels.h"

#include <array>
#include <cstddef>
#include <vector>

namespace tuvo
{
/*  The four harmony voices in one pass: four DelayLineShifter voices over one shared ring
    buffer. Every voice hears the same input, so the input is written once; the four
    heads then advance side by side in the lanes of one vector (simd/HeadKernels.h), and
    all their reads of a chunk are done together. Every voice's output is sample for
    sample what a DelayLineShifter with the same ratios gives.

    Everything but prepare() runs on the audio thread and never allocates or locks.
*/
class VoiceBank final
{
public:
    static constexpr int numVoices = heads::lanes;

    /** Sizes and clears everything for the sample rate (Hz), with the kernels of an
        instruction set (the same samples with any). Allocates. */
    void prepare (double sampleRate, simd::InstructionSet set = simd::best());

    /** Clears the ring buffer and the heads; each ratio jumps to its target. */
    void reset() noexcept;

    /** The ratio a voice glides to (0.25..4). */
    void setTargetRatio (int voice, double ratio) noexcept { heads.target[voice] = ratio; }

    /** Consumes numSamples input samples and writes the voices' samples interleaved:
        sample n of voice v at output[n * numVoices + v] (not overlapping the input). */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** The latency of every voice in samples (20 ms). */
    int getLatencySamples() const noexcept { return windowLength / 2; }

    /** A voice's current read delay, smoothed ratio and crossfade step (-1 while gliding). */
    double getDelay (int voice) const noexcept { return heads.delay[voice]; }
    double getRatio (int voice) const noexcept { return heads.ratio[voice]; }
    int getFadePosition (int voice) const noexcept { return (int) heads.fadePos[voice]; }

private:
    static constexpr int maxChunk = 256;

    /** Sets a head's state as prepare() and reset() leave it, gliding at `ratio`. */
    void restartHead (int voice, double ratio) noexcept;
    /** The voice's splice at the sample written at w, as DelayLineShifter does it. */
    void splice (int voice, double w) noexcept;
    /** One chunk (at most maxChunk samples, the input already in the ring). */
    void processChunk (float* output, int length) noexcept;

    int windowLength = 0;
    int crossfadeLength = 0;
    int chunkLength = 1;
    heads::Limits limits {};
    heads::AdvanceFunction advance = nullptr;
    std::vector<float> buffer;
    std::vector<float> spliceScratch;
    int writePos = 0;
    heads::Heads heads {};

    // A chunk's reads, per sample and voice (see heads::Reads).
    alignas (64) std::array<double, maxChunk * numVoices> newPositions {}, oldPositions {}, gains {};
    alignas (64) std::array<float, maxChunk * numVoices> oldValues {};
    // The reads of a chunk that crossfade: their places, and the old head's positions.
    std::array<int, maxChunk * numVoices> fadingReads {};
    alignas (64) std::array<double, maxChunk * numVoices> fadingPositions {};
};
} // namespace tuvo
