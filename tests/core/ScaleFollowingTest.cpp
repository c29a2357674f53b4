// What a singer hears of Scale mode, through the harmony engine: voice A a third above in
// C major, the shift it sings read after every 128-sample block (one tracker hop).

#include "engine/harmony/HarmonyEngine.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>

namespace tuvo
{
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 128;
constexpr double blockMs = 1000.0 * block / rate;

/** The shift voice A (+4, C major) sings after each block, and the note heard. */
std::vector<int> shiftsSung (const std::vector<float>& input, std::vector<int>* notesHeard = nullptr)
{
    HarmonySettings settings;
    settings.chord.intervals = { 4, 0, 0, 0 };
    settings.chord.mutes = { false, true, true, true };
    settings.dryWetPercent = 50.0f;
    settings.mode = HarmonyMode::scale;

    EngineReadings readings;
    HarmonyEngine engine { readings };
    engine.setSettings (settings);
    engine.prepare (rate, block);

    std::vector<float> samples = input;
    std::vector<int> shifts;
    for (int start = 0; start + block <= (int) samples.size(); start += block)
    {
        engine.process (samples.data() + start, block);
        shifts.push_back (readings.voiceShifts[0].load());
        if (notesHeard != nullptr)
            notesHeard->push_back (readings.inputNote.load());
    }
    return shifts;
}

/** The shift a third above a note in C major sings. */
int thirdAbove (int note) { return scale::scaleShift (note, 4, 0, scale::Kind::major); }

/** A sung "ah" (20 dB of noise under it) whose note is given per sample, in fractional
    MIDI numbers. */
std::vector<float> sung (int length, const std::function<double (int)>& note, unsigned seed = 3)
{
    auto voice = test::vowel (rate, length, [&] (int i) { return 440.0 * std::pow (2.0, (note (i) - 69.0) / 12.0); });
    double power = 0.0;
    for (float s : voice)
        power += (double) s * s;
    const auto hiss = test::noise (length, seed, (float) std::sqrt (3.0 * power / length / 100.0));
    for (int i = 0; i < length; ++i)
        voice[(size_t) i] += hiss[(size_t) i];
    return voice;
}

int blockAt (double seconds) { return (int) (seconds * rate / block); }

/** The share of blocks in [from, to) where the voice sings the expected shift. */
double shareRight (const std::vector<int>& shifts, int from, int to, int expected)
{
    int right = 0;
    for (int b = from; b < to; ++b)
        right += shifts[(size_t) b] == expected ? 1 : 0;
    return (double) right / (to - from);
}

int changes (const std::vector<int>& shifts, int from, int to)
{
    int n = 0;
    for (int b = from + 1; b < to; ++b)
        n += shifts[(size_t) b] != shifts[(size_t) b - 1] ? 1 : 0;
    return n;
}

/** Blocks from `from` until the voice sings `expected` and keeps it to `to`; -1 if never. */
int blocksUntilSteady (const std::vector<int>& shifts, int from, int to, int expected)
{
    for (int b = to - 1; b >= from; --b)
        if (shifts[(size_t) b] != expected)
            return b + 1 < to ? b + 1 - from : -1;
    return 0;
}
} // namespace

TEST (ScaleFollowing, AVibratoUpToHundredCentsHoldsTheNote)
{
    // E4 held for 2 s: a third above is G (+3). The first swings of a vibrato that starts
    // with the note are where a causal follower cannot yet tell it from steps (a step is
    // taken within 30 ms); from a cycle and a half on it must hold, from two cycles on
    // without a change.
    for (const double depth : { 50.0, 80.0, 100.0 })
        for (const double hz : { 4.0, 5.5, 7.0 })
            for (const double phase : { 0.0, 0.5 * M_PI, M_PI, 1.5 * M_PI })
            {
                const auto shifts = shiftsSung (sung ((int) (2.0 * rate), [&] (int i) {
                    return 64.0 + depth / 100.0 * std::sin (2.0 * M_PI * hz * i / rate + phase);
                }));
                const int settled = blockAt (0.05 + 1.5 / hz), end = (int) shifts.size();
                const auto what = ::testing::Message() << "+-" << depth << " cents at " << hz << " Hz, phase " << phase;
                EXPECT_GE (shareRight (shifts, settled, end, 3), 0.99) << what;
                EXPECT_EQ (changes (shifts, blockAt (0.05 + 2.0 / hz), end), 0) << what;
            }
}

TEST (ScaleFollowing, ARealStepIsTakenWithin30msWithAndWithoutVibrato)
{
    struct Case
    {
        const char* what;
        int from, to;
        double glideSeconds, vibratoCents;
    };
    const Case cases[] = {
        { "E to G, straight", 64, 67, 0.0, 0.0 },
        { "E to F, straight", 64, 65, 0.0, 0.0 },
        { "E to A, a 60 ms glide", 64, 69, 0.06, 0.0 },
        { "E to C, down", 64, 60, 0.0, 0.0 },
        { "E to G with +-80 cents of vibrato", 64, 67, 0.0, 80.0 },
        { "E to C with +-80 cents of vibrato", 64, 60, 0.0, 80.0 },
        { "A to A an octave up", 57, 69, 0.03, 0.0 },
    };

    for (const auto& c : cases)
    {
        const double change = 1.0; // the new note is reached here, after any glide
        const auto shifts = shiftsSung (sung ((int) (1.6 * rate), [&] (int i) {
            const double t = i / rate;
            const double vibrato = c.vibratoCents / 100.0 * std::sin (2.0 * M_PI * 5.5 * t);
            if (t < change - c.glideSeconds)
                return c.from + vibrato;
            if (t >= change)
                return c.to + vibrato;
            return c.from + (c.to - c.from) * (t - (change - c.glideSeconds)) / c.glideSeconds + vibrato;
        }));
        const int taken = blocksUntilSteady (shifts, blockAt (change), (int) shifts.size(), thirdAbove (c.to));
        ASSERT_GE (taken, 0) << c.what;
        EXPECT_LE (taken * blockMs, 30.0) << c.what;
        EXPECT_GE (shareRight (shifts, blockAt (0.4), blockAt (change - c.glideSeconds), thirdAbove (c.from)), 0.99) << c.what;
    }
}

