#pragma once

#include "engine/PluginProcessor.h"

#include <vector>

namespace tuvo::test
{
/** A MIDI message at a sample position of the whole run. */
struct TimedMidi
{
    int sample;
    juce::MidiMessage message;
};

/** A prepared processor fed in fixed-size blocks, as a host would. */
class ProcessorHarness final
{
public:
    explicit ProcessorHarness (double sampleRate = 48000.0, int blockSize = 128, juce::File mappingFile = {},
                               juce::File takesFolder = tuvo::platform::takesFolder(),
                               tuvo::UpdateEndpoints updateEndpoints = tuvo::UpdateEndpoints::release());

    /** Runs the input through processBlock in blocks, delivering each event in the block
        that holds its sample; returns channel 0 of the output. */
    std::vector<float> run (const std::vector<float>& input, const std::vector<TimedMidi>& events = {});

    /** One block of silence carrying the messages (all at sample 0). */
    void sendMidi (const std::vector<juce::MidiMessage>& messages);

    /** Sets a parameter in its own units. */
    void set (const char* id, float value);
    /** A parameter's raw value in its own units. */
    float get (const char* id) const;

    ChordwellPluginAudioProcessor processor;
    const double sampleRate;
    int blockSize;
    int outputChannels = 1;

    /** The last block's buffer, all channels. */
    juce::AudioBuffer<float> lastBuffer;
};
} // namespace tuvo::test
