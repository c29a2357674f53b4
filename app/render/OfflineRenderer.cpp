/*
 * Runs the harmony engine over one channel of an audio file and writes the result through an
 * output target. renderFile opens the input and reads any mapping file. Render::run then sets up
 * the engine from the options, places the MIDI file's events on the engine's sample line, and
 * opens the target and the writer. It streams the input block by block, splitting blocks at MIDI
 * events and dropping the first latency samples so the output lines up with the input. Clipped
 * samples and skipped mapping lines come back to the user as notes.
 */
#include "OfflineRenderer.h"

#include "AudioFileReader.h"
#include "AudioFileWriter.h"
#include "MidiFileReader.h"
#include "OutputTarget.h"
#include "engine/ParameterRanges.h"
#include "engine/harmony/HarmonyEngine.h"
#include "engine/learn/MidiRouter.h"
#include "engine/platform/RegularFile.h"

#include <filesystem>

namespace tuvo::render
{
namespace
{
/** A MIDI message at a sample of the engine's time line. */
struct TimedMessage
{
    juce::int64 sample;
    juce::MidiMessage message;
};

// MIDI and mapping files are read whole into memory, so each is capped at 64 MiB.
constexpr std::uint64_t maxMidiFileBytes = std::uint64_t (64) << 20;
constexpr std::uint64_t maxMappingFileBytes = std::uint64_t (64) << 20;

juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

/** True when both paths name one file: the same path once "." , ".." and links are
    resolved, or another hard link to it. */
bool sameFile (const juce::File& a, const juce::File& b)
{
    namespace fs = std::filesystem;
    const fs::path pa (a.getFullPathName().toStdString()), pb (b.getFullPathName().toStdString());
    std::error_code error;

    // equivalent catches hard links to one existing file. When it fails, e.g. because the output
    // does not exist yet, the paths are compared once resolved.
    if (fs::equivalent (pa, pb, error))
        return true;

    const auto ca = fs::weakly_canonical (pa, error);
    const auto cb = fs::weakly_canonical (pb, error);
    return ! error && ca == cb;
}

/** The note and controller events of the file at samples of the engine's time line:
    `delay` samples after their time in the file. Events beyond `end` are dropped. */
juce::String readMidi (const juce::File& file, double sampleRate, juce::int64 delay, juce::int64 end,
                       std::vector<TimedMessage>& events)
{
    platform::ReadProblem problem = platform::ReadProblem::none;
    const auto bytes = platform::readRegularFile (file, maxMidiFileBytes, &problem);

    if (! bytes)
        return "cannot read MIDI file " + quoted (file) + ": " + platform::describe (problem);

    const auto contents = readMidiFile (*bytes);
    if (contents.error.isNotEmpty())
        return "cannot read MIDI file " + quoted (file) + ": it " + contents.error;

    for (const auto& e : contents.events)
    {
        // E.g. an event at 0.5 s at 48000 Hz with a delay of 512 lands at engine sample 24512.
        // Events at or past end would fall after the last block processed.
        const double sample = e.seconds * sampleRate + (double) delay;
        if (sample < (double) end)
            events.push_back ({ (juce::int64) std::llround (sample), e.message });
    }

    return {};
}

juce::String readMappings (const juce::File& file, std::string& text)
{
    platform::ReadProblem problem = platform::ReadProblem::none;
    auto bytes = platform::readRegularFile (file, maxMappingFileBytes, &problem);

    if (! bytes)
        return "cannot read mapping file " + quoted (file) + ": " + platform::describe (problem);

    // rfind from position 0 matches only a prefix, so the text must begin with the header.
    if (bytes->rfind ("TUVOMAP v1", 0) != 0)
        return "cannot read mapping file " + quoted (file) + ": it does not start with \"TUVOMAP v1\"";

    text = std::move (*bytes);
    return {};
}

/** The voices of the render's settings, as MIDI steers them. */
class SettingsVoices final : public VoiceControls
{
public:
    // Holds a reference to the render's settings chord, so MIDI routed through these controls
    // changes the chord that processSplitAtEvents hands to the engine before each segment.
    explicit SettingsVoices (Snapshot& chordToSteer) noexcept : chord (chordToSteer) {}
    Snapshot currentChord() const noexcept override { return chord; }
    void setChord (const Snapshot& newChord) noexcept override { chord = newChord; }
    void setInterval (int voice, int semitones) noexcept override { chord.intervals[(size_t) voice] = (std::int8_t) semitones; }

private:
    Snapshot& chord;
};

/** Counts the output samples that hit full scale: pinned by the engine's limit (which
    leaves them at exactly the output gain times full scale) or, in an integer format,
    beyond what the format holds. */
struct ClipCounter
{
    float outputGain = 1.0f;
    bool integerFormat = true;
    std::uint64_t clipped = 0;

