/*
 * Drives a prepared processor as a host would and counts heap allocations around each processBlock
 * call alone, so everything a block needs (MIDI buffers, audio slices, parameter values) is built
 * outside the counted span. The first test runs a fixed MIDI script through 40 rounds that
 * alternate Intervals and Scale mode while a take records. The second feeds blocks larger than the
 * prepared size and requires output identical to a processor prepared for that size. Both then
 * check status values, so a silent or idle path cannot pass the allocation check.
 */
#include "engine/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorFixtures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace tuvo
{
TEST (RealtimeSafety, ProcessBlockNeverAllocatesAfterPrepare)
{
    using juce::MidiMessage;
    test::ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);
    const auto takes = juce::File::createTempFile ("chordwell-rt-takes");
    ChordwellPluginAudioProcessor processor (juce::File {}, takes);
    constexpr int blockSize = 256;
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);
    // Starting a take makes every processed block also pass through the take recorder, which the
    // last check confirms by its written sample count.
    ASSERT_NE (processor.getTakeRecorder().startTake (48000.0, 2), juce::File()) << "blocks also go to a take";

    // Every block's MIDI is built before counting starts; the test then plays a host.
    struct Step
    {
        std::vector<MidiMessage> midi;
        bool armBefore = false;
    };
    // Only steps 2 and 3 arm learning, so only two triggers are ever learned; later rounds learn
    // the same two again, which is why exactly 2 mappings are expected after 40 rounds.
    const std::vector<Step> script = {
        { { MidiMessage::controllerEvent (1, 12, 71) } },                                           // live control leaves bypass
        { { MidiMessage::controllerEvent (1, 13, 100) }, true },                                    // learned
        { { MidiMessage::noteOn (1, 60, (juce::uint8) 90) }, true },                                // learned
        { { MidiMessage::controllerEvent (1, 12, 40) } },                                           // moves B
        { { MidiMessage::noteOn (1, 60, (juce::uint8) 90) } },                                      // recalled
        { { MidiMessage::controllerEvent (1, 13, 127) } },                                          // recalled
        { { MidiMessage::controllerEvent (2, 11, 64), MidiMessage::controllerEvent (2, 12, 64) } }, // unison: bypass
        { { MidiMessage::controllerEvent (2, 14, 90) } },                                           // back in, warm-up
        { { MidiMessage::noteOn (3, 1, (juce::uint8) 1), MidiMessage::noteOff (3, 1) } },
    };

    std::vector<juce::MidiBuffer> midiBuffers (script.size());
    for (size_t i = 0; i < script.size(); ++i)
        for (const auto& m : script[i].midi)
            midiBuffers[i].addEvent (m, 0);

    // Noise, and in every other round a sung tone followed in Scale mode.
    const auto noise = test::noise (blockSize, 1, 0.5f);
    // The vowel is long enough for the whole script: step i reads its own slice starting at i *
    // blockSize.
    const auto sung = test::vowel (48000.0, blockSize * (int) script.size(), [] (int) { return 220.0; });
    juce::AudioBuffer<float> buffer (2, blockSize);
    processor.apvts.getParameter ("MUTE_B")->setValueNotifyingHost (0.0f);
    processor.apvts.getParameter ("MUTE_D")->setValueNotifyingHost (0.0f);

    size_t allocations = 0;
    for (int round = 0; round < 40; ++round)
    {
        // Round 39 is odd, so the run ends in Scale mode on the sung tone, which the inputNote
        // check relies on.
        const bool scaleMode = round % 2 == 1;
        processor.apvts.getParameter ("HARMONY_MODE")->setValueNotifyingHost (scaleMode ? 1.0f : 0.0f);

        for (size_t i = 0; i < script.size(); ++i)
        {
            if (script[i].armBefore)
                processor.getLearnEngine().setArmed (true);

            buffer.copyFrom (0, 0, scaleMode ? sung.data() + i * blockSize : noise.data(), blockSize);
            buffer.clear (1, 0, blockSize);
            // The copy is taken before the counter exists, because processBlock gets a buffer it
            // may change and the copy's own allocation must stay out of the count.
            auto midi = midiBuffers[i];

            test::ScopedAllocationCounter counter;
            processor.processBlock (buffer, midi);
            allocations += counter.getCount();
        }
    }

    EXPECT_EQ (allocations, 0u);
    // The vowel is held at 220 Hz, which is MIDI note 57.
    EXPECT_EQ (processor.getStatus().inputNote.load(), 57) << "the sung A3 was followed";
    EXPECT_EQ (processor.getLearnEngine().getMappings().size(), 2u);
    EXPECT_GT (processor.getStatus().voiceLevels[1].load(), 0.0f);
    EXPECT_GT (processor.getTakeRecorder().getSamplesWritten(), 0);

    processor.getTakeRecorder().stopTake();
    takes.deleteRecursively();
}

TEST (RealtimeSafety, ABlockLongerThanPreparedIsProcessedInPiecesWithoutAllocating)
{
    // A host that announced 512 and then sends 8192: the same sound as a processor
    // prepared for 8192, and no allocation on the audio thread.
    test::ScopedWrapperType plugin (juce::AudioProcessor::wrapperType_VST3);
    constexpr int announced = 512, sent = 8192;
    ChordwellPluginAudioProcessor surprised, told;
    surprised.prepareToPlay (48000.0, announced);
    told.prepareToPlay (48000.0, sent);
    // Guards the premise: the scratch sized at prepare must be smaller than the block, or
    // splitting into pieces is never exercised.
    ASSERT_LT (surprised.getScratchSize(), sent);

    for (auto* processor : { &surprised, &told })
    {
        processor->apvts.getParameter ("DRYWET")->setValueNotifyingHost (0.6f);
        // The value is given normalised, as (semitones + 24) / 48, so +7 becomes 31/48 and -5
        // becomes 19/48.
        processor->apvts.getParameter ("INTERVAL_A")->setValueNotifyingHost ((7.0f + 24.0f) / 48.0f);
        processor->apvts.getParameter ("MUTE_A")->setValueNotifyingHost (0.0f);
        processor->apvts.getParameter ("INTERVAL_B")->setValueNotifyingHost ((-5.0f + 24.0f) / 48.0f);
        processor->apvts.getParameter ("MUTE_B")->setValueNotifyingHost (0.0f);
    }

    const auto input = test::noise (sent, 5, 0.5f);
    size_t allocations = 0;
    float largestDifference = 0.0f;

    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> a (1, sent), b (1, sent);
        a.copyFrom (0, 0, input.data(), sent);
        b.copyFrom (0, 0, input.data(), sent);
        juce::MidiBuffer midiA, midiB;
        // The controller lands at sample 5000, past the first 512 samples, so it falls inside a
        // later piece; its value changes each block.
        midiA.addEvent (juce::MidiMessage::controllerEvent (1, 11, 60 + block), 5000);
        midiB = midiA;

        {
            test::ScopedAllocationCounter counter;
            surprised.processBlock (a, midiA);
            allocations += counter.getCount();
        }
        told.processBlock (b, midiB);

        for (int i = 0; i < sent; ++i)
            largestDifference = std::max (largestDifference, std::abs (a.getSample (0, i) - b.getSample (0, i)));
    }

    EXPECT_EQ (allocations, 0u);
    // Exact equality: splitting must give bit-identical output, not merely close output.
    EXPECT_EQ (largestDifference, 0.0f);
    EXPECT_GT (surprised.getStatus().voiceLevels[0].load(), 0.0f);
}
} // namespace tuvo
