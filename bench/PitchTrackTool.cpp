// The input pitch tracker and the note Scale mode follows, hop by hop, for the benchmarks.
//
//   chordwell_pitch_track FILE.wav           a line a hop: the time in seconds of the hop's
//                                            end, the frequency in Hz (0 while unvoiced)
//   chordwell_pitch_track --notes FILE.wav   the same, then the note held (the one the
//                                            voices follow, -1 before the first)
//   chordwell_pitch_track --harmony KEY SCALE INTERVAL
//                                            for MIDI notes 0..127, a line each: the note
//                                            a voice at INTERVAL sings over it in Scale
//                                            mode (KEY 0..11, SCALE 0..6 as the parameters)
//
// WAV files are mono, or their first channel is taken.
#include "engine/pitch/HarmonyScale.h"
#include "engine/pitch/NoteFollower.h"
#include "engine/pitch/PitchTracker.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <memory>

namespace
{
int usage()
{
    std::fprintf (stderr, "usage: chordwell_pitch_track [--notes] FILE.wav\n"
                          "       chordwell_pitch_track --harmony KEY SCALE INTERVAL\n");
    return 2;
}

int printHarmony (int key, int scale, int interval)
{
    if (key < 0 || key > 11 || scale < 0 || scale >= tuvo::scale::numKinds || interval < -24 || interval > 24)
        return usage();
    for (int note = 0; note < 128; ++note)
        std::printf ("%d\n", note + tuvo::scale::scaleShift (note, interval, key, (tuvo::scale::Kind) scale));
    return 0;
}

int printTrack (const char* path, bool notes)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (juce::File (path)), true));
    if (reader == nullptr)
    {
        std::fprintf (stderr, "cannot read %s\n", path);
        return 2;
    }

    tuvo::PitchTracker tracker;
    tracker.prepare (reader->sampleRate);
    const int hop = tracker.getHopSamples();
    tuvo::NoteFollower follower;
    follower.prepare (hop / reader->sampleRate);
    juce::AudioBuffer<float> block (1, hop);

    for (juce::int64 start = 0; start + hop <= reader->lengthInSamples; start += hop)
    {
        reader->read (&block, 0, hop, start, true, false);
        tracker.process (block.getReadPointer (0), hop);
        const auto& e = tracker.getEstimate();
        const double seconds = (double) (start + hop) / reader->sampleRate, hz = e.voiced ? (double) e.frequencyHz : 0.0;
        if (notes)
        {
            follower.update (e);
            std::printf ("%.6f %.3f %d\n", seconds, hz, follower.getHeldNote());
        }
        else
            std::printf ("%.6f %.3f\n", seconds, hz);
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String first = argc > 1 ? argv[1] : "";
    if (first == "--harmony" && argc == 5)
        return printHarmony (juce::String (argv[2]).getIntValue(), juce::String (argv[3]).getIntValue(),
                             juce::String (argv[4]).getIntValue());
    if (first == "--notes" && argc == 3)
        return printTrack (argv[2], true);
    if (argc == 2 && ! first.startsWith ("--"))
        return printTrack (argv[1], false);
    return usage();
}
