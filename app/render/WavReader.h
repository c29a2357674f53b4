#pragma once

#include "AudioFileReader.h"

#include "engine/platform/RegularFile.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace tuvo::render
{
/** The sample format of a WAV file's data. */
struct WavFormat
{
    int numChannels = 0;
    double sampleRate = 0.0;
    int bytesPerSample = 0; // the container: 1 to 4 for PCM, 4 or 8 for float
    int validBits = 0;      // the bits that carry the sample (12 in a 2-byte container, say)
    bool isFloat = false;
};

/*  A WAV file read as a stream, block by block, so that memory stays flat whatever its
    length. The chunks are found wherever they are (a "fmt " after the "data" chunk too);
    the length is what the file really holds, whatever its header claims. PCM of 1 to 32
    bits in containers of 1 to 4 bytes (WAVE_FORMAT_EXTENSIBLE included) and 32- and
    64-bit float are read; anything else is refused with a message that names it.
*/
class WavReader final : public AudioFileReader
{
public:
    /** Opens the file and reads its header. Only regular files are read. */
    explicit WavReader (const juce::File& file);

    const juce::String& getError() const noexcept override { return error; }
    const WavFormat& getFormat() const noexcept { return format; }
    int getNumChannels() const noexcept override { return format.numChannels; }
    double getSampleRate() const noexcept override { return format.sampleRate; }
    std::uint64_t getNumFrames() const noexcept override { return numFrames; }
    int readMono (float* destination, int maxFrames, int channel) override;

private:
    bool readHeader();
    bool readFormatChunk (std::uint64_t position, std::uint32_t size);
    float sampleAt (const unsigned char* bytes) const noexcept;
    /** Reads the next stretch of frames from the file into `decoded`, as one channel or
        the mix of all (-1); false when the file cannot be read. */
    bool decodeNext (int channel);
    template <typename SampleReader>
    void decodeFrames (const unsigned char* frames, int count, int channel, SampleReader read) noexcept;

    platform::RegularFileInput input;
    juce::String error;
    WavFormat format;
    int frameBytes = 0;
    std::uint64_t dataStart = 0, numFrames = 0, framesRead = 0;
    std::vector<unsigned char> scratch;
    // Frames read from the file and not yet handed out, decoded for `decodedChannel`.
    std::vector<float> decoded;
    int decodedFrom = 0, decodedCount = 0, decodedChannel = 0;
};
} // namespace tuvo::render
