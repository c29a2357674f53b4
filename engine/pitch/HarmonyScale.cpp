#include "HarmonyScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tuvo::scale
{
Notes notesOf (Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::major: return { { 0, 2, 4, 5, 7, 9, 11 }, 7 };
        case Kind::naturalMinor: return { { 0, 2, 3, 5, 7, 8, 10 }, 7 };
        case Kind::harmonicMinor: return { { 0, 2, 3, 5, 7, 8, 11 }, 7 };
        case Kind::dorian: return { { 0, 2, 3, 5, 7, 9, 10 }, 7 };
        case Kind::mixolydian: return { { 0, 2, 4, 5, 7, 9, 10 }, 7 };
        case Kind::majorPentatonic: return { { 0, 2, 4, 7, 9 }, 5 };
        case Kind::minorPentatonic: return { { 0, 3, 5, 7, 10 }, 5 };
    }
    return { { 0, 2, 4, 5, 7, 9, 11 }, 7 };
}

int diatonicSteps (int semitones) noexcept
{
    // Steps for 0..11 semitones within an octave.
    static constexpr int withinOctave[12] = { 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6 };
    const int size = std::abs (semitones);
    const int steps = 7 * (size / 12) + withinOctave[size % 12];
    return semitones < 0 ? -steps : steps;
}

int stepsInScale (int semitones, int size) noexcept
{
    const int steps = diatonicSteps (semitones);
    if (size == 7)
        return steps;
    // The same share of an octave, to the nearest step (halves away from unison).
    const int magnitude = (int) std::lround ((double) std::abs (steps) * size / 7.0);
    return steps < 0 ? -magnitude : magnitude;
}

namespace
{
bool inScale (int note, int keyClass, const Notes& notes) noexcept
{
    const int pitchClass = (((note - keyClass) % 12) + 12) % 12;
    for (int i = 0; i < notes.size; ++i)
        if (notes.offsets[(size_t) i] == pitchClass)
            return true;
    return false;
}

/** How consonant an interval of this many semitones sounds over the note, best first:
    fifth, fourth, thirds, sixths, seconds and sevenths, the tritone last. */
int dissonance (int semitones) noexcept
{
    static constexpr int rank[12] = { 0, 5, 4, 2, 2, 1, 6, 0, 3, 3, 4, 5 };
    return rank[semitones % 12];
}

/** The scale note a voice sings over an input outside the scale: the one whose distance
    (in the interval's direction) is closest to the step's own size (a second 1-2
    semitones, a third 3-4, a fourth 5, a fifth 7, a sixth 8-9, a seventh 10-11, plus
    the octaves); of two within the size, `counted` (the note counted from the scale note
    below) if it is one; else the more consonant (never a second for a third, nor a
    tritone for a fourth or a fifth), else the nearer. An octave is the input's own. */
int outsideTarget (int inputNote, int interval, int counted, int keyClass, const Notes& notes) noexcept
{
    const int steps = std::abs (diatonicSteps (interval));
    const int direction = interval < 0 ? -1 : 1;
    const int octaves = steps / 7, kind = steps % 7;
    if (kind == 0)
        return inputNote + direction * 12 * octaves;

    static constexpr int lowest[7] = { 0, 1, 3, 5, 7, 8, 10 }, highest[7] = { 0, 2, 4, 5, 7, 9, 11 };
    const int low = lowest[kind] + 12 * octaves, high = highest[kind] + 12 * octaves;

    int best = counted, bestOff = 1000;
    for (int distance = 1; distance <= high + 12; ++distance)
    {
        const int note = inputNote + direction * distance;
        if (! inScale (note, keyClass, notes))
            continue;

        const int off = distance < low ? low - distance : distance > high ? distance - high
                                                                          : 0;
        bool better = off < bestOff;
        if (off == bestOff && off == 0)
            better = best != counted && (note == counted || dissonance (distance) < dissonance (std::abs (best - inputNote)));
        else if (off == bestOff)
            better = dissonance (distance) < dissonance (std::abs (best - inputNote));
        if (better)
        {
            best = note;
            bestOff = off;
        }
    }
    return best;
}
} // namespace

int shiftFor (int inputNote, int interval, int key, Kind kind) noexcept
{
    const auto notes = notesOf (kind);
    const int keyClass = ((key % 12) + 12) % 12;

    // The input's scale degree: its own, or the nearest scale note below it.
    int degree = 0, octave = 0;
    for (int down = 0; down < 12; ++down)
    {
        const int note = inputNote - down;
        const int relative = note - keyClass;
        const int pitchClass = ((relative % 12) + 12) % 12;
        int found = -1;
        for (int i = 0; i < notes.size; ++i)
            if (notes.offsets[(size_t) i] == pitchClass)
                found = i;
        if (found >= 0)
        {
            degree = found;
            octave = (relative - pitchClass) / 12;
            break;
        }
    }

    // That many steps along the scale, across octaves.
    const int target = degree + stepsInScale (interval, notes.size);
    const int targetOctave = octave + (target >= 0 ? target / notes.size : -((-target + notes.size - 1) / notes.size));
    const int targetDegree = target - (targetOctave - octave) * notes.size;
    const int counted = keyClass + 12 * targetOctave + notes.offsets[(size_t) targetDegree];

    if (interval == 0 || inScale (inputNote, keyClass, notes))
        return counted - inputNote;
    return outsideTarget (inputNote, interval, counted, keyClass, notes) - inputNote;
}

int scaleShift (int heldNote, int interval, int key, Kind kind) noexcept
{
    if (interval == 0 || heldNote < 0)
        return interval;
    return std::clamp (shiftFor (heldNote, interval, key, kind), -24, 24);
}
} // namespace tuvo::scale
