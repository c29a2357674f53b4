#include "AudioFileReader.h"

#include "SoundFileReader.h"
#include "WavReader.h"

#include <cstring>

namespace tuvo::render
{
std::unique_ptr<AudioFileReader> openAudioFile (const juce::File& file)
{
    // RIFF files are ours: WAV, and the kinds of WAV that are refused by name.
    bool riff = true;
    {
        platform::RegularFileInput input (file);
        char id[4] {};
        if (input.isOpen() && input.size() >= 12 && input.read (id, 4) == 4)
            riff = std::memcmp (id, "RIFF", 4) == 0 || std::memcmp (id, "RIFX", 4) == 0 || std::memcmp (id, "RF64", 4) == 0;
    }

    if (riff)
        return std::make_unique<WavReader> (file);
    return std::make_unique<SoundFileReader> (file);
}

juce::String unsupportedRateError (std::int64_t rate)
{
    return "has a sample rate of " + juce::String (rate) + " Hz; rates from 8000 to 768000 Hz are supported";
}
} // namespace tuvo::render
