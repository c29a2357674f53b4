/*
 * Checks that every splice-delay chooser gives the same delay as a plain scalar rewrite of its
 * search: the default, the portable one, the exhaustive one and each runnable instruction set's. A
 * Voice owns a power-of-two ring buffer and scratch space sized for its window, and hands them out
 * as splice::Frame values. plainChoice scores candidate delays over such a frame by normalized
 * cross-correlation. The inputs are random noise, loud bursts, tiny and huge amplitudes, silence,
 * sines, a periodic table, and frames with little or no scratch space.
 */
#include "engine/SpliceSearch.h"
#include "tests/support/InstructionSets.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tuvo
{
namespace
{
/** The splice choice written straight from its formula, one read at a time. A
    candidate's read position (w - D) - (219 - k) x ratio is evaluated exactly: w - D is
    whole, so its floor is (w - D) + floor (-offset) and its fraction -offset minus that. */
int plainChoice (const splice::Frame& f)
{
    // Linear interpolation between buffer[i] and buffer[i + 1]. Both indices are masked with size
    // − 1, so reads wrap round the ring, and a negative i lands at the ring's end.
    const auto lerp = [&] (int i, double t) {
        const double y0 = f.buffer[i & f.bufferMask];
        const double y1 = f.buffer[(i + 1) & f.bufferMask];
        return (float) (y0 + (y1 - y0) * t);
    };
    const auto readAt = [&] (double p) { return lerp ((int) std::floor (p), p - std::floor (p)); };
    // Reads a candidate at wholeStart − offset without forming that sum in floating point. For
    // offset 2.25, floor(−2.25) = −3, so the read is lerp(wholeStart − 3, 0.75).
    const auto readCandidate = [&] (int wholeStart, double offset) {
        const double whole = std::floor (-offset);
        return lerp (wholeStart + (int) whole, -offset - whole);
    };

    const double n = f.windowLength, w = f.writePosition, r = w - f.delay;
    const int m = f.crossfadeLength;
    // v is the centre of the search. Reading faster than writing, it sits 12% of a window before
    // the window's end; otherwise it sits 12% of a window past the crossfade.
    const double v = f.ratio > 1.0 ? n - 0.12 * n : 4 + m + 0.12 * n;

    // The reference is 220 samples ending at the current read position r, spaced ratio apart,
    // oldest first.
    float ref[220];
    double refSum = 0.0;
    for (int k = 0; k < 220; ++k)
    {
        ref[k] = readAt (r - (219 - k) * f.ratio);
        refSum += (double) ref[k] * ref[k];
    }
    // The 1e-12 keeps the normalization finite when the reference is silent.
    const double eRef = 1e-12 + refSum;

    // Normalized cross-correlation of the reference with the same 220-sample pattern read d
    // samples behind the write position. It lies in [−1, 1] and is 0 on silence.
    const auto score = [&] (int d) {
        double cross = 0.0, energy = 0.0;
        for (int k = 0; k < 220; ++k)
        {
            const double c = readCandidate ((int) w - d, (219 - k) * f.ratio);
            cross += ref[k] * c;
            energy += c * c;
        }
        return cross / std::sqrt ((1e-12 + energy) * eRef);
    };

    // The range is v ± a quarter window, kept at least two samples past 4 + m and two samples
    // short of the window. At 44100 Hz (n = 1764, m = 264) and ratio 4, v = 1552.32, lo = 1111 and
    // hi = 1762. At ratio 0.25, v = 479.68, lo = 270 and hi = 920.
    const int lo = (int) std::max (4.0 + m + 2, v - 0.25 * n);
    const int hi = (int) std::min (n - 2, v + 0.25 * n);
    int best = (int) v;
    double bestScore = -1e18;

    // The coarse pass tries every fourth delay from lo. The strict > keeps the first of equal
    // scores, so on silence, where every score is 0, it picks lo.
    for (int d = lo; d <= hi; d += 4)
        if (const double s = score (d); s > bestScore)
            best = d, bestScore = s;

    const int coarse = best;
    // The fine pass covers the three delays on either side of the coarse winner, clamped to the
    // range. The coarse delay is not scored again, and only a strictly higher score replaces the
    // best.
    for (int d = std::max (lo, coarse - 3); d <= std::min (hi, coarse + 3); ++d)
        if (d != coarse)
            if (const double s = score (d); s > bestScore)
                best = d, bestScore = s;

    return best;
}

// Sizes per rate: a 40 ms window, a 6 ms crossfade and a ring of 8192 samples, doubled above 50
// kHz. The ring size is a power of two, which the mask relies on.
struct Voice
{
    explicit Voice (double rate)
        : windowLength ((int) (rate * 0.04)),
          crossfadeLength ((int) (rate * 0.006)),
          buffer (8192 * (rate > 50000 ? 2 : 1)),
          scratch ((size_t) splice::scratchSizeFor (windowLength))
    {
    }

    // The mask is buffer size − 1. The frame points into this Voice's vectors, so each test builds
    // it after filling the buffer.
    splice::Frame frame (double writePosition, double delay, double ratio)
    {
        return { buffer.data(), (int) buffer.size() - 1, writePosition, delay, ratio, windowLength, crossfadeLength,
                 scratch.data(), (int) scratch.size() };
    }

    int windowLength, crossfadeLength;
    std::vector<float> buffer;
    std::vector<float> scratch;
};
} // namespace

TEST (SpliceSearch, MatchesThePlainFormulaOnRandomBuffersRatiosAndPositions)
{
    // The seed is fixed, so a failing trial is reproduced by its rate and trial number.
    std::mt19937 random (1234);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    int cases = 0;

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        Voice voice (rate);

        for (int trial = 0; trial < 300; ++trial)
        {
            // Every tenth trial is near-silent (1e-6) and tests the small-energy end of the
            // normalization.
            const float amplitude = trial % 10 == 0 ? 1e-6f : 0.8f;
            voice.buffer = test::noise ((int) voice.buffer.size(), (unsigned) random(), amplitude);

            // Now and then a loud burst beside quiet material, which widens the estimate's bounds.
            if (trial % 7 == 3)
                for (size_t i = 0; i < voice.buffer.size(); i += 97)
                    voice.buffer[i] *= 1000.0f;

            // The ratio is log-uniform over [1/4, 4]: 4^(2u − 1).
            const double ratio = std::pow (4.0, 2.0 * unit (random) - 1.0);
            const double w = std::floor (unit (random) * (double) voice.buffer.size());
            // When reading faster, the delay lies up to 3 samples below 4 + m. Otherwise it lies
            // just over a window.
            const double d = ratio > 1.0 ? 4.0 + voice.crossfadeLength - unit (random) * 3.0
                                         : voice.windowLength + unit (random);
            const auto frame = voice.frame (w, d, ratio);

            const int expected = plainChoice (frame);
            ASSERT_EQ (splice::chooseDelay (frame), expected) << rate << " trial " << trial << " ratio " << ratio;
            ASSERT_EQ (splice::chooseDelayPortable (frame), expected) << rate << " trial " << trial;
            ASSERT_EQ (splice::chooseDelayExhaustively (frame), expected) << rate << " trial " << trial;
            for (const auto set : test::runnableInstructionSets())
                ASSERT_EQ (splice::chooseDelayWith (frame, set), expected) << rate << " trial " << trial << " set " << (int) set;

            // With a scratch size of 0 or 64, chooseDelay must still give the same answer.
            auto withoutScratch = frame;
            withoutScratch.scratchSize = trial % 2 == 0 ? 0 : 64;
            ASSERT_EQ (splice::chooseDelay (withoutScratch), expected) << rate << " trial " << trial << " (no scratch)";
            ++cases;
        }
    }

    // 3 rates × 300 trials.
    EXPECT_EQ (cases, 900);

#if defined(__x86_64__)
    // On x86-64, also checks that the dispatching chooser uses the vector kernel exactly when the
    // CPU has AVX-512F or AVX2.
    __builtin_cpu_init();
    EXPECT_EQ (splice::usesVectorKernel(), __builtin_cpu_supports ("avx512f") || __builtin_cpu_supports ("avx2"))
        << "the fast kernel is the one compared";
#endif
}