    void count (const float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float magnitude = std::abs (samples[i]);
            // A sample equal to the output gain was pinned by the engine's limit. A float format
            // holds values beyond 1, so those count only for integer formats.
            clipped += (magnitude == outputGain || (integerFormat && magnitude > 1.0f)) ? 1 : 0;
        }
    }
};

/** The harmony engine over the input, block by block; every block is split at the samples
    of its MIDI events, so that each event takes effect at its own sample. */
class Render final
{
public:
    Render (const RenderOptions& optionsToUse, AudioFileReader& readerToUse, std::string mappingTextToLoad)
        : options (optionsToUse),
          reader (readerToUse),
          mappingText (std::move (mappingTextToLoad))
    {
    }

    juce::String run()
    {
        const double sampleRate = reader.getSampleRate();
        const int numChannels = reader.getNumChannels();
        const auto length = (juce::int64) reader.getNumFrames();

        // The channel is zero-based here and shown one-based: --channel 3 on a stereo file is
        // channel 2, which does not exist.
        if (options.channel >= numChannels)
            return "input " + quoted (options.input) + " has " + juce::String (numChannels) + " channel"
                + (numChannels == 1 ? "" : "s") + "; --channel " + juce::String (options.channel + 1) + " does not exist";

        configure();
        engine.prepare (sampleRate, options.blockSize);

        // Aligned output drops the first latency samples; the MIDI is played one latency
        // later too, so that a change lands with the audio it was written against.
        const juce::int64 latency = options.rawLatency ? 0 : engine.getLatencySamples();
        // The run goes latency samples past the input's end, feeding silence, so the last input
        // sample still reaches the output. E.g. 1000 frames with a latency of 256 process 1256
        // engine samples and write 1000.
        const juce::int64 total = length + latency;

        if (options.midiFile != juce::File())
            if (auto error = readMidi (options.midiFile, sampleRate, latency, total, events); error.isNotEmpty())
                return error;

        // A stable sort, so events at one sample keep the order readMidi gave them.
        std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });

        OutputTarget target (options.output);
        if (auto error = target.open(); error.isNotEmpty())
            return error;
        // Standard output, devices and pipes have no resolved file, so this check applies only to
        // file outputs.
        if (target.getResolvedFile() != juce::File() && sameFile (options.input, target.getResolvedFile()))
            return "the output must not be the input file " + quoted (options.input);

        const auto writerMade = makeAudioFileWriter (target, options.fileType, sampleRate, options.format, (std::uint64_t) length);
        auto& writer = *writerMade;
        if (auto error = writer.begin(); error.isNotEmpty())
            return error;

        clips.outputGain = GainRamp::fromDecibels (settings.outputGainDb);
        clips.integerFormat = writer.isInteger();
        // One buffer is reused for every block: filled with input, processed in place, then
        // written.
        audio.assign ((size_t) options.blockSize, 0.0f);

        for (juce::int64 start = 0; start < total; start += options.blockSize)
        {
            const int n = (int) std::min<juce::int64> (options.blockSize, total - start);
            // Samples past the input's end are silence. E.g. with length 1000, blocks of 512 and a
            // total of 1256, the block at 1024 has n 232 and fromFile 0.
            const int fromFile = (int) std::clamp<juce::int64> (length - start, 0, n);

            if (fromFile > 0 && reader.readMono (audio.data(), fromFile, options.channel) != fromFile)
                return "cannot read the audio of " + quoted (options.input);
            std::fill (audio.begin() + fromFile, audio.begin() + n, 0.0f);

            processSplitAtEvents (start, n);

            // Engine sample s is output sample s - latency.
            const int skip = (int) std::clamp<juce::int64> (latency - start, 0, n);
            if (skip < n)
            {
                clips.count (audio.data() + skip, n - skip);
                if (auto error = writer.write (audio.data() + skip, n - skip); error.isNotEmpty())
                    return error;
            }
        }

        // The writer finishes before the target commits, so the file is complete before commit
        // renames it into place.
        if (auto error = writer.finish(); error.isNotEmpty())
            return error;

        if (auto error = target.commit(); error.isNotEmpty())
            return error;

        clippedSamples = clips.clipped;
        return {};
    }

    std::uint64_t clippedSamples = 0;
    MidiLearnEngine::LoadReport mappingReport;
    // The output has the input's length, because the latency samples are dropped from the front.
    juce::int64 outputSamples() const noexcept { return (juce::int64) reader.getNumFrames(); }

