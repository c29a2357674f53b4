#pragma once

#include "engine/learn/Mapping.h"
#include "engine/pitch/HarmonyScale.h"

namespace tuvo
{
/** How the voices' intervals are read: as semitones, or as steps of a scale from the
    input's note. */
enum class HarmonyMode
{
    intervals,
    scale
};

/*  Everything that steers the harmony engine, in plain units. The processor fills it from
    its parameters at every block; the renderer from its command line.
*/
struct HarmonySettings
{
    /** The four voices' intervals and mutes. */
    Snapshot chord;
    /** The mix of dry and voices, 0..100 %, on an equal-power curve. */
    float dryWetPercent = 0.0f;
    /** The dry signal at full level whatever the mix. */
    bool hearMe = false;
    /** Gains before and after everything, in dB (-100 and below is silence). */
    float inputGainDb = 0.0f;
    float outputGainDb = 0.0f;

    HarmonyMode mode = HarmonyMode::intervals;
    int key = 0; // 0 = C .. 11 = B
    scale::Kind scale = scale::Kind::major;

    /** Something shows the input's note (an open window): the pitch tracker then runs in
        Intervals mode too. In Scale mode it always runs. */
    bool showInputNote = false;
};

/** A new chord from a sample of a block on (a recalled chord, a voice moved by MIDI). */
struct ChordChange
{
    int sample = 0;
    Snapshot chord;
};
} // namespace tuvo
