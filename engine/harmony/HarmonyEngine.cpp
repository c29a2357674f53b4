#include "HarmonyEngine.h"

#include "DenormalsOff.h"
#include "engine/SampleGuards.h"

#include <algorithm>
#include <cmath>

namespace tuvo
{
namespace
{
constexpr float halfPi = 1.5707964f;

float peakOf (const float* samples, int numSamples) noexcept
{
    float low = samples[0], high = samples[0];
    for (int i = 1; i < numSamples; ++i)
    {
        low = std::min (low, samples[i]);
        high = std::max (high, samples[i]);
    }
    return std::max (-low, high);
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

    shifters.assign ((size_t) voices::count, DelayLineShifter {});
    for (auto& shifter : shifters)
        shifter.prepare (sampleRate);

    tracker.prepare (sampleRate);
    noteFollower.reset();
    tracking = false;
    hopsFollowed = 0;
    readings.inputNote = -1;

    const auto scratchSize = (size_t) std::max (maxBlockSize, 4096);
    voiceInput.assign (scratchSize, 0.0f);
    voiceOutput.assign (scratchSize, 0.0f);
    dry.assign (scratchSize, 0.0f);
    wet.assign (scratchSize, 0.0f);

    latency = shifters.front().getLatencySamples();
    if (sampleRate > 0.0)
        readings.currentLatencyMs = latency / sampleRate * 1000.0;

    dryDelayLine.assign ((size_t) std::max (latency, 1), 0.0f);
    dryDelayPos = 0;
    wetFade = 1.0f;

    readings.bypassed = false;
}

void HarmonyEngine::release()
{
    shifters.clear();
    voiceInput.clear();
    voiceOutput.clear();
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
    inputGain.setTarget (GainRamp::fromDecibels (settings.inputGainDb));
    inputGain.apply (samples, numSamples);
    guards::saturate (samples, numSamples);

    readings.currentBlockSize.store (numSamples, std::memory_order_relaxed);
    readings.inputLevel.store (peakOf (samples, numSamples), std::memory_order_relaxed);
}

void HarmonyEngine::processOutput (float* samples, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    outputGain.setTarget (GainRamp::fromDecibels (settings.outputGainDb));
    outputGain.apply (samples, numSamples);
    guards::makeSafeForOutput (samples, numSamples);

    readings.outputLevel.store (peakOf (samples, numSamples), std::memory_order_relaxed);
}

//==============================================================================
void HarmonyEngine::processVoices (float* samples, int numSamples) noexcept
{
    if ((int) shifters.size() < voices::count || numSamples < 1)
        return;

    // A block longer than the scratch buffers is processed in pieces of their size: they
    // never grow here.
    const int room = (int) std::min ({ voiceInput.size(), voiceOutput.size(), dry.size(), wet.size() });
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

std::array<int, voices::count> HarmonyEngine::voiceShifts() const noexcept
{
    std::array<int, voices::count> shifts {};
    for (size_t v = 0; v < shifts.size(); ++v)
    {
        const int interval = std::clamp ((int) settings.chord.intervals[v], voices::minInterval, voices::maxInterval);
        shifts[v] = followsScale() ? scale::scaleShift (noteFollower.getHeldNote(), interval, settings.key, settings.scale)
                                   : interval;
    }
    return shifts;
}

void HarmonyEngine::delayDry (const float* input, float* output, int numSamples) noexcept
{
    if (latency <= 0)
    {
        std::copy (input, input + numSamples, output);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        output[i] = dryDelayLine[(size_t) dryDelayPos];
        dryDelayLine[(size_t) dryDelayPos] = input[i];

        if (++dryDelayPos >= latency)
            dryDelayPos = 0;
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

    const auto shifts = voiceShifts();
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
            for (auto& shifter : shifters)
                shifter.reset();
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

    std::copy (samples, samples + numSamples, voiceInput.begin());
    std::fill (wet.begin(), wet.begin() + numSamples, 0.0f);
    int active = 0;

    for (size_t v = 0; v < shifters.size(); ++v)
    {
        shifters[v].setTargetRatio (ratioForInterval (shifts[v]));
        shifters[v].process (voiceInput.data(), voiceOutput.data(), numSamples);
        readings.voiceLevels[v].store (peakOf (voiceOutput.data(), numSamples), std::memory_order_relaxed);

        if (! chord.mutes[v])
        {
            for (int i = 0; i < numSamples; ++i)
                wet[(size_t) i] += voiceOutput[(size_t) i];
            ++active;
        }
    }

    const float mix = settings.dryWetPercent / 100.0f;
    const float dryGain = settings.hearMe ? 1.0f : std::cos (mix * halfPi);
    const float wetGain = active > 0 ? std::sin (mix * halfPi) / (float) active : 0.0f;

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
