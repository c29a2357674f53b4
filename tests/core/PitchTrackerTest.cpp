/*
 * Tests PitchTracker on synthetic sounds under 20 dB of white noise: vowels with vibrato, plucked
 * strings and sines from 80 to 1480 Hz at three sample rates. It also covers silence, hiss, sudden
 * note changes, every runnable instruction set and random block sizes. The helpers build a signal,
 * add noise at a chosen SNR and track it block by block. They keep each estimate with the sample
 * count it covers, so frames can be matched to the true pitch at that moment. Accuracy is judged
 * in cents, and more than 50 off is a gross error.
 */
#include "engine/pitch/PitchTracker.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/InstructionSets.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace tuvo
{
namespace
{
constexpr double twoPi = 6.28318530717958647692;

/** A plucked string (Karplus-Strong): a noise burst in a damped delay loop. */
std::vector<float> pluck (double rate, int length, double frequency, unsigned seed)
{
    // The loop holds one period of the burst; for example, 48000 Hz over 110 Hz rounds 436.36 to
    // 436 samples.
    const int period = (int) std::lround (rate / frequency);
    std::vector<float> loop ((size_t) period);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> burst (-0.5f, 0.5f);
    for (auto& s : loop)
        s = burst (random);
    std::vector<float> out ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const size_t at = (size_t) (i % period), next = (size_t) ((i + 1) % period);
        out[(size_t) i] = loop[at];
        // Each sample read is replaced by 0.498 times the sum of it and the next, an average
        // scaled by 0.996, so the loop smooths and fades a little on every round.
        loop[at] = 0.498f * (loop[at] + loop[next]);
    }
    return out;
}

/** Adds white noise at a signal-to-noise ratio (dB) over the signal's power; returns the
    noise's RMS. */
double addNoise (std::vector<float>& signal, double snrDb, unsigned seed)
{
    double power = 0.0;
    for (float s : signal)
        power += (double) s * s;
    power /= (double) signal.size();
    // Noise power is the signal power divided by 10^(snr/10). At 20 dB a sine of amplitude 0.5
    // (power 0.125) gets a sigma of about 0.035.
    const double sigma = std::sqrt (power / std::pow (10.0, snrDb / 10.0));
    std::mt19937 random (seed);
    std::normal_distribution<double> gauss (0.0, sigma);
    for (auto& s : signal)
        s += (float) gauss (random);
    return sigma;
}

/** The estimate after every hop, with the sample where it was made. */
struct Track
{
    std::vector<int> at;
    std::vector<PitchEstimate> estimates;
};

// Feeds the signal in blocks of block samples, with the last block shorter if needed, and records
// the estimate after each block together with the samples fed so far.
Track track (const std::vector<float>& signal, double rate, int block = 128)
{
    PitchTracker tracker;
    tracker.prepare (rate);
    Track t;
    for (int start = 0; start < (int) signal.size(); start += block)
    {
        const int n = std::min (block, (int) signal.size() - start);
        tracker.process (signal.data() + start, n);
        t.at.push_back (start + n);
        t.estimates.push_back (tracker.getEstimate());
    }
    return t;
}

double cents (double frequency, double reference) { return 1200.0 * std::log2 (frequency / reference); }

TEST (PitchTracker, FollowsVoicesAndStringsFrom80HzTo1500HzInNoise)
{
    struct Case
    {
        const char* label;
        double rate;
        double f0;
        int kind; // 0 vowel with vibrato, 1 plucked string, 2 sine
    };
    std::vector<Case> cases;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const double f0 : { 80.0, 110.0, 196.0, 330.0, 523.25, 784.0, 1000.0, 1244.5, 1480.0 })
            for (int kind = 0; kind < 3; ++kind)
                cases.push_back ({ kind == 0 ? "vowel" : kind == 1 ? "pluck"
                                                                   : "sine",
                                   rate, f0, kind });

    int voicedFrames = 0, grossErrors = 0, missed = 0;
    for (const auto& c : cases)
    {
        const int length = (int) (c.rate * 0.6);
        // A plucked string sounds at the length of its loop: its period less the half
        // sample its averaging takes back.
        const double stringHz = c.rate / ((double) std::lround (c.rate / c.f0) - 0.5);
        const auto f0At = [&] (int i) {
            // The vowel's pitch wobbles ±0.3 semitone at 5.5 Hz around f0, while the string and
            // the sine hold steady.
            return c.kind == 0 ? c.f0 * std::pow (2.0, 0.3 / 12.0 * std::sin (twoPi * 5.5 * i / c.rate)) : c.kind == 1 ? stringHz
                                                                                                                       : c.f0;
        };
        auto signal = c.kind == 0 ? test::vowel (c.rate, length, f0At)
            : c.kind == 1         ? pluck (c.rate, length, c.f0, 7)
                                  : test::sine (c.f0, c.rate, length, 0.5f);
        const auto clean = signal;
        // noise is the RMS of the added noise, used below as the floor for voiced frames.
        const double noise = addNoise (signal, 20.0, 11);

        const auto t = track (signal, c.rate);
        const int recentLength = (int) (0.02 * c.rate);
        for (size_t k = 0; k < t.at.size(); ++k)
        {
            // Voiced frames: past the first 60 ms (the window filling), while the sound is
            // 10 dB over the noise in the last 20 ms (a string dies away).
            if (t.at[k] < (int) (0.06 * c.rate))
                continue;
            double power = 0.0;
            for (int i = t.at[k] - recentLength; i < t.at[k]; ++i)
                power += (double) clean[(size_t) i] * clean[(size_t) i];
            // A frame counts as voiced only while the clean signal's RMS over the last 20 ms (960
            // samples at 48000 Hz) is at least three times the noise RMS.
            if (std::sqrt (power / recentLength) < 3.0 * noise)
                continue;

            ++voicedFrames;
            const auto& e = t.estimates[k];
            if (! e.voiced)
                ++missed;
            else if (std::abs (cents (e.frequencyHz, f0At (t.at[k]))) > 50.0)
                ++grossErrors;
        }
    }

    // Across all 81 cases, under 2 % of voiced frames may be more than 50 cents off, and under 5 %
    // may be called unvoiced.
    const double grossRate = (double) grossErrors / voicedFrames, missRate = (double) missed / voicedFrames;
    EXPECT_LT (grossRate, 0.02) << grossErrors << " of " << voicedFrames;
    EXPECT_LT (missRate, 0.05) << missed << " of " << voicedFrames << " voiced frames called unvoiced";
}

