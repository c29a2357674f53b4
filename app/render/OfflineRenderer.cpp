#include "OfflineRenderer.h"

#include "engine/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <filesystem>

namespace tuvo::render
{
namespace
{
struct TimedMessage
{
    juce::int64 sample;
    juce::MidiMessage message;
};

juce::String describe (const juce::File& file)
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

    if (fs::equivalent (pa, pb, error))
        return true;

    const auto ca = fs::weakly_canonical (pa, error);
    const auto cb = fs::weakly_canonical (pb, error);
    return ! error && ca == cb;
}

/** The note and controller events of every track, at sample positions. */
juce::String readMidi (const juce::File& file, double sampleRate, std::vector<TimedMessage>& events)
{
    if (! file.existsAsFile())
        return "cannot read MIDI file " + describe (file) + ": " + (file.isDirectory() ? "it is a directory" : "no such file");

    juce::FileInputStream stream (file);
    juce::MidiFile midi;

    if (! stream.openedOk())
        return "cannot read MIDI file " + describe (file);

    if (! midi.readFrom (stream, true) || midi.getTimeFormat() == 0)
        return "cannot read MIDI file " + describe (file) + ": not a standard MIDI file";

    midi.convertTimestampTicksToSeconds();

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        for (const auto* holder : *midi.getTrack (t))
        {
            const auto& m = holder->message;
            if (m.isNoteOnOrOff() || m.isController())
                events.push_back ({ (juce::int64) std::llround (m.getTimeStamp() * sampleRate), m });
        }
    }

    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return {};
}

juce::String readMappings (const juce::File& file, std::string& text)
{
    if (! file.existsAsFile())
        return "cannot read mapping file " + describe (file) + ": " + (file.isDirectory() ? "it is a directory" : "no such file");

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return "cannot read mapping file " + describe (file);

    text = stream.readEntireStreamAsString().toStdString();
    if (text.rfind ("TUVOMAP v1", 0) != 0)
        return "cannot read mapping file " + describe (file) + ": it does not start with \"TUVOMAP v1\"";

    return {};
}

void setParameter (ChordwellPluginAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

int bitsFor (SampleFormat format)
{
    switch (format)
    {
        case SampleFormat::int16: return 16;
        case SampleFormat::float32: return 32;
        case SampleFormat::int24: break;
    }
    return 24;
}
} // namespace

juce::String renderFile (const RenderOptions& options)
{
    const auto& in = options.input;

    if (in.isDirectory())
        return "input " + describe (in) + " is a directory";
    if (! in.existsAsFile())
        return "input " + describe (in) + " does not exist";
    if (sameFile (in, options.output))
        return "the output must not be the input file " + describe (in);
    if (options.output.isDirectory())
        return "output " + describe (options.output) + " is a directory";

    juce::WavAudioFormat wav;
    auto inputStream = std::make_unique<juce::FileInputStream> (in);
    if (! inputStream->openedOk())
        return "cannot open input " + describe (in);

    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (inputStream.release(), true));
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels < 1)
        return "input " + describe (in) + " is not a WAV file";

    const double sampleRate = reader->sampleRate;
    const auto length = (int) reader->lengthInSamples;
    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        return "input " + describe (in) + " is too long";

    std::vector<TimedMessage> events;
    if (options.midiFile != juce::File())
        if (auto error = readMidi (options.midiFile, sampleRate, events); error.isNotEmpty())
            return error;

    std::string mappingText;
    if (options.mappingsFile != juce::File())
        if (auto error = readMappings (options.mappingsFile, mappingText); error.isNotEmpty())
            return error;

    juce::AudioBuffer<float> source ((int) reader->numChannels, length);
    if (! reader->read (&source, 0, length, 0, true, true))
        return "cannot read the audio of " + describe (in);
    reader.reset();

    // A processor of our own, with no shared mapping file behind it.
    ChordwellPluginAudioProcessor processor (juce::File {});
    processor.setPlayConfigDetails (1, 1, sampleRate, options.blockSize);

    if (! mappingText.empty())
        processor.getLearnEngine().deserialize (mappingText);

    for (size_t v = 0; v < (size_t) tuvo::params::numVoices; ++v)
    {
        const bool listed = v < options.voices.size();
        setParameter (processor, tuvo::params::intervals[v], listed ? (float) options.voices[v] : 0.0f);
        setParameter (processor, tuvo::params::mutes[v], listed ? 0.0f : 1.0f);
    }
    setParameter (processor, tuvo::params::dryWet, options.mixPercent);
    setParameter (processor, tuvo::params::hearMe, options.hearMe ? 1.0f : 0.0f);
    setParameter (processor, tuvo::params::inputGain, options.inputGainDb);
    setParameter (processor, tuvo::params::outputGain, options.outputGainDb);

    processor.prepareToPlay (sampleRate, options.blockSize);
    const int latency = options.rawLatency ? 0 : processor.getLatencySamples();
    const int total = length + latency;

    std::vector<float> rendered ((size_t) total, 0.0f);
    juce::AudioBuffer<float> block (1, options.blockSize);
    juce::MidiBuffer midi;
    size_t nextEvent = 0;

    for (int start = 0; start < total; start += options.blockSize)
    {
        const int n = std::min (options.blockSize, total - start);
        block.setSize (1, n, false, false, true);
        block.clear();
        if (start < length)
            block.copyFrom (0, 0, source, 0, start, std::min (n, length - start));

        midi.clear();
        for (; nextEvent < events.size() && events[nextEvent].sample < start + n; ++nextEvent)
            midi.addEvent (events[nextEvent].message, (int) std::max<juce::int64> (0, events[nextEvent].sample - start));

        processor.processBlock (block, midi);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, rendered.begin() + start);
    }

    // Write beside the target first, so a failure never leaves half a file behind.
    juce::TemporaryFile temporary (options.output);
    {
        auto outputStream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! outputStream->openedOk())
            return "cannot write output " + describe (options.output);

        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (outputStream.get(), sampleRate, 1, bitsFor (options.format), {}, 0));
        if (writer == nullptr)
            return "cannot write a WAV file at " + juce::String (sampleRate) + " Hz";
        outputStream.release();

        const float* channel = rendered.data() + latency;
        if (! writer->writeFromFloatArrays (&channel, 1, length))
            return "cannot write output " + describe (options.output);
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return "cannot write output " + describe (options.output);

    return {};
}
} // namespace tuvo::render
