#include "tests/support/RenderRunner.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tuvo
{
namespace
{
constexpr double rate = 48000.0;
constexpr int noteLength = 19200; // 0.4 s

/** A sung melody: the vowel "ah" on each note in turn, with a light vibrato, 20 dB of
    noise under it. */
std::vector<float> sungMelody (const std::vector<int>& notes)
{
    auto sung = test::vowel (rate, noteLength * (int) notes.size(), [&] (int i) {
        return test::noteHz (notes[(size_t) (i / noteLength)]) * std::pow (2.0, 0.15 / 12.0 * std::sin (2.0 * M_PI * 5.0 * i / rate));
    });
    const double power = std::inner_product (sung.begin(), sung.end(), sung.begin(), 0.0) / (double) sung.size();
    // Uniform noise of amplitude a has the power a^2 / 3.
    const auto hiss = test::noise ((int) sung.size(), 3, (float) std::sqrt (3.0 * power / 100.0));
    for (size_t i = 0; i < sung.size(); ++i)
        sung[i] += hiss[i];
    return sung;
}

/** The pitch of a frame by its normalised square difference (McLeod and Wyvill): the
    first peak within 0.9 of the highest, placed between lags by a parabola. A measure of
    the output independent of the harmonizer's own tracker. */
double framePitch (const std::vector<float>& x, int start, int size)
{
    const int minLag = (int) (rate / 1600.0), maxLag = (int) (rate / 60.0);
    std::vector<double> nsdf ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double r = 0.0, m = 0.0;
        for (int i = start; i < start + size - lag; ++i)
        {
            r += (double) x[(size_t) i] * x[(size_t) (i + lag)];
            m += (double) x[(size_t) i] * x[(size_t) i] + (double) x[(size_t) (i + lag)] * x[(size_t) (i + lag)];
        }
        nsdf[(size_t) std::min (lag, maxLag + 1)] = m > 0.0 ? 2.0 * r / m : 0.0;
    }
    double highest = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        highest = std::max (highest, nsdf[(size_t) lag]);
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const double a = nsdf[(size_t) lag - 1], b = nsdf[(size_t) lag], c = nsdf[(size_t) lag + 1];
        if (b >= 0.9 * highest && b >= a && b >= c)
        {
            const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
            return rate / (lag + (std::isfinite (offset) ? offset : 0.0));
        }
    }
    return 0.0;
}

/** The median pitch of the frames in the later part of note n. */
double notePitch (const std::vector<float>& x, size_t n)
{
    std::vector<double> pitches;
    const int from = (int) n * noteLength + noteLength * 2 / 5, to = (int) (n + 1) * noteLength - 2048;
    for (int start = from; start <= to; start += 240)
        pitches.push_back (framePitch (x, start, 2048));
    std::nth_element (pitches.begin(), pitches.begin() + (long) pitches.size() / 2, pitches.end());
    return pitches[pitches.size() / 2];
}

/** The energy of x's second difference (what lies above a few kHz) over 2.5 ms frames, in dB. */
std::vector<double> highFrequencyEnergy (const std::vector<float>& x)
{
    constexpr int frame = 120;
    std::vector<double> energies;
    for (size_t start = 2; start + frame <= x.size(); start += frame)
    {
        double sum = 1.0e-12;
        for (size_t i = start; i < start + frame; ++i)
        {
            const double d = (double) x[i] - 2.0 * x[i - 1] + x[i - 2];
            sum += d * d;
        }
        energies.push_back (10.0 * std::log10 (sum / frame));
    }
    return energies;
}
} // namespace

TEST (RenderScale, ASungMelodyGetsItsHarmonyFromTheScaleMeasuredInTheOutputWithoutClicks)
{
    struct Case
    {
        const char* name;
        juce::StringArray options;
        std::vector<int> melody, harmony;
    };
    const Case cases[] = {
        { "C major", { "--key", "C", "--scale", "major" }, { 60, 62, 64, 65, 67, 69, 71, 72 }, { 64, 65, 67, 69, 71, 72, 74, 76 } },
        { "A minor", { "--mode", "scale", "--key", "A", "--scale", "minor" }, { 57, 59, 60, 62, 64, 65, 67, 69 }, { 60, 62, 64, 65, 67, 69, 71, 72 } },
        // In five notes a third is one step.
        { "C major pentatonic", { "--scale", "major-pentatonic" }, { 60, 62, 64, 67, 69, 72 }, { 62, 64, 67, 69, 72, 74 } },
        // Over notes outside the scale a third is still a third: G over D#, A over F#, D over A#.
        { "outside the scale", { "--key", "C" }, { 60, 63, 66, 70 }, { 64, 67, 69, 74 } },
    };

    for (const auto& c : cases)
    {
        test::Workspace ws;
        const auto input = ws.writeWav ("sung.wav", { sungMelody (c.melody) }, 24);
        const auto output = ws.file ("harmony.wav");

        // Voice A a third above, heard alone.
        auto arguments = juce::StringArray { input.getFullPathName(), output.getFullPathName(), "--voices", "4",
                                             "--mix", "100", "--hear-me", "off" };
        arguments.addArray (c.options);
        const auto run = test::runRender (arguments);
        ASSERT_EQ (run.exitCode, 0) << c.name << ": " << run.err;
        const auto out = test::readWav (output).samples;
        ASSERT_EQ (out.size(), (size_t) noteLength * c.melody.size());

        for (size_t n = 0; n < c.melody.size(); ++n)
            EXPECT_NEAR (test::centsBetween (notePitch (out, n), test::noteHz (c.harmony[n])), 0.0, 10.0)
                << c.name << ": note " << n << " (" << c.melody[n] << ") should have " << c.harmony[n] << " above it";

        // Where a note changes, the sound above a few kHz stays near what the notes have
        // when steady: no click. Steady: the middle of each note; a change: 30 ms either
        // side of it (the voice follows within that).
        const auto energy = highFrequencyEnergy (out);
        const auto frameAt = [] (int sample) { return (size_t) (sample / 120); };
        for (size_t n = 1; n < c.melody.size(); ++n)
        {
            const int change = (int) n * noteLength;
            double steady = -1.0e9, around = -1.0e9;
            for (size_t f = frameAt (change - noteLength * 3 / 4); f < frameAt (change - noteLength / 4); ++f)
                steady = std::max (steady, energy[f]);
            for (size_t f = frameAt (change + noteLength / 4); f < frameAt (change + noteLength * 3 / 4); ++f)
                steady = std::max (steady, energy[f]);
            for (size_t f = frameAt (change - 1440); f < frameAt (change + 1440); ++f)
                around = std::max (around, energy[f]);
            EXPECT_LT (around - steady, 3.0) << c.name << ": the change into note " << n;
        }
    }
}

