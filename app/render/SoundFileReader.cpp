/*
 * Reads non-WAV audio through libsndfile, which takes its bytes from a RegularFileInput through
 * virtual I/O callbacks that keep their own read position. The constructor opens and checks the
 * stream, leaving a message in error on failure. It counts the frames itself when the header
 * leaves the length unknown. readMono then pulls frames in chunks into a scratch buffer and writes
 * one channel, or the mean of all, into the caller's buffer.
 */
#include "SoundFileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>

namespace tuvo::render
{
namespace
{
// 16384 floats of 4 bytes each. The scratch buffer holds a whole number of frames within that: 6
// channels give 2730 frames, or 16380 floats.
constexpr std::size_t samplesPerRead = 16384; // 64 KiB of floats, whatever the channel count

/** libsndfile's last refusal, as a phrase: "format not recognised". */
juce::String lastOpenError()
{
    // With no handle, sf_strerror reports the last failure to open. The trailing period is dropped
    // and the first letter lowered so the text fits inside a longer message.
    auto text = juce::String (sf_strerror (nullptr)).trim();
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}
} // namespace

/** libsndfile reads the file through the regular-file input (which refused anything but a
    regular file): these are its callbacks. */
struct SoundFileInputIo
{
    static SoundFileReader& reader (void* data) { return *static_cast<SoundFileReader*> (data); }

    static sf_count_t length (void* data) { return (sf_count_t) reader (data).input.size(); }

    // Turns whence into an absolute offset from the tracked position or from the file's end. A
    // target before the start, or one the input refuses, returns -1 and leaves position unchanged.
    static sf_count_t seek (sf_count_t offset, int whence, void* data)
    {
        auto& r = reader (data);
        const auto size = (sf_count_t) r.input.size();
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (sf_count_t) r.position
                                                                            : size;
        const sf_count_t target = base + offset;

        if (target < 0 || ! r.input.seek ((std::uint64_t) target))
            return -1;

        r.position = (std::uint64_t) target;
        return target;
    }

    // A negative count is read as zero bytes, and a failed read is reported as 0 bytes with
    // position left unchanged.
    static sf_count_t read (void* destination, sf_count_t count, void* data)
    {
        auto& r = reader (data);
        const auto got = r.input.read (destination, (std::size_t) std::max<sf_count_t> (count, 0));
        if (got > 0)
            r.position += (std::uint64_t) got;
        return got < 0 ? 0 : (sf_count_t) got;
    }

    static sf_count_t write (const void*, sf_count_t, void*) { return 0; }

    static sf_count_t tell (void* data) { return (sf_count_t) reader (data).position; }
};

SoundFileReader::SoundFileReader (const juce::File& file) : input (file)
{
    if (! input.isOpen())
    {
        error = "cannot be read";
        return;
    }

    // The reader itself is the callbacks' user data, which is how they reach input and position.
    SF_VIRTUAL_IO io { SoundFileInputIo::length, SoundFileInputIo::seek, SoundFileInputIo::read, SoundFileInputIo::write,
                       SoundFileInputIo::tell };
    SF_INFO info {};
    sound = sf_open_virtual (&io, SFM_READ, &info, this);

    if (sound == nullptr)
    {
        error = "is not a WAV file, nor FLAC, AIFF, Ogg or MP3 (" + lastOpenError() + ")";
        return;
    }

    numChannels = info.channels;
    sampleRate = (double) info.samplerate;

    if (numChannels < 1)
    {
        error = "has no audio channels";
        return;
    }

    // The same lowestRate..highestRate limits WavReader checks; a refused rate stops before the
    // scratch buffer is allocated.
    if (sampleRate < lowestRate || sampleRate > highestRate)
    {
        error = unsupportedRateError (info.samplerate);
        return;
    }

    scratch.resize (std::max<std::size_t> (samplesPerRead / (std::size_t) numChannels, 1) * (std::size_t) numChannels);

    // A stream written where it could not go back (a pipe) leaves its length unknown.
    if (info.frames <= 0 || info.frames == SF_COUNT_MAX)
    {
        // On success countFrames leaves the stream back at frame 0; on failure error is set and
        // the reader is not usable.
        if (! countFrames())
            error = "cannot be read";
    }
    else
    {
        numFrames = (std::uint64_t) info.frames;
    }
}

SoundFileReader::~SoundFileReader()
{
    if (sound != nullptr)
        sf_close (sound);
}

// Decodes the whole stream once, discarding the samples, then seeks back to the start. A decoding
// error during the pass, or a failed seek, returns false.
bool SoundFileReader::countFrames()
{
    const auto chunk = (sf_count_t) (scratch.size() / (std::size_t) numChannels);
    numFrames = 0;

    for (;;)
    {
        const auto got = sf_readf_float (sound, scratch.data(), chunk);
        if (got <= 0)
            break;
        numFrames += (std::uint64_t) got;
    }

    return sf_error (sound) == SF_ERR_NO_ERROR && sf_seek (sound, 0, SEEK_SET) == 0;
}

// wanted is bounded by the frames counted at open. A read that ends early with no libsndfile error
// returns the frames delivered so far; one with an error returns -1.
int SoundFileReader::readMono (float* destination, int maxFrames, int channel)
{
    const auto chunk = (int) (scratch.size() / (std::size_t) numChannels);
    const auto left = numFrames - framesRead;
    const int wanted = (int) std::min<std::uint64_t> ((std::uint64_t) std::max (maxFrames, 0), left);
    int done = 0;

    while (done < wanted)
    {
        const int n = std::min (chunk, wanted - done);
        const auto got = (int) sf_readf_float (sound, scratch.data(), n);
        if (got <= 0)
            return sf_error (sound) == SF_ERR_NO_ERROR ? done : -1;

        for (int i = 0; i < got; ++i)
        {
            const float* frame = scratch.data() + (std::size_t) i * (std::size_t) numChannels;
            if (channel >= 0)
            {
                destination[done + i] = frame[channel];
            }
            else
            {
                // With no channel chosen, each frame becomes the mean of its channels: 0.2 and 0.6
                // give 0.4.
                float sum = 0.0f;
                for (int c = 0; c < numChannels; ++c)
                    sum += frame[c];
                destination[done + i] = sum / (float) numChannels;
            }
        }

        done += got;
        framesRead += (std::uint64_t) got;
    }

    return done;
}
} // namespace tuvo::render
