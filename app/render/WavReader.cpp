/*
 * Reads PCM and floating-point WAV files into mono floats without any audio library. The
 * constructor walks the RIFF chunks once to find the first fmt and data chunks and checks the
 * sample format, leaving a message in error on any refusal. readMono serves frames from a buffer
 * that decodeNext fills with one read of up to 64 KiB, decoding with a loop chosen once per read.
 * framesRead counts frames decoded, not frames delivered, which is why a change of channel moves
 * it back by what was left in the buffer.
 */
#include "WavReader.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace tuvo::render
{
namespace
{
// The two sample encodings decoded here, and the extensible tag, whose real tag sits in its
// sub-format GUID.
constexpr std::uint16_t pcmTag = 0x0001, floatTag = 0x0003, extensibleTag = 0xfffe;
constexpr std::uint32_t streamingSize = 0xffffffffu; // "as long as the file", from writers that could not seek
constexpr std::size_t bytesPerRead = 65536;

// Both helpers assemble little-endian values byte by byte, so neither the host's byte order nor
// alignment matters.
std::uint16_t u16 (const unsigned char* p) noexcept { return (std::uint16_t) (p[0] | (p[1] << 8)); }
std::uint32_t u32 (const unsigned char* p) noexcept
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

// Names common format tags for the refusal message; any other tag is called unknown and shown in
// hex by the caller.
juce::String encodingName (std::uint16_t tag)
{
    switch (tag)
    {
        case 0x0002: return "Microsoft ADPCM";
        case 0x0006: return "A-law";
        case 0x0007: return "mu-law";
        case 0x0011: return "IMA ADPCM";
        case 0x0031: return "GSM 6.10";
        case 0x0050: return "MPEG";
        case 0x0055: return "MP3";
        default: return "an unknown";
    }
}
} // namespace

WavReader::WavReader (const juce::File& file) : input (file)
{
    if (! input.isOpen())
    {
        const auto problem = input.problem();
        // Each refusal the input can report gets its own phrase; anything else becomes "cannot be
        // read".
        error = problem == platform::ReadProblem::missing       ? "does not exist"
            : problem == platform::ReadProblem::directory       ? "is a directory"
            : problem == platform::ReadProblem::notARegularFile ? "is not a regular file (a FIFO, device or socket cannot be read as a WAV file)"
                                                                : "cannot be read";
        return;
    }

    // scratch is sized only when the header is usable, to a whole number of frames within 64 KiB:
    // 6-byte frames give 10922 frames, or 65532 bytes.
    if (readHeader())
        scratch.resize (std::max<std::size_t> (bytesPerRead / (std::size_t) frameBytes, 1) * (std::size_t) frameBytes);
}

bool WavReader::readHeader()
{
    const auto fileSize = input.size();
    unsigned char riff[12] {};

    // The twelve bytes are the RIFF tag, a size and the WAVE form type. The RIFF size is never
    // used, since the chunks are walked up to the file's real end.
    if (fileSize < 12 || input.read (riff, 12) != 12)
    {
        error = "is not a WAV file";
        return false;
    }

    if (std::memcmp (riff, "RIFX", 4) == 0)
        error = "is a big-endian WAV file (RIFX), which is not supported";
    else if (std::memcmp (riff, "RF64", 4) == 0)
        error = "is an RF64 WAV file, which is not supported";
    else if (std::memcmp (riff, "RIFF", 4) != 0 || std::memcmp (riff + 8, "WAVE", 4) != 0)
        error = "is not a WAV file";

    if (error.isNotEmpty())
        return false;

    bool haveFormat = false, haveData = false;
    std::uint64_t dataBytes = 0;

    // Every chunk is looked at wherever it is, until the end of the file.
    for (std::uint64_t position = 12; position + 8 <= fileSize;)
    {
        unsigned char header[8] {};
        if (! input.seek (position) || input.read (header, 8) != 8)
            break;

        // Chunk sizes are 32-bit while the sums are 64-bit, so even the largest size cannot wrap
        // the position.
        const std::uint32_t size = u32 (header + 4);
        const std::uint64_t body = position + 8;
        const std::uint64_t available = fileSize - body;

        // Only the first fmt and the first data chunk count; repeats are skipped like any unknown
        // chunk.
        if (std::memcmp (header, "fmt ", 4) == 0 && ! haveFormat)
        {
            if (! readFormatChunk (body, size))
                return false;
            haveFormat = true;
        }
        else if (std::memcmp (header, "data", 4) == 0 && ! haveData)
        {
            haveData = true;
            dataStart = body;
            // A header may claim more than the file holds (a recording cut short, or a
            // writer that could not go back to fill the size in): what is there is read.
            dataBytes = size == streamingSize ? available : std::min<std::uint64_t> (size, available);

            // A data chunk running past the end leaves no room for another chunk, so the walk
            // stops, and a fmt chunk placed after it is then never found.
            if (size > available)
                break;
        }

        // Chunks are padded to an even length: a 7-byte chunk whose body starts at 100 puts the
        // next header at 108.
        position = body + size + (size & 1u);
    }

    if (! haveFormat)
        error = "has no \"fmt \" chunk, so its sample format is unknown";
    else if (! haveData)
        error = "has no \"data\" chunk";

    if (error.isNotEmpty())
        return false;

    // A trailing partial frame is dropped: 1001 data bytes in 4-byte frames give 250 frames.
    numFrames = dataBytes / (std::uint64_t) frameBytes;
    return true;
}

bool WavReader::readFormatChunk (std::uint64_t position, std::uint32_t size)
{
    unsigned char chunk[40] {};
    // At most 40 bytes are read, enough for the extensible form; a plain 16-byte chunk leaves the
    // rest of the array zero.
    const auto wanted = (std::size_t) std::min<std::uint32_t> (size, sizeof (chunk));

    if (size < 16 || ! input.seek (position) || input.read (chunk, wanted) != (std::int64_t) wanted)
    {
        error = "has a broken \"fmt \" chunk";
        return false;
    }

    // Offsets follow the WAVE fmt layout: tag, channels, sample rate, block alignment, then bits
    // per sample.
    std::uint16_t tag = u16 (chunk);
    const int channels = u16 (chunk + 2);
    const std::uint32_t rate = u32 (chunk + 4);
    const int blockAlign = u16 (chunk + 12);
    const int bits = u16 (chunk + 14);
    int validBits = bits;

    if (tag == extensibleTag)
    {
        if (size < 40)
        {
            error = "has a broken \"fmt \" chunk (WAVE_FORMAT_EXTENSIBLE without its extension)";
            return false;
        }

        // A valid-bits field of 0 keeps the bits-per-sample value.
        if (u16 (chunk + 18) != 0)
            validBits = u16 (chunk + 18);
        tag = u16 (chunk + 24); // the first two bytes of the sub-format GUID
    }

    if (channels == 0)
    {
        error = "has no audio channels";
        return false;
    }

    if (blockAlign == 0 || blockAlign % channels != 0)
    {
        error = "has a broken \"fmt \" chunk (" + juce::String (blockAlign) + " bytes per frame of " + juce::String (channels) + " channels)";
        return false;
    }

    // The container width comes from the block alignment, not the bit depth: stereo with 6-byte
    // frames gives 3-byte containers.
    const int container = blockAlign / channels;

    // validBits is only checked for sense; decoding always scales by the container's full width.
    if (tag == pcmTag)
    {
        if (container < 1 || container > 4)
            error = "holds PCM samples of " + juce::String (container * 8) + " bits, which are not supported (8 to 32 bits are)";
        else if (validBits < 1 || validBits > container * 8)
            error = "has a broken \"fmt \" chunk (" + juce::String (validBits) + "-bit samples in " + juce::String (container) + "-byte containers)";
    }
    else if (tag == floatTag)
    {
        if (container != 4 && container != 8)
            error = "holds floating-point samples of " + juce::String (container * 8) + " bits, which are not supported (32 and 64 bits are)";
    }
    else
    {
        error = "uses " + encodingName (tag) + " encoding (format tag " + juce::String::toHexString ((int) tag)
            + "), which is not supported: PCM and floating-point WAV files are";
    }

    // The rate is checked only when the format was accepted, so a format refusal is the message
    // given.
    if (error.isEmpty() && (rate < lowestRate || rate > highestRate))
        error = unsupportedRateError (rate);

    if (error.isNotEmpty())
        return false;

    format = { channels, (double) rate, container, validBits, tag == floatTag };
    frameBytes = blockAlign;
    return true;
}

// Decodes one little-endian sample to a float, in -1..1 for integers. It serves the formats that
// have no loop of their own in decodeNext: 8-bit, 32-bit integer and 64-bit float.
float WavReader::sampleAt (const unsigned char* p) const noexcept
{
    if (format.isFloat)
    {
        if (format.bytesPerSample == 4)
        {
            const std::uint32_t bits = u32 (p);
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            return value;
        }

        const std::uint64_t bits = u32 (p) | ((std::uint64_t) u32 (p + 4) << 32);
        double value;
        std::memcpy (&value, &bits, sizeof (value));
        // A NaN is passed through; other doubles are clamped to the float range, so a value beyond
        // it becomes the largest finite float instead of an out-of-range conversion.
        return value != value ? (float) value : (float) std::clamp (value, (double) -FLT_MAX, (double) FLT_MAX);
    }

    // Samples sit in the high bits of their container, so the container's full scale is
    // theirs too.
    switch (format.bytesPerSample)
    {
        // 8-bit WAV samples are unsigned around 128: 0 gives -1.0, 128 gives 0 and 255 gives
        // 0.9921875.
        case 1: return (float) ((int) p[0] - 128) * (1.0f / 128.0f);
        case 2: return (float) (std::int16_t) u16 (p) * (1.0f / 32768.0f);
        // The three bytes fill the top of a 32-bit word and are shifted back down so the sign
        // extends: bytes 00 00 80 give -8388608, which is -1.0.
        case 3: return (float) ((std::int32_t) ((std::uint32_t) p[0] << 8 | (std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 24) >> 8)
            * (1.0f / 8388608.0f);
        default: return (float) (std::int32_t) u32 (p) * (1.0f / 2147483648.0f);
    }
}

// Templated on the per-sample decoder so each format's loop calls it directly. It writes count
// floats into decoded, which the caller has already sized.
template <typename SampleReader>
void WavReader::decodeFrames (const unsigned char* frames, int count, int channel, SampleReader read) noexcept
{
    const auto frameSize = (std::size_t) frameBytes;
    const auto sampleSize = (std::size_t) format.bytesPerSample;
    float* const out = decoded.data();

    if (channel >= 0)
    {
        // A chosen channel starts at its byte offset within the frame and then steps one whole
        // frame at a time.
        const unsigned char* p = frames + (std::size_t) channel * sampleSize;
        for (int f = 0; f < count; ++f, p += frameSize)
            out[f] = read (p);
        return;
    }

    if (format.numChannels == 1)
    {
        // Adding 0.0f gives the same value as the mix loop's sum over one channel, including
        // turning -0.0 into +0.0.
        for (int f = 0; f < count; ++f, frames += frameSize)
            out[f] = 0.0f + read (frames);
        return;
    }

    // The mix of all channels: their sum in channel order, over their number.
    for (int f = 0; f < count; ++f, frames += frameSize)
    {
        float sum = 0.0f;
        for (int c = 0; c < format.numChannels; ++c)
            sum += read (frames + (std::size_t) c * sampleSize);
        out[f] = sum / (float) format.numChannels;
    }
}

bool WavReader::decodeNext (int channel)
{
    // Reads a scratch buffer of frames, or fewer near the end. The seek is recomputed from
    // framesRead every time, since a change of channel can move framesRead back.
    const int framesPerRead = (int) (scratch.size() / (std::size_t) frameBytes);
    const int frames = (int) std::min<std::uint64_t> ((std::uint64_t) framesPerRead, numFrames - framesRead);
    const auto bytes = (std::size_t) frames * (std::size_t) frameBytes;

    if (! input.seek (dataStart + framesRead * (std::uint64_t) frameBytes)
        || input.read (scratch.data(), bytes) != (std::int64_t) bytes)
        return false;

    // Sized for a full read even when fewer frames come; decodedCount says how many are valid.
    decoded.resize ((std::size_t) framesPerRead);
    const unsigned char* data = scratch.data();

    // One loop per sample format: the choice is made once for the whole stretch.
    if (format.isFloat && format.bytesPerSample == 4)
        decodeFrames (data, frames, channel, [] (const unsigned char* p) {
            const std::uint32_t bits = u32 (p);
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            return value;
        });
    else if (! format.isFloat && format.bytesPerSample == 2)
        decodeFrames (data, frames, channel, [] (const unsigned char* p) { return (float) (std::int16_t) u16 (p) * (1.0f / 32768.0f); });
    else if (! format.isFloat && format.bytesPerSample == 3)
        decodeFrames (data, frames, channel, [] (const unsigned char* p) {
            return (float) ((std::int32_t) ((std::uint32_t) p[0] << 8 | (std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 24) >> 8)
                * (1.0f / 8388608.0f);
        });
    else
        decodeFrames (data, frames, channel, [this] (const unsigned char* p) { return sampleAt (p); });

    // Marks the buffer as unread and decoded for this channel; readMono then advances framesRead
    // by decodedCount.
    decodedFrom = 0;
    decodedCount = frames;
    decodedChannel = channel;
    return true;
}

int WavReader::readMono (float* destination, int maxFrames, int channel)
{
    if (error.isNotEmpty() || maxFrames <= 0)
        return 0;

    // What was decoded for another channel is read again.
    if (channel != decodedChannel && decodedFrom < decodedCount)
    {
        framesRead -= (std::uint64_t) (decodedCount - decodedFrom);
        decodedFrom = decodedCount = 0;
    }

    // What can still be delivered is the undecoded frames plus what is left in the buffer. wanted
    // is the smaller of that and maxFrames, so the loop always ends.
    const auto wanted = (int) std::min<std::uint64_t> ((std::uint64_t) maxFrames,
                                                       numFrames - framesRead + (std::uint64_t) (decodedCount - decodedFrom));

    for (int done = 0; done < wanted;)
    {
        if (decodedFrom == decodedCount)
        {
            // A failed read returns -1, even after some frames were already copied into
            // destination.
            if (! decodeNext (channel))
                return -1;
            framesRead += (std::uint64_t) decodedCount;
        }

        const int n = std::min (wanted - done, decodedCount - decodedFrom);
        std::copy (decoded.begin() + decodedFrom, decoded.begin() + decodedFrom + n, destination + done);
        decodedFrom += n;
        done += n;
    }

    return wanted;
}
} // namespace tuvo::render
