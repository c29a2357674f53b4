#include "NoteFollower.h"

#include <cmath>

namespace tuvo
{
void NoteFollower::reset() noexcept
{
    heldNote = pendingNote = -1;
    voiced = false;
    cents = 0.0f;
}

float NoteFollower::noteNumberOf (float frequencyHz) noexcept
{
    return 69.0f + 12.0f * std::log2 (frequencyHz / 440.0f);
}

void NoteFollower::update (const PitchEstimate& estimate) noexcept
{
    voiced = estimate.voiced && estimate.frequencyHz > 0.0f;
    if (! voiced)
    {
        pendingNote = -1;
        return;
    }

    const float number = noteNumberOf (estimate.frequencyHz);
    const int nearest = (int) std::lround (number);

    if (heldNote >= 0 && std::abs (number - (float) heldNote) <= keepWithin)
        pendingNote = -1;
    else if (nearest == pendingNote)
    {
        heldNote = nearest;
        pendingNote = -1;
    }
    else
        pendingNote = nearest;

    // Before the first note is taken nothing is heard.
    if (heldNote < 0)
        voiced = false;

    cents = heldNote >= 0 ? 100.0f * (number - (float) heldNote) : 0.0f;
}
} // namespace tuvo
