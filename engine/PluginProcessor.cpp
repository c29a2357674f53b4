#include "PluginProcessor.h"

#include "FactoryPresets.h"
#include "SafeXml.h"
#include "SampleGuards.h"
#include "pitch/HarmonyScale.h"

#include <array>
#include <cmath>
#include <cstring>

namespace
{
using Snapshot = tuvo::MidiLearnEngine::Snapshot;
using Trigger = tuvo::MidiLearnEngine::Trigger;

constexpr float halfPi = 1.5707964f;
constexpr int firstIntervalController = 11;
constexpr int lastIntervalController = 14;

bool runsAsStandalone()
{
    // The standalone holder records the wrapper type before it constructs the
    // processor; AudioProcessor::wrapperType is only set after construction.
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
}

float gainOf (const std::atomic<float>* decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels->load());
}

/** Control-change value to interval: 0..40 give -24, 64 unison, 88..127 give +24. */
int intervalForControllerValue (int value) noexcept
{
    return value < 40 ? -24 : std::min (value, 88) - 64;
}

float peakOf (const float* samples, int numSamples) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    return std::max (-range.getStart(), range.getEnd());
}

/** 2^(semitones / 12) for -24..24, computed when the program loads. */
const std::array<double, 49> intervalRatios = [] {
    std::array<double, 49> ratios {};
    for (int s = -24; s <= 24; ++s)
        ratios[(size_t) (s + 24)] = std::pow (2.0, s / 12.0);
    return ratios;
}();

double ratioForInterval (int semitones) noexcept
{
    return intervalRatios[(size_t) (semitones + 24)];
}

/** The XML of a state block in the form copyXmlToBinary writes (magic, length, text),
    or null when the block is not one, or its text is not plain XML within the limits
    (deep nesting would overflow the parser's stack). */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return nullptr;

    // The text ends at the length given, or at a NUL byte before it, as JUCE reads it.
    const auto* text = static_cast<const char*> (data) + 8;
    return tuvo::xml::parseSafely (text, ::strnlen (text, (std::size_t) std::min (sizeInBytes - 8, length)));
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
    status.currentSampleRate = sampleRate;
    status.currentBlockSize = samplesPerBlock;

    inputGainSmoothed.reset (sampleRate, 0.03);
    outputGainSmoothed.reset (sampleRate, 0.03);
    inputGainSmoothed.setCurrentAndTargetValue (gainOf (params.inputGainValue));
    outputGainSmoothed.setCurrentAndTargetValue (gainOf (params.outputGainValue));

    shifters.clear();
    for (int v = 0; v < tuvo::params::numVoices; ++v)
    {
        auto shifter = std::make_unique<tuvo::DelayLineShifter>();
        shifter->prepare (sampleRate);
        shifters.push_back (std::move (shifter));
    }

    tracker.prepare (sampleRate);
    noteFollower.reset();
    hopsFollowed = 0;
    status.inputNote = -1;

    const auto scratchSize = (size_t) std::max (samplesPerBlock, 4096);
    shifterInput.assign (scratchSize, 0.0f);
    shifterOutput.assign (scratchSize, 0.0f);
    dry.assign (scratchSize, 0.0f);
    wet.assign (scratchSize, 0.0f);

    const int latency = shifters.front()->getLatencySamples();
    setLatencySamples (latency);

    if (sampleRate > 0.0)
        status.currentLatencyMs = latency / sampleRate * 1000.0;

    dryDelayLength = latency;
    dryDelayLine.assign ((size_t) std::max (latency, 1), 0.0f);
    dryDelayPos = 0;
    wetFade = 1.0f;

    status.bypassed = false;
}

void ChordwellPluginAudioProcessor::releaseResources()
{
    shifters.clear();
    shifterInput.clear();
    shifterOutput.clear();
}