TEST (ScaleFollowing, AStrongHarmonicIsNotTakenForTheNote)
{
    // A voice whose third (or second) harmonic stands far over the others, as where a
    // singer tunes a formant to it: its note is heard, never the harmonic's (an octave
    // off would be the same note name).
    struct Case
    {
        int note;
        std::array<double, 6> harmonics;
    };
    const Case cases[] = {
        { 58, { 0.15, 0.15, 1.0, 0.1, 0.05, 0.03 } }, // A#3 and a strong F5
        { 55, { 0.12, 0.1, 1.0, 0.12, 0.05, 0.02 } },
        { 62, { 0.2, 0.15, 1.0, 0.1, 0.08, 0.05 } },
        { 52, { 0.1, 1.0, 0.1, 0.1, 0.05, 0.02 } }, // E3 and a strong E4
    };
    for (const auto& c : cases)
    {
        std::vector<float> input ((size_t) rate);
        double phase = 0.0;
        for (size_t i = 0; i < input.size(); ++i)
        {
            phase += test::noteHz (c.note) * std::pow (2.0, 0.2 / 12.0 * std::sin (2.0 * M_PI * 5.0 * (double) i / rate)) / rate;
            double sum = 0.0;
            for (size_t h = 0; h < c.harmonics.size(); ++h)
                sum += c.harmonics[h] * std::sin (2.0 * M_PI * (double) (h + 1) * phase);
            input[i] = (float) (0.3 * sum);
        }

        std::vector<int> notes;
        shiftsSung (input, &notes);
        int wrong = 0;
        for (size_t b = (size_t) blockAt (0.06); b < notes.size(); ++b)
            wrong += (notes[b] < 0 || notes[b] % 12 != c.note % 12) ? 1 : 0;
        EXPECT_EQ (wrong, 0) << "note " << c.note;
    }
}

TEST (ScaleFollowing, NothingInAGapChangesTheNoteSungLast)
{
    // A4 sung, then 400 ms of what comes between notes, then silence: the voice keeps C
    // (a third above A) throughout. Levels are relative to the sung note's RMS.
    const auto note = sung ((int) (0.6 * rate), [] (int) { return 69.0; });
    double power = 0.0;
    for (float s : note)
        power += (double) s * s;
    const float rms = (float) std::sqrt (power / (double) note.size());
    const auto under = [rms] (double db) { return rms * (float) std::pow (10.0, -db / 20.0); };
    const auto tone = [] (double hz, int i) { return (float) (std::sqrt (2.0) * std::sin (2.0 * M_PI * hz * i / rate)); };

    struct Case
    {
        const char* what;
        std::function<float (int, std::mt19937&)> gap;
    };
    const Case cases[] = {
        { "breath noise 20 dB down", [&] (int, std::mt19937& r) { return std::normal_distribution<float> (0.0f, under (20.0)) (r); } },
        { "a hum of G2 35 dB down", [&] (int i, std::mt19937&) { return under (35.0) * tone (98.0, i); } },
        { "two short blips of other notes, 12 dB down",
          [&] (int i, std::mt19937&) {
              const double t = i / rate;
              const bool on = (t > 0.05 && t < 0.065) || (t > 0.2 && t < 0.213);
              return on ? under (12.0) * tone (t < 0.1 ? 185.0 : 1480.0, i) : 0.0f;
          } },
        { "a fading reverb tail of the note",
          [&] (int i, std::mt19937&) { return under (6.0) * (float) std::exp (-i / (0.05 * rate)) * tone (440.0, i); } },
    };

    for (const auto& c : cases)
    {
        auto input = note;
        std::mt19937 random (5);
        for (int i = 0; i < (int) (0.4 * rate); ++i)
            input.push_back (c.gap (i, random));
        input.resize ((size_t) (1.3 * rate), 0.0f);

        const auto shifts = shiftsSung (input);
        EXPECT_EQ (shareRight (shifts, blockAt (0.1), (int) shifts.size(), thirdAbove (69)), 1.0) << c.what;
    }
}

TEST (ScaleFollowing, ANoisyButSteadyNoteIsHeard)
{
    // A note at -33 dBFS under string noise 7 dB louder than it: heard, and the voice moves
    // from the note before (D3, a fifth under) to the third over E3.
    const int length = (int) (1.2 * rate);
    auto input = sung (length, [] (int i) { return i < (int) (0.5 * rate) ? 50.0 : 52.0; });
    double power = 0.0;
    for (float s : input)
        power += (double) s * s;
    const float scaleTo = (float) (0.0224 / std::sqrt (power / length)); // -33 dBFS
    const auto noise = test::noise (length, 9, 0.0224f * std::sqrt (3.0f) * 2.2f);
    for (int i = 0; i < length; ++i)
        input[(size_t) i] = input[(size_t) i] * scaleTo + noise[(size_t) i];

    const auto shifts = shiftsSung (input);
    EXPECT_GE (shareRight (shifts, blockAt (0.56), (int) shifts.size(), thirdAbove (52)), 0.99);
}
} // namespace tuvo
