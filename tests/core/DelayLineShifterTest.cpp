/*
 * Tests the delay-line pitch shifter and its cubic buffer reads. A shifter is prepared for a rate
 * and given a target ratio, which it glides to, or jumps to on reset. It is then run with process,
 * while the tests read its delay, ratio and fade position between samples to see when it moves its
 * read head to a new delay and how long the crossfade lasts. Outputs are compared bit for bit
 * across different block slicings, and an allocation counter wraps processing. The last test holds
 * batched cubic reads to single reads on each instruction set the machine can run.
 */
#include "engine/DelayLineShifter.h"
#include "engine/CubicReads.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/InstructionSets.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tuvo
{
namespace
{
// One jump of the read head, as seen from outside the shifter.
struct Splice
{
    int sample;         // index of the sample that triggered it
    double delayBefore; // the head's delay at the moment of the splice (after its step)
    double target;      // delay jumped to
    // The crossfade length the shifter chose for this jump, read right after the sample that
    // started it.
    int fadeLength;
};

/** Runs a shifter sample by sample and records every splice it makes. */
std::vector<Splice> runAndRecordSplices (DelayLineShifter& shifter, const std::vector<float>& input)
{
    std::vector<Splice> splices;
    float out = 0.0f;

    for (int n = 0; n < (int) input.size(); ++n)
    {
        // A fade position of -1 means no crossfade is running. Only the change from that to 1
        // within one sample is recorded, so each splice counts once, not on every sample of its
        // fade.
        const bool wasGliding = shifter.getFadePosition() < 0;
        const double delayBefore = shifter.getDelay();
        shifter.process (&input[(size_t) n], &out, 1);

        // The delay moves by 1 − ratio each sample (ratio 4 moves it by −3), so adding that to the
        // delay before the sample gives the head's delay after its step.
        if (wasGliding && shifter.getFadePosition() == 1)
            splices.push_back ({ n, delayBefore + (1.0 - shifter.getRatio()), shifter.getDelay(), shifter.getFadeLength() });
    }

    return splices;
}

// Runs the whole input in one call, giving the result that sliced runs must match.
std::vector<float> processWhole (DelayLineShifter& shifter, const std::vector<float>& input)
{
    std::vector<float> output (input.size());
    shifter.process (input.data(), output.data(), (int) input.size());
    return output;
}
} // namespace

TEST (DelayLineShifter, PrepareSizesFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int window;
        int crossfade;
        int buffer;
    };
    // The window is 0.04 × rate and the crossfade 0.006 × rate, truncated (0.006 × 88200 = 529.2
    // gives 529). The buffer doubles for the two higher rates, and the latency and starting delay
    // are half the window.
    for (const auto& c : { Case { 44100.0, 1764, 264, 8192 }, Case { 48000.0, 1920, 288, 8192 },
                           Case { 88200.0, 3528, 529, 16384 }, Case { 96000.0, 3840, 576, 16384 } })
    {
        DelayLineShifter shifter;
        shifter.prepare (c.rate);
        EXPECT_EQ (shifter.getWindowLength(), c.window) << c.rate;
        EXPECT_EQ (shifter.getCrossfadeLength(), c.crossfade) << c.rate;
        EXPECT_EQ (shifter.getBufferSize(), c.buffer) << c.rate;
        EXPECT_EQ (shifter.getLatencySamples(), c.window / 2) << c.rate;
        EXPECT_EQ (shifter.getDelay(), c.window * 0.5) << c.rate;
    }
}

TEST (DelayLineShifter, UnisonIsTheInputDelayedByHalfTheWindowExactly)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        DelayLineShifter shifter;
        shifter.prepare (rate);
        const int latency = shifter.getLatencySamples();
        const auto input = test::noise (20000, 7);
        std::vector<float> output (input.size());

        // Odd block sizes: the result must not depend on how the host slices the audio.
        for (int start = 0, block = 1; start < (int) input.size(); start += block, block = block % 509 + 37)
        {
            // Sizes run 1, 38, 75 and so on, each 37 more, until one reaches 509 or more and wraps
            // to a small one (519 becomes 47), so block edges fall at irregular places.
            const int n = std::min (block, (int) input.size() - start);
            // Setting the same target on every block must not disturb the shifter: at ratio 1 the
            // delay stays fixed, so no splice may begin.
            shifter.setTargetRatio (1.0);
            shifter.process (input.data() + start, output.data() + start, n);
            ASSERT_EQ (shifter.getFadePosition(), -1) << "no splice may happen at unison";
        }

        // Exact equality holds because at unison the output is the input moved by whole samples,
        // with silence for the first latency samples (882 at 44.1 kHz).
        for (int i = 0; i < (int) input.size(); ++i)
            ASSERT_EQ (output[(size_t) i], i < latency ? 0.0f : input[(size_t) (i - latency)]) << rate << " @" << i;
    }
}

