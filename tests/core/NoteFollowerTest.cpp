#include "engine/pitch/NoteFollower.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tuvo
{
namespace
{
PitchEstimate at (double note)
{
    return { true, (float) (440.0 * std::pow (2.0, (note - 69.0) / 12.0)), 0.9f };
}

const PitchEstimate unvoiced {};
} // namespace

TEST (NoteFollower, ANoteIsTakenOnTwoHopsAgreeingAndKeptThroughVibratoAndSilence)
{
    struct Step
    {
        PitchEstimate estimate;
        int heard, held;
        const char* what;
    };
    const Step steps[] = {
        { at (57.0), -1, -1, "one hop is not yet a note" },
        { at (57.1), 57, 57, "the second agrees" },
        { at (57.6), 57, 57, "vibrato within 0.65 semitone keeps it" },
        { at (56.4), 57, 57, "and below" },
        { at (69.0), 57, 57, "one stray hop an octave up moves nothing" },
        { at (57.0), 57, 57, "" },
        { at (59.0), 57, 57, "a new note: the first hop" },
        { at (58.9), 59, 59, "the second takes it" },
        { unvoiced, -1, 59, "silence: nothing heard, the note held" },
        { at (62.0), 59, 59, "a new note after silence: one hop (the note held is heard until it is taken)" },
        { unvoiced, -1, 59, "broken off: not taken" },
        { at (62.0), 59, 59, "" },
        { at (62.0), 62, 62, "two hops in a row" },
    };

    NoteFollower follower;
    for (const auto& step : steps)
    {
        follower.update (step.estimate);
        EXPECT_EQ (follower.getHeardNote(), step.heard) << step.what;
        EXPECT_EQ (follower.getHeldNote(), step.held) << step.what;
    }

    follower.update (at (62.3));
    EXPECT_NEAR (follower.getCents(), 30.0f, 0.5f);
    follower.reset();
    EXPECT_EQ (follower.getHeldNote(), -1);
}
} // namespace tuvo
