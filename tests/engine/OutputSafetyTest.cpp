/*
 * Checks that the processor and its pitch shifter never hand the host NaN, infinity or subnormal
 * samples, whatever they are fed. Helpers build hostile inputs, such as a sine with non-finite
 * bursts or noise scaled to the float limit. allSafe scans a whole output vector and reports the
 * first bad index. Each case builds a fresh ProcessorHarness or DelayLineShifter, so no state
 * carries from one case to the next.
 */
#include "engine/DelayLineShifter.h"
#include "tests/support/ProcessorFixtures.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace tuvo
{
namespace
{
using test::ProcessorHarness;

// Quiet NaN and positive infinity, written over input samples to poison them.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/** A sample a host may pass on: finite and either zero or normal. */
bool isSafe (float x) { return std::isfinite (x) && (x == 0.0f || std::abs (x) >= FLT_MIN); }

::testing::AssertionResult allSafe (const std::vector<float>& samples)
{
    // Stops at the first bad sample so the failure message names its index and value; an empty
    // vector passes.
    for (size_t i = 0; i < samples.size(); ++i)
        if (! isSafe (samples[i]))
            return ::testing::AssertionFailure() << "sample " << i << " is " << samples[i];
    return ::testing::AssertionSuccess();
}

/** A 440 Hz sine with bad samples written over it every 97 samples. */
std::vector<float> sineWithBursts (float bad, int numSamples)
{
    auto signal = test::sine (440.0, 48000.0, numSamples);
    // Bursts of five bad samples start at 500 and repeat every 97 samples: 500–504, 597–601,
    // 694–698 and so on. The min keeps the last burst inside the buffer.
    for (int i = 500; i < numSamples; i += 97)
        for (int j = i; j < std::min (numSamples, i + 5); ++j)
            signal[(size_t) j] = bad;
    return signal;
}

/** Noise filling the whole float range. */
std::vector<float> fullRangeNoise (int numSamples, unsigned seed)
{
    auto signal = test::noise (numSamples, seed, 1.0f);
    // Unit-amplitude noise times FLT_MAX spreads samples over the whole finite range, so any gain
    // above 0 dB can overflow to infinity.
    for (auto& x : signal)
        x *= FLT_MAX;
    return signal;
}

// Sets the four voices to +4, +7, -12 and +24 semitones and unmutes them, so shifts down and up by
// up to two octaves all run.
void unmuteChord (ProcessorHarness& h)
{
    const std::pair<int, int> voices[] = { { 4, 0 }, { 7, 1 }, { -12, 2 }, { 24, 3 } };
    for (const auto& [interval, v] : voices)
    {
        h.set (params::intervals[(size_t) v], (float) interval);
        h.set (params::mutes[(size_t) v], 0.0f);
    }
}
} // namespace

// Each hostile input runs twice: once through the bypass with every voice muted and once with the
// chord playing. The output samples and both level meters must stay finite.
TEST (OutputSafety, NonFiniteOrHugeInputNeverLeavesAsNonFiniteOrSubnormal)
{
    struct Case
    {
        const char* label;
        std::vector<float> input;
    };
    const Case cases[] = {
        { "NaN bursts", sineWithBursts (nan, 24000) },
        { "+Inf bursts", sineWithBursts (inf, 24000) },
        { "-Inf bursts", sineWithBursts (-inf, 24000) },
        { "near the float limit", fullRangeNoise (24000, 7) },
        { "the float limit, alternating", [] {
             std::vector<float> s (24000);
             // (i / 3) % 2 gives runs of three: samples 0–2 are -FLT_MAX, 3–5 are +FLT_MAX, and so
             // on.
             for (size_t i = 0; i < s.size(); ++i)
                 s[i] = (i / 3) % 2 ? FLT_MAX : -FLT_MAX;
             return s;
         }() },
        { "subnormals", std::vector<float> (24000, FLT_MIN / 8.0f) },
    };

    for (const bool voicesOn : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.label) + (voicesOn ? ", voices on" : ", voices muted"));
            // A fresh harness per case, so bad values left in one case's state cannot affect the
            // next.
            ProcessorHarness h;
            h.set (params::dryWet, 70.0f);
            h.set (params::inputGain, 12.0f); // pushes near-limit input past the float range
            // +12 dB is roughly four times in amplitude, so a value near FLT_MAX reaching the
            // output stage would overflow there as well.
            h.set (params::outputGain, 12.0f);
            if (voicesOn)
                unmuteChord (h);

            EXPECT_TRUE (allSafe (h.run (c.input)));
            // The meters are read too, since a NaN reaching the level detector shows there even
            // when the samples come out clean.
            EXPECT_TRUE (std::isfinite (h.processor.getStatus().outputLevel.load()));
            EXPECT_TRUE (std::isfinite (h.processor.getStatus().inputLevel.load()));
        }
    }
}

