#pragma once

#include "StatusSnapshot.h"

#include "engine/EngineStatus.h"
#include "engine/Parameters.h"
#include "engine/learn/MidiLearnEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace tuvo::ui
{
/** One voice as the engine has it: its raw interval and mute parameters and its level. */
struct VoiceReading
{
    float rawInterval = 0.0f;
    float rawMute = 1.0f;
    float level = 0.0f;        // 0 while the engine does not run
    bool followsScale = false; // Scale mode
    int scaleSize = 7;         // the notes of the scale followed: 7, or 5 for a pentatonic one
    int shift = 0;             // the semitones it moves the input by now (Scale mode: to its scale note)
};

/** Everything the window shows of the engine, read once per tick: each part of the
    window updates itself from it. */
struct StatusReading
{
    StatusSnapshot snapshot;                     // the chips, the status line and the setup guide's live check
    bool running = false;                        // the engine runs (levels mean something)
    bool bypassed = false;                       // every voice silent: the harmony is bypassed
    bool midiPulse = false;                      // a MIDI message arrived on this tick
    bool learnArmed = false;                     // MIDI learn waits for a trigger
    bool mappingLearned = false;                 // a chord was learned since the last reading
    float inputLevel = 0.0f, outputLevel = 0.0f; // 0 while not running
    std::array<VoiceReading, params::numVoices> voices {};
};

/*  Reads the engine's status, the voices' parameters and the learn engine once per
    editor tick, and keeps what the reading needs across ticks: how long ago MIDI came
    (the chip stays active for 90 ticks, its dot pulses on the tick one came), how long the input
    has been silent (60 ticks make "no input") and the input's note (shown 10 ticks after
    it was last heard). Message thread.
*/
class StatusReader final
{
public:
    StatusReader (EngineStatus& status, juce::AudioProcessorValueTreeState& parameters, const MidiLearnEngine& learnEngine);

    /** One tick's reading, for the app's audio device in `device` (`hosted` in a host). */
    StatusReading read (DeviceState device);

private:
    EngineStatus& engineStatus;
    const MidiLearnEngine& learn;
    // The voices' raw parameter values, looked up once.
    std::array<std::atomic<float>*, params::numVoices> intervalValues {}, muteValues {};
    std::atomic<float>* harmonyModeValue = nullptr;
    std::atomic<float>* scaleValue = nullptr;

    int midiActivityTicks = 0, midiPulseTicks = 0, silentTicks = 0;
    // The note shown stays a few ticks after the tracker lets it go, so that a consonant
    // or a breath between notes does not blink it away.
    int shownNote = -1, noteTicksLeft = 0;

    JUCE_DECLARE_NON_COPYABLE (StatusReader)
};
} // namespace tuvo::ui