//==============================================================================
void ChordwellPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const int numSamples = buffer.getNumSamples();

    if (numSamples < 1)
        return;

    keyboardState.processNextMidiBuffer (midiMessages, 0, numSamples, true);

    // A non-finite input sample is silence; a gain that pushes a finite one past the
    // float range leaves it at the largest float.
    float* const channel = buffer.getWritePointer (0);
    tuvo::guards::silenceNonFinite (channel, numSamples);
    inputGainSmoothed.setTargetValue (gainOf (params.inputGainValue));
    inputGainSmoothed.applyGain (channel, numSamples);
    tuvo::guards::saturate (channel, numSamples);

    {
        const juce::ScopedNoDenormals noDenormals;

        status.currentBlockSize = numSamples;
        status.inputLevel.store (buffer.getMagnitude (0, 0, numSamples), std::memory_order_relaxed);

        processVoicesAndMidi (channel, numSamples, midiMessages);
    }

    outputGainSmoothed.setTargetValue (gainOf (params.outputGainValue));
    outputGainSmoothed.applyGain (channel, numSamples);
    tuvo::guards::makeSafeForOutput (channel, numSamples);

    status.outputLevel.store (buffer.getMagnitude (0, 0, numSamples), std::memory_order_relaxed);

    const int numCopies = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int copy = 1; copy < numCopies; ++copy)
        buffer.copyFrom (copy, 0, buffer, 0, 0, numSamples);

    takeRecorder.pushBlock (buffer);
}

void ChordwellPluginAudioProcessor::processVoicesAndMidi (float* channel, int numSamples, const juce::MidiBuffer& hostMidi) noexcept
{
    const bool voicesReady = (int) shifters.size() >= tuvo::params::numVoices;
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
        if (voicesReady && at > done)
            processVoices (channel + done, at - done);
        done = at;

        handleMidiMessage (event.getMessage());
    }

    if (voicesReady && done < numSamples)
        processVoices (channel + done, numSamples - done);
}

void ChordwellPluginAudioProcessor::handleMidiMessage (const juce::MidiMessage& message) noexcept
{
    if (message.isNoteOn (false))
    {
        const int channel = message.getChannel();
        const int velocity = message.getVelocity();

        // Channel and value first, the controller after them: a reader that takes the
        // controller first finds this message's channel and value, or a later one's.
        status.lastMidiChannel = channel;
        status.lastMidiValue = velocity;
        status.lastMidiCc = -1;
        status.midiActivity = true;

        const Trigger trigger { Trigger::note, (std::uint8_t) channel, (std::uint8_t) message.getNoteNumber() };
        const auto result = learnEngine.handleTrigger (trigger, captureCurrentSnapshot());

        if (result.learned)
            status.mappingLearned = true;
        if (result.recall)
            applySnapshot (result.snapshot);
    }
    else if (message.isController())
    {
        handleControlChange (message.getChannel(), message.getControllerNumber(), message.getControllerValue());
    }
}

void ChordwellPluginAudioProcessor::handleControlChange (int channel, int controller, int value) noexcept
{
    status.lastMidiChannel = channel;
    status.lastMidiValue = value;
    status.lastMidiCc = controller; // last of the three, as for a note
    status.midiActivity = true;

    const auto current = captureCurrentSnapshot();
    const Trigger trigger { Trigger::controlChange, (std::uint8_t) channel, (std::uint8_t) controller };
    tuvo::MidiLearnEngine::HandleResult result { false, false, true, {} };

    if (learnEngine.isArmed())
    {
        // A knob turned back to 0 is not a press: it is never learned.
        if (value != 0)
            result = learnEngine.handleTrigger (trigger, current);
    }
    else if (const auto mapped = learnEngine.findMapping (trigger))
    {
        result.liveControl = false;

        if (value != 0)
        {
            result.recall = true;
            result.snapshot = *mapped;
        }
    }

    if (result.learned)
        status.mappingLearned = true;
    if (result.recall)
        applySnapshot (result.snapshot);

    if (result.liveControl && controller >= firstIntervalController && controller <= lastIntervalController)
    {
        auto* parameter = params.intervalParameters[(size_t) (controller - firstIntervalController)];
        const int interval = intervalForControllerValue (value);

        if (parameter->get() != interval)
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) interval));
    }
}

void ChordwellPluginAudioProcessor::delayDry (const float* input, float* output, int numSamples) noexcept
{
    if (dryDelayLength <= 0)
    {
        std::copy (input, input + numSamples, output);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        output[i] = dryDelayLine[(size_t) dryDelayPos];
        dryDelayLine[(size_t) dryDelayPos] = input[i];

        if (++dryDelayPos >= dryDelayLength)
            dryDelayPos = 0;
    }
}

