#include "tests/support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace tuvo
{
namespace
{
constexpr double rate = 48000.0;

struct RunResult
{
    int exitCode;
    juce::String output;
};

/** Runs the built chordwell-render with the arguments; stdout and stderr together. */
RunResult runRender (const juce::StringArray& arguments)
{
    juce::StringArray command { CHORDWELL_RENDER_PATH };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start" };

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

/** A folder of fixtures for one test. */
struct Workspace
{
    Workspace() { folder.createDirectory(); }
    ~Workspace() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File writeWav (const juce::String& name, const std::vector<std::vector<float>>& channels, int bits = 32) const
    {
        const auto f = file (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (f), rate, (unsigned) channels.size(), bits, {}, 0));
        std::vector<const float*> pointers;
        for (const auto& c : channels)
            pointers.push_back (c.data());
        writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels[0].size());
        return f;
    }

    juce::File writeMidi (const juce::String& name, const std::vector<std::pair<double, juce::MidiMessage>>& events) const
    {
        juce::MidiMessageSequence track;
        for (const auto& [seconds, message] : events)
        {
            auto m = message;
            m.setTimeStamp (seconds * 960.0 * 2.0); // 960 ticks per quarter at 120 bpm
            track.addEvent (m);
        }
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (960);
        midi.addTrack (track);
        const auto f = file (name);
        juce::FileOutputStream out (f);
        midi.writeTo (out);
        return f;
    }

    juce::File folder = juce::File::createTempFile ("chordwell-render");
};

struct Wav
{
    double sampleRate = 0.0;
    int channels = 0;
    int bits = 0;
    std::vector<float> samples; // first channel
};

Wav readWav (const juce::File& f)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (f), true));
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    Wav result { reader->sampleRate, (int) reader->numChannels, (int) reader->bitsPerSample, {} };
    result.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    return result;
}
} // namespace

