/*
 * Installs the network fetch for update checks and a factory that makes one new Chordwell editor
 * for each processor.
 */
#include "PluginEditorFactory.h"

#include "PluginEditor.h"

namespace tuvo::ui
{
void installEditorFactory()
{
    tuvo::UpdateChecker::setFetch (update::fetch);
    ChordwellPluginAudioProcessor::setEditorFactory ([] (ChordwellPluginAudioProcessor& processor) -> juce::AudioProcessorEditor* {
        return new ChordwellPluginAudioProcessorEditor (processor);
    });
}
} // namespace tuvo::ui
