// The plug-in state reader: what a host or the standalone holder hands to
// setStateInformation.
#include "FuzzInput.h"
#include "engine/PluginProcessor.h"

#include <cstdlib>

namespace
{
juce::ScopedJuceInitialiser_GUI* runtime = nullptr;
ChordwellPluginAudioProcessor* processor = nullptr;

/** Made on the first input; torn down by an exit handler registered after them, so
    before the statics they made (JUCE's leak counters among them) go. */
void tearDown()
{
    delete processor;
    delete runtime;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (processor == nullptr)
    {
        runtime = new juce::ScopedJuceInitialiser_GUI();
        processor = new ChordwellPluginAudioProcessor (juce::File {}, juce::File {});
        std::atexit (tearDown);
    }

    processor->setStateInformation (data, (int) std::min<std::size_t> (size, 1 << 30));

    // Whatever was restored saves, restores and saves again to the same bytes.
    juce::MemoryBlock saved, again;
    processor->getStateInformation (saved);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    processor->getStateInformation (again);
    if (saved != again)
        __builtin_trap();

    return 0;
}
