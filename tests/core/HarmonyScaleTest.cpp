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
        // Over notes outside the scale, a third is a third: E over C# (from C, as in the
        // scale), G over D# and D over A# (not F and C, a second up), A over F#.
        { "outside the scale", 0, Kind::major, 4, { 61, 63, 66, 70 }, { 64, 67, 69, 74 } },
        // Of two scale notes as close to a fourth or a fifth, the more consonant: over D#
        // a fourth up is G (not the tritone A), a fifth up B (not the tritone A).
        { "outside, a fourth", 0, Kind::major, 5, { 63 }, { 67 } },
        { "outside, a fifth", 0, Kind::major, 7, { 63 }, { 71 } },
        // An octave is the note's own.
        { "outside, octaves", 0, Kind::major, -12, { 63, 70 }, { 51, 58 } },
        // Two octaves down and up across the keyboard's ends.
        { "two octaves", 0, Kind::major, -24, { 60, 24 }, { 36, 0 } },
    };

    for (const auto& c : cases)
        for (size_t i = 0; i < c.melody.size(); ++i)
            EXPECT_EQ (c.melody[i] + scale::shiftFor (c.melody[i], c.interval, c.key, c.kind), c.harmony[i])
                << c.label << ", note " << c.melody[i];
}

TEST (HarmonyScale, OutsideTheScaleEveryStepSingsTheScaleNoteClosestToItsSize)
{
    // Each step's size in semitones: a second 1-2, a third 3-4, a fourth 5, a fifth 7, a
    // sixth 8-9, a seventh 10-11.
    constexpr int lowest[7] = { 0, 1, 3, 5, 7, 8, 10 }, highest[7] = { 0, 2, 4, 5, 7, 9, 11 };

    for (const int key : { 0, 3, 9 })
        for (const Kind kind : { Kind::major, Kind::harmonicMinor, Kind::dorian, Kind::majorPentatonic, Kind::minorPentatonic })
        {
            const auto notes = scale::notesOf (kind);
            const auto inScale = [&] (int note) {
                for (int i = 0; i < notes.size; ++i)
                    if ((note - key - notes.offsets[(size_t) i]) % 12 == 0)
                        return true;
                return false;
            };

            for (int input = 48; input < 72; ++input)
            {
                if (inScale (input))
                    continue;
                for (int interval = -23; interval <= 23; ++interval)
                {
                    const int steps = std::abs (scale::diatonicSteps (interval)), step = steps % 7;
                    if (interval == 0 || step == 0)
                        continue;
                    const int direction = interval < 0 ? -1 : 1;
                    const int low = lowest[step] + 12 * (steps / 7), high = highest[step] + 12 * (steps / 7);
                    const auto off = [&] (int distance) { return distance < low ? low - distance : distance > high ? distance - high
                                                                                                                   : 0; };

                    const int distance = direction * scale::shiftFor (input, interval, key, kind);
                    const auto what = ::testing::Message() << "key " << key << " scale " << (int) kind << " note " << input << " interval " << interval;
                    EXPECT_TRUE (inScale (input + direction * distance)) << what;
                    for (int other = 1; other <= high + 12; ++other)
                    {
                        if (inScale (input + direction * other))
                        {
                            EXPECT_LE (off (distance), off (other)) << what << ": " << other << " is closer to the step";
                        }
                    }
                    if (step == 2)
                    {
                        EXPECT_GT (distance % 12, 2) << what << ": a third is never a second";
                    }
                }
            }
        }
}
} // namespace
} // namespace tuvo
