/*
 * Builds the parameter layout and, once the tree holds it, caches pointers to each parameter's raw
 * atomic value and typed object, then turns those atomics into the chord snapshot and the harmony
 * settings the engine reads. References must be built only after the tree was created from this
 * layout, since every lookup asserts that its ID is found.
 */
#include "Parameters.h"

#include "ParameterRanges.h"

namespace tuvo::params
{
namespace
{
constexpr std::array<const char*, numVoices> voiceLetters { "A", "B", "C", "D" };

std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const char* id)
{
    // The only lookups by string; jassert flags an ID missing from the tree in debug builds, while
    // release builds pass the null on.
    auto* value = state.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}

template <typename ParameterType>
ParameterType* typedParameter (juce::AudioProcessorValueTreeState& state, const char* id)
{
    // dynamic_cast yields null when the ID names a parameter of another type, which the assert
    // then flags.
    auto* parameter = dynamic_cast<ParameterType*> (state.getParameter (id));
    jassert (parameter != nullptr);
    return parameter;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { dryWet }, "Dry/Wet",
                                                             ranges::dryWet(), 0.0f));

    for (int v = 0; v < numVoices; ++v)
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { intervals[(size_t) v] },
                                                               juce::String ("Voice ") + voiceLetters[(size_t) v] + " Interval",
                                                               minInterval, maxInterval, 0));

    // Mutes default to on, so every voice starts silent until it is unmuted.
    for (int v = 0; v < numVoices; ++v)
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { mutes[(size_t) v] },
                                                                juce::String ("Mute Voice ") + voiceLetters[(size_t) v],
                                                                true));

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { inputGain }, "Input Volume",
                                                             ranges::gain(), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { outputGain }, "Output Volume",
                                                             ranges::gain(), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { hearMe }, "Hear My Instrument", false));

    // Each choice defaults to index 0: Intervals, key C, scale Major.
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

Snapshot References::chord() const noexcept
{
    Snapshot chord;
    for (size_t v = 0; v < (size_t) numVoices; ++v)
    {
        // Rounding then clamping keeps the int8 inside the interval range whatever float the
        // atomic holds; a raw 2.5 rounds to 3.
        chord.intervals[v] = (std::int8_t) std::clamp (roundInterval (intervalValues[v]->load()), minInterval, maxInterval);
        chord.mutes[v] = isOn (muteValues[v]->load());
    }
    return chord;
}

HarmonySettings References::settings() const noexcept
{
    HarmonySettings s;
    s.chord = chord();
    s.dryWetPercent = dryWetValue->load();
    s.hearMe = isOn (hearMeValue->load());
    s.inputGainDb = inputGainValue->load();
    s.outputGainDb = outputGainValue->load();
    // choiceIndex clamps to 0..1, so a raw 1.6 rounds to 2, clamps to 1 and selects Scale; every
    // other index selects intervals.
    s.mode = choiceIndex (harmonyModeValue->load(), harmonyModeNames.size()) == 1 ? HarmonyMode::scale : HarmonyMode::intervals;
    s.key = choiceIndex (keyValue->load(), 12);
    // The cast depends on scaleNames following scale::Kind's order; the clamp keeps the index
    // below scale::numKinds.
    s.scale = (scale::Kind) choiceIndex (scaleValue->load(), scale::numKinds);
    return s;
}
} // namespace tuvo::params
