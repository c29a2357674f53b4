#include "engine/pitch/HarmonyScale.h"

#include <gtest/gtest.h>

namespace tuvo
{
namespace
{
using scale::Kind;

TEST (HarmonyScale, IntervalsReadAsScaleSteps)
{
    const struct
    {
        int semitones, steps;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 2 }, { 4, 2 }, { 5, 3 }, { 6, 4 }, { 7, 4 }, { 8, 5 }, { 9, 5 }, { 10, 6 }, { 11, 6 }, { 12, 7 }, { 14, 8 }, { 16, 9 }, { 19, 11 }, { 24, 14 }, { -4, -2 }, { -12, -7 }, { -24, -14 } };
    for (const auto& c : cases)
        EXPECT_EQ (scale::diatonicSteps (c.semitones), c.steps) << c.semitones;

    // Five notes to the octave: a third is one step, a fifth three, an octave five.
    EXPECT_EQ (scale::stepsInScale (4, 5), 1);
    EXPECT_EQ (scale::stepsInScale (7, 5), 3);
    EXPECT_EQ (scale::stepsInScale (12, 5), 5);
    EXPECT_EQ (scale::stepsInScale (-12, 5), -5);
}

TEST (HarmonyScale, AThirdAboveAMelodyStaysInKey)
{
    const struct
    {
        const char* label;
        int key;
        Kind kind;
        int interval;
        std::vector<int> melody, harmony;
    } cases[] = {
        // C major, a third above: E F G A B C D E over C D E F G A B C.
        { "C major +4", 0, Kind::major, 4, { 60, 62, 64, 65, 67, 69, 71, 72 }, { 64, 65, 67, 69, 71, 72, 74, 76 } },
        // The same voice set to +3 sings the same notes: both are a third.
        { "C major +3", 0, Kind::major, 3, { 60, 62, 64 }, { 64, 65, 67 } },
        // A natural minor, a fifth above.
        { "A minor +7", 9, Kind::naturalMinor, 7, { 57, 59, 60, 62, 64, 65, 67, 69 }, { 64, 65, 67, 69, 71, 72, 74, 76 } },
        // A harmonic minor, a third below: the raised seventh (G#) is the scale's.
        { "A harmonic minor -4", 9, Kind::harmonicMinor, -4, { 69, 71, 72 }, { 65, 68, 69 } },
        // D dorian and G mixolydian, a third above.
        { "D dorian +4", 2, Kind::dorian, 4, { 62, 64, 65, 71 }, { 65, 67, 69, 74 } },
        { "G mixolydian +4", 7, Kind::mixolydian, 4, { 67, 71, 72 }, { 71, 74, 76 } },
        // C major pentatonic (C D E G A), a third above: the next scale note.
        { "C major pentatonic +4", 0, Kind::majorPentatonic, 4, { 60, 62, 64, 67, 69, 72 }, { 62, 64, 67, 69, 72, 74 } },
        // A minor pentatonic (A C D E G), a fifth above: three notes on.
        { "A minor pentatonic +7", 9, Kind::minorPentatonic, 7, { 57, 60, 62, 64, 67 }, { 64, 67, 69, 72, 74 } },
        // An octave is an octave in any scale; unison stays.
        { "octave", 0, Kind::majorPentatonic, 12, { 60, 64, 69 }, { 72, 76, 81 } },
        { "unison", 0, Kind::major, 0, { 60, 64 }, { 60, 64 } },
        // A note outside the scale counts from the scale note below: C# as C, so its third
        // above is E, three semitones up.
        { "outside the scale", 0, Kind::major, 4, { 61, 66, 70 }, { 64, 69, 72 } },
        // Two octaves down and up across the keyboard's ends.
        { "two octaves", 0, Kind::major, -24, { 60, 24 }, { 36, 0 } },
    };

    for (const auto& c : cases)
        for (size_t i = 0; i < c.melody.size(); ++i)
            EXPECT_EQ (c.melody[i] + scale::shiftFor (c.melody[i], c.interval, c.key, c.kind), c.harmony[i])
                << c.label << ", note " << c.melody[i];
}
} // namespace
} // namespace tuvo
