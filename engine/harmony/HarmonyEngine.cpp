#include "HarmonyEngine.h"

#include "DenormalsOff.h"
#include "engine/SampleGuards.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tuvo
{
namespace
{
constexpr float halfPi = 1.5707964f;

/** The largest magnitude of finite samples. For floats that are not NaN the order of |x|
    is the order of their bit patterns without the sign, and an integer maximum has no
    chain of float comparisons: it vectorises. */
float peakOf (const float* samples, int numSamples) noexcept
{
    std::uint32_t peakBits = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        peakBits = std::max (peakBits, bits & 0x7fffffffu);
    }

    float peak;
    std::memcpy (&peak, &peakBits, sizeof (peak));
    return peak;
}

/** 2^(semitones / 12) for -24..24, computed when the program loads. */
const std::array<double, 49> intervalRatios = [] {
    std::array<double, 49> ratios {};
    for (int s = voices::minInterval; s <= voices::maxInterval; ++s)
        ratios[(size_t) (s - voices::minInterval)] = std::pow (2.0, s / 12.0);
    return ratios;
}();

double ratioForInterval (int semitones) noexcept
{
    return intervalRatios[(size_t) (std::clamp (semitones, voices::minInterval, voices::maxInterval) - voices::minInterval)];
}
} // namespace

HarmonyEngine::HarmonyEngine (EngineReadings& readingsToWrite) noexcept : readings (readingsToWrite) {}

void HarmonyEngine::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    readings.currentSampleRate = sampleRate;
    readings.currentBlockSize = maxBlockSize;

    inputGain.reset (sampleRate, 0.03);
    outputGain.reset (sampleRate, 0.03);
    inputGain.setCurrentAndTarget (GainRamp::fromDecibels (settings.inputGainDb));
    outputGain.setCurrentAndTarget (GainRamp::fromDecibels (settings.outputGainDb));

    voiceBank.prepare (sampleRate);
    voicesReady = true;

    tracker.prepare (sampleRate);
    noteFollower.prepare ((double) tracker.getHopSamples() / sampleRate);
    tracking = false;
    hopsFollowed = 0;
    readings.inputNote = -1;

    const auto scratchSize = (size_t) std::max (maxBlockSize, 4096);
    voiceOutput.assign (scratchSize * (size_t) voices::count, 0.0f);
    dry.assign (scratchSize, 0.0f);
    wet.assign (scratchSize, 0.0f);

    latency = voiceBank.getLatencySamples();
    if (sampleRate > 0.0)
        readings.currentLatencyMs = latency / sampleRate * 1000.0;

    dryDelayLine.assign ((size_t) std::max (latency, 1), 0.0f);
    dryDelayPos = 0;
    wetFade = 1.0f;

    readings.bypassed = false;
}

void HarmonyEngine::release()
{
    voicesReady = false;
    voiceOutput.clear();
    dry.clear();
    wet.clear();
}

//==============================================================================
void HarmonyEngine::process (float* samples, int numSamples) noexcept
{
    process (samples, numSamples, nullptr, 0);
}

void HarmonyEngine::process (float* samples, int numSamples, const ChordChange* changes, std::size_t numChanges) noexcept
{
    if (numSamples < 1)
        return;

    processInput (samples, numSamples);

    // The voices reach each change's sample with the chord set before it.
    int done = 0;
    for (std::size_t c = 0; c < numChanges; ++c)
    {
        const int at = std::clamp (changes[c].sample, done, numSamples);
        if (at > done)
            processVoices (samples + done, at - done);
        done = at;
        settings.chord = changes[c].chord;
    }

    if (done < numSamples)
        processVoices (samples + done, numSamples - done);

    processOutput (samples, numSamples);
}

void HarmonyEngine::processInput (float* samples, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    // A non-finite input sample is silence; a gain that pushes a finite one past the
    // float range leaves it at the largest float.
    guards::silenceNonFinite (samples, numSamples);
    inputGain.setTargetDecibels (settings.inputGainDb);
    inputGain.apply (samples, numSamples);
    guards::saturate (samples, numSamples);

    readings.currentBlockSize.store (numSamples, std::memory_order_relaxed);
    readings.inputLevel.store (peakOf (samples, numSamples), std::memory_order_relaxed);
}

