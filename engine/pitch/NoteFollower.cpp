#include "NoteFollower.h"

#include <algorithm>
#include <cmath>

namespace tuvo
{
void NoteFollower::prepare (double hopSeconds) noexcept
{
    const auto hops = [hopSeconds] (double seconds) { return (unsigned) std::max (1L, std::lround (seconds / hopSeconds)); };
    minHalfCycle = hops (0.030);
    maxHalfCycle = hops (0.170);
    swingMemory = hops (0.300);
    loudnessFall = (float) std::pow (10.0, -hopSeconds); // 10 dB a second
    reset();
}

void NoteFollower::reset() noexcept
{
    heldNote = -1;
    heard = false;
    cents = 0.0f;
    hop = 0;
    pendingNote = -1;
    pendingHops = pendingNeeded = 0;
    pendingSum = 0.0f;
    unvoicedRun = 0;
    afterGap = true;
    loudness = 0.0f;
    runStarted = false;
    numTurns = 0;
    direction = 0;
    centreFrom = 0;
    centre = swing = lastSwing = 0.0f;
    lastSwingHop = stepHop = 0;
}

float NoteFollower::noteNumberOf (float frequencyHz) noexcept
{
    return 69.0f + 12.0f * std::log2 (frequencyHz / 440.0f);
}

void NoteFollower::update (const PitchEstimate& estimate) noexcept
{
    ++hop;
    loudness *= loudnessFall;
    const bool voiced = estimate.voiced && estimate.frequencyHz > 0.0f;
    const bool quiet = estimate.power < quietShare * loudness;
    if (voiced)
        loudness = std::max (loudness, estimate.power);

    if (! voiced || quiet)
    {
        silence();
        return;
    }

    unvoicedRun = 0;
    const float pitch = noteNumberOf (estimate.frequencyHz);

    // The turning points follow the median of the last three hops: one stray estimate
    // (a transition's odd reading) makes none.
    recent = { pitch, recent[0], runStarted ? recent[1] : pitch };
    if (! runStarted)
        recent[1] = pitch;
    followTurningPoints (std::max (std::min (recent[0], recent[1]), std::min (std::max (recent[0], recent[1]), recent[2])));
    findCentre();

    // How many hops must agree on a new note: more for a jump of exactly an octave (the
    // same note name: a tracker's octave slip changes nothing sung) or an octave and a
    // fifth up (to the third harmonic). An octave and a fifth down is the note itself
    // found again under its harmonic: as quick as any step.
    const int jump = (int) std::lround (pitch) - heldNote;
    const int hopsForStep = (std::abs (jump) == 12 || jump == 19) ? carefulHops : confirmHops;

    if (heldNote < 0 || afterGap)
    {
        // Out of silence: the note held comes back at once; another must be heard longer.
        if (heldNote >= 0 && std::abs (pitch - (float) heldNote) <= keepWithin)
        {
            afterGap = false;
            pendingHops = 0;
        }
        else
            propose (pitch, carefulHops);
    }
    else if (centreFrom > 0)
    {
        if (std::abs (pitch - centre) > swing + stepMargin)
        {
            // Out of the vibrato's band: a step, unless the pitch is at the note held.
            if (std::abs (pitch - (float) heldNote) > keepWithin)
                propose (pitch, hopsForStep);
            else
                pendingHops = 0;
        }
        else
        {
            pendingHops = 0;
            const float keep = centreFrom >= 3 ? keepWithVibrato : keepWithin;
            if (std::abs (centre - (float) heldNote) > keep)
                heldNote = (int) std::lround (centre); // the centre moved: no new note begins
        }
    }
    else
    {
        // No centre yet: the note is kept within the vibrato heard lately, if any.
        const bool swingRecent = lastSwing > 0.0f && hop - lastSwingHop <= swingMemory;
        const float allowance = std::max (keepWithin, swingRecent ? lastSwing + 0.15f : 0.0f);
        if (std::abs (pitch - (float) heldNote) <= allowance)
            pendingHops = 0;
        else
            propose (pitch, hopsForStep);
    }

    heard = heldNote >= 0;
    cents = heldNote >= 0 ? 100.0f * (pitch - (float) heldNote) : 0.0f;
}

void NoteFollower::silence() noexcept
{
    heard = false;
    pendingHops = 0;
    if (++unvoicedRun < gapHops)
        return;

    // A gap: the note sung last stays; what comes after starts afresh.
    afterGap = true;
    runStarted = false;
    numTurns = 0;
    direction = 0;
    centreFrom = 0;
}

void NoteFollower::followTurningPoints (float pitch) noexcept
{
    const auto turn = [this] (int newDirection, float pitchNow) {
        if (direction != 0)
        {
            std::copy_backward (turns.begin(), turns.end() - 1, turns.end());
            turns[0] = extreme;
            numTurns = std::min (numTurns + 1, (int) turns.size());
        }
        direction = newDirection;
        extreme = { pitchNow, hop };
    };

    if (! runStarted)
    {
        // The first hop after a gap: the run starts here.
        runStarted = true;
        low = high = pitch;
        return;
    }

    if (direction == 0)
    {
        low = std::min (low, pitch);
        high = std::max (high, pitch);
        if (pitch > low + turnBack)
            turn (1, pitch);
        else if (pitch < high - turnBack)
            turn (-1, pitch);
    }
    else if ((float) direction * (pitch - extreme.pitch) >= 0.0f)
        extreme = { pitch, hop };
    else if (std::abs (pitch - extreme.pitch) > turnBack)
        turn (-direction, pitch);
}

void NoteFollower::findCentre() noexcept
{
    centreFrom = 0;
    if (numTurns < 2 || hop - turns[0].hop > maxHalfCycle + maxHalfCycle / 2)
        return;

    const auto swingsLikeVibrato = [this] (const TurningPoint& later, const TurningPoint& earlier) {
        const unsigned apart = later.hop - earlier.hop;
        const float size = std::abs (later.pitch - earlier.pitch);
        return apart >= minHalfCycle && apart <= maxHalfCycle && size >= minSwing && size <= maxSwing;
    };

    // Turning points from before the last new note was taken count only once the pitch
    // has since swung across their centre and no further than their swing beyond it: a
    // vibrato does, a step that went from one note to the next does not.
    const auto trusted = [this] (int used, float middle) {
        if (turns[(size_t) used - 1].hop > stepHop)
            return true;
        const float reach = std::abs (turns[0].pitch - middle) + stepMargin;
        return (turns[0].pitch - middle) * (extreme.pitch - middle) < 0.0f && std::abs (extreme.pitch - middle) <= reach;
    };

    // A vibrato is periodic: two half-cycles in a row alike in length and in size (a
    // speaking voice's rises and falls are not). Its centre is then known from three
    // turning points; from two (half a cycle) only while a vibrato was heard lately.
    const auto alike = [] (float a, float b, float most) { return std::max (a, b) <= most * std::min (a, b); };
    const bool firstPair = swingsLikeVibrato (turns[0], turns[1]);
    const bool periodic = firstPair && numTurns >= 3 && swingsLikeVibrato (turns[1], turns[2])
        && alike ((float) (turns[0].hop - turns[1].hop), (float) (turns[1].hop - turns[2].hop), 1.67f)
        && alike (std::abs (turns[0].pitch - turns[1].pitch), std::abs (turns[1].pitch - turns[2].pitch), 2.0f);

    const float weighted = 0.25f * (turns[0].pitch + 2.0f * turns[1].pitch + turns[2].pitch);
    if (periodic && trusted (3, weighted))
    {
        centreFrom = 3;
        centre = weighted;
        swing = 0.5f * std::max (std::abs (turns[0].pitch - turns[1].pitch), std::abs (turns[1].pitch - turns[2].pitch));
        lastSwing = swing;
        lastSwingHop = hop;
        return;
    }

    const float middle = 0.5f * (turns[0].pitch + turns[1].pitch);
    const bool vibratoLately = lastSwing > 0.0f && hop - lastSwingHop <= swingMemory;
    if (firstPair && vibratoLately && trusted (2, middle))
    {
        centreFrom = 2;
        centre = middle;
        swing = 0.5f * std::abs (turns[0].pitch - turns[1].pitch);
    }
}

void NoteFollower::propose (float pitch, int hopsNeeded) noexcept
{
    if (pendingHops > 0 && std::abs (pitch - (float) pendingNote) <= 0.6f)
    {
        ++pendingHops;
        pendingSum += pitch;
        pendingNeeded = std::max (pendingNeeded, hopsNeeded);
    }
    else
    {
        pendingNote = (int) std::lround (pitch);
        pendingHops = 1;
        pendingSum = pitch;
        pendingNeeded = hopsNeeded;
    }

    if (pendingHops >= pendingNeeded)
        take ((int) std::lround (pendingSum / (float) pendingHops));
}

void NoteFollower::take (int note) noexcept
{
    // The turning points so far belong to the note before: they count again only once
    // the pitch swings across their centre (findCentre).
    if (note != heldNote)
        stepHop = hop;
    heldNote = note;
    afterGap = false;
    pendingHops = 0;
}
} // namespace tuvo
