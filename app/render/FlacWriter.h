#pragma once

#include "AudioFileWriter.h"

#include <vector>

struct sf_private_tag;

namespace tuvo::render
{
/*  A mono FLAC file of 16- or 24-bit samples, quantised as the WAV output is, encoded by
    libsndfile. Into a regular file the stream's header is completed at the end; into a
    pipe it stays a stream whose header leaves the length open, as FLAC allows.
*/
class FlacWriter final : public AudioFileWriter
{
public:
    FlacWriter (OutputTarget& target, double sampleRate, SampleFormat format);
    ~FlacWriter() override;

    FlacWriter (const FlacWriter&) = delete;
    FlacWriter& operator= (const FlacWriter&) = delete;

    juce::String begin() override;
    juce::String write (const float* samples, int numSamples) override;
    juce::String finish() override;
    bool isInteger() const noexcept override { return true; }

private:
    /** The target's own error when a write failed there, else libsndfile's. */
    juce::String failure (const juce::String& what) const;

    OutputTarget& target;
    const double sampleRate;
    const SampleFormat format;
    sf_private_tag* sound = nullptr;
    juce::String targetError; // the first write the target refused
    std::vector<int> integers;

    friend struct FlacOutputIo;
};
} // namespace tuvo::render