// Two harnesses get the same sine, one with three bad samples. The poisoned run may differ only
// where those samples come out, and must be zero there.
TEST (OutputSafety, NonFiniteInputIsSilenceAndOrdinaryAudioPassesTheBypassUnchanged)
{
    ProcessorHarness h; // every voice muted: the bypass path
    auto input = test::sine (440.0, 48000.0, 9600);
    const auto clean = h.run (input);

    ProcessorHarness poisoned;
    input[3000] = nan;
    input[3001] = inf;
    input[3002] = -inf;
    const auto out = poisoned.run (input);

    // 960 samples is 20 ms at 48 kHz, the latency the processor reports at this rate, so the bad
    // samples at 3000–3002 leave as 3960–3962.
    constexpr int latency = 960;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const bool wasBad = i >= 3000 + latency && i <= 3002 + latency;
        // Exact equality, so any change that spread from the bad samples to their neighbours fails
        // here.
        ASSERT_EQ (out[i], wasBad ? 0.0f : clean[i]) << "sample " << i;
    }
    // Sample 3040 was never poisoned, so this ties the clean output to the input itself rather
    // than only to another run.
    EXPECT_EQ (clean[4000], input[4000 - latency]) << "the bypass path is the delayed input, bit for bit";
}

// For shifts from two octaves down to two octaves up, a second of full-scale sine followed by a
// second of full-range noise must come out finite. Only NaN and infinity fail here, not
// subnormals.
TEST (OutputSafety, TheShifterStaysFiniteForAnyFiniteInput)
{
    for (const int semitones : { -24, -12, -5, 0, 7, 12, 24 })
    {
        SCOPED_TRACE (semitones);
        DelayLineShifter shifter;
        shifter.prepare (48000.0);
        // 2^(semitones/12): -24 gives 0.25, 7 gives about 1.498, 12 gives 2.
        shifter.setTargetRatio (std::pow (2.0, semitones / 12.0));

        // Amplitude FLT_MAX, so adding two overlapping signals at full weight would overflow.
        auto input = test::sine (220.0, 48000.0, 48000, FLT_MAX);
        const auto noisy = fullRangeNoise (48000, 3);
        input.insert (input.end(), noisy.begin(), noisy.end());
        std::vector<float> output (input.size());
        shifter.process (input.data(), output.data(), (int) input.size());

        for (size_t i = 0; i < output.size(); ++i)
            ASSERT_TRUE (std::isfinite (output[i])) << "sample " << i;
    }
}

TEST (OutputSafety, EveryAcceptedSampleRateKeepsPositiveLengthsAndFiniteOutput)
{
    // At low rates short durations fall below a sample: 20 ms at 24 Hz is 0.48 samples, hence the
    // checks for lengths of at least one.
    for (const double rate : { 1.0, 8.0, 24.0, 50.0, 100.0, 150.0, 166.0, 167.0, 200.0, 1000.0, 8000.0 })
    {
        SCOPED_TRACE (rate);
        DelayLineShifter shifter;
        shifter.prepare (rate);
        EXPECT_GE (shifter.getCrossfadeLength(), 1);
        EXPECT_GE (shifter.getWindowLength(), 1);

        ProcessorHarness h (rate, 64);
        unmuteChord (h);
        // At least 4000 samples, otherwise four seconds: 1000 Hz gives 4000, 8000 Hz gives 32000.
        const int length = std::max (4000, (int) rate * 4);
        // A tone at rate / 7.3 stays below Nyquist at every rate, about 1096 Hz at 8000 Hz.
        EXPECT_TRUE (allSafe (h.run (test::sine (rate / 7.3, rate, length))));
    }
}
} // namespace tuvo