TEST (PitchTracker, SilenceAndNoiseAreUnvoiced)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        // Each input lasts half a second, 22050 samples at 44100 Hz, and at most one estimate in
        // 50 may call it voiced.
        const auto silence = track (std::vector<float> ((size_t) rate / 2, 0.0f), rate);
        const auto hiss = track (test::noise ((int) rate / 2, 3, 0.3f), rate);
        for (const auto* t : { &silence, &hiss })
        {
            int voiced = 0;
            for (const auto& e : t->estimates)
                voiced += e.voiced ? 1 : 0;
            EXPECT_LE (voiced, (int) t->estimates.size() / 50) << (t == &silence ? "silence" : "noise") << " at " << rate;
        }
    }
}

TEST (PitchTracker, ANoteChangeIsFollowedWithin30ms)
{
    const double rate = 48000.0;
    // The pairs are a fifth up, a whole step down, a fifth down and an octave up.
    for (const auto& step : std::vector<std::pair<double, double>> { { 220.0, 330.0 }, { 110.0, 98.0 }, { 392.0, 262.0 }, { 82.4, 164.8 } })
    {
        const double from = step.first, to = step.second;
        const int change = (int) (0.3 * rate);
        auto signal = test::vowel (rate, (int) (0.6 * rate), [&] (int i) { return i < change ? from : to; });
        addNoise (signal, 20.0, 5);
        const auto t = track (signal, rate);

        int followedAt = -1;
        // followedAt is the first estimate after the change that is within 50 cents of the new
        // pitch and stays there in every later estimate, so an early hit that is lost again does
        // not count.
        for (size_t k = 0; k < t.at.size(); ++k)
            if (t.at[k] > change && t.estimates[k].voiced && std::abs (cents (t.estimates[k].frequencyHz, to)) < 50.0)
            {
                // It stays there.
                bool stays = true;
                for (size_t m = k; m < t.at.size(); ++m)
                    stays = stays && t.estimates[m].voiced && std::abs (cents (t.estimates[m].frequencyHz, to)) < 50.0;
                if (stays)
                {
                    followedAt = t.at[k];
                    break;
                }
            }
        ASSERT_GT (followedAt, 0) << from << " to " << to;
        // The change is at sample 14400, and the 30 ms limit is 1440 samples after it.
        EXPECT_LT ((followedAt - change) / rate * 1000.0, 30.0) << from << " to " << to << " Hz";
    }
}

