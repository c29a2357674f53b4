#pragma once

#include "BlockMidiSource.h"
#include "DelayLineShifter.h"
#include "EngineStatus.h"
#include "Parameters.h"
#include "learn/MappingStore.h"
#include "learn/MidiLearnEngine.h"
#include "pitch/NoteFollower.h"
#include "pitch/PitchTracker.h"
#include "platform/PlatformPaths.h"
#include "recording/TakeRecorder.h"
#include "update/UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/*  Chordwell's audio processor: a mono input, four pitch-shifted voices steered by
    parameters and MIDI, mixed with the latency-aligned dry signal. It owns every
    parameter, the four shifters and the status block the editor reads.

    The standalone app creates one instance through JUCE's standalone holder; a plug-in
    host may create several. A processor created by the standalone app has a stereo
    output and starts at 50 % dry/wet with "Hear me" on.
*/
class ChordwellPluginAudioProcessor final : public juce::AudioProcessor,
                                            private juce::AsyncUpdater
{
public:
    /** Builds the parameters and loads the learned mappings from the shared mapping
        file, which this instance's later changes are merged into (and whose changes it
        takes up). An empty file means no shared file: nothing is read or written. Takes
        are recorded into `takesFolder`; the update check asks `updateEndpoints`.
        Message thread. */
    explicit ChordwellPluginAudioProcessor (juce::File sharedMappingFile = tuvo::platform::sharedMappingFile(),
                                            juce::File takesFolder = tuvo::platform::takesFolder(),
                                            tuvo::UpdateEndpoints updateEndpoints = tuvo::UpdateEndpoints::release());
    ~ChordwellPluginAudioProcessor() override;

    //==============================================================================
    /** Sizes every buffer and rebuilds the four voices for the rate. Called by the host
        while no block is processed. */
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    /** Destroys the voices and empties the scratch buffers; blocks then pass through
        the two gains only. */
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    using AudioProcessor::processBlock;
    /** The real-time path. Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;

    //==============================================================================
    /** Makes the processor's window. The programs that show one (the plug-ins, the app)
        install it before they make a processor; where none is installed (the renderer,
        the engine's tests) the processor has no editor, and no editor code is linked. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (ChordwellPluginAudioProcessor&);
    static void setEditorFactory (EditorFactory factory) noexcept { editorFactory.store (factory); }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return editorFactory.load() != nullptr; }

    const juce::String getName() const override { return "Chordwell"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    /** The factory presets (FactoryPresets.h): choosing one sets the voices and the mix,
        never the learned chords. Message thread (or the host's state thread). */
    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** True when the standalone app created this processor (decided at construction). */
    bool isStandaloneInstance() const noexcept { return createdByStandalone; }

    /** The live status values. Readers load them; the editor takes the event flags by
        exchanging them with false. Any thread. */
    tuvo::EngineStatus& getStatus() noexcept { return status; }

    /** The recorder of what leaves the processor (the Rec button). */
    tuvo::TakeRecorder& getTakeRecorder() noexcept { return takeRecorder; }

    /** The background check for a newer release (the editor triggers it). */
    tuvo::UpdateChecker& getUpdateChecker() noexcept { return updateChecker; }

    /** The MIDI learn engine holding the learned mappings. */
    tuvo::MidiLearnEngine& getLearnEngine() noexcept { return learnEngine; }

    /** The four voices' current intervals and mutes. Any thread. */
    tuvo::MidiLearnEngine::Snapshot captureCurrentSnapshot() const noexcept;
    /** Sets the voice parameters that differ from the snapshot, notifying the host.
        Audio or message thread. */
    void applySnapshot (const tuvo::MidiLearnEngine::Snapshot& snapshot) noexcept;

    /** The shared mapping file this processor reads at construction and writes. */
    const juce::File& getGlobalMappingFile() const noexcept { return mappingStore.getFile(); }
    /** Brings this instance's learned, deleted and cleared chords into the shared file,
        or the file's changes into this instance when the file changed and nothing of
        this instance's waits. The processor's own timer does this several times a
        second; the editor calls it right after deleting or clearing mappings.
        Message thread. */
    void performGlobalSyncIfNeeded() { mappingStore.sync(); }
    /** Why learned chords cannot be stored in the shared file right now ("<folder>: Read-only
        file system"); empty while they can. Message thread. */
    const juce::String& getMappingStoreProblem() const noexcept { return mappingStore.getStoreProblem(); }

    /** Adds MIDI from a source of the app's own (its JACK back end) to every block, at the
        events' frames; null for none. The source must outlive every block processed with
        it. Message thread, while blocks may be processed. */
    void setBlockMidiSource (const tuvo::BlockMidiSource* source) noexcept { blockMidiSource.store (source); }

    /** The voices built by the last prepareToPlay: 4, or 0 before it and after release. */
    int getNumVoices() const noexcept { return (int) shifters.size(); }
    /** The size in samples of each voice scratch buffer. */
    int getScratchSize() const noexcept { return (int) shifterInput.size(); }

    /** Notes typed on the computer keyboard enter the engine here. */
    juce::MidiKeyboardState keyboardState;

private:
    tuvo::TakeRecorder takeRecorder;

public:
    /** The parameter tree, state type "Parameters". */
    juce::AudioProcessorValueTreeState apvts;

private:
    static BusesProperties makeBusesProperties (bool standalone);
    /** The value a parameter has when this processor is created, in its own units. */
    float startValueOf (const juce::String& parameterID) const;

    /** Runs the voices over the block, stopping at each MIDI event (of the host's and of
        the block MIDI source, in time order) to handle it at its own sample. */
    void processVoicesAndMidi (float* channel, int numSamples, const juce::MidiBuffer& hostMidi) noexcept;
    void handleMidiMessage (const juce::MidiMessage& message) noexcept;
    /** Tells the parameters' listeners (the host) every value again, after a program
        change made inside the host's own parameter callback. Message thread. */
    void handleAsyncUpdate() override;
    void handleControlChange (int channel, int controller, int value) noexcept;
    void processVoices (float* channel, int numSamples) noexcept;
    /** Takes the tracker's estimate into the note followed, once per hop. */
    void followInputNote() noexcept;
    /** The semitones each voice moves the input by now, from its interval and the mode. */
    std::array<int, tuvo::params::numVoices> voiceShifts (const std::array<int, tuvo::params::numVoices>& intervals) const noexcept;
    bool followsScale() const noexcept;
    /** The voices over at most the prepared number of samples. */
    void processVoicePiece (float* channel, int numSamples) noexcept;
    void delayDry (const float* input, float* output, int numSamples) noexcept;

    const bool createdByStandalone;
    tuvo::EngineStatus status;
    tuvo::params::References params { apvts };

    tuvo::MidiLearnEngine learnEngine;
    tuvo::MappingStore mappingStore;
    std::atomic<const tuvo::BlockMidiSource*> blockMidiSource { nullptr };
    int currentProgram = 0;
    tuvo::UpdateChecker updateChecker;

    static inline std::atomic<EditorFactory> editorFactory { nullptr };

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> inputGainSmoothed { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> outputGainSmoothed { 1.0f };

    std::vector<std::unique_ptr<tuvo::DelayLineShifter>> shifters;
    tuvo::PitchTracker tracker;
    tuvo::NoteFollower noteFollower;
    unsigned hopsFollowed = 0;
    std::vector<float> shifterInput;
    std::vector<float> shifterOutput;
    std::vector<float> dry; // the block's latency-aligned dry copy
    std::vector<float> wet; // the block's sum of unmuted voices

    float wetFade = 1.0f;
    bool wasBypassed = false;
    int warmupSamplesLeft = 0;

    std::vector<float> dryDelayLine;
    int dryDelayPos = 0;
    int dryDelayLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordwellPluginAudioProcessor)
};
