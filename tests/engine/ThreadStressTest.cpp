#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorFixtures.h"
#include "tests/support/Signals.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <set>
#include <thread>

namespace tuvo
{
namespace
{
using juce::MidiMessage;

/** A temporary folder for the shared mapping file and the takes. */
struct StressFolder
{
    test::TemporaryFolder folder { "chordwell-stress" };
    juce::File mappingFile = folder.file ("Tuvo/midi_mappings.tuvomap");
    juce::File takes = folder.file ("takes");
};
} // namespace

TEST (ThreadStress, TheMessageThreadWorksOnTheProcessorWhileAudioRuns)
{
    // The audio thread plays blocks with live CCs, learned CCs and notes that recall or
    // are learned; meanwhile this thread does everything the editor, the host and the
    // standalone holder do on the message thread. Run under ThreadSanitizer and
    // AddressSanitizer, this is where a race or a use after free would show.
    test::ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);
    StressFolder folder;
    ChordwellPluginAudioProcessor processor (folder.mappingFile, folder.takes);
    constexpr double rate = 48000.0;
    constexpr int blockSize = 128;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    processor.getLearnEngine().deserialize ("TUVOMAP v1\ncc 1 20 4 7 0 0 0 0 1 1\nnote 1 60 -5 3 12 0 0 0 0 1\n");

    std::atomic<bool> audioDone { false }, unsafeOutput { false };
    std::thread audio ([&] {
        std::mt19937 random (1);
        const auto tone = test::sine (220.0, rate, blockSize * 64, 0.5f);
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int block = 0; block < 20000; ++block)
        {
            buffer.copyFrom (0, 0, tone.data() + (block % 64) * blockSize, blockSize);
            juce::MidiBuffer midi;
            midi.addEvent (MidiMessage::controllerEvent (1 + (int) (random() % 2), 11 + (int) (random() % 4), (int) (random() % 128)), 0);
            midi.addEvent (MidiMessage::controllerEvent (1, 20 + (int) (random() % 2), 1 + (int) (random() % 127)), 5);
            midi.addEvent (MidiMessage::noteOn (1, 60 + (int) (random() % 4), (juce::uint8) 90), 17);
            processor.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        unsafeOutput = true;
        }

        audioDone = true;
    });

    std::mt19937 random (2);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    auto& learn = processor.getLearnEngine();
    auto& recorder = processor.getTakeRecorder();
    juce::MemoryBlock lastState;
    int rounds = 0;

    while (! audioDone)
    {
        switch (rounds++ % 8)
        {
            case 0: learn.toggleArmed(); break;
            case 1: processor.performGlobalSyncIfNeeded(); break;
            case 2: processor.getStateInformation (lastState); break;
            case 3: processor.setStateInformation (lastState.getData(), (int) lastState.getSize()); break;
            case 4:
                if (const auto mappings = learn.getMappings(); ! mappings.empty())
                    learn.removeMapping (mappings[random() % mappings.size()].trigger);
                break;
            case 5:
                if (random() % 4 == 0)
                    learn.clearAll();
                else
                    learn.setArmed (true);
                break;
            case 6:
                if (recorder.isRecording())
                    recorder.stopTake();
                else
                    recorder.startTake (rate, 2);
                break;
            default:
                for (auto* parameter : processor.getParameters())
                    parameter->setValueNotifyingHost (unit (random));
                processor.getStatus().midiActivity.exchange (false);
                processor.getStatus().mappingLearned.exchange (false);
                break;
        }
    }

    audio.join();
    recorder.stopTake();

    EXPECT_FALSE (unsafeOutput.load());
    EXPECT_GT (rounds, 8);

    // Learning replaces a trigger's chord; no trigger is in the list twice.
    const auto mappings = learn.getMappings();
    std::set<std::tuple<int, int, int>> triggers;
    for (const auto& m : mappings)
        EXPECT_TRUE (triggers.insert (std::make_tuple ((int) m.trigger.kind, (int) m.trigger.channel, (int) m.trigger.number)).second);

    // The shared file ends holding the chords the list holds (a chord deleted and learned
    // again may sit elsewhere in the file than in the list).
    processor.performGlobalSyncIfNeeded();
    const auto lines = [] (const juce::String& text) {
        auto all = juce::StringArray::fromLines (text);
        all.removeEmptyStrings();
        all.sort (false);
        return all;
    };
    EXPECT_EQ (lines (folder.mappingFile.loadFileAsString()), lines (learn.serialize()));
}
} // namespace tuvo
