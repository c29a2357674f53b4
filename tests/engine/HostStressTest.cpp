#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

namespace tuvo
{
namespace
{
/** A sample a host may pass on: finite and either zero or normal. */
bool isSafe (float x) { return std::isfinite (x) && (x == 0.0f || std::abs (x) >= FLT_MIN); }

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** Input a host may hand over: noise with, now and then, NaN, infinities, samples at
    the float limit and subnormals. */
float hostileSample (std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    switch (random() % 400)
    {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return unit (random) > 0.0f ? FLT_MAX : -FLT_MAX;
        case 4: return FLT_MIN / 16.0f;
        default: return unit (random);
    }
}
} // namespace

TEST (HostStress, RandomParametersAtEveryRateAndBlockSizeNeverGiveUnsafeOutputAndStatesRoundTrip)
{
    // The standalone build has a stereo output, so a second channel must be written too.
    test::ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);
    std::mt19937 random (20261212);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        for (const int blockSize : { 1, 7, 64, 128, 480, 4096, 8192 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
            ChordwellPluginAudioProcessor processor (juce::File {});
            processor.setRateAndBufferSizeDetails (rate, blockSize);
            processor.prepareToPlay (rate, blockSize);

            const int channels = processor.getTotalNumOutputChannels();
            ASSERT_EQ (channels, 2);
            const int total = (int) rate / 8;
            const int saveAt = (int) (random() % (unsigned) total);
            bool saved = false;

            for (int done = 0, block = 0; done < total; ++block)
            {
                // Once, a block twice as long as the host announced.
                const int n = block == 3 ? 2 * blockSize : std::min (blockSize, total - done);

                for (auto* parameter : processor.getParameters())
                    parameter->setValueNotifyingHost (unit (random));

                juce::AudioBuffer<float> buffer (channels, n);
                for (int i = 0; i < n; ++i)
                {
                    buffer.setSample (0, i, hostileSample (random));
                    buffer.setSample (1, i, std::numeric_limits<float>::quiet_NaN()); // must be written over
                }

                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::controllerEvent (1 + (int) (random() % 16), 11 + (int) (random() % 4),
                                                                   (int) (random() % 128)),
                               (int) (random() % (unsigned) n));
                processor.processBlock (buffer, midi);

                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < n; ++i)
                        ASSERT_TRUE (isSafe (buffer.getSample (c, i))) << "channel " << c << ", sample " << done + i << ": " << buffer.getSample (c, i);

                done += n;

                if (! saved && done >= saveAt)
                {
                    // A state saved at any point restores exactly: saved again, it is the
                    // same to the byte.
                    saved = true;
                    const auto state = stateOf (processor);
                    ChordwellPluginAudioProcessor restored (juce::File {});
                    restored.setStateInformation (state.getData(), (int) state.getSize());

                    // Compared in the units the engine reads (a switch set to 0.36 by a
                    // host is off, and saved as 0).
                    for (auto* parameter : processor.getParameters())
                    {
                        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
                        ASSERT_EQ (restored.apvts.getRawParameterValue (id)->load(), processor.apvts.getRawParameterValue (id)->load()) << id;
                    }
                    ASSERT_TRUE (stateOf (restored) == state);
                }
            }
        }
    }
}
} // namespace tuvo
