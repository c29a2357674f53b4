#include "PluginProcessor.h"

#include "FactoryPresets.h"
#include "PluginState.h"

namespace
{
bool runsAsStandalone()
{
    // The standalone holder records the wrapper type before it constructs the
    // processor; AudioProcessor::wrapperType is only set after construction.
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
}
} // namespace

ChordwellPluginAudioProcessor::BusesProperties ChordwellPluginAudioProcessor::makeBusesProperties (bool standalone)
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::mono(), true)
        .withOutput ("Output", standalone ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono(), true);
}

ChordwellPluginAudioProcessor::ChordwellPluginAudioProcessor (juce::File sharedMappingFile, juce::File takesFolder,
                                                              tuvo::UpdateEndpoints updateEndpoints)
    : AudioProcessor (makeBusesProperties (runsAsStandalone())),
      takeRecorder (std::move (takesFolder)),
      apvts (*this, nullptr, "Parameters", tuvo::params::createLayout()),
      createdByStandalone (runsAsStandalone()),
      mappingStore (learnEngine, std::move (sharedMappingFile)),
      updateChecker (std::move (updateEndpoints))
{
    if (createdByStandalone)
    {
        params.dryWetParameter->setValueNotifyingHost (params.dryWetParameter->convertTo0to1 (tuvo::params::standaloneDryWet));
        params.hearMeParameter->setValueNotifyingHost (1.0f);
    }
}

juce::AudioProcessorEditor* ChordwellPluginAudioProcessor::createEditor()
{
    const auto factory = editorFactory.load();
    return factory != nullptr ? factory (*this) : nullptr;
}

// A chord learned just before the instance goes still reaches the shared file: the
// mapping store stores it as it goes.
ChordwellPluginAudioProcessor::~ChordwellPluginAudioProcessor() = default;

//==============================================================================
bool ChordwellPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainInputChannelSet() != juce::AudioChannelSet::mono())
        return false;

    const auto output = layouts.getMainOutputChannelSet();

    if (output == juce::AudioChannelSet::mono())
        return true;

    return output == juce::AudioChannelSet::stereo() && createdByStandalone;
}

void ChordwellPluginAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engine.setSettings (params.settings());
    engine.prepare (sampleRate, samplesPerBlock);
    setLatencySamples (engine.getLatencySamples());
}

void ChordwellPluginAudioProcessor::releaseResources()
{
    engine.release();
}

//==============================================================================
void ChordwellPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const int numSamples = buffer.getNumSamples();

    if (numSamples < 1)
        return;

    keyboardState.processNextMidiBuffer (midiMessages, 0, numSamples, true);

    auto settings = params.settings();
    settings.showInputNote = inputNoteShown.load (std::memory_order_relaxed);
    engine.setSettings (settings);

    float* const channel = buffer.getWritePointer (0);
    engine.processInput (channel, numSamples);
    processVoicesAndMidi (channel, numSamples, midiMessages);
    engine.processOutput (channel, numSamples);

    const int numCopies = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int copy = 1; copy < numCopies; ++copy)
        buffer.copyFrom (copy, 0, buffer, 0, 0, numSamples);

    takeRecorder.pushBlock (buffer);
}

void ChordwellPluginAudioProcessor::processVoicesAndMidi (float* channel, int numSamples, const juce::MidiBuffer& hostMidi) noexcept
{
    static const juce::MidiBuffer none;
    const auto* source = blockMidiSource.load();
    const auto& ownMidi = source != nullptr ? source->getBlockMidi() : none;

    // The two buffers' events in time order (the host's first at equal positions).
    auto host = hostMidi.cbegin(), own = ownMidi.cbegin();
    int done = 0;

    while (host != hostMidi.cend() || own != ownMidi.cend())
    {
        const bool hostFirst = own == ownMidi.cend()
            || (host != hostMidi.cend() && (*host).samplePosition <= (*own).samplePosition);
        const auto event = hostFirst ? *host++ : *own++;
        const int at = juce::jlimit (done, numSamples, event.samplePosition);

        // The voices reach the event's sample with what was set before it.
        if (at > done)
            engine.processVoices (channel + done, at - done);
        done = at;

        handleMidiMessage (event.data, event.numBytes); // the bytes as they are: a copy of a long one would allocate
    }

    if (done < numSamples)
        engine.processVoices (channel + done, numSamples - done);
}

