/*
 * Writes a mono WAV stream in three calls that must come in order: begin emits a 44-byte header
 * built from the frame count fixed at construction, write turns each block of floats into
 * little-endian bytes of the chosen sample format, and finish appends the pad byte an odd-length
 * data chunk needs. Every size field is final before any sample is written, so the target only
 * ever receives bytes in sequence. The bytes vector is reused by each write call as its conversion
 * buffer.
 */
#include "WavWriter.h"

#include "IntegerSamples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tuvo::render
{
namespace
{
// An enum value outside the three cases falls through to the 3-byte width.
int bytesPerSample (SampleFormat format)
{
    switch (format)
    {
        case SampleFormat::int16: return 2;
        case SampleFormat::int24: return 3;
        case SampleFormat::float32: return 4;
    }
    return 3;
}

void put16 (std::vector<unsigned char>& out, std::uint32_t v)
{
    out.push_back ((unsigned char) v);
    out.push_back ((unsigned char) (v >> 8));
}

void put32 (std::vector<unsigned char>& out, std::uint32_t v)
{
    put16 (out, v & 0xffff);
    put16 (out, v >> 16);
}

void putId (std::vector<unsigned char>& out, const char* id) { out.insert (out.end(), id, id + 4); }

} // namespace

WavWriter::WavWriter (OutputTarget& targetToWrite, double rate, SampleFormat sampleFormat, std::uint64_t frames)
    : target (targetToWrite),
      sampleRate (rate),
      format (sampleFormat),
      numFrames (frames)
{
}

juce::String WavWriter::begin()
{
    const auto width = (std::uint32_t) bytesPerSample (format);
    const std::uint64_t dataBytes = numFrames * width;

    // The RIFF size field is 32 bits and must cover the 44 header bytes and a possible pad byte;
    // for example int24 with 1,431,655,765 frames is 4,294,967,295 data bytes and is refused.
    if (dataBytes + 44 + 1 > 0xffffffffull)
        return "the output would hold more than the 4 GiB a WAV file can; choose --bits 16 or a shorter input";

    std::vector<unsigned char> header;
    putId (header, "RIFF");
    // Counts everything after this field: 4 for WAVE, 24 for the fmt chunk, 8 for the data chunk's
    // id and size, then data and pad; 3 int24 frames give 36 + 9 + 1 = 46.
    put32 (header, (std::uint32_t) (36 + dataBytes + (dataBytes & 1)));
    putId (header, "WAVE");
    putId (header, "fmt ");
    put32 (header, 16);
    // Format tag 3 is IEEE float and 1 is PCM; the next field is one channel.
    put16 (header, format == SampleFormat::float32 ? 3 : 1);
    put16 (header, 1);
    put32 (header, (std::uint32_t) sampleRate);
    // Byte rate and block align use the width alone because the file is mono; the rate is
    // truncated to a whole number.
    put32 (header, (std::uint32_t) sampleRate * width);
    put16 (header, width);
    put16 (header, width * 8);
    putId (header, "data");
    put32 (header, (std::uint32_t) dataBytes);
    return target.write (header.data(), header.size());
}

juce::String WavWriter::write (const float* samples, int numSamples)
{
    const auto width = (std::size_t) bytesPerSample (format);
    // A negative count gives an empty buffer and the loops below do not run.
    bytes.resize ((std::size_t) std::max (numSamples, 0) * width);
    unsigned char* out = bytes.data();

    // One loop per sample format, little-endian bytes.
    switch (format)
    {
        case SampleFormat::int16:
            for (int i = 0; i < numSamples; ++i, out += 2)
            {
                // The signed integer is cast to unsigned so its low bytes are its two's-complement
                // form.
                const auto v = (std::uint32_t) toInteger (samples[i], 32768.0);
                out[0] = (unsigned char) v;
                out[1] = (unsigned char) (v >> 8);
            }
            break;
        case SampleFormat::int24:
            for (int i = 0; i < numSamples; ++i, out += 3)
            {
                const auto v = (std::uint32_t) toInteger (samples[i], 8388608.0);
                out[0] = (unsigned char) v;
                out[1] = (unsigned char) (v >> 8);
                out[2] = (unsigned char) (v >> 16);
            }
            break;
        case SampleFormat::float32:
            for (int i = 0; i < numSamples; ++i, out += 4)
            {
                std::uint32_t v;
                // memcpy takes the float's bits without breaking aliasing rules, and the shifts
                // write them low byte first whatever the host's byte order.
                std::memcpy (&v, samples + i, sizeof (v));
                out[0] = (unsigned char) v;
                out[1] = (unsigned char) (v >> 8);
                out[2] = (unsigned char) (v >> 16);
                out[3] = (unsigned char) (v >> 24);
            }
            break;
    }

    return target.write (bytes.data(), bytes.size());
}

juce::String WavWriter::finish()
{
    const unsigned char pad = 0;
    // The pad byte is written only when the data length is odd, matching the extra byte counted in
    // the RIFF size; only int24 with an odd frame count gets here.
    return (numFrames * (std::uint64_t) bytesPerSample (format)) % 2 != 0 ? target.write (&pad, 1) : juce::String();
}
} // namespace tuvo::render
