#include "Parameters.h"

namespace tuvo::params
{
namespace
{
constexpr std::array<const char*, numVoices> voiceLetters { "A", "B", "C", "D" };

std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const char* id)
{
    auto* value = state.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}

template <typename ParameterType>
ParameterType* typedParameter (juce::AudioProcessorValueTreeState& state, const char* id)
{
    auto* parameter = dynamic_cast<ParameterType*> (state.getParameter (id));
    jassert (parameter != nullptr);
    return parameter;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { dryWet }, "Dry/Wet",
                                                             juce::NormalisableRange<float> (0.0f, 100.0f, 0.01f), 0.0f));

    for (int v = 0; v < numVoices; ++v)
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { intervals[(size_t) v] },
                                                               juce::String ("Voice ") + voiceLetters[(size_t) v] + " Interval",
                                                               minInterval, maxInterval, 0));

    for (int v = 0; v < numVoices; ++v)
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { mutes[(size_t) v] },
                                                                juce::String ("Mute Voice ") + voiceLetters[(size_t) v],
                                                                true));

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { inputGain }, "Input Volume",
                                                             juce::NormalisableRange<float> (-24.0f, 12.0f, 0.1f), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { outputGain }, "Output Volume",
                                                             juce::NormalisableRange<float> (-24.0f, 12.0f, 0.1f), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { hearMe }, "Hear My Instrument", false));

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { harmonyMode }, "Harmony Mode",
                                                              harmonyModeNames, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { key }, "Key", keyNames, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { scale }, "Scale", scaleNames, 0));

    return layout;
}

References::References (juce::AudioProcessorValueTreeState& state)
    : dryWetValue (rawValue (state, dryWet)),
      inputGainValue (rawValue (state, inputGain)),
      outputGainValue (rawValue (state, outputGain)),
      hearMeValue (rawValue (state, hearMe)),
      harmonyModeValue (rawValue (state, harmonyMode)),
      keyValue (rawValue (state, key)),
      scaleValue (rawValue (state, scale)),
      dryWetParameter (state.getParameter (dryWet)),
      hearMeParameter (state.getParameter (hearMe))
{
    for (size_t v = 0; v < (size_t) numVoices; ++v)
    {
        intervalValues[v] = rawValue (state, intervals[v]);
        muteValues[v] = rawValue (state, mutes[v]);
        intervalParameters[v] = typedParameter<juce::AudioParameterInt> (state, intervals[v]);
        muteParameters[v] = typedParameter<juce::AudioParameterBool> (state, mutes[v]);
    }
}
} // namespace tuvo::params
