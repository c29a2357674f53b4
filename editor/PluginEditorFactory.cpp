#include "PluginEditor.h"

// The processor's editor lives with the editor code, so the engine never includes it.
juce::AudioProcessorEditor* ChordwellPluginAudioProcessor::createEditor()
{
    return new ChordwellPluginAudioProcessorEditor (*this);
}
