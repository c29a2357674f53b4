#pragma once

#include "learn/MidiLearnEngine.h"

#include <array>

/*  The chords Chordwell comes with, offered to hosts as its programs (LV2 presets, VST3
    programs): each sets the four voices and the mix, never the learned chords. The
    first is the plug-in as it starts: every voice at unison and muted, Dry/Wet 0 %,
    "Hear me" off.
*/
namespace tuvo::presets
{
struct FactoryPreset
{
    const char* name;
    MidiLearnEngine::Snapshot voices;
    float dryWet; // percent
    bool hearMe;
};

/** Voices A..D at the intervals, the first `sounding` of them unmuted. */
constexpr MidiLearnEngine::Snapshot chord (std::array<std::int8_t, params::numVoices> intervals, int sounding)
{
    MidiLearnEngine::Snapshot s;
    s.intervals = intervals;
    for (int v = 0; v < params::numVoices; ++v)
        s.mutes[(size_t) v] = v >= sounding;
    return s;
}

inline constexpr std::array<FactoryPreset, 9> all { {
    { "Default", chord ({ 0, 0, 0, 0 }, 0), 0.0f, false },
    { "Major triad", chord ({ 4, 7, 0, 0 }, 2), 50.0f, true },
    { "Minor triad", chord ({ 3, 7, 0, 0 }, 2), 50.0f, true },
    { "Octave up", chord ({ 12, 0, 0, 0 }, 1), 50.0f, true },
    { "Octave down", chord ({ -12, 0, 0, 0 }, 1), 50.0f, true },
    { "Fifth and octave", chord ({ 7, 12, 0, 0 }, 2), 50.0f, true },
    { "Thirds around", chord ({ 4, -3, 0, 0 }, 2), 50.0f, true },
    { "Power chord", chord ({ 7, -12, 0, 0 }, 2), 50.0f, true },
    { "Full major", chord ({ 4, 7, 12, -12 }, 4), 50.0f, true },
} };
} // namespace tuvo::presets