void HarmonyEngine::processOutput (float* samples, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    outputGain.setTargetDecibels (settings.outputGainDb);
    outputGain.apply (samples, numSamples);
    guards::makeSafeForOutput (samples, numSamples);

    readings.outputLevel.store (peakOf (samples, numSamples), std::memory_order_relaxed);
}

//==============================================================================
void HarmonyEngine::processVoices (float* samples, int numSamples) noexcept
{
    if (! voicesReady || numSamples < 1)
        return;

    // A block longer than the scratch buffers is processed in pieces of their size: they
    // never grow here.
    const int room = (int) std::min ({ voiceOutput.size() / (size_t) voices::count, dry.size(), wet.size() });
    if (room < 1)
        return;

    const DenormalsOff denormalsOff;
    updateTracking();

    // In Scale mode the voices follow the input's note hop by hop: the pieces end where
    // the tracker's hops do, so that each note steers the voices from its own sample on,
    // whatever the block size.
    const bool hopByHop = followsScale();

    while (numSamples > 0)
    {
        const int piece = std::min (hopByHop ? std::min (room, tracker.samplesToNextHop()) : room, numSamples);

        if (tracking)
            tracker.process (samples, piece);

        processVoicePiece (samples, piece);

        if (tracking)
            followInputNote(); // a note heard at the piece's end steers the voices from there on

        samples += piece;
        numSamples -= piece;
    }
}

void HarmonyEngine::updateTracking() noexcept
{
    const bool wanted = followsScale() || settings.showInputNote;
    if (wanted == tracking)
        return;

    // A tracker that starts again starts from silence: what it heard before is stale.
    tracking = wanted;
    tracker.reset();
    noteFollower.reset();
    hopsFollowed = 0;
    readings.inputNote.store (-1, std::memory_order_relaxed);
    readings.inputCents.store (0.0f, std::memory_order_relaxed);
}

void HarmonyEngine::followInputNote() noexcept
{
    if (tracker.getHopCount() == hopsFollowed)
        return;

    hopsFollowed = tracker.getHopCount();
    noteFollower.update (tracker.getEstimate());
    readings.inputCents.store (noteFollower.getCents(), std::memory_order_relaxed);
    readings.inputNote.store (noteFollower.getHeardNote(), std::memory_order_relaxed);
}

const std::array<int, voices::count>& HarmonyEngine::voiceShifts() noexcept
{
    const bool scaleMode = followsScale();
    const int heldNote = scaleMode ? noteFollower.getHeldNote() : -1;
    if (shiftCache.known && shiftCache.intervals == settings.chord.intervals && shiftCache.scaleMode == scaleMode
        && shiftCache.key == settings.key && shiftCache.scale == settings.scale && shiftCache.heldNote == heldNote)
        return shiftCache.semitones;

    shiftCache = { settings.chord.intervals, scaleMode, settings.key, heldNote, settings.scale, true, {} };
    for (size_t v = 0; v < shiftCache.semitones.size(); ++v)
    {
        const int interval = std::clamp ((int) settings.chord.intervals[v], voices::minInterval, voices::maxInterval);
        shiftCache.semitones[v] = scaleMode ? scale::scaleShift (heldNote, interval, settings.key, settings.scale) : interval;
    }
    return shiftCache.semitones;
}

void HarmonyEngine::delayDry (const float* input, float* output, int numSamples) noexcept
{
    if (latency <= 0)
    {
        std::copy (input, input + numSamples, output);
        return;
    }

    // In runs up to the ring's end: each sample out is the one that went in a latency ago.
    float* const ring = dryDelayLine.data();
    for (int i = 0; i < numSamples;)
    {
        const int run = std::min (numSamples - i, latency - dryDelayPos);
        std::copy (ring + dryDelayPos, ring + dryDelayPos + run, output + i);
        std::copy (input + i, input + i + run, ring + dryDelayPos);
        dryDelayPos += run;
        if (dryDelayPos >= latency)
            dryDelayPos = 0;
        i += run;
    }
}