TEST (RenderScale, AWideVibratoKeepsItsHarmonyMeasuredInTheOutput)
{
    // E4 with a singer's vibrato of +-90 cents at 5.5 Hz for 2 s, C major, voice A a third
    // above: the voice sings G, 3 semitones over the voice, in every frame once the
    // vibrato has swung a cycle and a half.
    const int length = (int) (2.0 * rate);
    // A pure tone: its zero crossings, and the voice's, give the pitch.
    std::vector<float> sung ((size_t) length);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        phase += test::noteHz (64) * std::pow (2.0, 0.9 / 12.0 * std::sin (2.0 * M_PI * 5.5 * i / rate)) / rate;
        sung[(size_t) i] = 0.4f * (float) std::sin (2.0 * M_PI * phase);
    }

    test::Workspace ws;
    const auto input = ws.writeWav ("vibrato.wav", { sung }, 24);
    const auto output = ws.file ("harmony.wav");
    const auto run = test::runRender ({ input.getFullPathName(), output.getFullPathName(), "--voices", "4", "--mix", "100",
                                        "--hear-me", "off", "--key", "C" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto out = test::readWav (output).samples;

    // Frame by frame (10 ms): the voice, 3 semitones down, lies within the pitches the
    // input went through in the 45 ms before (the voices' delay wanders within that); a
    // note sung wrong at a vibrato's crest or trough lies a semitone outside them. (The
    // last 45 ms are left out: the voices' end holds the silence after the file.)
    const auto inputPitch = [] (int i) { return 64.0 + 0.9 * std::sin (2.0 * M_PI * 5.5 * i / rate); };
    const int frame = 480, reach = (int) (0.045 * rate);
    int frames = 0, wrong = 0;
    for (int start = (int) ((0.05 + 1.5 / 5.5) * rate); start + frame + reach <= length; start += frame / 2)
    {
        double lowest = 1000.0, highest = 0.0;
        for (int i = start - reach; i < start + frame; ++i)
        {
            lowest = std::min (lowest, inputPitch (i));
            highest = std::max (highest, inputPitch (i));
        }
        const double voice = 69.0 + 12.0 * std::log2 (test::measureFrequency (out, start, start + frame, rate) / 440.0) - 3.0;
        ++frames;
        wrong += (voice < lowest - 0.35 || voice > highest + 0.35) ? 1 : 0;
    }
    EXPECT_EQ (wrong, 0) << wrong << " of " << frames << " frames";
}

TEST (RenderScale, IntervalsModeIsTheDefaultAndBadValuesAreRefusedInOneLine)
{
    test::Workspace ws;
    const auto input = ws.writeWav ("sung.wav", { sungMelody ({ 64 }) }, 24);
    const auto output = ws.file ("harmony.wav");
    const auto base = juce::StringArray { input.getFullPathName(), output.getFullPathName(), "--voices", "4",
                                          "--mix", "100", "--hear-me", "off" };

    // E with a voice at 4: G# in Intervals mode (also with a key given), G in C major.
    struct Case
    {
        juce::StringArray options;
        int harmony;
    };
    for (const auto& c : { Case { {}, 68 }, Case { { "--mode", "intervals", "--key", "C" }, 68 }, Case { { "--key", "C" }, 67 } })
    {
        auto arguments = base;
        arguments.addArray (c.options);
        ASSERT_EQ (test::runRender (arguments).exitCode, 0) << arguments.joinIntoString (" ");
        EXPECT_NEAR (test::centsBetween (notePitch (test::readWav (output).samples, 0), test::noteHz (c.harmony)), 0.0, 10.0)
            << c.options.joinIntoString (" ");
    }

    for (const auto& [option, value] : { std::pair { "--mode", "chords" }, std::pair { "--key", "H" },
                                         std::pair { "--key", "C##" }, std::pair { "--key", "Cx" },
                                         std::pair { "--scale", "lydian" }, std::pair { "--scale", "Major" } })
    {
        auto arguments = base;
        arguments.add (option);
        arguments.add (value);
        const auto run = test::runRender (arguments);
        EXPECT_EQ (run.exitCode, 2) << option << " " << value;
        EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE (run.err.find (option), std::string::npos) << run.err;
    }
}
} // namespace tuvo