TEST (SpliceSearch, MatchesThePlainFormulaOnSilenceAndPureSines)
{
    Voice voice (48000.0);

    struct Case
    {
        const char* name;
        std::vector<float> signal;
    };
    // Silence comes first, then five sines at half scale.
    std::vector<Case> cases = { { "silence", std::vector<float> (8192, 0.0f) } };

    for (const double frequency : { 100.0, 220.0, 440.0, 1000.0, 3000.0 })
        cases.push_back ({ "sine", test::sine (frequency, 48000.0, 8192, 0.5f) });

    // An exactly periodic table (period 96 samples): equal data behind several candidates.
    std::vector<float> periodic (8192);
    for (size_t i = 0; i < periodic.size(); ++i)
        periodic[i] = (float) std::sin (2.0 * M_PI * (double) (i % 96) / 96.0);
    cases.push_back ({ "periodic table", periodic });

    for (const auto& c : cases)
    {
        voice.buffer = c.signal;
        for (const double ratio : { 0.25, 0.5, 0.749, 1.0, 1.5, 2.0, 4.0 })
        {
            // These write positions include both ends of the ring, where reads wrap through the
            // mask.
            for (const double w : { 0.0, 1000.0, 5000.0, 8191.0 })
            {
                // The delays are fixed and fractional: one near the crossfade end for ratios above
                // 1, and one just past the 1920-sample window otherwise. Ratio 1.0 takes the
                // second.
                const double d = ratio > 1.0 ? 290.3 : 1920.6;
                const auto frame = voice.frame (w, d, ratio);
                const int expected = plainChoice (frame);
                EXPECT_EQ (splice::chooseDelay (frame), expected) << c.name << " ratio " << ratio << " w " << w;
                EXPECT_EQ (splice::chooseDelayPortable (frame), expected) << c.name << " ratio " << ratio << " w " << w;
                EXPECT_EQ (splice::chooseDelayExhaustively (frame), expected) << c.name << " ratio " << ratio << " w " << w;
            }
        }
    }
}

TEST (SpliceSearch, SamplesFarBeyondFullScaleAreSearchedExactly)
{
    Voice voice (48000.0);
    // Noise a million times full scale: squared samples reach about 1e12. The chooser must still
    // rank candidates as the double-precision formula does.
    voice.buffer = test::noise (8192, 77, 1.0e6f);
    for (const double ratio : { 0.3, 2.5 })
    {
        const auto frame = voice.frame (3000.0, ratio > 1.0 ? 291.0 : 1920.5, ratio);
        EXPECT_EQ (splice::chooseDelay (frame), plainChoice (frame)) << ratio;
    }
}

TEST (SpliceSearch, SilenceChoosesTheLowEndOfTheRange)
{
    Voice voice (44100.0);
    voice.buffer.assign (8192, 0.0f);
    // Ratio 4 at 44100 Hz searches 1111–1762, and ratio 0.25 searches 270–920. With every score 0,
    // the lowest delay wins.
    EXPECT_EQ (splice::chooseDelay (voice.frame (100.0, 266.0, 4.0)), 1111);
    EXPECT_EQ (splice::chooseDelay (voice.frame (100.0, 1765.0, 0.25)), 270);
}
} // namespace tuvo
