#pragma once

#include "BlockMidiSource.h"
#include "EngineStatus.h"
#include "Parameters.h"
#include "harmony/HarmonyEngine.h"
#include "learn/MappingStore.h"
#include "learn/MidiLearnEngine.h"
#include "learn/MidiRouter.h"
#include "platform/PlatformPaths.h"
#include "recording/TakeRecorder.h"
#include "update/UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/*  Chordwell's audio processor: the harmony engine (HarmonyEngine) as a plug-in. It owns
    the parameters and hands them to the engine at every block, routes MIDI to the voices
    (MidiRouter) at each event's sample, keeps the learned chords and their store, the
    take recorder, the update check and the status block the editor reads, and reads and
    writes its state (PluginState).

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
    /** Frees the engine's voices and buffers; blocks then pass through the two gains only. */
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
    tuvo::Snapshot captureCurrentSnapshot() const noexcept { return params.chord(); }
    /** Sets the voice parameters that differ from the snapshot, notifying the host.
        Audio or message thread. */
    void applySnapshot (const tuvo::Snapshot& snapshot) noexcept;

    /** Whether a window shows the input's note: the pitch tracker then runs in Intervals
        mode too (in Scale mode it always runs). The editor says so while it lives. Any thread. */
    void setInputNoteShown (bool shown) noexcept { inputNoteShown.store (shown); }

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
    int getNumVoices() const noexcept { return engine.getNumVoices(); }
    /** The size in samples of each voice scratch buffer. */
    int getScratchSize() const noexcept { return engine.getScratchSize(); }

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
    void handleMidiMessage (const juce::uint8* data, int numBytes) noexcept;
    /** Tells the parameters' listeners (the host) every value again, after a program
        change made inside the host's own parameter callback. Message thread. */
    void handleAsyncUpdate() override;

    /** The voice parameters as MIDI steers them. */
    class ParameterVoices final : public tuvo::VoiceControls
    {
    public:
        explicit ParameterVoices (ChordwellPluginAudioProcessor& p) noexcept : processor (p) {}
        tuvo::Snapshot currentChord() const noexcept override { return processor.captureCurrentSnapshot(); }
        void setChord (const tuvo::Snapshot& chord) noexcept override { processor.applySnapshot (chord); }
        void setInterval (int voice, int semitones) noexcept override;

    private:
        ChordwellPluginAudioProcessor& processor;
    };

    const bool createdByStandalone;
    tuvo::EngineStatus status;
    tuvo::params::References params { apvts };

    tuvo::MidiLearnEngine learnEngine;
    tuvo::MappingStore mappingStore;
    tuvo::MidiRouter midiRouter { learnEngine };
    ParameterVoices parameterVoices { *this };
    std::atomic<const tuvo::BlockMidiSource*> blockMidiSource { nullptr };
    std::atomic<bool> inputNoteShown { false };
    int currentProgram = 0;
    tuvo::UpdateChecker updateChecker;

    static inline std::atomic<EditorFactory> editorFactory { nullptr };

    tuvo::HarmonyEngine engine { status };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordwellPluginAudioProcessor)
};
