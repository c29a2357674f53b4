/*
 * Tests the harmony engine end to end at 48 kHz. Each Engine pairs a HarmonyEngine with the
 * readings it writes to, applies settings, prepares it, and runs audio in place block by block,
 * passing chord changes with offsets relative to each block. The tests check mix levels and
 * latency, that chord changes take effect at their own sample however the audio is blocked, and
 * when pitch tracking runs. They also check that oversized blocks with NaN or infinite input
 * neither allocate nor produce samples outside ±1, and that with no voices only the gains apply.
 */
#include "engine/harmony/HarmonyEngine.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tuvo
{
namespace
{
constexpr double rate = 48000.0;

// Builds a four-voice chord: an interval in semitones for each voice, plus a mute for each.
Snapshot chordOf (std::array<std::int8_t, 4> intervals, std::array<bool, 4> mutes)
{
    Snapshot chord;
    chord.intervals = intervals;
    chord.mutes = mutes;
    return chord;
}

HarmonySettings harmonyOf (const Snapshot& chord)
{
    HarmonySettings settings;
    settings.chord = chord;
    settings.dryWetPercent = 50.0f;
    settings.hearMe = true;
    return settings;
}

/** A prepared engine with its own readings. */
struct Engine
{
    // Settings go in before prepare, and the engine is prepared for the same block size the test
    // runs.
    explicit Engine (const HarmonySettings& settings, int blockSize = 128)
    {
        engine.setSettings (settings);
        engine.prepare (rate, blockSize);
    }

    /** Runs the input through in blocks, each with the changes that fall into it. */
    std::vector<float> run (std::vector<float> samples, int blockSize, const std::vector<ChordChange>& changes = {})
    {
        // The samples are a copy, processed in place and returned. Changes outside the block are
        // dropped and the rest are rebased to the block's start.
        for (int start = 0; start < (int) samples.size(); start += blockSize)
        {
            const int n = std::min (blockSize, (int) samples.size() - start);
            std::vector<ChordChange> inBlock;
            for (auto c : changes)
                if (c.sample >= start && c.sample < start + n)
                    inBlock.push_back ({ c.sample - start, c.chord });

            engine.process (samples.data() + start, n, inBlock.data(), inBlock.size());
        }
        return samples;
    }

    // Declared before engine, so it is constructed first and already exists when the engine is
    // built with a reference to it.
    EngineReadings readings;
    HarmonyEngine engine { readings };
};
} // namespace

TEST (HarmonyEngine, SingsTheChordAtTheMixLevelsWithTheLatencyOfItsVoices)
{
    Engine e (harmonyOf (chordOf ({ 12, 0, 0, 0 }, { false, true, true, true })));
    // 960 samples is 0.02 × 48000.
    ASSERT_EQ (e.engine.getLatencySamples(), 960);
    ASSERT_EQ (e.engine.getNumVoices(), 4);

    const auto in = test::sine (220.0, rate, 48000, 0.25f);
    const auto out = e.run (in, 128);

    // The dry signal is delayed by the latency, at full level ("hear me").
    EXPECT_NEAR (test::toneAmplitude (out, 24000, 48000, 220.0, rate), 0.25, 0.01);
    // One voice at sin(45°) of the harmony's share, an octave up.
    EXPECT_NEAR (test::toneAmplitude (out, 24000, 48000, 440.0, rate), 0.25 * std::sin (M_PI / 4.0), 0.03);
    // Voice 0 is the only unmuted voice, shifted up an octave (12 semitones).
    EXPECT_GT (e.readings.voiceLevels[0].load(), 0.2f);
    EXPECT_EQ (e.readings.voiceShifts[0].load(), 12);
    EXPECT_FALSE (e.readings.bypassed.load());
}

TEST (HarmonyEngine, AChordChangeTakesEffectAtItsOwnSampleWhateverTheBlocks)
{
    const auto start = chordOf ({ 4, 7, 0, 0 }, { false, false, true, true });
    // Of the two changes at sample 1000 the last must win. The change at 5001 leaves voice 3 as
    // the only unmuted voice.
    const std::vector<ChordChange> changes {
        { 1000, chordOf ({ -5, 3, 12, 0 }, { false, false, false, true }) },
        { 1000, chordOf ({ 2, 3, 12, 0 }, { false, false, false, true }) }, // at one sample the last counts
        { 5001, chordOf ({ 0, 0, 0, -7 }, { true, true, true, false }) },
        { 9000, chordOf ({ 7, 0, 0, 0 }, { false, true, true, true }) },
    };
    // A vowel gliding up from 180 Hz by 0.01 Hz per sample, reaching about 320 Hz by the end.
    const auto in = test::vowel (rate, 14000, [] (int i) { return 180.0 + i * 0.01; });

    // The reference: split by hand where the changes are.
    Engine reference (harmonyOf (start));
    auto expected = in;
    int done = 0;
    for (const auto& c : changes)
    {
        // For the second change at 1000 this processes zero samples, so a zero-length call must be
        // accepted.
        reference.engine.process (expected.data() + done, c.sample - done);
        reference.engine.setChord (c.chord);
        done = c.sample;
    }
    reference.engine.process (expected.data() + done, (int) in.size() - done);

    // From single samples up to all 14000 at once, every blocking must give the same bits as the
    // hand-split run.
    for (const int blockSize : { 1, 37, 128, 4096, 14000 })
    {
        Engine e (harmonyOf (start), blockSize);
        EXPECT_EQ (e.run (in, blockSize, changes), expected) << "blocks of " << blockSize;
    }
}

TEST (HarmonyEngine, TracksTheInputOnlyWhereSomethingUsesIt)
{
    const auto sung = test::vowel (rate, 24000, [] (int) { return test::noteHz (64); });
    auto settings = harmonyOf (chordOf ({ 4, 0, 0, 0 }, { false, true, true, true }));

    // In intervals mode with no note shown, the input note reading stays at -1.
    Engine intervals (settings);
    intervals.run (sung, 128);
    EXPECT_EQ (intervals.readings.inputNote.load(), -1) << "Intervals mode, nothing shows the note";

    settings.showInputNote = true;
    // The same engine, switched to show the note, must start tracking on its next run.
    intervals.engine.setSettings (settings);
    intervals.run (sung, 128);
    EXPECT_EQ (intervals.readings.inputNote.load(), 64) << "a window shows the note";

    settings.showInputNote = false;
    settings.mode = HarmonyMode::scale;
    Engine scale (settings);
    scale.run (sung, 128);
    EXPECT_EQ (scale.readings.inputNote.load(), 64);
    EXPECT_EQ (scale.readings.voiceShifts[0].load(), 3) << "a third above E in C major is G";
}

TEST (HarmonyEngine, ProcessesAnyBlockWithoutAllocatingAndLeavesNothingUnsafe)
{
    auto settings = harmonyOf (chordOf ({ 4, 7, -5, 12 }, { false, false, false, false }));
    settings.mode = HarmonyMode::scale;
    settings.inputGainDb = 12.0f;
    Engine e (settings, 128);

    // Loud noise at 0.9 with 12 dB of input gain, plus a NaN and an infinity, goes through four
    // unmuted voices in scale mode.
    auto block = test::noise (8192, 3, 0.9f);
    block[10] = std::nanf ("");
    block[11] = INFINITY;
    const ChordChange change { 4000, chordOf ({ 3, 0, 0, 0 }, { false, true, true, true }) };

    std::size_t allocations = 0;
    {
        test::ScopedAllocationCounter counter;
        // 8192 samples in one call is far more than the 128 prepared, and a chord change falls
        // inside the block.
        e.engine.process (block.data(), 8192, &change, 1); // longer than prepared
        e.engine.process (block.data(), 1);
        allocations = counter.getCount();
    }

    EXPECT_EQ (allocations, 0u);
    // Every output sample must be finite and within ±1.
    for (const float x : block)
        ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f);
}

TEST (HarmonyEngine, WithoutVoicesOnlyTheGainsApply)
{
    auto settings = harmonyOf (chordOf ({ 4, 0, 0, 0 }, { false, true, true, true }));
    settings.outputGainDb = -6.0f;
    Engine e (settings);
    // release leaves the engine with no voices, so only the input and output gains act on the
    // block.
    e.engine.release();
    EXPECT_EQ (e.engine.getNumVoices(), 0);

    std::vector<float> block (64, 0.5f);
    e.engine.process (block.data(), 64);
    // −6 dB applied to 0.5 gives 0.5 × 10^(−0.3), about 0.2506.
    EXPECT_NEAR (block[63], 0.5f * std::pow (10.0f, -6.0f / 20.0f), 1.0e-6f);
}
} // namespace tuvo
