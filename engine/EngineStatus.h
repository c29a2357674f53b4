#pragma once

#include "harmony/EngineReadings.h"

#include <atomic>

namespace tuvo
{
/*  The processor's live status for the window: the harmony engine's readings, and what
    MIDI last did. Written by the audio thread (and by prepareToPlay), read by the editor's
    timer on the message thread, never locked. For one MIDI message the channel, value and
    controller are stored before midiActivity, so a reader that takes the flag finds that
    message or a later one.
*/
struct EngineStatus : EngineReadings
{
    /** A counted note-on or control change arrived since the editor last took the flag. */
    std::atomic<bool> midiActivity { false };
    /** Controller number of the last counted message; -1 for a note-on. */
    std::atomic<int> lastMidiCc { -1 };
    /** Channel 1..16 of the last counted message; -1 before the first one. */
    std::atomic<int> lastMidiChannel { -1 };
    /** Controller value 0..127, or the note's velocity 1..127. */
    std::atomic<int> lastMidiValue { -1 };
    /** A mapping was learned since the editor last took the flag. */
    std::atomic<bool> mappingLearned { false };
};
} // namespace tuvo
