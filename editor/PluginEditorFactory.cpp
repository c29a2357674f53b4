#include "engine/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The processor's editor lives with the editor code, so the engine never includes it.
juce::AudioProcessorEditor* ChordwellPluginAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
