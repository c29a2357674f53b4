#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tuvo::ui
{
/** The standalone app's audio device, as the window sees it (in a host: `hosted`). */
enum class DeviceState
{
    hosted, // a plug-in host runs the audio: not ours to watch
    running,
    stopped, // it was opened and stopped (its server quit, it was unplugged)
    none     // none is open
};

/** The editor's per-tick summary of what the engine receives and plays: the chips,
    the status line and the onboarding panel's live check read it. */
struct StatusSnapshot
{
    bool midiSeenEarlier = false; // a note-on or CC reached the engine since it started
    bool midiActive = false;      // one arrived within the last 90 ticks
    juce::String lastMidiText;    // the last one, described; empty if none
    double sampleRate = 0.0;      // Hz
    int blockSize = 0;            // samples
    double latencyMs = 0.0;
    std::optional<bool> audioInput; // empty while not running, else input present
    int inputNote = -1;             // the input's note (MIDI number) while one is heard, else -1
    bool harmonyActive = false;     // not bypassed and a voice is live
    int voicesLive = 0;             // 0..4
    DeviceState device = DeviceState::hosted;

    bool operator== (const StatusSnapshot& other) const
    {
        return midiSeenEarlier == other.midiSeenEarlier && midiActive == other.midiActive && lastMidiText == other.lastMidiText
            && sampleRate == other.sampleRate && blockSize == other.blockSize && latencyMs == other.latencyMs
            && audioInput == other.audioInput && inputNote == other.inputNote && harmonyActive == other.harmonyActive && voicesLive == other.voicesLive
            && device == other.device;
    }
    bool operator!= (const StatusSnapshot& other) const { return ! operator== (other); }
};
} // namespace tuvo::ui
