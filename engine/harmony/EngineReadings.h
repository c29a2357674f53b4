#pragma once

#include "engine/Voices.h"

#include <array>
#include <atomic>

namespace tuvo
{
/*  What the harmony engine shows of itself while it runs: written by the audio thread
    (and by prepare), read by the window's timer, never locked. Levels are linear peak
    amplitudes of the last block (1.0 = full scale).
*/
struct EngineReadings
{
    /** Sample rate in Hz. */
    std::atomic<double> currentSampleRate { 44100.0 };
    /** Prepared block size, then the length of each processed block, in samples. */
    std::atomic<int> currentBlockSize { 512 };
    /** Latency of the voices and of the dry path in ms. */
    std::atomic<double> currentLatencyMs { 0.0 };
    /** Auto-bypass: every interval 0 or every voice muted. */
    std::atomic<bool> bypassed { false };
    /** Peak of the input after the input gain. */
    std::atomic<float> inputLevel { 0.0f };
    /** Peak of the output after the output gain. */
    std::atomic<float> outputLevel { 0.0f };
    /** Peak of each voice's shifter output, A..D, muted voices included; 0 while bypassed. */
    std::array<std::atomic<float>, voices::count> voiceLevels { { { 0.0f }, { 0.0f }, { 0.0f }, { 0.0f } } };
    /** The input's note (MIDI number) while the tracker hears one, -1 while it does not
        (and while nothing asks for it: see HarmonySettings::showInputNote). */
    std::atomic<int> inputNote { -1 };
    /** How far the input is from that note, in cents (-50..50, a little more near a change). */
    std::atomic<float> inputCents { 0.0f };
    /** The semitones each voice moves the input by now, A..D: its interval in Intervals
        mode; in Scale mode the shift to its scale note over the last note heard. */
    std::array<std::atomic<int>, voices::count> voiceShifts { { { 0 }, { 0 }, { 0 }, { 0 } } };
};

static_assert (std::atomic<double>::is_always_lock_free, "readings must be lock-free");
static_assert (std::atomic<float>::is_always_lock_free, "readings must be lock-free");
} // namespace tuvo
