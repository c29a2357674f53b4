#pragma once

#include "EngineReadings.h"
#include "GainRamp.h"
#include "HarmonySettings.h"
#include "engine/VoiceBank.h"
#include "engine/pitch/NoteFollower.h"
#include "engine/pitch/PitchTracker.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tuvo
{
/*  The harmony itself, in plain C++: the input gain, four pitch-shifted voices steered by
    a chord (read as semitones, or as scale steps over the input's note), the dry signal
    delayed by the voices' latency, the fades in and out of the automatic bypass, the mix
    and the output gain. One mono signal is processed in place.

    It is driven by HarmonySettings (set between blocks) and by chord changes at samples
    within a block. The processor feeds it from its parameters and MIDI; the renderer and
    the tests drive it directly. Everything but prepare() and release() runs on the audio
    thread and never allocates, waits or locks.
*/
class HarmonyEngine final
{
public:
    /** The engine writes what it shows of itself into `readings`, which must outlive it. */
    explicit HarmonyEngine (EngineReadings& readings) noexcept;

    /** Sizes every buffer and builds the voices for the rate; blocks of any length work,
        longer ones than `maxBlockSize` are processed in pieces. The gains start at the
        settings' values. Allocates. */
    void prepare (double sampleRate, int maxBlockSize);
    /** Frees the voices and buffers; process() then applies the gains only. */
    void release();

    /** The voices' (and the dry signal's) latency in samples: 20 ms. */
    int getLatencySamples() const noexcept { return latency; }
    /** The voices built by prepare(): 4, or 0 before it and after release(). */
    int getNumVoices() const noexcept { return voicesReady ? voices::count : 0; }
    /** The size in samples of each scratch buffer: the longest piece processed at once. */
    int getScratchSize() const noexcept { return (int) dry.size(); }

    /** What steers the engine from the next sample processed on. */
    void setSettings (const HarmonySettings& newSettings) noexcept { settings = newSettings; }
    const HarmonySettings& getSettings() const noexcept { return settings; }
    /** Only the chord, from the next sample processed on. */
    void setChord (const Snapshot& chord) noexcept { settings.chord = chord; }

    /** The whole path over a block: input, voices and output. */
    void process (float* samples, int numSamples) noexcept;
    /** The whole path, each chord change taking effect at its own sample (changes in
        time order; at one sample the last counts). */
    void process (float* samples, int numSamples, const ChordChange* changes, std::size_t numChanges) noexcept;

    /** The three stages of process(), for a caller that changes the chord within a block
        itself: the input (non-finite samples silenced, the input gain), then the voices
        and the mix over as many pieces of the block as it likes, then the output (the
        output gain, nothing non-finite). */
    void processInput (float* samples, int numSamples) noexcept;
    void processVoices (float* samples, int numSamples) noexcept;
    void processOutput (float* samples, int numSamples) noexcept;

private:
    bool followsScale() const noexcept { return settings.mode == HarmonyMode::scale; }
    /** Starts or stops the pitch tracker as something needs its answer. */
    void updateTracking() noexcept;
    /** Takes the tracker's estimate into the note followed, once per hop. */
    void followInputNote() noexcept;
    /** The semitones each voice moves the input by now, from its interval and the mode
        (worked out again only when one of them, the key, the scale or the note held
        changes). */
    const std::array<int, voices::count>& voiceShifts() noexcept;
    /** The voices over at most the scratch size. */
    void processVoicePiece (float* samples, int numSamples) noexcept;
    void delayDry (const float* input, float* output, int numSamples) noexcept;

    EngineReadings& readings;
    HarmonySettings settings;
    double sampleRate = 0.0;
    int latency = 0;

    GainRamp inputGain, outputGain;

    VoiceBank voiceBank;
    bool voicesReady = false;
    PitchTracker tracker;
    NoteFollower noteFollower;
    bool tracking = false;
    unsigned hopsFollowed = 0;

    std::vector<float> voiceOutput; // the voices' samples, interleaved (see VoiceBank)
    std::vector<float> dry;         // the piece's latency-aligned dry copy
    std::vector<float> wet;         // the piece's sum of unmuted voices

    struct MixGains
    {
        float dryWetPercent = -1.0f; // (none yet)
        bool hearMe = false;
        int active = -1;
        float dry = 0.0f, wet = 0.0f;
    };
    MixGains mixGains;

    struct Shifts
    {
        std::array<std::int8_t, voices::count> intervals {};
        bool scaleMode = false;
        int key = 0, heldNote = -1;
        scale::Kind scale = scale::Kind::major;
        bool known = false;
        std::array<int, voices::count> semitones {};
    };
    Shifts shiftCache;

    float wetFade = 1.0f;
    bool wasBypassed = false;
    int warmupSamplesLeft = 0;

    std::vector<float> dryDelayLine;
    int dryDelayPos = 0;
};
} // namespace tuvo