private:
    /** The settings of the command line, as the plug-in's parameters would hold them. */
    void configure()
    {
        // mappingText's header was already checked by readMappings; the report's skipped lines
        // become a note in renderFile.
        if (options.mappingsFile != juce::File())
            learnEngine.deserialize (mappingText, &mappingReport);

        for (size_t v = 0; v < (size_t) voices::count; ++v)
        {
            // Voices beyond those listed on the command line are muted, with an interval of 0.
            const bool listed = v < options.voices.size();
            settings.chord.intervals[v] = (std::int8_t) (listed ? options.voices[v] : 0);
            settings.chord.mutes[v] = ! listed;
        }

        settings.dryWetPercent = params::ranges::heldValue (params::ranges::dryWet(), options.mixPercent);
        settings.hearMe = options.hearMe;
        settings.inputGainDb = params::ranges::heldValue (params::ranges::gain(), options.inputGainDb);
        settings.outputGainDb = params::ranges::heldValue (params::ranges::gain(), options.outputGainDb);
        settings.mode = options.scaleMode ? HarmonyMode::scale : HarmonyMode::intervals;
        settings.key = options.key;
        settings.scale = (scale::Kind) options.scale;
        engine.setSettings (settings);
    }

    /** Processes audio[0, n) as engine samples [start, start + n). */
    void processSplitAtEvents (juce::int64 start, int n)
    {
        for (int offset = 0; offset < n;)
        {
            // Events at or before the current sample are handled before the segment that starts
            // there, so each one takes effect from its own sample.
            for (; nextEvent < events.size() && events[nextEvent].sample <= start + offset; ++nextEvent)
            {
                const auto& message = events[nextEvent].message;
                midiRouter.handle (message.getRawData(), message.getRawDataSize(), voices);
            }

            const juce::int64 nextEventSample = nextEvent < events.size() ? events[nextEvent].sample : start + n;
            // The segment ends at the next event or at the block's end. E.g. a block starting at
            // 1024 with n 512 and an event at 1100 processes offsets 0 to 75, then handles the
            // event and goes on from 76.
            const int end = (int) std::min<juce::int64> (n, nextEventSample - start);

            // The chord is pushed for every segment, since routed MIDI may have changed it through
            // voices.
            engine.setChord (settings.chord);
            engine.process (audio.data() + offset, end - offset);
            offset = end;
        }
    }

    const RenderOptions& options;
    AudioFileReader& reader;
    const std::string mappingText;
    EngineReadings readings;
    HarmonyEngine engine { readings };
    HarmonySettings settings;
    MidiLearnEngine learnEngine;
    MidiRouter midiRouter { learnEngine };
    // Declared after settings, so the chord it refers to has already been constructed.
    SettingsVoices voices { settings.chord };
    std::vector<TimedMessage> events;
    // Kept across blocks, so each event is handled once and in sample order.
    size_t nextEvent = 0;
    std::vector<float> audio;
    ClipCounter clips;
};
} // namespace

RenderResult renderFile (const RenderOptions& options)
{
    RenderResult result;
    const auto& in = options.input;

    const auto readerMade = openAudioFile (in);
    auto& reader = *readerMade;
    // Opening problems are read from getError, so the reader is used only after it reports none.
    if (reader.getError().isNotEmpty())
        return { "input " + quoted (in) + " " + reader.getError(), {} };

    std::string mappingText;
    if (options.mappingsFile != juce::File())
        if (auto error = readMappings (options.mappingsFile, mappingText); error.isNotEmpty())
            return { error, {} };

    Render render (options, reader, std::move (mappingText));
    result.error = render.run();

    if (result.error.isNotEmpty())
        return result;

    // E.g. 12 clipped samples of a 48000-sample output give "12 of 48000 samples were clipped at
    // full scale".
    if (render.clippedSamples > 0)
        result.notes.add (juce::String ((juce::int64) render.clippedSamples) + " of " + juce::String (render.outputSamples())
                          + " samples were clipped at full scale; lower --output-gain or --input-gain");

    if (render.mappingReport.skippedLines > 0)
        result.notes.add ("skipped " + juce::String (render.mappingReport.skippedLines) + " malformed line"
                          + (render.mappingReport.skippedLines == 1 ? "" : "s") + " of the mapping file (the first is line "
                          + juce::String (render.mappingReport.firstSkippedLine) + ")");

    return result;
}
} // namespace tuvo::render
