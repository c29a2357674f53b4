#pragma once

#include <vector>

namespace tuvo
{
/*  One harmony voice: transposes a mono signal by a ratio between 0.25 and 4 with a
    single read head that moves through a ring buffer at the transposition ratio.

    When the head drifts out of its allowed delay range (a 4-sample guard plus one
    crossfade above zero, up to a 40 ms window) it splices: it searches the delay whose
    recent waveform best continues what was just played (normalised cross-correlation
    over 220 linearly interpolated samples, read at the current rate), jumps there and
    crossfades from the old head to the new one. Audible reads use a Catmull-Rom cubic.

    The latency of a voice is windowLength / 2 samples (20 ms). Everything but prepare()
    runs on the audio thread and never allocates or locks.
*/
class DelayLineShifter final
{
public:
    DelayLineShifter() = default;

    //==============================================================================
    /** Sizes and clears every field for the sample rate (Hz). Allocates; call it only
        while no audio is processed (from prepareToPlay). */
    void prepare (double sampleRate);

    /** Clears the ring buffer and the heads; the ratio jumps to its target.
        Audio thread; does not allocate. */
    void reset() noexcept;

    /** The ratio the voice glides to (0.25..4, 2^(semitones/12)). Audio thread. */
    void setTargetRatio (double newTargetRatio) noexcept { targetRatio = newTargetRatio; }

    /** Consumes numSamples input samples and writes as many output samples. The two
        arrays must not overlap. Audio thread; does not allocate. */
    void process (const float* input, float* output, int numSamples) noexcept;

    //==============================================================================
    /** The maximum read delay in samples (40 ms of the prepared rate). */
    int getWindowLength() const noexcept { return windowLength; }
    /** The nominal splice crossfade in samples (6 ms). */
    int getCrossfadeLength() const noexcept { return crossfadeLength; }
    /** The ring buffer length in samples, a power of two. */
    int getBufferSize() const noexcept { return bufferSize; }
    /** The latency of the voice in samples: windowLength / 2. */
    int getLatencySamples() const noexcept { return windowLength / 2; }

    /** The current read delay in samples (fractional). */
    double getDelay() const noexcept { return delay; }
    /** The current, smoothed transposition ratio. */
    double getRatio() const noexcept { return ratio; }
    /** The crossfade step counter: -1 while gliding, 1..fadeLength while crossfading. */
    int getFadePosition() const noexcept { return fadePos; }
    /** The length in samples of the running (or last) crossfade. */
    int getFadeLength() const noexcept { return fadeLength; }

private:
    void splice (double writePosition) noexcept;

    double sampleRate = 0.0;
    int windowLength = 0;
    int crossfadeLength = 0;
    int bufferSize = 0;
    int bufferMask = 0;
    int chunkLength = 1;
    static constexpr int maxChunk = 256;
    std::vector<float> buffer;
    std::vector<float> spliceScratch;
    int writePos = 0;
    double delay = 0.0;
    double fadeDelay = 0.0;
    int fadePos = -1;
    int fadeLength = 0;
    double ratio = 1.0;
    double targetRatio = 1.0;
};
} // namespace tuvo
