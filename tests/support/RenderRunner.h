#pragma once

#include "TemporaryFolder.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tuvo::test
{
/** How a run of the built chordwell-render ended. */
struct RenderRun
{
    int exitCode = -1;
    std::string out, err;   // what it wrote on standard output and standard error
    long peakMemoryKiB = 0; // its peak resident memory
};

/** Runs chordwell-render with the arguments, waits for it and collects its output. */
RenderRun runRender (const juce::StringArray& arguments);

/** A WAV file's bytes, built by hand so that tests can make any header they need. */
struct WavBytes
{
    /** A "fmt " chunk body: format tag, channels, rate, bytes per frame, bits per sample. */
    static std::string formatChunk (int tag, int channels, std::uint32_t rate, int blockAlign, int bits);
    /** A chunk: id, size (as given, or the body's), body, pad byte. */
    static std::string chunk (const char* id, const std::string& body, std::int64_t claimedSize = -1);
    /** "RIFF" size "WAVE" and the chunks. */
    static std::string riff (const std::string& chunks);
};

/** A folder of fixtures for one test, removed afterwards. */
struct Workspace
{
    juce::File file (const juce::String& name) const { return temporary.file (name); }

    /** A WAV file of float (bits 32) or PCM samples, through JUCE's writer. */
    juce::File writeWav (const juce::String& name, const std::vector<std::vector<float>>& channels, int bits = 32,
                         double sampleRate = 48000.0) const;
    /** A file holding the bytes. */
    juce::File writeBytes (const juce::String& name, const std::string& bytes) const;
    /** A type-0 MIDI file at 960 ticks per quarter and 120 bpm. */
    juce::File writeMidi (const juce::String& name, const std::vector<std::pair<double, juce::MidiMessage>>& events) const;

    TemporaryFolder temporary { "chordwell-render" };
    const juce::File& folder = temporary.root;
};

/** A WAV file read back: its format and the samples of its first channel. */
struct Wav
{
    double sampleRate = 0.0;
    int channels = 0;
    int bits = 0;
    std::vector<float> samples;
};

Wav readWav (const juce::File& file);
} // namespace tuvo::test
