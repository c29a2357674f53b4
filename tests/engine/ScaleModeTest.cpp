#include "tests/support/ProcessorHarness.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tuvo
{
namespace
{
constexpr double rate = 48000.0;
constexpr int noteLength = 14400; // 0.3 s

/** A melody of sines, one note after another, the phase running on across the changes. */
std::vector<float> sineMelody (const std::vector<int>& notes)
{
    std::vector<float> out;
    double phase = 0.0;
    for (const int note : notes)
        for (int i = 0; i < noteLength; ++i)
        {
            phase += 2.0 * M_PI * test::noteHz (note) / rate;
            out.push_back (0.4f * (float) std::sin (phase));
        }
    return out;
}

/** Voice A alone in the output, at the interval, in Scale mode in the key and scale. */
void singVoiceA (test::ProcessorHarness& h, int interval, int key, int scale)
{
    h.set ("DRYWET", 100.0f);
    h.set ("HEAR_ME", 0.0f);
    h.set ("MUTE_A", 0.0f);
    h.set ("INTERVAL_A", (float) interval);
    h.set ("HARMONY_MODE", 1.0f);
    h.set ("KEY", (float) key);
    h.set ("SCALE", (float) scale);
}

int shiftOfVoiceA (test::ProcessorHarness& h)
{
    return h.processor.getStatus().voiceShifts[0].load();
}
} // namespace

TEST (ScaleMode, EachNoteTakesTheScaleNoteThatManyStepsAwayMeasuredInTheOutput)
{
    struct Case
    {
        const char* name;
        int key, scale, interval;
        std::vector<int> melody, harmony;
    };
    const Case cases[] = {
        { "C major, a third above", 0, 0, 4, { 60, 62, 64, 65, 67, 69, 71, 72 }, { 64, 65, 67, 69, 71, 72, 74, 76 } },
        { "A minor, a third above", 9, 1, 4, { 57, 59, 60, 62, 64, 65, 67, 69 }, { 60, 62, 64, 65, 67, 69, 71, 72 } },
        { "C major pentatonic, a third above", 0, 5, 3, { 60, 62, 64, 67, 69, 72 }, { 62, 64, 67, 69, 72, 74 } },
        { "C major, notes outside the scale (a third is never a second)", 0, 0, 4, { 61, 63, 66, 70 }, { 64, 67, 69, 74 } },
        { "G mixolydian, a sixth below", 7, 4, -9, { 67, 71, 74, 77 }, { 59, 62, 65, 69 } },
        { "E harmonic minor, a fifth above", 4, 2, 7, { 64, 66, 71, 75 }, { 71, 72, 78, 81 } },
    };

    for (const auto& c : cases)
    {
        test::ProcessorHarness h (rate, 128);
        singVoiceA (h, c.interval, c.key, c.scale);
        const auto input = sineMelody (c.melody);

        for (size_t n = 0; n < c.melody.size(); ++n)
        {
            const std::vector<float> note (input.begin() + (long) (n * noteLength), input.begin() + (long) ((n + 1) * noteLength));
            const auto output = h.run (note);

            EXPECT_EQ (shiftOfVoiceA (h), c.harmony[n] - c.melody[n]) << c.name << ", note " << n;
            EXPECT_EQ (h.processor.getStatus().inputNote.load(), c.melody[n]) << c.name << ", note " << n;
            // The second half of the note, well past the latency and the glide.
            const double sung = test::measureFrequency (output, noteLength / 2, noteLength, rate);
            EXPECT_NEAR (test::centsBetween (sung, test::noteHz (c.harmony[n])), 0.0, 10.0) << c.name << ", note " << n;
        }
    }
}

TEST (ScaleMode, SilenceAndNoiseHoldTheLastShift)
{
    test::ProcessorHarness h (rate, 128);
    singVoiceA (h, 4, 0, 0);

    h.run (std::vector<float> (4800, 0.0f));
    EXPECT_EQ (shiftOfVoiceA (h), 4) << "before any note, the interval as it stands";

    h.run (sineMelody ({ 64 })); // E: a third above is G
    ASSERT_EQ (shiftOfVoiceA (h), 3);

    const auto silence = std::vector<float> (noteLength, 0.0f);
    const auto hiss = test::noise (noteLength, 7, 0.05f);
    for (const auto* between : { &silence, &hiss, &silence })
    {
        for (int start = 0; start < noteLength; start += 128)
        {
            const int n = std::min (128, noteLength - start);
            h.run (std::vector<float> (between->begin() + start, between->begin() + start + n));
            ASSERT_EQ (shiftOfVoiceA (h), 3) << "at sample " << start;
            if (start >= 2400) // the tracker's window has let the note go
            {
                EXPECT_EQ (h.processor.getStatus().inputNote.load(), -1) << "at sample " << start;
            }
        }
    }

    // A new interval over the held note takes effect at once, still from E.
    h.set ("INTERVAL_A", 7.0f);
    h.run (silence);
    EXPECT_EQ (shiftOfVoiceA (h), 7) << "a fifth above E is B";

    h.run (sineMelody ({ 69 })); // A: a fifth above is E
    EXPECT_EQ (shiftOfVoiceA (h), 7);
    h.set ("INTERVAL_A", 4.0f);
    h.run (sineMelody ({ 69 }));
    EXPECT_EQ (shiftOfVoiceA (h), 3) << "a third above A is C";
}

TEST (ScaleMode, IntervalsModeSingsTheIntervalsAndTracksTheNoteOnlyForAWindow)
{
    test::ProcessorHarness h (rate, 128);
    singVoiceA (h, 4, 0, 0);
    h.set ("HARMONY_MODE", 0.0f);
    h.set ("INTERVAL_B", -5.0f);

    // Nothing shows the note: the tracker does not run.
    const auto unseen = h.run (sineMelody ({ 64 }));
    EXPECT_EQ (h.processor.getStatus().inputNote.load(), -1);

    // A window shows it: the tracker starts and finds it; the voices sing as before.
    h.processor.setInputNoteShown (true);
    const auto output = h.run (sineMelody ({ 64 }));
    EXPECT_EQ (h.processor.getStatus().voiceShifts[0].load(), 4);
    EXPECT_EQ (h.processor.getStatus().voiceShifts[1].load(), -5);
    EXPECT_EQ (h.processor.getStatus().inputNote.load(), 64);
    EXPECT_NEAR (std::abs (h.processor.getStatus().inputCents.load()), 0.0f, 5.0f);
    EXPECT_NEAR (test::centsBetween (test::measureFrequency (output, noteLength / 2, noteLength, rate), test::noteHz (68)), 0.0, 10.0)
        << "E with a major third above sings G#";
    EXPECT_NEAR (test::centsBetween (test::measureFrequency (unseen, noteLength / 2, noteLength, rate), test::noteHz (68)), 0.0, 10.0);

    // The window closes: the note is no longer shown.
    h.processor.setInputNoteShown (false);
    h.run (sineMelody ({ 64 }));
    EXPECT_EQ (h.processor.getStatus().inputNote.load(), -1);
}

TEST (ScaleMode, TheOutputIsTheSameForAnyBlockSize)
{
    // A sung line with vibrato and glides between its notes, and rests.
    const std::vector<double> line { 196.0, 220.0, 0.0, 246.9, 261.6, 293.7, 0.0, 329.6 };
    const auto f0 = [&] (int i) {
        const auto& hz = line[(size_t) (i / 9600) % line.size()];
        return (hz > 0.0 ? hz : 196.0) * std::pow (2.0, 0.3 / 12.0 * std::sin (2.0 * M_PI * 5.5 * i / rate));
    };
    auto input = test::vowel (rate, 9600 * (int) line.size(), f0);
    for (size_t i = 0; i < input.size(); ++i)
        if (line[(i / 9600) % line.size()] <= 0.0)
            input[i] = 0.0f;

    std::vector<float> first;
    for (const int block : { 128, 32, 500, 2048 })
    {
        test::ProcessorHarness h (rate, block);
        singVoiceA (h, 4, 7, 0);
        h.set ("MUTE_C", 0.0f);
        h.set ("INTERVAL_C", -8.0f);
        const auto output = h.run (input);
        EXPECT_NE (h.processor.getStatus().voiceShifts[2].load(), -8) << "Scale mode, steered by the line";

        if (first.empty())
            first = output;
        else
        {
            const auto differs = std::mismatch (output.begin(), output.end(), first.begin()).first - output.begin();
            EXPECT_EQ (differs, (long) output.size()) << "blocks of " << block;
        }
    }
}
} // namespace tuvo
