#include "editor/PluginEditorFactory.h"
#include "engine/PluginProcessor.h"

// JUCE's plug-in wrappers (standalone, VST3, LV2) create the processor through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    tuvo::ui::installEditorFactory();
    return new ChordwellPluginAudioProcessor();
}
