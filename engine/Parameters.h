#pragma once

#include "Voices.h"
#include "harmony/HarmonySettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

/*  The processor's fifteen parameters: their IDs, their layout, and the references the
    engine keeps so that nothing looks a parameter up by its string after construction.
*/
namespace tuvo::params
{
inline constexpr const char* dryWet = "DRYWET";
inline constexpr const char* inputGain = "INPUT_GAIN";
inline constexpr const char* outputGain = "OUTPUT_GAIN";
inline constexpr const char* hearMe = "HEAR_ME";
/** How the intervals are read: as semitones (0, "Intervals") or as steps of the scale
    of "KEY" and "SCALE" from the input's note (1, "Scale"). */
inline constexpr const char* harmonyMode = "HARMONY_MODE";
inline constexpr const char* key = "KEY";
inline constexpr const char* scale = "SCALE";
/** Voices A to D. */
inline constexpr int numVoices = voices::count;
inline constexpr std::array<const char*, numVoices> intervals { "INTERVAL_A", "INTERVAL_B", "INTERVAL_C", "INTERVAL_D" };
inline constexpr std::array<const char*, numVoices> mutes { "MUTE_A", "MUTE_B", "MUTE_C", "MUTE_D" };

/** "DRYWET" of a processor created by the standalone app, in percent (a plug-in starts
    at the layout's 0). */
inline constexpr float standaloneDryWet = 50.0f;

inline constexpr int minInterval = voices::minInterval;
inline constexpr int maxInterval = voices::maxInterval;

/** The choices of "HARMONY_MODE", "KEY" (0 = C .. 11 = B) and "SCALE" (in the order of
    scale::Kind). */
inline const juce::StringArray harmonyModeNames { "Intervals", "Scale" };
inline const juce::StringArray keyNames { "C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
inline const juce::StringArray scaleNames { "Major", "Natural Minor", "Harmonic Minor", "Dorian",
                                            "Mixolydian", "Major Pentatonic", "Minor Pentatonic" };

/** The layout, in the order the parameters are added: "DRYWET", the four intervals,
    the four mutes, the two gains, "HEAR_ME", then "HARMONY_MODE", "KEY", "SCALE" (last, so
    that the older parameters keep their places in a host). */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

/** A raw interval value rounded to whole semitones, halves away from zero. */
inline int roundInterval (float rawValue) noexcept { return (int) std::lround (rawValue); }

/** A raw switch value read as on or off. */
inline bool isOn (float rawValue) noexcept { return rawValue > 0.5f; }

/** A raw choice value read as its index, within 0 .. count - 1. */
inline int choiceIndex (float rawValue, int count) noexcept
{
    return std::clamp ((int) std::lround (rawValue), 0, count - 1);
}

/** Typed parameters and their raw value atomics, looked up once from the tree.
    The atomics may be read on any thread. */
struct References
{
    explicit References (juce::AudioProcessorValueTreeState& state);

    /** The voices' intervals and mutes now. */
    Snapshot chord() const noexcept;
    /** Every value as the harmony engine takes it (the chord included; showInputNote is
        not a parameter and stays false). */
    HarmonySettings settings() const noexcept;

    std::atomic<float>* dryWetValue = nullptr;
    std::atomic<float>* inputGainValue = nullptr;
    std::atomic<float>* outputGainValue = nullptr;
    std::atomic<float>* hearMeValue = nullptr;
    std::atomic<float>* harmonyModeValue = nullptr;
    std::atomic<float>* keyValue = nullptr;
    std::atomic<float>* scaleValue = nullptr;
    std::array<std::atomic<float>*, numVoices> intervalValues {};
    std::array<std::atomic<float>*, numVoices> muteValues {};

    juce::RangedAudioParameter* dryWetParameter = nullptr;
    juce::RangedAudioParameter* hearMeParameter = nullptr;
    std::array<juce::AudioParameterInt*, numVoices> intervalParameters {};
    std::array<juce::AudioParameterBool*, numVoices> muteParameters {};
};
} // namespace tuvo::params
