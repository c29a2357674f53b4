#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tuvo::test
{
/** Makes processors constructed in its lifetime believe they were created by the given
    wrapper (the standalone holder records this before it constructs the processor). */
class ScopedWrapperType final
{
public:
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type) noexcept
        : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    }

    ~ScopedWrapperType() noexcept { juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous; }

    ScopedWrapperType (const ScopedWrapperType&) = delete;
    ScopedWrapperType& operator= (const ScopedWrapperType&) = delete;

private:
    juce::AudioProcessor::WrapperType previous;
};

/** Sets a parameter to a value in its own units (semitones, dB, percent, 0/1). */
inline void setParameter (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace tuvo::test