TEST (RenderTool, HarmonizesASineWithTheRequestedIntervals)
{
    Workspace ws;
    constexpr double f = 220.0;
    const auto input = ws.writeWav ("in.wav", { test::sine (f, rate, 96000, 0.3f) }, 16);
    const auto output = ws.file ("out.wav");

    const auto result = runRender ({ input.getFullPathName(), output.getFullPathName(), "--voices", "4,7", "--mix", "100" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto out = readWav (output);
    EXPECT_EQ (out.sampleRate, rate);
    EXPECT_EQ (out.channels, 1);
    EXPECT_EQ (out.bits, 24);
    ASSERT_EQ (out.samples.size(), 96000u);

    // "Hear me" on: the instrument at full level, the two voices sharing the harmony level.
    EXPECT_NEAR (test::toneAmplitude (out.samples, 24000, 96000, f, rate), 0.3, 0.02);
    EXPECT_NEAR (test::toneAmplitude (out.samples, 24000, 96000, f * std::pow (2.0, 4.0 / 12.0), rate), 0.15, 0.02);
    EXPECT_NEAR (test::toneAmplitude (out.samples, 24000, 96000, f * std::pow (2.0, 7.0 / 12.0), rate), 0.15, 0.02);
    EXPECT_LT (test::toneAmplitude (out.samples, 24000, 96000, f * 2.0, rate), 0.01);
}

TEST (RenderTool, OutputIsAlignedWithTheInputUnlessRawLatencyIsAsked)
{
    Workspace ws;
    const auto samples = test::noise (20000, 4, 0.4f);
    const auto noiseRight = test::noise (20000, 5, 0.4f);
    const auto input = ws.writeWav ("in.wav", { samples, noiseRight }); // stereo: the first channel is used
    const auto aligned = ws.file ("aligned.wav");
    const auto raw = ws.file ("raw.wav");

    ASSERT_EQ (runRender ({ input.getFullPathName(), aligned.getFullPathName(), "--bits", "32f", "--block", "77" }).exitCode, 0);
    ASSERT_EQ (runRender ({ input.getFullPathName(), raw.getFullPathName(), "--bits", "32f", "--raw-latency" }).exitCode, 0);

    // No voice listed: every voice muted, so the output is the dry signal.
    const auto a = readWav (aligned);
    const auto r = readWav (raw);
    EXPECT_EQ (a.bits, 32);
    ASSERT_EQ (a.samples.size(), samples.size());
    ASSERT_EQ (r.samples.size(), samples.size());

    for (size_t i = 0; i < samples.size(); ++i)
    {
        ASSERT_EQ (a.samples[i], samples[i]) << i;
        ASSERT_EQ (r.samples[i], i < 960 ? 0.0f : samples[i - 960]) << i;
    }
}

TEST (RenderTool, AMidiControlChangeMovesAVoiceAtItsTime)
{
    Workspace ws;
    constexpr double f = 200.0;
    const auto input = ws.writeWav ("in.wav", { test::sine (f, rate, 72000, 0.3f) });
    const auto midi = ws.writeMidi ("cc.mid", { { 0.5, juce::MidiMessage::controllerEvent (1, 11, 76) } });
    const auto output = ws.file ("out.wav");

    // Voice A starts at unison (so the engine bypasses itself) until CC 11 puts it an octave up.
    const auto result = runRender ({ input.getFullPathName(), output.getFullPathName(), "--voices", "0",
                                     "--midi", midi.getFullPathName(), "--hear-me", "on", "--mix", "100", "--bits", "32f" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto out = readWav (output).samples;
    const double octave = 2.0 * f;
    EXPECT_LT (test::toneAmplitude (out, 4800, 24000, octave, rate), 0.005);
    EXPECT_NEAR (test::toneAmplitude (out, 31200, 72000, octave, rate), 0.3, 0.03);

    // The octave starts after the CC's 0.5 s (aligned output: no extra latency), within a
    // warm-up and a fade.
    const auto octaveAround = [&] (int start) { return test::toneAmplitude (out, start, start + 960, octave, rate); };
    EXPECT_LT (octaveAround (24000 - 960), 0.005);
    EXPECT_GT (octaveAround (24000 + 2400), 0.2);
}

TEST (RenderTool, AMappingFileRecallsItsChordFromAMidiNote)
{
    Workspace ws;
    constexpr double f = 200.0;
    const auto input = ws.writeWav ("in.wav", { test::sine (f, rate, 48000, 0.3f) });
    const auto mappings = ws.file ("chords.tuvomap");
    mappings.replaceWithText ("TUVOMAP v1\nnote 1 60 0 -12 0 0 1 0 1 1\n", false, false, "\n");
    const auto midi = ws.writeMidi ("note.mid", { { 0.25, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    const auto output = ws.file ("out.wav");

    const auto result = runRender ({ input.getFullPathName(), output.getFullPathName(), "--mappings", mappings.getFullPathName(),
                                     "--midi", midi.getFullPathName(), "--mix", "100", "--bits", "32f" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto out = readWav (output).samples;
    EXPECT_LT (test::toneAmplitude (out, 0, 12000, f / 2.0, rate), 0.005);
    EXPECT_NEAR (test::toneAmplitude (out, 24000, 48000, f / 2.0, rate), 0.3, 0.03);
}

TEST (RenderTool, BadInputGivesOneLineAndExitCode2)
{
    Workspace ws;
    const auto input = ws.writeWav ("in.wav", { test::sine (440.0, rate, 4800) });
    const auto notWav = ws.file ("text.wav");
    notWav.replaceWithText ("RIFF? no, just text");
    const auto unreadable = ws.file ("locked.wav");
    input.copyFileTo (unreadable);
    unreadable.setReadOnly (true);
    chmod (unreadable.getFullPathName().toRawUTF8(), 0);
    const auto badMidi = ws.file ("bad.mid");
    badMidi.replaceWithText ("MThd garbage");
    const auto badMap = ws.file ("bad.tuvomap");
    badMap.replaceWithText ("cc 1 11 0 0 0 0 0 0 0 0\n");
    const auto in = input.getFullPathName();
    const auto out = ws.file ("out.wav").getFullPathName();
    const auto before = input.loadFileAsString();

    struct Case { juce::StringArray arguments; const char* message; };
    const std::vector<Case> cases = {
        { {}, "expected an input and an output" },
        { { in }, "expected an input and an output" },
        { { in, out, "extra.wav" }, "exactly one input and one output" },
        { { ws.file ("missing.wav").getFullPathName(), out }, "does not exist" },
        { { ws.folder.getFullPathName(), out }, "is a directory" },
        { { notWav.getFullPathName(), out }, "is not a WAV file" },
        { { in, in }, "must not be the input" },
        { { in, ws.folder.getFullPathName() + "/./in.wav" }, "must not be the input" },
        { { in, ws.folder.getFullPathName() }, "is a directory" },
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
        { { in, out, "--mix" }, "needs a value" },
        { { in, out, "--loud" }, "unknown option" },
        { { in, out, "--midi", ws.file ("none.mid").getFullPathName() }, "cannot read MIDI file" },
        { { in, out, "--midi", badMidi.getFullPathName() }, "cannot read MIDI file" },
        { { in, out, "--mappings", ws.file ("none.map").getFullPathName() }, "cannot read mapping file" },
        { { in, out, "--mappings", badMap.getFullPathName() }, "cannot read mapping file" },
        { { in, out, "--mappings", ws.folder.getFullPathName() }, "cannot read mapping file" },
    };

    for (const auto& c : cases)
    {
        const auto result = runRender (c.arguments);
        const auto label = c.arguments.joinIntoString (" ");
        EXPECT_EQ (result.exitCode, 2) << label;
        EXPECT_TRUE (result.output.contains (c.message)) << label << " -> " << result.output;
        EXPECT_TRUE (result.output.startsWith ("chordwell-render: ")) << label;
        EXPECT_EQ (result.output.trimEnd().indexOfChar ('\n'), -1) << "one line: " << label;
    }

    if (getuid() != 0) // root reads any file
    {
        const auto result = runRender ({ unreadable.getFullPathName(), out });
        EXPECT_EQ (result.exitCode, 2);
    }

    EXPECT_EQ (input.loadFileAsString(), before) << "the input is never touched";
    EXPECT_FALSE (ws.file ("out.wav").exists()) << "no output is left by a failed run";

    const auto help = runRender ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.startsWith ("chordwell-render IN.wav OUT.wav [options]"));
    EXPECT_TRUE (help.output.contains ("--bits 16|24|32f"));
}
} // namespace tuvo
