#pragma once

#include "AudioFileWriter.h"

#include <cstdint>
#include <vector>

namespace tuvo::render
{
/*  A mono WAV file written as a stream. Its length is known before the first sample, so
    the header is complete when it is written and nothing is ever rewritten: the output
    may be a pipe. 16- and 24-bit PCM (rounded, held within full scale) or 32-bit float.
*/
class WavWriter final : public AudioFileWriter
{
public:
    WavWriter (OutputTarget& target, double sampleRate, SampleFormat format, std::uint64_t numFrames);

    /** Writes the header; returns a one-line error, or empty. A length beyond what a WAV
        file can hold (4 GiB of data) is refused. */
    juce::String begin() override;

    /** Appends samples; returns a one-line error, or empty. */
    juce::String write (const float* samples, int numSamples) override;

    /** Ends the data (with the pad byte an odd length needs); returns a one-line error,
        or empty. */
    juce::String finish() override;

    /** True for the formats that cannot hold samples beyond full scale. */
    bool isInteger() const noexcept override { return format != SampleFormat::float32; }

private:
    OutputTarget& target;
    const double sampleRate;
    const SampleFormat format;
    const std::uint64_t numFrames;
    std::vector<unsigned char> bytes;
};
} // namespace tuvo::render