void ChordwellPluginAudioProcessor::processVoices (float* channel, int numSamples) noexcept
{
    // A block longer than the prepared size (from a host that did not announce it) is
    // processed in pieces of that size: the scratch buffers never grow here.
    const int room = (int) std::min ({ shifterInput.size(), shifterOutput.size(), dry.size(), wet.size() });
    if (room < 1)
        return;

    // In Scale mode the voices follow the input's note hop by hop: the pieces end where
    // the tracker's hops do, so that each note steers the voices from its own sample on,
    // whatever the block size. In Intervals mode the note is only shown.
    const bool hopByHop = followsScale();

    while (numSamples > 0)
    {
        const int piece = std::min (hopByHop ? std::min (room, tracker.samplesToNextHop()) : room, numSamples);
        tracker.process (channel, piece);
        processVoicePiece (channel, piece);
        followInputNote(); // a note heard at the piece's end steers the voices from there on
        channel += piece;
        numSamples -= piece;
    }
}

bool ChordwellPluginAudioProcessor::followsScale() const noexcept
{
    return tuvo::params::choiceIndex (params.harmonyModeValue->load(), tuvo::params::harmonyModeNames.size()) == 1;
}

void ChordwellPluginAudioProcessor::followInputNote() noexcept
{
    if (tracker.getHopCount() == hopsFollowed)
        return;

    hopsFollowed = tracker.getHopCount();
    noteFollower.update (tracker.getEstimate());
    status.inputCents.store (noteFollower.getCents(), std::memory_order_relaxed);
    status.inputNote.store (noteFollower.getHeardNote(), std::memory_order_relaxed);
}

std::array<int, tuvo::params::numVoices>
ChordwellPluginAudioProcessor::voiceShifts (const std::array<int, tuvo::params::numVoices>& intervals) const noexcept
{
    std::array<int, tuvo::params::numVoices> shifts = intervals;
    if (! followsScale())
        return shifts;

    const int key = tuvo::params::choiceIndex (params.keyValue->load(), 12);
    const auto kind = (tuvo::scale::Kind) tuvo::params::choiceIndex (params.scaleValue->load(), tuvo::scale::numKinds);

    for (size_t v = 0; v < shifts.size(); ++v)
        shifts[v] = tuvo::scale::scaleShift (noteFollower.getHeldNote(), intervals[v], key, kind);
    return shifts;
}

