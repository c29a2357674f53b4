// The plug-in state reader: what a host or the standalone holder hands to
// setStateInformation.
#include "FuzzInput.h"
#include "engine/PluginProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Made once and never destroyed: at exit JUCE's own statics are already gone, and
    // what they held cannot be torn down after them.
    static auto* runtime = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new ChordwellPluginAudioProcessor (juce::File {}, juce::File {});
    juce::ignoreUnused (runtime);

    processor.setStateInformation (data, (int) std::min<std::size_t> (size, 1 << 30));

    // Whatever was restored saves, restores and saves again to the same bytes.
    juce::MemoryBlock saved, again;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    processor.getStateInformation (again);
    if (saved != again)
        __builtin_trap();

    return 0;
}
