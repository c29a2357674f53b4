/*
 * Builds one StatusReading per tick from the engine's atomics, the cached parameter pointers and
 * the learn engine. It keeps counters that stretch brief events across several ticks. The flags
 * the engine raises (mappingLearned, midiActivity) are taken with exchange(false), so the read
 * that sees one consumes it. Reading more than once per tick therefore uses up flags and speeds
 * every countdown. Levels, the note and audio presence read as zero or empty whenever the engine
 * is not running.
 */
#include "StatusReader.h"

#include "StatusText.h"

#include "engine/pitch/HarmonyScale.h"

namespace tuvo::ui
{
namespace
{
constexpr int midiActiveTicks = 90;
constexpr int midiPulseLength = 2; // counted down on the tick it starts: lit for one
constexpr int silenceTicks = 60;
constexpr float silenceLevel = 0.0001f;
constexpr int noteHoldTicks = 10;
} // namespace

StatusReader::StatusReader (EngineStatus& status, juce::AudioProcessorValueTreeState& parameters, const MidiLearnEngine& learnEngine)
    : engineStatus (status),
      learn (learnEngine)
{
    // The parameter pointers are looked up once here. read() only loads through them.
    for (size_t v = 0; v < (size_t) params::numVoices; ++v)
    {
        intervalValues[v] = parameters.getRawParameterValue (params::intervals[v]);
        muteValues[v] = parameters.getRawParameterValue (params::mutes[v]);
    }
    harmonyModeValue = parameters.getRawParameterValue (params::harmonyMode);
    scaleValue = parameters.getRawParameterValue (params::scale);
}

StatusReading StatusReader::read (DeviceState device)
{
    StatusReading r;

    // A device that stopped leaves its last levels behind, which must not show: the
    // app's own device is watched as well as the engine.
    const double sampleRate = engineStatus.currentSampleRate.load();
    // Running needs both a known sample rate and a device that is hosted or running. A stopped or
    // absent device therefore reads as not running, even with a sample rate left over.
    r.running = sampleRate > 0.0 && (device == DeviceState::hosted || device == DeviceState::running);
    r.bypassed = engineStatus.bypassed.load();
    r.learnArmed = learn.isArmed();
    r.mappingLearned = engineStatus.mappingLearned.exchange (false);
    r.inputLevel = r.running ? engineStatus.inputLevel.load() : 0.0f;
    r.outputLevel = r.running ? engineStatus.outputLevel.load() : 0.0f;

    // Choice index 1 of the harmony mode sets followsScale for every voice.
    const bool followsScale = params::choiceIndex (harmonyModeValue->load(), params::harmonyModeNames.size()) == 1;
    const int scaleSize = scale::notesOf ((scale::Kind) params::choiceIndex (scaleValue->load(), scale::numKinds)).size;
    int voicesLive = 0;
    for (size_t v = 0; v < (size_t) params::numVoices; ++v)
    {
        auto& voice = r.voices[v];
        voice.rawInterval = intervalValues[v]->load();
        voice.rawMute = muteValues[v]->load();
        voice.level = r.running ? engineStatus.voiceLevels[v].load() : 0.0f;
        voice.followsScale = followsScale;
        voice.scaleSize = scaleSize;
        voice.shift = engineStatus.voiceShifts[v].load();
        // A voice counts as live when its rounded interval is non-zero and its mute is off.
        if (params::roundInterval (voice.rawInterval) != 0 && ! params::isOn (voice.rawMute))
            ++voicesLive;
    }

    // Counts only while running; while stopped the count is frozen. Any tick above silenceLevel
    // resets it to 0. Otherwise it grows by one and is capped at 1000, so it cannot overflow.
    if (r.running)
        silentTicks = r.inputLevel > silenceLevel ? 0 : juce::jmin (silentTicks, 999) + 1;

    // A heard note restarts the 10-tick hold. Without one, the hold counts down and clears the
    // note when it reaches 0, so the note stays for the 9 ticks after it was last heard.
    if (const int heard = r.running ? engineStatus.inputNote.load() : -1; heard >= 0)
    {
        shownNote = heard;
        noteTicksLeft = noteHoldTicks;
    }
    else if (noteTicksLeft > 0 && --noteTicksLeft == 0)
    {
        shownNote = -1;
    }

    // New activity restarts both counters. The pulse, set to 2, is decremented below on the same
    // tick, so midiPulse is true for that tick only.
    if (engineStatus.midiActivity.exchange (false))
    {
        midiActivityTicks = midiActiveTicks;
        midiPulseTicks = midiPulseLength;
    }
    else if (midiActivityTicks > 0)
    {
        --midiActivityTicks;
    }

    if (midiPulseTicks > 0)
        --midiPulseTicks;
    r.midiPulse = midiPulseTicks > 0;

    // The controller is read first: a message's channel and value are stored before it.
    const int controller = engineStatus.lastMidiCc.load();
    const int channel = engineStatus.lastMidiChannel.load();
    const int value = engineStatus.lastMidiValue.load();

    auto& s = r.snapshot;
    // A negative channel means no message yet, which also makes midiText return an empty string.
    s.midiSeenEarlier = channel >= 0;
    s.midiActive = midiActivityTicks > 0;
    s.lastMidiText = midiText (channel, controller, value);
    s.sampleRate = sampleRate;
    s.blockSize = engineStatus.currentBlockSize.load();
    s.latencyMs = engineStatus.currentLatencyMs.load();
    // While not running, audioInput stays empty. While running, it is true until 60 silent ticks
    // in a row.
    if (r.running)
        s.audioInput = silentTicks < silenceTicks;
    // The note is passed on only while input is present.
    s.inputNote = s.audioInput.value_or (false) ? shownNote : -1;
    s.harmonyActive = ! r.bypassed && voicesLive > 0;
    s.voicesLive = voicesLive;
    s.device = device;
    return r;
}
} // namespace tuvo::ui