void HarmonyEngine::processVoicePiece (float* samples, int numSamples) noexcept
{
    const auto& chord = settings.chord;
    bool allZero = true, allMuted = true;
    for (size_t v = 0; v < (size_t) voices::count; ++v)
    {
        allZero = allZero && chord.intervals[v] == 0;
        allMuted = allMuted && chord.mutes[v];
    }

    const auto& shifts = voiceShifts();
    for (size_t v = 0; v < shifts.size(); ++v)
        readings.voiceShifts[v].store (shifts[v], std::memory_order_relaxed);

    const bool bypass = allZero || allMuted;
    readings.bypassed.store (bypass, std::memory_order_relaxed);

    const float fadeStep = sampleRate > 0.0 ? (float) (1.0 / (sampleRate * 0.01)) : 0.01f;

    if (! bypass && wasBypassed)
        warmupSamplesLeft = latency;

    const float fadeTarget = (! bypass && warmupSamplesLeft <= 0) ? 1.0f : 0.0f;

    delayDry (samples, dry.data(), numSamples);

    if (bypass && wetFade <= 0.0f)
    {
        if (! wasBypassed)
        {
            voiceBank.reset();
            wasBypassed = true;
        }

        std::copy (dry.begin(), dry.begin() + numSamples, samples);

        for (auto& level : readings.voiceLevels)
            level.store (0.0f, std::memory_order_relaxed);

        return;
    }

    wasBypassed = false;
    if (warmupSamplesLeft > 0)
        warmupSamplesLeft = std::max (0, warmupSamplesLeft - numSamples);

    for (size_t v = 0; v < (size_t) voices::count; ++v)
        voiceBank.setTargetRatio ((int) v, ratioForInterval (shifts[v]));

    voiceBank.process (samples, voiceOutput.data(), numSamples);

    // In one pass over the voices' samples: each voice's peak, and the sum of the
    // unmuted ones in voice order (a muted voice adds +0, which changes no sum that
    // starts at +0).
    std::array<float, voices::count> open {};
    int active = 0;
    for (size_t v = 0; v < (size_t) voices::count; ++v)
    {
        open[v] = chord.mutes[v] ? 0.0f : 1.0f;
        active += chord.mutes[v] ? 0 : 1;
    }

    std::array<std::uint32_t, voices::count> peakBits {};
    const float* voice = voiceOutput.data();
    for (int i = 0; i < numSamples; ++i, voice += voices::count)
    {
        float sum = 0.0f;
        for (size_t v = 0; v < (size_t) voices::count; ++v)
        {
            std::uint32_t bits;
            std::memcpy (&bits, voice + v, sizeof (bits));
            peakBits[v] = std::max (peakBits[v], bits & 0x7fffffffu);
            sum += open[v] != 0.0f ? voice[v] : 0.0f;
        }
        wet[(size_t) i] = sum;
    }

    for (size_t v = 0; v < (size_t) voices::count; ++v)
    {
        float peak;
        std::memcpy (&peak, &peakBits[v], sizeof (peak));
        readings.voiceLevels[v].store (peak, std::memory_order_relaxed);
    }

    // The equal-power gains, worked out again only when the mix or the voices sounding change.
    if (settings.dryWetPercent != mixGains.dryWetPercent || settings.hearMe != mixGains.hearMe || active != mixGains.active)
    {
        const float mix = settings.dryWetPercent / 100.0f;
        mixGains = { settings.dryWetPercent, settings.hearMe, active, settings.hearMe ? 1.0f : std::cos (mix * halfPi),
                     active > 0 ? std::sin (mix * halfPi) / (float) active : 0.0f };
    }

    const float dryGain = mixGains.dry, wetGain = mixGains.wet;

    const auto mixSample = [&] (int i, float fade) noexcept {
        const float d = guards::withinMixRange (dry[(size_t) i]);
        const float w = guards::withinMixRange (wet[(size_t) i]);
        const float y = d * (1.0f - fade) + fade * (dryGain * d + wetGain * w);
        samples[i] = std::clamp (y, -1.0f, 1.0f);
    };

    int i = 0;
    for (; i < numSamples && wetFade != fadeTarget; ++i)
    {
        wetFade = wetFade < fadeTarget ? std::min (wetFade + fadeStep, fadeTarget)
                                       : std::max (wetFade - fadeStep, fadeTarget);
        mixSample (i, wetFade);
    }

    // Once the fade has arrived it stays put for the rest of the block.
    for (const float fade = wetFade; i < numSamples; ++i)
        mixSample (i, fade);
}
} // namespace tuvo
