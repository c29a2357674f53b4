/*
 * Encodes mono audio as FLAC through libsndfile, with the output target standing in for a file.
 * begin opens a virtual-I/O stream whose FlacOutputIo callbacks reach the writer's target and
 * record its first refused write, write turns each block of floats into integers, and finish
 * closes the stream. Calls go begin, then any number of writes, then finish. A failure names the
 * target's own error when there is one, ahead of libsndfile's message.
 */
#include "FlacWriter.h"

#include "IntegerSamples.h"

#include <sndfile.h>

#include <cstdio>

namespace tuvo::render
{
/** libsndfile writes through the output target: these are its callbacks. */
struct FlacOutputIo
{
    // The user data pointer libsndfile passes back is the FlacWriter given to sf_open_virtual in
    // begin.
    static FlacWriter& writer (void* data) { return *static_cast<FlacWriter*> (data); }

    static sf_count_t length (void* data) { return (sf_count_t) writer (data).target.length(); }

    static sf_count_t seek (sf_count_t offset, int whence, void* data)
    {
        auto& target = writer (data).target;
        // SEEK_CUR counts from the target's position and SEEK_END from its furthest byte written;
        // e.g. offset -4 from SEEK_END on a 100-byte target asks for byte 96.
        const auto base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (sf_count_t) target.tell()
                                                                      : (sf_count_t) target.length();

        // Asked where it stands, a pipe can answer too.
        if (whence == SEEK_CUR && offset == 0)
            return base;
        // A negative result, or a target that cannot seek (standard output, a device or a pipe),
        // returns -1.
        if (base + offset < 0 || ! target.seek ((std::uint64_t) (base + offset)))
            return -1;
        return base + offset;
    }

    // The stream is opened for writing only, so a read yields nothing.
    static sf_count_t read (void*, sf_count_t, void*) { return 0; }

    static sf_count_t write (const void* bytes, sf_count_t count, void* data)
    {
        auto& w = writer (data);
        // Once the target has refused a write, every later write is refused too, so the first
        // error is the one reported.
        if (w.targetError.isNotEmpty())
            return 0;
        if (auto problem = w.target.write (bytes, (std::size_t) count); problem.isNotEmpty())
        {
            w.targetError = problem;
            return 0;
        }
        return count;
    }

    static sf_count_t tell (void* data) { return (sf_count_t) writer (data).target.tell(); }
};

FlacWriter::FlacWriter (OutputTarget& targetToWrite, double rate, SampleFormat sampleFormat)
    : target (targetToWrite),
      sampleRate (rate),
      format (sampleFormat)
{
}

FlacWriter::~FlacWriter()
{
    if (sound != nullptr)
        sf_close (sound);
}

juce::String FlacWriter::begin()
{
    if (format == SampleFormat::float32)
        return "a FLAC file holds 16- or 24-bit samples: choose --bits 16 or 24";

    SF_VIRTUAL_IO io { FlacOutputIo::length, FlacOutputIo::seek, FlacOutputIo::read, FlacOutputIo::write, FlacOutputIo::tell };
    SF_INFO info {};
    info.samplerate = (int) sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_FLAC | (format == SampleFormat::int16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);

    sound = sf_open_virtual (&io, SFM_WRITE, &info, this);
    if (sound == nullptr)
        return failure ("cannot start the FLAC output");

    return {};
}

juce::String FlacWriter::write (const float* samples, int numSamples)
{
    // libsndfile takes integers left-justified in 32 bits.
    const bool sixteen = format == SampleFormat::int16;
    integers.resize ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        integers[(size_t) i] = (int) ((std::uint32_t) toInteger (samples[i], sixteen ? 32768.0 : 8388608.0) << (sixteen ? 16 : 8));

    if (sf_write_int (sound, integers.data(), numSamples) != numSamples)
        return failure ("cannot write the FLAC output");
    return {};
}

juce::String FlacWriter::finish()
{
    // sound is cleared even when closing fails, so the destructor never closes it a second time.
    const int closed = sf_close (sound);
    sound = nullptr;

    if (targetError.isNotEmpty() || closed != 0)
        return failure ("cannot finish the FLAC output");
    return {};
}

juce::String FlacWriter::failure (const juce::String& what) const
{
    if (targetError.isNotEmpty())
        return targetError;
    return what + ": " + juce::String (sf_strerror (sound)).trimCharactersAtEnd (".");
}
} // namespace tuvo::render
