#pragma once

#include "Parameters.h"

#include <array>
#include <atomic>

namespace tuvo
{
/*  The engine's live status for the editor: written by the audio thread (and by
    prepareToPlay), read by the editor's timer on the message thread, never locked.
    For one MIDI message the channel, controller and value are stored before
    midiActivity, so a reader that takes the flag finds that message or a later one.
    Levels are linear peak amplitudes of the last block (1.0 = full scale).
*/
struct EngineStatus
{
    /** A counted note-on or control change arrived since the editor last took the flag. */
    std::atomic<bool> midiActivity { false };
    /** Controller number of the last counted message; -1 for a note-on. */
    std::atomic<int> lastMidiCc { -1 };
    /** Channel 1..16 of the last counted message; -1 before the first one. */
    std::atomic<int> lastMidiChannel { -1 };
    /** Controller value 0..127, or the note's velocity 1..127. */
    std::atomic<int> lastMidiValue { -1 };
    /** Sample rate in Hz. */
    std::atomic<double> currentSampleRate { 44100.0 };
    /** Prepared block size, then the length of each processed block, in samples. */
    std::atomic<int> currentBlockSize { 512 };
    /** Latency of the voices and of the dry path in ms. */
    std::atomic<double> currentLatencyMs { 0.0 };
    /** Auto-bypass: every interval 0 or every voice muted. */
    std::atomic<bool> bypassed { false };
    /** Peak of channel 0 after the input gain. */
    std::atomic<float> inputLevel { 0.0f };
    /** Peak of channel 0 after the output gain. */
    std::atomic<float> outputLevel { 0.0f };
    /** Peak of each voice's shifter output, A..D, muted voices included; 0 while bypassed. */
    std::array<std::atomic<float>, params::numVoices> voiceLevels { { { 0.0f }, { 0.0f }, { 0.0f }, { 0.0f } } };
    /** The input's note (MIDI number) while the tracker hears one, -1 while it does not. */
    std::atomic<int> inputNote { -1 };
    /** How far the input is from that note, in cents (-50..50, a little more near a change). */
    std::atomic<float> inputCents { 0.0f };
    /** The semitones each voice moves the input by now, A..D: its interval in Intervals
        mode; in Scale mode the shift to its scale note over the last note heard. */
    std::array<std::atomic<int>, params::numVoices> voiceShifts { { { 0 }, { 0 }, { 0 }, { 0 } } };
    /** A mapping was learned since the editor last took the flag. */
    std::atomic<bool> mappingLearned { false };
};

static_assert (std::atomic<double>::is_always_lock_free, "status values must be lock-free");
static_assert (std::atomic<float>::is_always_lock_free, "status levels must be lock-free");
} // namespace tuvo
