#include "PluginProcessor.h"

namespace
{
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
} // namespace

ChordwellPluginAudioProcessor::BusesProperties ChordwellPluginAudioProcessor::makeBusesProperties (bool standalone)
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::mono(), true)
        .withOutput ("Output", standalone ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono(), true);
}

ChordwellPluginAudioProcessor::ChordwellPluginAudioProcessor()
    : AudioProcessor (makeBusesProperties (runsAsStandalone())),
      apvts (*this, nullptr, "Parameters", tuvo::params::createLayout()),
      createdByStandalone (runsAsStandalone())
{
    if (createdByStandalone)
    {
        params.dryWetParameter->setValueNotifyingHost (0.5f);
        params.hearMeParameter->setValueNotifyingHost (1.0f);
    }
}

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

    const auto scratchSize = (size_t) std::max (samplesPerBlock, 4096);
    shifterInput.assign (scratchSize, 0.0f);
    shifterOutput.assign (scratchSize, 0.0f);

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
void ChordwellPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();

    if (numSamples < 1)
        return;

    inputGainSmoothed.setTargetValue (gainOf (params.inputGainValue));
    inputGainSmoothed.applyGain (buffer.getWritePointer (0), numSamples);

    status.currentBlockSize = numSamples;
    status.inputLevel.store (buffer.getMagnitude (0, 0, numSamples), std::memory_order_relaxed);

    outputGainSmoothed.setTargetValue (gainOf (params.outputGainValue));
    outputGainSmoothed.applyGain (buffer.getWritePointer (0), numSamples);

    status.outputLevel.store (buffer.getMagnitude (0, 0, numSamples), std::memory_order_relaxed);

    const int numCopies = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int channel = 1; channel < numCopies; ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);
}

//==============================================================================
void ChordwellPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ChordwellPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    const bool hasHearMe = tree.getChildWithProperty ("id", tuvo::params::hearMe).isValid();

    apvts.replaceState (tree);

    if (! hasHearMe && createdByStandalone)
        params.hearMeParameter->setValueNotifyingHost (1.0f);
}