TEST (DelayLineShifter, EveryIntervalComesOutAtItsFrequency)
{
    constexpr double inputFrequency = 330.0;

    for (const double rate : { 44100.0, 48000.0 })
    {
        // The input lasts 1.6 s and measuring starts at 0.2 s, which leaves out the glide from
        // ratio 1 toward a target set without reset.
        const int length = (int) (rate * 1.6);
        const auto input = test::sine (inputFrequency, rate, length);

        for (int semitones = -24; semitones <= 24; ++semitones)
        {
            DelayLineShifter shifter;
            shifter.prepare (rate);
            shifter.setTargetRatio (std::pow (2.0, semitones / 12.0));
            const auto output = processWhole (shifter, input);

            const double expected = inputFrequency * std::pow (2.0, semitones / 12.0);
            const double measured = test::measureFrequency (output, (int) (rate * 0.2), length, rate);
            EXPECT_NEAR (test::centsBetween (measured, expected), 0.0, 3.0)
                << semitones << " semitones at " << rate << " Hz: measured " << measured << " Hz";
            EXPECT_GT (test::peak (output, (int) (rate * 0.2), length), 0.4f) << semitones;
        }
    }
}

TEST (DelayLineShifter, TwoOctavesSplicesLandInTheSearchRangeWithTheirCrossfade)
{
    struct Case
    {
        double ratio;
        int firstSplice;  // the sample at which the head first leaves its range
        double low, high; // the search range around the jump target
        bool shortened;   // the crossfade shortened to the old head's time to the guard
    };
    // At 44.1 kHz, from a delay of 882: up, it falls by 3 per sample until below 4 + 264,
    // and jumps around 1552; down, it grows by 0.75 until past 1764, and jumps around 480.
    const Case cases[] = { { 4.0, 204, 1111.0, 1762.0, true }, { 0.25, 1176, 270.0, 920.0, false } };

    // Ratio 4: the delay after sample n is 882 − 3(n + 1), first below 268 at n = 204 (delay 267).
    // Ratio 0.25: 882 + 0.75(n + 1) first passes 1764 at n = 1176.
    for (const auto& c : cases)
    {
        DelayLineShifter shifter;
        shifter.prepare (44100.0);
        shifter.setTargetRatio (c.ratio);
        shifter.reset(); // the ratio jumps to its target

        const auto splices = runAndRecordSplices (shifter, test::noise (44100, 3));
        ASSERT_GT (splices.size(), 10u) << c.ratio;
        EXPECT_EQ (splices.front().sample, c.firstSplice) << c.ratio;

        for (const auto& s : splices)
        {
            // Going up, each splice happens below the guard of 4 + 264 = 268; going down, beyond
            // the 1764-sample window.
            EXPECT_TRUE (c.ratio > 1.0 ? s.delayBefore < 268.0 : s.delayBefore > 1764.0) << c.ratio << " " << s.delayBefore;
            EXPECT_GE (s.target, c.low) << c.ratio;
            EXPECT_LE (s.target, c.high) << c.ratio;

            if (c.shortened)
            {
                // Falling 3 per sample, the old head reaches 4 after (delay − 4) / 3 samples, so
                // the fade is clamped to that, between 16 and the full 264. From 267 this gives
                // 87.67, truncated to 87.
                EXPECT_EQ (s.fadeLength, (int) std::min (std::max ((s.delayBefore - 4.0) / 3.0, 16.0), 264.0));
                EXPECT_NEAR (s.fadeLength, 87, 1);
            }
            else
            {
                // Going down, the old head's delay grows away from the guard, so the full
                // crossfade is always used.
                EXPECT_EQ (s.fadeLength, 264);
            }
        }
    }
}

TEST (DelayLineShifter, SilenceChoosesTheFirstCandidate)
{
    struct Case
    {
        double ratio;
        double expectedTarget;
    };
    // With all-zero input every jump must land on the low end of the range the noise test allows:
    // 1111 going up, 270 going down.
    for (const auto& c : { Case { 4.0, 1111.0 }, Case { 0.25, 270.0 } })
    {
        DelayLineShifter shifter;
        shifter.prepare (44100.0);
        shifter.setTargetRatio (c.ratio);
        shifter.reset();

        const auto splices = runAndRecordSplices (shifter, std::vector<float> (20000, 0.0f));
        ASSERT_GT (splices.size(), 2u) << c.ratio;

        for (const auto& s : splices)
            EXPECT_EQ (s.target, c.expectedTarget) << c.ratio;
    }
}

TEST (DelayLineShifter, RatioGlidesWithTheSmoothingConstant)
{
    DelayLineShifter shifter;
    shifter.prepare (48000.0);
    // setTargetRatio does not move the ratio at once. The ratio covers 0.005 of the remaining
    // distance per sample, so after one sample it is 1 + (2 − 1) × 0.005 = 1.005.
    shifter.setTargetRatio (2.0);

    const std::vector<float> silence (200, 0.0f);
    std::vector<float> output (silence.size());

    shifter.process (silence.data(), output.data(), 1);
    EXPECT_DOUBLE_EQ (shifter.getRatio(), 1.005);

    shifter.process (silence.data(), output.data(), 199);
    // After n samples the remaining distance is (1 - 0.005)^n of the original.
    EXPECT_NEAR (shifter.getRatio(), 2.0 - std::pow (0.995, 200), 1e-12);
}

