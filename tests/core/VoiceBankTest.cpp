/*
 * Holds VoiceBank, which runs four pitch-shifting voices over one mono input and writes them
 * interleaved, to four separate DelayLineShifter objects. The first test drives both with the same
 * random ratio changes, resets and block sizes, for each rate and each runnable instruction set.
 * It requires bit-identical output, delays and ratios. The second test checks that processing and
 * reset do not allocate.
 */
#include "engine/VoiceBank.h"
#include "engine/DelayLineShifter.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/InstructionSets.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tuvo
{
// The four voices in one pass sing, sample for sample, what four single shifters sing:
// through glides, splices and crossfades, any block size, resets and every ratio, with
// every instruction set's kernels.
TEST (VoiceBank, EveryVoiceIsTheSingleShifterSampleForSample)
{
    for (const auto set : test::runnableInstructionSets())
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            VoiceBank bank;
            bank.prepare (rate, set);
            std::array<DelayLineShifter, 4> single;
            for (auto& s : single)
                s.prepare (rate);
            ASSERT_EQ (bank.getLatencySamples(), single[0].getLatencySamples());

            std::mt19937 random (11);
            std::uniform_int_distribution<int> semitones (-24, 24), blockSize (1, 700), event (0, 9);
            // A vowel whose pitch wanders between 110 and 410 Hz over six seconds.
            const auto input = test::vowel (rate, (int) rate * 6, [&] (int i) { return 110.0 + 300.0 * std::abs (std::sin (i / rate)); });

            std::array<std::vector<float>, 4> fromBank, fromSingle;
            for (int v = 0; v < 4; ++v)
            {
                fromBank[(size_t) v].assign (input.size(), 0.0f);
                fromSingle[(size_t) v].assign (input.size(), 0.0f);
            }

            for (int start = 0; start < (int) input.size();)
            {
                const int n = std::min (blockSize (random), (int) input.size() - start);

                // In each block, with probability 4/10 one voice gets a new target ratio of −24 to
                // +24 semitones, applied to the bank and to that voice's single shifter alike.
                // With about 1/80 probability, everything is reset.
                if (const int e = event (random); e < 4)
                {
                    const double ratio = std::pow (2.0, semitones (random) / 12.0);
                    bank.setTargetRatio (e, ratio);
                    single[(size_t) e].setTargetRatio (ratio);
                }
                else if (e == 9 && random() % 8 == 0)
                {
                    bank.reset();
                    for (auto& s : single)
                        s.reset();
                }

                // The bank writes voice v of sample i at i × 4 + v. The output is split back into
                // per-voice vectors for the comparison.
                std::vector<float> interleaved ((size_t) n * 4);
                bank.process (input.data() + start, interleaved.data(), n);
                for (size_t v = 0; v < 4; ++v)
                {
                    single[v].process (input.data() + start, fromSingle[v].data() + start, n);
                    for (int i = 0; i < n; ++i)
                        fromBank[v][(size_t) (start + i)] = interleaved[(size_t) i * 4 + v];
                }
                start += n;
            }

            for (size_t v = 0; v < 4; ++v)
            {
                // Float vectors are compared for exact equality, with no tolerance.
                EXPECT_EQ (fromBank[v], fromSingle[v]) << "voice " << v << " at " << rate << " Hz, instruction set " << (int) set;
                EXPECT_EQ (bank.getDelay ((int) v), single[v].getDelay());
                EXPECT_EQ (bank.getRatio ((int) v), single[v].getRatio());
            }
        }
}

TEST (VoiceBank, ProcessesWithoutAllocating)
{
    VoiceBank bank;
    bank.prepare (48000.0);
    // Target ratios are −5, +2, +9 and +16 semitones.
    for (int v = 0; v < 4; ++v)
        bank.setTargetRatio (v, std::pow (2.0, (v * 7 - 5) / 12.0));

    const auto input = test::noise (8192, 5);
    std::vector<float> out (8192 * 4);

    // Any allocation from here to the check counts, whether in process or in reset.
    test::ScopedAllocationCounter counter;
    bank.process (input.data(), out.data(), 8192);
    bank.reset();
    EXPECT_EQ (counter.getCount(), 0u);
}
} // namespace tuvo
