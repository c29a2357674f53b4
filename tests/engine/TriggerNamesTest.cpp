/*
 * Checks describeTrigger's labels: a note shows its channel and its name with octave, where 60 is
 * C4 and 0 is C-1; a controller shows its channel and CC number, with two spaces between the
 * parts.
 */
#include "engine/learn/TriggerNames.h"

#include <gtest/gtest.h>

namespace tuvo
{
TEST (TriggerNames, NameNotesWithOctavesAndControllersByNumber)
{
    const auto note = [] (int channel, int number) { return Trigger { Trigger::note, (std::uint8_t) channel, (std::uint8_t) number }; };

    EXPECT_EQ (describeTrigger (note (1, 60)), "Ch 1  C4");
    EXPECT_EQ (describeTrigger (note (1, 0)), "Ch 1  C-1");
    EXPECT_EQ (describeTrigger (note (10, 127)), "Ch 10  G9");
    EXPECT_EQ (describeTrigger (note (2, 61)), "Ch 2  C#4");
    EXPECT_EQ (describeTrigger ({ Trigger::controlChange, 16, 11 }), "Ch 16  CC 11");
}
} // namespace tuvo
