#pragma once

#include <juce_core/juce_core.h>

/*  The ranges and steps of the processor's continuous parameters, shared with the
    renderer, which sets the harmony engine as the parameters would.
*/
namespace tuvo::params::ranges
{
/** "DRYWET", in percent. */
inline juce::NormalisableRange<float> dryWet() { return { 0.0f, 100.0f, 0.01f }; }
/** "INPUT_GAIN" and "OUTPUT_GAIN", in dB. */
inline juce::NormalisableRange<float> gain() { return { -24.0f, 12.0f, 0.1f }; }

/** The value a parameter of the range reads once set to `value` from outside: snapped to
    its step and clamped, the way its host and its value tree take it. */
inline float heldValue (const juce::NormalisableRange<float>& range, float value)
{
    const auto to0to1 = [&] (float v) { return range.convertTo0to1 (range.snapToLegalValue (v)); };
    const auto from0to1 = [&] (float v) { return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v))); };

    const float set = from0to1 (to0to1 (value)); // what the parameter holds
    return from0to1 (to0to1 (set));              // what its value tree reads of it
}
} // namespace tuvo::params::ranges
