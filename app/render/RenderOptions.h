#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace tuvo::render
{
/** The output sample format. */
enum class SampleFormat
{
    int16,
    int24,
    float32
};

/** The output file's type. */
enum class FileType
{
    wav,
    flac
};

/** What one run of chordwell-render does. */
struct RenderOptions
{
    juce::File input;
    juce::String output;       // as given: a path, or "-" for standard output
    int channel = -1;          // the input channel used (0-based), or -1 for the mean of all
    std::vector<int> voices;   // intervals of voices A.. in order; listed voices are unmuted
    float mixPercent = 50.0f;  // "DRYWET"
    bool hearMe = true;        // "HEAR_ME"
    float inputGainDb = 0.0f;  // "INPUT_GAIN"
    float outputGainDb = 0.0f; // "OUTPUT_GAIN"
    juce::File midiFile;       // empty: no MIDI
    juce::File mappingsFile;   // empty: start with no mappings
    int blockSize = 128;
    bool scaleMode = false; // "HARMONY_MODE": Scale (true) or Intervals
    int key = 0;            // "KEY": 0 = C .. 11 = B
    int scale = 0;          // "SCALE", in the order of params::scaleNames
    bool rawLatency = false;
    SampleFormat format = SampleFormat::int24;
    FileType fileType = FileType::wav; // --type, else from the output's extension
};

/** The result of reading the command line: options, a request for help, or a one-line
    error naming the problem. */
struct ParsedCommandLine
{
    std::optional<RenderOptions> options;
    bool helpRequested = false;
    juce::String error;
};

/** The text --help prints. */
juce::String usageText();

/** Reads the arguments (without the program name). Values out of range or malformed are
    errors, never clamped; an option given twice takes its last value; "--" ends the
    options. Relative paths are taken from the working directory. */
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments);
} // namespace tuvo::render
