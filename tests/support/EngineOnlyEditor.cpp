#include "engine/PluginProcessor.h"

// Engine tests link no editor code; the processor's editor factory lives with the
// editor, so engine-only binaries get this one, which opens no editor.
juce::AudioProcessorEditor* ChordwellPluginAudioProcessor::createEditor()
{
    return nullptr;
}
