#pragma once

#include "OutputTarget.h"
#include "RenderOptions.h"

#include <cstdint>
#include <memory>

namespace tuvo::render
{
/*  The output file, written as a stream: a mono WAV file (WavWriter) or FLAC file
    (FlacWriter) at the input's rate, its length known before the first sample.
*/
class AudioFileWriter
{
public:
    virtual ~AudioFileWriter() = default;

    /** Writes the header; returns a one-line error, or empty. */
    virtual juce::String begin() = 0;
    /** Appends samples (full scale 1.0); returns a one-line error, or empty. */
    virtual juce::String write (const float* samples, int numSamples) = 0;
    /** Ends the file; returns a one-line error, or empty. */
    virtual juce::String finish() = 0;
    /** True for the formats that cannot hold samples beyond full scale. */
    virtual bool isInteger() const noexcept = 0;
};

/** The writer for the chosen file type and sample format. */
std::unique_ptr<AudioFileWriter> makeAudioFileWriter (OutputTarget& target, FileType type, double sampleRate,
                                                      SampleFormat format, std::uint64_t numFrames);
} // namespace tuvo::render