void ChordwellPluginAudioProcessor::handleMidiMessage (const juce::uint8* data, int numBytes) noexcept
{
    const auto heard = midiRouter.handle (data, numBytes, parameterVoices);
    if (! heard.counted)
        return;

    // Channel and value first, the controller after them: a reader that takes the
    // controller first finds this message's channel and value, or a later one's.
    status.lastMidiChannel = heard.channel;
    status.lastMidiValue = heard.value;
    status.lastMidiCc = heard.controller;
    status.midiActivity = true;

    if (heard.learned)
        status.mappingLearned = true;

    // The voices take what the message set from its own sample on.
    engine.setChord (params.chord());
}

void ChordwellPluginAudioProcessor::ParameterVoices::setInterval (int voice, int semitones) noexcept
{
    auto* parameter = processor.params.intervalParameters[(size_t) voice];
    if (parameter->get() != semitones)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) semitones));
}

//==============================================================================
int ChordwellPluginAudioProcessor::getNumPrograms()
{
    return (int) tuvo::presets::all.size();
}

const juce::String ChordwellPluginAudioProcessor::getProgramName (int index)
{
    return juce::isPositiveAndBelow (index, getNumPrograms()) ? juce::String (tuvo::presets::all[(size_t) index].name)
                                                              : juce::String();
}

void ChordwellPluginAudioProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumPrograms()))
        return;

    currentProgram = index;
    const auto& preset = tuvo::presets::all[(size_t) index];
    applySnapshot (preset.voices);
    params.dryWetParameter->setValueNotifyingHost (params.dryWetParameter->convertTo0to1 (preset.dryWet));
    params.hearMeParameter->setValueNotifyingHost (preset.hearMe ? 1.0f : 0.0f);

    // A VST3 host chooses the program from inside its parameter callback, where JUCE's
    // wrapper does not pass the values just set on to the host: they are told again once
    // that call is over.
    triggerAsyncUpdate();
}

void ChordwellPluginAudioProcessor::handleAsyncUpdate()
{
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

//==============================================================================
void ChordwellPluginAudioProcessor::applySnapshot (const tuvo::Snapshot& snapshot) noexcept
{
    for (size_t v = 0; v < snapshot.intervals.size(); ++v)
    {
        auto* interval = params.intervalParameters[v];
        if (interval->get() != snapshot.intervals[v])
            interval->setValueNotifyingHost (interval->convertTo0to1 ((float) snapshot.intervals[v]));

        auto* mute = params.muteParameters[v];
        if (mute->get() != snapshot.mutes[v])
            mute->setValueNotifyingHost (snapshot.mutes[v] ? 1.0f : 0.0f);
    }
}

//==============================================================================
void ChordwellPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    tuvo::state::write (apvts.copyState(), learnEngine.serialize(), destData);
}

float ChordwellPluginAudioProcessor::startValueOf (const juce::String& parameterID) const
{
    if (createdByStandalone && parameterID == tuvo::params::dryWet)
        return tuvo::params::standaloneDryWet;
    if (createdByStandalone && parameterID == tuvo::params::hearMe)
        return 1.0f;

    if (auto* parameter = apvts.getParameter (parameterID))
        return parameter->convertFrom0to1 (parameter->getDefaultValue());

    return 0.0f;
}

void ChordwellPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::StringArray ids;
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.add (ranged->getParameterID());

    // A parameter the state does not hold takes the value this processor starts with: a
    // state from before the harmony modes plays in Intervals mode, one from before
    // "Hear me" hears the player in the app.
    auto restored = tuvo::state::read (data, sizeInBytes, apvts.state.getType(), ids,
                                       [this] (const juce::String& id) { return startValueOf (id); });
    if (! restored)
        return;

    if (restored->mappingText)
    {
        // In the app, the shared file is the player's list: the saved state's copy counts
        // only when there is no list in the file. A plug-in shows its project's list.
        // Either way what this instance learned or deleted before is still stored, and the
        // state alone never rewrites the file.
        mappingStore.restoreList (*restored->mappingText, createdByStandalone);
    }

    apvts.replaceState (restored->parameters);
}
