// chordwell-render with the formats libsndfile reads and writes: FLAC, AIFF, Ogg and MP3
// in, FLAC out.
#include "tests/support/RenderRunner.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>

namespace tuvo
{
namespace
{
using test::readWav;
using test::runRender;
using test::Workspace;

// Every file written and measured here runs at 48 kHz; frequencyOf also uses this rate to turn
// sample counts into seconds.
constexpr int rate = 48000;

juce::String path (const juce::File& f) { return f.getFullPathName(); }

/** Writes interleaved frames through libsndfile; false when it cannot make the format. */
bool writeSound (const juce::File& file, int format, int channels, const std::vector<float>& interleaved)
{
    // Zeroed so that only the rate, channel count and format set below reach sf_open, which needs
    // all three to create a file for writing.
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    // A format libsndfile cannot write makes this null, and the function returns false.
    SNDFILE* sound = sf_open (path (file).toRawUTF8(), SFM_WRITE, &info);
    if (sound == nullptr)
        return false;
    // Frames, not samples: 96000 interleaved stereo values give 48000 frames.
    const auto frames = (sf_count_t) interleaved.size() / channels;
    const bool written = sf_writef_float (sound, interleaved.data(), frames) == frames;
    // The file is closed even when the write came up short; the result is true only if both the
    // write and the close succeeded.
    return sf_close (sound) == 0 && written;
}

/** A file's first channel through libsndfile, as integers (left-justified in 32 bits). */
std::vector<int> readIntegers (const juce::File& file, SF_INFO& info)
{
    // Cleared because libsndfile expects a zero format when opening for reading; sf_open then
    // fills in the rate, channels, frames and format that the callers check.
    info = {};
    SNDFILE* sound = sf_open (path (file).toRawUTF8(), SFM_READ, &info);
    // An unreadable file gives an empty vector, which fails the callers' comparisons with a
    // non-empty expectation.
    if (sound == nullptr)
        return {};
    std::vector<int> all;
    // Room for 4096 frames of every channel, since sf_readf_int counts in frames and writes them
    // interleaved.
    std::vector<int> block (4096 * (size_t) info.channels);
    // Reads until libsndfile returns no more frames; the last block may be partial, so only its n
    // frames are used.
    for (sf_count_t n; (n = sf_readf_int (sound, block.data(), 4096)) > 0;)
        for (sf_count_t i = 0; i < n; ++i)
            all.push_back (block[(size_t) (i * info.channels)]);
    sf_close (sound);
    return all;
}

// Root mean square of the samples from "from" up to, but not including, "to"; the range must not
// be empty.
double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

/** The frequency of a sine from its rising zero crossings. */
double frequencyOf (const std::vector<float>& x, size_t from, size_t to)
{
    // Positions, in fractional samples, where the signal goes from negative to non-negative.
    std::vector<double> crossings;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            crossings.push_back ((double) (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]));
    // With fewer than two crossings there is no whole period to measure, so zero is returned.
    if (crossings.size() < 2)
        return 0.0;
    // The number of periods between the first and last crossing, divided by their span in seconds:
    // 220 crossings of a 440 Hz sine span 219 periods of about 109.1 samples, which gives 440 Hz
    // again.
    return (double) rate * (double) (crossings.size() - 1) / (crossings.back() - crossings.front());
}

TEST (RenderFormats, FlacAiffOggAndMp3AreReadAsTheyAre)
{
    // Stereo: a 440 Hz sine on the left, silence on the right (mixed down: half of it).
    const auto left = test::sine (440.0, rate, rate, 0.5f);
    // The right channel is all zeros, so the mixdown of each frame is half of the left sample.
    std::vector<float> interleaved;
    for (const float s : left)
    {
        interleaved.push_back (s);
        interleaved.push_back (0.0f);
    }

    // Each case pairs a libsndfile major format with its subtype; lossless decides whether the
    // decoded sine is checked sample by sample or only by its pitch and level.
    const struct
    {
        const char* label;
        const char* name;
        int format;
        bool lossless;
    } cases[] = {
        { "FLAC 16-bit", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true },
        { "FLAC 24-bit", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, true },
        { "AIFF 16-bit", "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true },
        { "AIFF float", "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, true },
        { "Ogg Vorbis", "in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false },
        { "Ogg Opus", "in.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, false },
        { "MP3", "in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false },
    };

    Workspace ws;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto input = ws.file (c.name);
        // The two FLAC cases share one file name, as do the two AIFF cases, so the previous case's
        // file is removed before the new one is written.
        input.deleteFile();
        // With no handle, sf_strerror reports why the last sf_open failed.
        ASSERT_TRUE (writeSound (input, c.format, 2, interleaved)) << sf_strerror (nullptr);

        // What libsndfile itself reads, mixed down: the renderer must give exactly that.
        SF_INFO info {};
        SNDFILE* sound = sf_open (path (input).toRawUTF8(), SFM_READ, &info);
        ASSERT_NE (sound, nullptr);
        // Two values per frame, since the file was written in stereo.
        std::vector<float> frames ((size_t) info.frames * 2);
        ASSERT_EQ (sf_readf_float (sound, frames.data(), info.frames), info.frames);
        sf_close (sound);

        const auto output = ws.file ("out.wav");
        // Channel 1 is the left one; with 32-bit float output and no voices, the output is the
        // decoded input itself, so it must equal libsndfile's decoding exactly.
        const auto result = runRender ({ path (input), path (output), "--bits", "32f", "--channel", "1" });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto out = readWav (output).samples;
        ASSERT_EQ (out.size(), (size_t) info.frames);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], frames[2 * i]) << "sample " << i;

        // Without --channel both channels are averaged; ASSERT_FLOAT_EQ allows for a few units in
        // the last place of rounding in that average.
        const auto mixed = runRender ({ path (input), path (output), "--bits", "32f" });
        ASSERT_EQ (mixed.exitCode, 0) << mixed.err;
        const auto mix = readWav (output).samples;
        ASSERT_EQ (mix.size(), (size_t) info.frames);
        for (size_t i = 0; i < mix.size(); ++i)
            ASSERT_FLOAT_EQ (mix[i], (frames[2 * i] + frames[2 * i + 1]) / 2.0f) << "sample " << i;

        // And that is the sine that went in: exactly, or as well as the codec keeps it.
        if (c.lossless)
        {
            // One 16-bit step, the coarsest quantization among the lossless cases.
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR (out[i], left[i], 1.0 / 32768.0) << "sample " << i;
        }
        else
        {
            // Only the middle half of the signal is measured, away from the file's start and end.
            const size_t from = out.size() / 4, to = out.size() * 3 / 4;
            EXPECT_NEAR (frequencyOf (out, from, to), 440.0, 1.0);
            // A sine of amplitude 0.5 has an RMS of 0.5 / √2, about 0.354.
            EXPECT_NEAR (rms (out, from, to), 0.5 / std::sqrt (2.0), 0.02);
        }
    }
}

TEST (RenderFormats, FlacOutputHoldsTheWavOutputsIntegersToAFileOrAPipe)
{
    Workspace ws;
    // Loud enough to clip once harmonized: the held samples must match too.
    const auto input = ws.writeWav ("in.wav", { test::sine (330.0, rate, 9600, 0.9f) });

    // FLAC can hold both of these integer depths; the WAV rendered at the same depth is the
    // reference.
    for (const char* bits : { "16", "24" })
    {
        SCOPED_TRACE (bits);
        const auto wav = ws.file ("out.wav");
        const auto flac = ws.file ("out.flac");
        // The WAV render is the reference; the FLAC render must carry the same integers, clipped
        // samples included.
        ASSERT_EQ (runRender ({ path (input), path (wav), "--voices", "4,7", "--bits", bits }).exitCode, 0);
        const auto made = runRender ({ path (input), path (flac), "--voices", "4,7", "--bits", bits });
        ASSERT_EQ (made.exitCode, 0) << made.err;

        SF_INFO wavInfo {}, flacInfo {};
        // Both files are read as left-justified 32-bit integers, so the comparison is exact at
        // either depth.
        const auto expected = readIntegers (wav, wavInfo);
        const auto written = readIntegers (flac, flacInfo);
        EXPECT_EQ (flacInfo.format, SF_FORMAT_FLAC | (juce::String (bits) == "16" ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24));
        EXPECT_EQ (flacInfo.samplerate, rate);
        // 9600 frames is 0.2 s at 48 kHz, the length of the input.
        EXPECT_EQ (flacInfo.frames, 9600) << "the header holds the length";
        ASSERT_EQ (written.size(), 9600u);
        EXPECT_EQ (written, expected);

        // Into a pipe (standard output, asked for by --type): a stream that leaves the
        // length open, with the same samples.
        const auto piped = runRender ({ path (input), "-", "--voices", "4,7", "--bits", bits, "--type", "flac" });
        ASSERT_EQ (piped.exitCode, 0) << piped.err;
        // The piped bytes are saved so that libsndfile can open them as a file.
        const auto streamed = ws.writeBytes ("piped.flac", piped.out);
        SF_INFO streamInfo {};
        EXPECT_EQ (readIntegers (streamed, streamInfo), expected);

        // And a FLAC input is read back into the same samples.
        const auto back = ws.file ("back.wav");
        // No voices are given, so this render passes the decoded FLAC through at the same depth,
        // and its integers must equal the reference.
        ASSERT_EQ (runRender ({ path (streamed), path (back), "--bits", bits }).exitCode, 0);
        SF_INFO backInfo {};
        EXPECT_EQ (readIntegers (back, backInfo), expected);
    }
}

TEST (RenderFormats, FilesNoReaderKnowsAndFlacWithoutIntegersAreRefused)
{
    Workspace ws;
    const auto input = ws.writeWav ("in.wav", { test::sine (440.0, rate, 4800, 0.3f) });

    // Each case holds its arguments and a fragment that the error message must contain.
    const struct
    {
        const char* label;
        juce::StringArray arguments;
        const char* message;
    } cases[] = {
        { "text", { path (ws.writeBytes ("notes.txt", "Some notes about the take, not audio.")), path (ws.file ("o.wav")) }, "is not a WAV file, nor FLAC, AIFF, Ogg or MP3" },
        { "a cut FLAC", { path (ws.writeBytes ("cut.flac", std::string ("fLaC\0\0\0\42", 8))), path (ws.file ("o.wav")) }, "is not a WAV file" },
        { "32-bit float FLAC", { path (input), path (ws.file ("o.flac")), "--bits", "32f" }, "a FLAC file holds 16- or 24-bit samples" },
        { "an unknown type", { path (input), path (ws.file ("o.wav")), "--type", "ogg" }, "--type must be wav or flac" },
    };

    for (const auto& c : cases)
    {
        // Every case must fail with exit code 2, report in exactly one line and leave neither
        // o.wav nor o.flac behind.
        const auto result = runRender (c.arguments);
        EXPECT_EQ (result.exitCode, 2) << c.label;
        EXPECT_NE (result.err.find (c.message), std::string::npos) << c.label << ": " << result.err;
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << c.label << ": one line";
        EXPECT_FALSE (ws.file ("o.wav").exists() || ws.file ("o.flac").exists()) << c.label;
    }
}

TEST (RenderFormats, MemoryStaysFlatOnALongFlac)
{
    Workspace ws;
    // Writes a silent stereo 16-bit FLAC in blocks of 4800 frames, a tenth of a second each: 300 s
    // gives 3000 blocks.
    const auto flacOf = [&ws] (const juce::String& name, double seconds) {
        const auto file = ws.file (name);
        SF_INFO info {};
        info.samplerate = rate;
        info.channels = 2;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        SNDFILE* sound = sf_open (path (file).toRawUTF8(), SFM_WRITE, &info);
        std::vector<float> block (2 * 4800, 0.0f);
        // The block count is truncated to an integer, so the length is a whole number of tenths of
        // a second.
        for (int i = 0; i < (int) (seconds * rate / 4800.0); ++i)
            sf_writef_float (sound, block.data(), 4800);
        sf_close (sound);
        return file;
    };
    const auto run = [&] (const juce::File& input) {
        // The output goes to /dev/null, so only reading and processing the FLAC count toward the
        // peak memory.
        const auto result = runRender ({ path (input), "/dev/null", "--voices", "7" });
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return result.peakMemoryKiB;
    };

    // The one-second run is the baseline; only the growth from it to five minutes must stay under
    // 16 MiB (16 × 1024 KiB).
    const auto oneSecond = run (flacOf ("short.flac", 1.0));
    const auto fiveMinutes = run (flacOf ("long.flac", 300.0));

    // Held whole, five minutes of samples in and out would take over 100 MB.
    EXPECT_LT (fiveMinutes - oneSecond, 16 * 1024) << "KiB: " << oneSecond << " and " << fiveMinutes;
}
} // namespace
} // namespace tuvo