void ChordwellPluginAudioProcessor::processVoicePiece (float* channel, int numSamples) noexcept
{
    std::array<int, tuvo::params::numVoices> intervals {};
    std::array<bool, tuvo::params::numVoices> muted {};
    bool allZero = true, allMuted = true;

    for (size_t v = 0; v < intervals.size(); ++v)
    {
        intervals[v] = std::clamp (tuvo::params::roundInterval (params.intervalValues[v]->load()),
                                   tuvo::params::minInterval, tuvo::params::maxInterval);
        muted[v] = tuvo::params::isOn (params.muteValues[v]->load());
        allZero = allZero && intervals[v] == 0;
        allMuted = allMuted && muted[v];
    }

    const auto shifts = voiceShifts (intervals);
    for (size_t v = 0; v < shifts.size(); ++v)
        status.voiceShifts[v].store (shifts[v], std::memory_order_relaxed);

    const bool bypass = allZero || allMuted;
    status.bypassed = bypass;

    const double sampleRate = status.currentSampleRate.load();
    const float fadeStep = sampleRate > 0.0 ? (float) (1.0 / (sampleRate * 0.01)) : 0.01f;

    if (! bypass && wasBypassed)
        warmupSamplesLeft = dryDelayLength;

    const float fadeTarget = (! bypass && warmupSamplesLeft <= 0) ? 1.0f : 0.0f;

    delayDry (channel, dry.data(), numSamples);

    if (bypass && wetFade <= 0.0f)
    {
        if (! wasBypassed)
        {
            for (auto& shifter : shifters)
                shifter->reset();
            wasBypassed = true;
        }

        std::copy (dry.begin(), dry.begin() + numSamples, channel);

        for (auto& level : status.voiceLevels)
            level.store (0.0f, std::memory_order_relaxed);

        return;
    }

    wasBypassed = false;
    if (warmupSamplesLeft > 0)
        warmupSamplesLeft = std::max (0, warmupSamplesLeft - numSamples);

    std::copy (channel, channel + numSamples, shifterInput.begin());
    std::fill (wet.begin(), wet.begin() + numSamples, 0.0f);
    int active = 0;

    for (size_t v = 0; v < shifters.size(); ++v)
    {
        shifters[v]->setTargetRatio (ratioForInterval (shifts[v]));
        shifters[v]->process (shifterInput.data(), shifterOutput.data(), numSamples);
        status.voiceLevels[v].store (peakOf (shifterOutput.data(), numSamples), std::memory_order_relaxed);

        if (! muted[v])
        {
            juce::FloatVectorOperations::add (wet.data(), shifterOutput.data(), numSamples);
            ++active;
        }
    }

    const float mix = params.dryWetValue->load() / 100.0f;
    const float dryGain = tuvo::params::isOn (params.hearMeValue->load()) ? 1.0f : std::cos (mix * halfPi);
    const float wetGain = active > 0 ? std::sin (mix * halfPi) / (float) active : 0.0f;

    const auto mixSample = [&] (int i, float fade) noexcept {
        const float d = tuvo::guards::withinMixRange (dry[(size_t) i]);
        const float w = tuvo::guards::withinMixRange (wet[(size_t) i]);
        const float y = d * (1.0f - fade) + fade * (dryGain * d + wetGain * w);
        channel[i] = std::clamp (y, -1.0f, 1.0f);
    };

    int i = 0;
    for (; i < numSamples && wetFade != fadeTarget; ++i)
    {
        wetFade = wetFade < fadeTarget ? std::min (wetFade + fadeStep, fadeTarget)
                                       : std::max (wetFade - fadeStep, fadeTarget);
        mixSample (i, wetFade);
    }

    // Once the fade has arrived it stays put for the rest of the block.
    for (const float fade = wetFade; i < numSamples; ++i)
        mixSample (i, fade);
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
tuvo::MidiLearnEngine::Snapshot ChordwellPluginAudioProcessor::captureCurrentSnapshot() const noexcept
{
    Snapshot snapshot;

    for (size_t v = 0; v < snapshot.intervals.size(); ++v)
    {
        snapshot.intervals[v] = (std::int8_t) tuvo::params::roundInterval (params.intervalValues[v]->load());
        snapshot.mutes[v] = tuvo::params::isOn (params.muteValues[v]->load());
    }

    return snapshot;
}

void ChordwellPluginAudioProcessor::applySnapshot (const Snapshot& snapshot) noexcept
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
    auto state = apvts.copyState();
    state.setProperty ("midiLearnTable", juce::String (learnEngine.serialize()), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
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

namespace
{
/** A state holds elements and attributes only: text between its elements, which a value
    tree cannot hold, is dropped. (The XML was checked to nest no deeper than 64.) */
void dropTextElements (juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        dropTextElements (*child);
}
} // namespace

void ChordwellPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    dropTextElements (*xml);
    auto tree = juce::ValueTree::fromXml (*xml);

    // A value that is not a finite number would reach the audio as NaN: it takes the
    // value this processor starts with. Finite values out of range are clamped by the
    // parameters themselves.
    for (auto child : tree)
    {
        if (! std::isfinite ((double) child.getProperty ("value")))
        {
            const auto id = child.getProperty ("id").toString();
            child.setProperty ("value", startValueOf (id), nullptr);
        }
    }

    if (tree.hasProperty ("midiLearnTable"))
    {
        // In the app, the shared file is the player's list: the saved state's copy counts
        // only when there is no list in the file. A plug-in shows its project's list.
        // Either way what this instance learned or deleted before is still stored, and the
        // state alone never rewrites the file.
        mappingStore.restoreList (tree.getProperty ("midiLearnTable").toString().toStdString(), createdByStandalone);
        tree.removeProperty ("midiLearnTable", nullptr);
    }

    // A parameter the state does not hold (a state saved before it existed) takes the
    // value this processor starts with: a state from before the harmony modes plays in
    // Intervals mode, one from before "Hear me" hears the player in the app.
    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto& id = ranged->getParameterID();
            if (! tree.getChildWithProperty ("id", id).isValid())
                tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", startValueOf (id) } }), nullptr);
        }
    }

    apvts.replaceState (tree);
}
