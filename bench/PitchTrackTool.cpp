// Prints the pitch tracker's estimate after every hop of a WAV file (mono, or the first
// channel), one line each: the time in seconds of the hop's end, the frequency in Hz
// (0 while unvoiced). For bench/pitch_compare.py.
#include "engine/pitch/PitchTracker.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <memory>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: chordwell_pitch_track FILE.wav\n");
        return 2;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (juce::File (argv[1])), true));
    if (reader == nullptr)
    {
        std::fprintf (stderr, "cannot read %s\n", argv[1]);
        return 2;
    }

    tuvo::PitchTracker tracker;
    tracker.prepare (reader->sampleRate);
    const int hop = tracker.getHopSamples();
    juce::AudioBuffer<float> block (1, hop);

    for (juce::int64 start = 0; start + hop <= reader->lengthInSamples; start += hop)
    {
        reader->read (&block, 0, hop, start, true, false);
        tracker.process (block.getReadPointer (0), hop);
        const auto& e = tracker.getEstimate();
        std::printf ("%.6f %.3f\n", (double) (start + hop) / reader->sampleRate, e.voiced ? (double) e.frequencyHz : 0.0);
    }
    return 0;
}
