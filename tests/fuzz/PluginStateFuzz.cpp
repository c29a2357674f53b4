// The plug-in state reader: what a host or the standalone holder hands to
// setStateInformation.
#include "FuzzInput.h"
#include "engine/PluginProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static juce::ScopedJuceInitialiser_GUI runtime;
    static ChordwellPluginAudioProcessor processor (juce::File {}, juce::File {});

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