TEST (DelayLineShifter, ACrossfadeCarriesOverIntoTheNextBlock)
{
    const auto input = test::noise (30000, 11);

    DelayLineShifter reference;
    reference.prepare (48000.0);
    reference.setTargetRatio (std::pow (2.0, 7.0 / 12.0));
    // The sample-by-sample run shows where the first splice begins, and the split run relies on it
    // starting at the same sample.
    const auto splices = runAndRecordSplices (reference, input);
    ASSERT_FALSE (splices.empty());

    DelayLineShifter whole;
    whole.prepare (48000.0);
    whole.setTargetRatio (std::pow (2.0, 7.0 / 12.0));
    const auto expected = processWhole (whole, input);

    // Cut the input three samples after a splice starts, so the crossfade spans the cut.
    const int cut = splices.front().sample + 3;
    // A fade of 3 samples or fewer would end before the cut, and the test would then prove
    // nothing.
    ASSERT_GT (splices.front().fadeLength, 3);

    DelayLineShifter split;
    split.prepare (48000.0);
    split.setTargetRatio (std::pow (2.0, 7.0 / 12.0));
    std::vector<float> output (input.size());
    split.process (input.data(), output.data(), cut);
    EXPECT_GT (split.getFadePosition(), 0) << "the crossfade is still running at the end of the first block";
    split.process (input.data() + cut, output.data() + cut, (int) input.size() - cut);

    // Bit-identical output means the fade position and both heads carry over between process calls
    // exactly.
    EXPECT_EQ (output, expected);
}

TEST (DelayLineShifter, ResetClearsTheBufferAndTheHeads)
{
    DelayLineShifter shifter;
    shifter.prepare (44100.0);
    shifter.setTargetRatio (std::pow (2.0, 4.0 / 12.0));
    // Noise at four semitones up fills the buffer and moves the heads, so reset has something to
    // clear.
    processWhole (shifter, test::noise (5000, 5));

    shifter.setTargetRatio (1.0);
    shifter.reset();
    // Reset makes the ratio jump to its target and puts the delay back at half the 1764-sample
    // window.
    EXPECT_EQ (shifter.getRatio(), 1.0);
    EXPECT_EQ (shifter.getDelay(), 882.0);
    EXPECT_EQ (shifter.getFadePosition(), -1);

    const auto input = test::noise (2000, 6);
    const auto output = processWhole (shifter, input);
    // Silence before sample 882 shows that none of the earlier noise stayed in the buffer.
    EXPECT_EQ (test::peak (output, 0, 882), 0.0f);
    EXPECT_EQ (output[882], input[0]);
}

TEST (DelayLineShifter, ProcessNeverAllocates)
{
    for (const double ratio : { 4.0, 0.25, 1.5 })
    {
        DelayLineShifter shifter;
        shifter.prepare (48000.0);
        shifter.setTargetRatio (ratio);
        const auto input = test::noise (48000, 8);
        std::vector<float> output (input.size());

        // The counter covers both the 128-sample blocks and the reset; ratios 4, 0.25 and 1.5 make
        // the shifter splice in both directions.
        test::ScopedAllocationCounter counter;
        for (int start = 0; start < (int) input.size(); start += 128)
            shifter.process (input.data() + start, output.data() + start, std::min (128, (int) input.size() - start));
        shifter.reset();

        EXPECT_EQ (counter.getCount(), 0u) << ratio;
    }
}
} // namespace tuvo

namespace tuvo
{
TEST (CubicReads, ManyReadsAtOnceEqualOneAtATime)
{
    // Positions run from −9000 to 17000, well past both ends of the 8192-sample buffer, so both
    // read paths must also agree there.
    const auto buffer = test::noise (8192, 31);
    std::mt19937 random (5);
    std::uniform_real_distribution<double> position (-9000.0, 17000.0);

    // Odd counts, so both the side-by-side part and the tail are used.
    for (const int count : { 1, 3, 4, 7, 8, 9, 31, 256 })
    {
        std::vector<double> positions ((size_t) count);
        for (auto& p : positions)
            p = position (random);
        positions[0] = std::floor (positions[0]); // an exact sample position too

        std::vector<float> many ((size_t) count);
        // The default readMany must equal cubicRead, cast to float, bit for bit.
        cubic::readMany (buffer.data(), 8191, positions.data(), count, many.data());

        for (int j = 0; j < count; ++j)
            ASSERT_EQ (many[(size_t) j], (float) cubic::cubicRead (buffer.data(), 8191, positions[(size_t) j])) << count << " #" << j;

        // Each instruction set the machine can run is then forced through readManyWith and held to
        // the same single reads.
        for (const auto set : test::runnableInstructionSets())
        {
            cubic::readManyWith (set, buffer.data(), 8191, positions.data(), count, many.data());
            for (int j = 0; j < count; ++j)
                ASSERT_EQ (many[(size_t) j], (float) cubic::cubicRead (buffer.data(), 8191, positions[(size_t) j]))
                    << count << " #" << j << " set " << (int) set;
        }
    }
}
} // namespace tuvo