TEST (PitchTracker, EveryInstructionSetGivesTheSameEstimates)
{
    const double rate = 44100.0;
    // The pitch rises from 150 Hz to 300 Hz over the one second of signal.
    auto signal = test::vowel (rate, 44100, [rate] (int i) { return 150.0 * std::pow (2.0, i / rate); }); // a glide over an octave
    addNoise (signal, 20.0, 9);

    std::vector<PitchEstimate> reference;
    // The first set run becomes the reference. Every other set must match it exactly, with no
    // tolerance, in each of the 172 blocks of 256 samples.
    for (const auto set : test::runnableInstructionSets())
    {
        PitchTracker tracker;
        tracker.prepare (rate, set);
        std::vector<PitchEstimate> estimates;
        for (int start = 0; start + 256 <= (int) signal.size(); start += 256)
        {
            tracker.process (signal.data() + start, 256);
            estimates.push_back (tracker.getEstimate());
        }
        if (reference.empty())
        {
            reference = estimates;
            continue;
        }
        ASSERT_EQ (estimates.size(), reference.size());
        for (size_t k = 0; k < estimates.size(); ++k)
        {
            ASSERT_EQ (estimates[k].voiced, reference[k].voiced) << "set " << (int) set << ", block " << k;
            ASSERT_EQ (estimates[k].frequencyHz, reference[k].frequencyHz) << "set " << (int) set << ", block " << k;
            ASSERT_EQ (estimates[k].clarity, reference[k].clarity) << "set " << (int) set << ", block " << k;
        }
    }
}

TEST (PitchTracker, AnyBlockSizeGivesTheSameTrackWithoutAllocating)
{
    const double rate = 48000.0;
    auto signal = test::vowel (rate, 24000, [] (int) { return 200.0; });
    PitchTracker whole, pieces;
    whole.prepare (rate);
    pieces.prepare (rate);

    std::mt19937 random (1);
    size_t allocations = 0;
    for (int start = 0; start < (int) signal.size();)
    {
        // Block sizes are drawn from 1 to 700 samples with a fixed seed, and only the process
        // calls sit inside the allocation counter's scope.
        const int n = std::min ((int) signal.size() - start, 1 + (int) (random() % 700));
        {
            test::ScopedAllocationCounter counter;
            pieces.process (signal.data() + start, n);
            allocations += counter.getCount();
        }
        start += n;
    }
    // One call over the whole signal must end on the same estimate as the pieces, and near the
    // vowel's 200 Hz.
    whole.process (signal.data(), (int) signal.size());

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (whole.getEstimate().voiced, pieces.getEstimate().voiced);
    EXPECT_EQ (whole.getEstimate().frequencyHz, pieces.getEstimate().frequencyHz);
    EXPECT_NEAR (pieces.getEstimate().frequencyHz, 200.0, 1.0);
}
} // namespace
} // namespace tuvo
