#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace tuvo::render
{
/*  An input file read as a stream, block by block, so that memory stays flat whatever its
    length: a WAV file (read by WavReader, which names what it refuses) or any other format
    libsndfile reads (SoundFileReader: FLAC, AIFF, Ogg Vorbis and Opus, MP3, CAF, ...).
*/
class AudioFileReader
{
public:
    /** Lowest and highest sample rates accepted: what audio devices run. */
    static constexpr double lowestRate = 8000.0;
    static constexpr double highestRate = 768000.0;

    virtual ~AudioFileReader() = default;

    /** Why the file cannot be read (a phrase to follow the file's name, such as "is not a
        WAV file"), or empty when it can. */
    virtual const juce::String& getError() const noexcept = 0;

    virtual int getNumChannels() const noexcept = 0;
    virtual double getSampleRate() const noexcept = 0;
    /** The number of whole frames the file holds. */
    virtual std::uint64_t getNumFrames() const noexcept = 0;

    /** Reads the next frames as floats (full scale 1.0): one channel (0-based), or the mean
        of all channels when `channel` is negative. Returns the frames read: fewer than
        asked only at the end of the data, or -1 on a read error. */
    virtual int readMono (float* destination, int maxFrames, int channel) = 0;
};

/** The reader for a file: WavReader for a RIFF file (and for one that cannot be opened or
    is too short to tell, so that its error names it), else SoundFileReader. */
std::unique_ptr<AudioFileReader> openAudioFile (const juce::File& file);

/** The sample-rate refusal both readers give. */
juce::String unsupportedRateError (std::int64_t rate);
} // namespace tuvo::render
