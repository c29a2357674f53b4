/*
 * Tests NoteFollower, which turns a stream of pitch estimates into a heard note and a held note.
 * Each step feeds one estimate per hop and checks both notes after every update. The cases set how
 * many hops in a row a change needs: four from silence or after a gap, and two for a step near the
 * held note. A leap of an octave or a twelfth also needs four, but dropping a twelfth back to the
 * note under it needs two. During a gap the heard note is -1 while the held note stays.
 */
#include "engine/pitch/NoteFollower.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tuvo
{
namespace
{
PitchEstimate at (double note, float power = 0.01f)
{
    // Converts a MIDI note to Hz from A4 at 440 Hz as note 69, so at (57.0) is 220 Hz. The
    // estimate is voiced, with 0.9 and the given power as its last two fields.
    return { true, (float) (440.0 * std::pow (2.0, (note - 69.0) / 12.0)), 0.9f, power };
}

const PitchEstimate unvoiced {};

/** Steps of estimates, each with the note heard and held after it. */
struct Step
{
    PitchEstimate estimate;
    int heard, held;
    const char* what;
    // times repeats the step, checking the same notes after every repeat.
    int times = 1;
};

void follow (NoteFollower& follower, std::initializer_list<Step> steps)
{
    for (const auto& step : steps)
        for (int i = 0; i < step.times; ++i)
        {
            follower.update (step.estimate);
            EXPECT_EQ (follower.getHeardNote(), step.heard) << step.what << " (hop " << i + 1 << ")";
            EXPECT_EQ (follower.getHeldNote(), step.held) << step.what << " (hop " << i + 1 << ")";
        }
}
} // namespace

TEST (NoteFollower, ANoteOutOfSilenceTakesFourHopsAStepTwoAndAHarmonicFour)
{
    NoteFollower follower;
    follow (follower, {
                          { at (57.0), -1, -1, "out of silence: not yet a note", 3 },
                          { at (57.1), 57, 57, "the fourth hop takes it" },
                          { at (57.6), 57, 57, "within 0.65 semitone it stays" },
                          { at (56.4), 57, 57, "and below" },
                          { at (59.0), 57, 57, "a step while singing: the first hop" },
                          { at (58.9), 59, 59, "the second takes it" },
                          { at (71.0), 59, 59, "a jump of an octave (the second harmonic?)", 3 },
                          { at (71.0), 71, 71, "heard over four hops: taken" },
                          { at (59.0), 71, 71, "down an octave again", 3 },
                          { at (59.0), 59, 59, "" },
                          { at (78.0), 59, 59, "a twelfth up: careful again", 3 },
                          { at (78.0), 78, 78, "" },
                          { at (59.0), 78, 78, "a twelfth down is the note under its harmonic" },
                          { at (59.0), 59, 59, "found again as quick as any step" },
                      });
    // A stray of a few hops moves nothing.
    NoteFollower other;
    follow (other, {
                       { at (62.0), -1, -1, "", 3 },
                       { at (62.0), 62, 62, "" },
                       { at (74.0), 62, 62, "an octave up for 3 hops", 3 },
                       { at (62.0), 62, 62, "back" },
                   });
    // 62.3 is 30 cents above the held 62.
    other.update (at (62.3));
    EXPECT_NEAR (other.getCents(), 30.0f, 0.5f);
    other.reset();
    EXPECT_EQ (other.getHeldNote(), -1);
}

TEST (NoteFollower, AGapKeepsTheNoteSungLast)
{
    NoteFollower follower;
    // In the last step, 0.000005 against the 0.01 used while singing is 10·log10 (2000), about 33
    // dB down. For all 20 hops it is heard as nothing while 60 stays held.
    follow (follower, {
                          { at (69.0), -1, -1, "", 3 },
                          { at (69.0), 69, 69, "A4 taken" },
                          { unvoiced, -1, 69, "a gap: nothing heard, the note held", 4 },
                          { at (57.0), 69, 69, "another note out of the gap must be heard over 4 hops", 3 },
                          { unvoiced, -1, 69, "broken off" },
                          { at (57.0), 69, 69, "", 3 },
                          { at (57.0), 57, 57, "four hops in a row" },
                          { unvoiced, -1, 57, "", 4 },
                          { at (57.2), 57, 57, "the note held comes back at once" },
                          { at (60.0), 57, 57, "and a step from it needs two hops again" },
                          { at (60.0), 60, 60, "" },
                          { at (52.0, 0.000005f), -1, 60, "a note 33 dB under the singing is a quiet stretch", 20 },
                      });
}
} // namespace tuvo
