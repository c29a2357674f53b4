#pragma once

#include "AudioFileReader.h"

#include "engine/platform/RegularFile.h"

#include <vector>

struct sf_private_tag;

namespace tuvo::render
{
/*  An audio file in a format libsndfile reads (FLAC, AIFF, Ogg Vorbis and Opus, MP3, CAF,
    Wave64, ...), read through the same regular-file input as WAV files, in blocks of
    at most 64 KiB of samples. A file whose header does not say how long it is (a FLAC
    stream written to a pipe) is counted once before it is read.
*/
class SoundFileReader final : public AudioFileReader
{
public:
    explicit SoundFileReader (const juce::File& file);
    ~SoundFileReader() override;

    SoundFileReader (const SoundFileReader&) = delete;
    SoundFileReader& operator= (const SoundFileReader&) = delete;

    const juce::String& getError() const noexcept override { return error; }
    int getNumChannels() const noexcept override { return numChannels; }
    double getSampleRate() const noexcept override { return sampleRate; }
    std::uint64_t getNumFrames() const noexcept override { return numFrames; }
    int readMono (float* destination, int maxFrames, int channel) override;

private:
    bool countFrames();

    platform::RegularFileInput input;
    std::uint64_t position = 0; // where libsndfile's next read of the input starts
    sf_private_tag* sound = nullptr;
    juce::String error;
    int numChannels = 0;
    double sampleRate = 0.0;
    std::uint64_t numFrames = 0, framesRead = 0;
    std::vector<float> scratch;

    friend struct SoundFileInputIo;
};
} // namespace tuvo::render
