#include "PluginEditorFactory.h"

#include "PluginEditor.h"

namespace tuvo::ui
{
void installEditorFactory()
{
    ChordwellPluginAudioProcessor::setEditorFactory ([] (ChordwellPluginAudioProcessor& processor) -> juce::AudioProcessorEditor* {
        return new ChordwellPluginAudioProcessorEditor (processor);
    });
}
} // namespace tuvo::ui
