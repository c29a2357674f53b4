/*
 * Runs chordwell-render through runRender on WAV and MIDI files made in a temporary Workspace,
 * then reads the output back and checks it. Tone levels measured with toneAmplitude confirm each
 * harmony interval and its share of the mix, and exact sample comparisons confirm channel picking,
 * latency alignment and block-size independence of MIDI changes. Other runs check the mapping-file
 * recall, the clipping report and option parsing. Bad arguments must give exit code 2 and a single
 * line on standard error, and must leave the input untouched with no output behind.
 */
#include "tests/support/RenderRunner.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tuvo
{
namespace
{
using test::readWav;
using test::runRender;
using test::Workspace;

// The sample rate of every test file, also compared with the rate read back from the output.
constexpr double rate = 48000.0;
// The harmonizer's latency in samples, 20 ms at 48 kHz; with --raw-latency the output lags the
// input by this much.
constexpr int latency = 960;

juce::String path (const juce::File& f) { return f.getFullPathName(); }

// True when the text ends in its only newline; text with no newline fails as well, since find then
// returns npos.
bool isOneLine (const std::string& text)
{
    return ! text.empty() && text.find ('\n') == text.size() - 1;
}
} // namespace

TEST (RenderTool, HarmonizesASineWithTheRequestedIntervalsAndSaysNothing)
{
    Workspace ws;
    constexpr double f = 220.0;
    // 96000 samples is two seconds at 48 kHz, written as 16-bit.
    const auto input = ws.writeWav ("in.wav", { test::sine (f, rate, 96000, 0.3f) }, 16);
    const auto output = ws.file ("out.wav");

    const auto result = runRender ({ path (input), path (output), "--voices", "4,7", "--mix", "100" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    // A successful run prints nothing to either stream.
    EXPECT_EQ (result.out + result.err, "") << "nothing is printed on success";

    const auto out = readWav (output);
    EXPECT_EQ (out.sampleRate, rate);
    EXPECT_EQ (out.channels, 1);
    // No --bits was given, so 24 is the default depth.
    EXPECT_EQ (out.bits, 24);
    ASSERT_EQ (out.samples.size(), 96000u);

    // "Hear me" on: the instrument at full level, the two voices sharing the harmony level.
    EXPECT_NEAR (test::toneAmplitude (out.samples, 24000, 96000, f, rate), 0.3, 0.02);
    // Measured from sample 24000, half a second in: 220 × 2^(4/12) ≈ 277.2 Hz at 0.15, half of the
    // input's 0.3.
    EXPECT_NEAR (test::toneAmplitude (out.samples, 24000, 96000, f * std::pow (2.0, 4.0 / 12.0), rate), 0.15, 0.02);
    // 220 × 2^(7/12) ≈ 329.6 Hz, the fifth, with the other half of the harmony level.
    EXPECT_NEAR (test::toneAmplitude (out.samples, 24000, 96000, f * std::pow (2.0, 7.0 / 12.0), rate), 0.15, 0.02);
    // No voice sits an octave up, so 440 Hz must be nearly absent.
    EXPECT_LT (test::toneAmplitude (out.samples, 24000, 96000, f * 2.0, rate), 0.01);
}

TEST (RenderTool, StereoIsMixedDownUnlessAChannelIsPickedAndTheOutputIsAligned)
{
    Workspace ws;
    // Two different noise signals, so the mixdown, the picked channel and the shifted mixdown each
    // give a distinct expectation.
    const auto left = test::noise (20000, 4, 0.4f);
    const auto right = test::noise (20000, 5, 0.4f);
    const auto input = ws.writeWav ("in.wav", { left, right });

    struct Case
    {
        juce::StringArray options;
        std::function<float (size_t)> expected;
    };
    const auto mean = [&] (size_t i) { return (left[i] + right[i]) / 2.0f; };
    // An odd block size of 77 must not change the dry mixdown; --channel 2 picks the right
    // channel; with --raw-latency the output is not aligned, so its first 960 samples are zero and
    // sample i holds the mixdown of sample i - 960.
    const Case cases[] = {
        { { "--block", "77" }, mean },
        { { "--channel", "2" }, [&] (size_t i) { return right[i]; } },
        { { "--raw-latency" }, [&] (size_t i) { return i < (size_t) latency ? 0.0f : mean (i - latency); } },
    };

    for (const auto& c : cases)
    {
        const auto output = ws.file ("out.wav");
        // 32-bit float output lets the dry signal be compared to within 1e-6.
        juce::StringArray arguments { path (input), path (output), "--bits", "32f" };
        arguments.addArray (c.options);
        const auto result = runRender (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        // No voice listed: every voice muted, so the output is the dry signal.
        const auto out = readWav (output);
        // Even when not aligned, the output has exactly as many samples as the input.
        ASSERT_EQ (out.samples.size(), left.size()) << c.options.joinIntoString (" ");
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_NEAR (out.samples[i], c.expected (i), 1.0e-6f) << c.options.joinIntoString (" ") << ", sample " << i;
    }

    // Channels are counted from 1, so a stereo file has no channel 3 and the run must fail with
    // exit code 2.
    const auto missing = runRender ({ path (input), path (ws.file ("x.wav")), "--channel", "3" });
    EXPECT_EQ (missing.exitCode, 2);
    EXPECT_NE (missing.err.find ("has 2 channels; --channel 3 does not exist"), std::string::npos) << missing.err;
}

TEST (RenderTool, AMidiChangeLandsAtItsOwnSampleWhateverTheBlockSize)
{
    // Voice A sounds an octave up from the start; CC 11 = 88 moves it two octaves up at
    // sample 50400. Split at its event, every block size gives the very same output.
    Workspace ws;
    // At 150 Hz the octave is 300 Hz and two octaves are 600 Hz.
    constexpr double f = 150.0;
    constexpr int change = 50400;
    const auto input = ws.writeWav ("in.wav", { test::sine (f, rate, 96000, 0.3f) });
    // The controller event is placed at 50400 / 48000 = 1.05 s, which is exactly sample 50400.
    const auto midi = ws.writeMidi ("cc.mid", { { change / rate, juce::MidiMessage::controllerEvent (1, 11, 88) } });

    std::vector<std::vector<float>> outputs;
    // A small block, the largest one accepted (8193 is refused below) and a single-sample block.
    for (const char* block : { "128", "8192", "1" })
    {
        const auto output = ws.file (juce::String ("out-") + block + ".wav");
        const auto result = runRender ({ path (input), path (output), "--voices", "12", "--hear-me", "off", "--mix", "100",
                                         "--midi", path (midi), "--bits", "32f", "--block", block });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        outputs.push_back (readWav (output).samples);
    }

    ASSERT_EQ (outputs[0].size(), 96000u);
    // Every float must be equal: the block size may not change a single sample.
    EXPECT_EQ (outputs[1], outputs[0]) << "--block 8192";
    EXPECT_EQ (outputs[2], outputs[0]) << "--block 1";

    // Aligned output: the change lands with the audio it was written against. Before it,
    // only the octave; from it on, the voice glides to two octaves up (time constant 200
    // samples).
    const auto& out = outputs[0];
    // In the 2400 samples (50 ms) before the change there is no 600 Hz, and, with --hear-me off,
    // only the 300 Hz voice at the input's level.
    EXPECT_LT (test::toneAmplitude (out, change - 2400, change, 4.0 * f, rate), 0.01);
    EXPECT_NEAR (test::toneAmplitude (out, change - 2400, change, 2.0 * f, rate), 0.3, 0.03);
    // Starting 2400 samples after the change, twelve time constants of 200 samples, the glide has
    // settled at 600 Hz.
    EXPECT_NEAR (test::toneAmplitude (out, change + 2400, change + 12000, 4.0 * f, rate), 0.3, 0.03);
}

TEST (RenderTool, AMappingFileRecallsItsChordFromAMidiNoteAndSkippedLinesAreReported)
{
    Workspace ws;
    constexpr double f = 200.0;
    const auto input = ws.writeWav ("in.wav", { test::sine (f, rate, 48000, 0.3f) });
    const auto mappings = ws.writeBytes ("chords.tuvomap", "TUVOMAP v1\nnote 1 60 0 -12 0 0 1 0 1 1\nnote 1\n\ngarbage\n");
    // The note-on at 0.25 s falls on sample 12000, where the mapped chord is recalled.
    const auto midi = ws.writeMidi ("note.mid", { { 0.25, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    const auto output = ws.file ("out.wav");

    const auto result = runRender ({ path (input), path (output), "--mappings", path (mappings), "--midi", path (midi),
                                     "--mix", "100", "--bits", "32f" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    // This report is the only text on standard error, and the run still succeeds.
    EXPECT_EQ (result.err, "chordwell-render: skipped 2 malformed lines of the mapping file (the first is line 3)\n");

    const auto out = readWav (output).samples;
    // Before the note there is no tone at 100 Hz, an octave below the input.
    EXPECT_LT (test::toneAmplitude (out, 0, 12000, f / 2.0, rate), 0.005);
    // From half a second on, the recalled chord sounds at 100 Hz with the input's level.
    EXPECT_NEAR (test::toneAmplitude (out, 24000, 48000, f / 2.0, rate), 0.3, 0.03);
}

TEST (RenderTool, ClippedSamplesAreCountedInOneLine)
{
    Workspace ws;
    // Four voices over a sine this close to full scale push the sum well past full scale.
    const auto input = ws.writeWav ("in.wav", { test::sine (330.0, rate, 96000, 0.944f) }); // -0.5 dBFS

    // Clipping must be counted for the float format too, not only for the integer one.
    for (const char* bits : { "24", "32f" })
    {
        const auto output = ws.file ("out.wav");
        auto result = runRender ({ path (input), path (output), "--voices", "4,7,-5,12", "--mix", "100", "--bits", bits });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_TRUE (isOneLine (result.err)) << result.err;
        EXPECT_NE (result.err.find ("samples were clipped at full scale; lower --output-gain or --input-gain"), std::string::npos) << result.err;
        EXPECT_EQ (result.err.rfind ("chordwell-render: ", 0), 0u) << result.err;

        // The count is the number right after the prefix; std::stol stops at the first character
        // that is not part of it.
        const auto count = std::stol (result.err.substr (std::string ("chordwell-render: ").size()));
        const auto out = readWav (output).samples;
        // Samples at or within 0.0001 of full scale are counted as pinned there.
        const auto pinned = std::count_if (out.begin(), out.end(), [] (float x) { return std::abs (x) >= 0.9999f; });
        EXPECT_GT (count, 1000) << bits;
        // The reported count must match the pinned samples to within 0.1% of the output, which is
        // 96 samples here.
        EXPECT_NEAR ((double) count, (double) pinned, 0.001 * (double) out.size()) << bits;

        // Lower the output and nothing is clipped by the format, though the limit still is.
        result = runRender ({ path (input), path (output), "--voices", "4,7,-5,12", "--mix", "100", "--bits", bits,
                              "--output-gain", "-6" });
        // Only the presence of a clipping message is checked here, not its count.
        EXPECT_NE (result.err.find ("clipped"), std::string::npos) << "the processor's own limit, before the output gain";
    }

    // A quarter of the input level, one voice at 30% mix and the instrument off: nothing reaches
    // full scale.
    const auto quiet = runRender ({ path (input), path (ws.file ("quiet.wav")), "--voices", "4", "--mix", "30", "--hear-me", "off",
                                    "--input-gain", "-12" });
    EXPECT_EQ (quiet.exitCode, 0);
    EXPECT_EQ (quiet.err, "") << "no clipping, no message";
}

TEST (RenderTool, OptionsTakeTheirLastValueAndDoubleDashEndsThem)
{
    Workspace ws;
    constexpr double f = 220.0;
    // The input's name starts with a dash, so only after "--" can it be taken as a path.
    const auto input = ws.writeWav ("-in.wav", { test::sine (f, rate, 48000, 0.3f) });
    const auto output = ws.file ("out.wav");

    const auto previous = juce::File::getCurrentWorkingDirectory();
    // Relative names on the command line resolve in the workspace; the previous directory is
    // restored before any assertion, so a failed ASSERT cannot leave it changed.
    ws.folder.setAsCurrentWorkingDirectory();
    // The second --voices replaces the first, leaving only the fifth.
    const auto result = runRender ({ "--voices", "4", "--voices", "7", "--mix", "100", "--", "-in.wav", "out.wav" });
    previous.setAsCurrentWorkingDirectory();
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto out = readWav (output).samples;
    // The fifth (7 semitones, about 329.6 Hz) sounds at the input's 0.3, and the third (about
    // 277.2 Hz) not at all.
    EXPECT_NEAR (test::toneAmplitude (out, 12000, 48000, f * std::pow (2.0, 7.0 / 12.0), rate), 0.3, 0.03);
    EXPECT_LT (test::toneAmplitude (out, 12000, 48000, f * std::pow (2.0, 4.0 / 12.0), rate), 0.01) << "the first --voices is gone";
}

TEST (RenderTool, BadArgumentsGiveOneLineAndExitCode2)
{
    Workspace ws;
    const auto input = ws.writeWav ("in.wav", { test::sine (440.0, rate, 4800) });
    const auto in = path (input);
    const auto out = path (ws.file ("out.wav"));
    // A snapshot of the input, to show afterwards that no failed run wrote to it.
    const auto before = input.loadFileAsString();

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    // Covers missing and extra paths, inputs that cannot be read, outputs that name the input
    // (also through "/./") or a directory, out-of-range and malformed values for each option, an
    // option with no value, and unknown long and short options.
    const std::vector<Case> cases = {
        { {}, "expected an input and an output" },
        { { in }, "expected an input and an output" },
        { { in, out, "extra.wav" }, "exactly one input and one output" },
        { { path (ws.file ("missing.wav")), out }, "does not exist" },
        { { path (ws.folder), out }, "is a directory" },
        { { "-", out }, "standard input cannot be read" },
        { { in, in }, "must not be the input" },
        { { in, path (ws.folder) + "/./in.wav" }, "must not be the input" },
        { { in, path (ws.folder) }, "is a directory" },
        { { in, path (ws.file ("no/such/folder.wav")) }, "its folder does not exist" },
        { { in, out, "--voices", "4,7,-5,12,3" }, "--voices" },
        { { in, out, "--voices", "25" }, "--voices" },
        { { in, out, "--voices", "4,,7" }, "--voices" },
        { { in, out, "--voices", "1.5" }, "--voices" },
        { { in, out, "--mix", "101" }, "--mix" },
        { { in, out, "--mix", "-0.5" }, "--mix" },
        { { in, out, "--mix", "half" }, "--mix" },
        { { in, out, "--hear-me", "yes" }, "--hear-me" },
        { { in, out, "--input-gain", "13" }, "--input-gain" },
        { { in, out, "--output-gain", "-25" }, "--output-gain" },
        { { in, out, "--block", "0" }, "--block" },
        { { in, out, "--block", "8193" }, "--block" },
        { { in, out, "--block", "12x" }, "--block" },
        { { in, out, "--bits", "32" }, "--bits" },
        { { in, out, "--channel", "0" }, "--channel" },
        { { in, out, "--mix" }, "needs a value" },
        { { in, out, "--loud" }, "unknown option" },
        { { in, out, "-x" }, "unknown option" },
    };

    // Every case must exit with 2, print one line to standard error starting with the tool's name,
    // and print nothing to standard output.
    for (const auto& c : cases)
    {
        const auto result = runRender (c.arguments);
        const auto label = c.arguments.joinIntoString (" ");
        EXPECT_EQ (result.exitCode, 2) << label;
        EXPECT_NE (result.err.find (c.message), std::string::npos) << label << " -> " << result.err;
        EXPECT_EQ (result.err.rfind ("chordwell-render: ", 0), 0u) << label;
        EXPECT_TRUE (isOneLine (result.err)) << label;
        EXPECT_EQ (result.out, "") << label;
    }

    // Checked once all cases have run: none of them changed the input or left an output behind.
    EXPECT_EQ (input.loadFileAsString(), before) << "the input is never touched";
    EXPECT_FALSE (ws.file ("out.wav").exists()) << "no output is left by a failed run";
    // The pattern matches only names starting with a dot, so in.wav is not counted and any hidden
    // file left by a run fails the check.
    EXPECT_EQ (ws.folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "nor a temporary file";

    // --help alone succeeds and writes its usage text to standard output.
    const auto help = runRender ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_EQ (help.out.rfind ("Usage: chordwell-render IN.wav OUT.wav [options]", 0), 0u);
    // Each topic must appear somewhere in the help text.
    for (const char* topic : { "--bits 16|24|32f", "--channel N", "CC 11, 12, 13 and 14", "64 is unison", "never unmutes",
                               "TUVOMAP v1", "note 1 60 4 7 0 0 0 0 1 1", "--hear-me on|off" })
        EXPECT_NE (help.out.find (topic), std::string::npos) << topic;
}
} // namespace tuvo
