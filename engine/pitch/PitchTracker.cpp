#include "PitchTracker.h"

#include <algorithm>
#include <cmath>

namespace tuvo
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double targetAnalysisRate = 11025.0; // the lowest rate the input is decimated to
constexpr double hopSeconds = 1.0 / 375.0;     // 2.67 ms: one 128-sample block at 48 kHz
constexpr float threshold = 0.15f;             // YIN's absolute threshold on the normalised difference
constexpr float voicedLimit = 0.25f;           // a deeper dip than this is a periodic sound
constexpr float steadyVoicedLimit = 0.75f;     // ... and this, while the period stays put
constexpr float harmonicShare = 0.35f;         // a dip at 2 or 3 periods this much deeper is the note's,
constexpr float harmonicMargin = 0.05f;        // and this much deeper at least (two shallow noise-floor dips are alike)
constexpr float steadyCents = 40.0f;           // how close the periods of hops in a row are to be steady
constexpr float silentPower = 1.0e-6f;         // -60 dBFS mean square: too quiet to tell

} // namespace

void PitchTracker::prepare (double sampleRate, simd::InstructionSet set)
{
    kernels = &pitch::kernels::portable;
#if defined(__x86_64__)
    if (set == simd::InstructionSet::avx512)
        kernels = &pitch::kernels::avx512;
    else if (set == simd::InstructionSet::avx2)
        kernels = &pitch::kernels::avx2;
#endif

    decimation = std::max (1, (int) std::floor (sampleRate / targetAnalysisRate));
    analysisRate = sampleRate / decimation;

    // A Hann-windowed sinc of 8 taps per input sample of each kept one, passing up to
    // 0.35 of the analysis rate: what would fold back onto the voice's harmonics is
    // 40 dB down or more.
    const int numTaps = tapsPerPhase * decimation;
    taps.assign ((size_t) numTaps, 0.0f);
    taps[0] = 1.0f; // as it comes, when nothing is dropped
    if (decimation > 1)
    {
        const double cutoff = 0.35 / decimation, middle = 0.5 * (numTaps - 1);
        double sum = 0.0;
        for (int k = 0; k < numTaps; ++k)
        {
            const double t = k - middle;
            const double sinc = t == 0.0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * t) / (pi * t);
            const double hann = 0.5 - 0.5 * std::cos (2.0 * pi * (k + 0.5) / numTaps);
            taps[(size_t) k] = (float) (sinc * hann);
            sum += sinc * hann;
        }
        for (auto& tap : taps)
            tap = (float) (tap / sum);
    }

    minLag = std::max (2, (int) std::floor (analysisRate / highestHz));
    maxLag = (int) std::ceil (analysisRate / lowestHz) + 1;
    window = maxLag;
    hop = std::max (1, (int) std::lround (analysisRate * hopSeconds));

    // Lags in whole vectors of eight; the samples the slide of a hop reaches back to.
    lags = (maxLag + 1 + 7) / 8 * 8;

    // The input split by phase (sample n goes to phase n % decimation), each holding the
    // taps' reach from the hop before and then this hop's samples.
    phases.assign ((size_t) decimation, std::vector<float> ((size_t) (tapsPerPhase - 1 + hop), 0.0f));
    phasePointers.clear();
    for (auto& stream : phases)
        phasePointers.push_back (stream.data());
    decimated.assign ((size_t) hop, 0.0f);
    length = window + lags + hop;
    recent.assign ((size_t) (2 * length), 0.0f);
    correlation.assign ((size_t) lags, 0.0f);
    energies.assign ((size_t) (2 * (maxLag + 1)), 0.0);
    difference.assign ((size_t) maxLag + 2, 0.0f);
    cumulative.assign ((size_t) maxLag + 2, 0.0f);
    reset();
}

void PitchTracker::reset() noexcept
{
    for (auto& stream : phases)
        std::fill (stream.begin(), stream.end(), 0.0f);
    phase = 0;
    kept = 0;
    std::fill (recent.begin(), recent.end(), 0.0f);
    std::fill (correlation.begin(), correlation.end(), 0.0f);
    std::fill (energies.begin(), energies.end(), 0.0);
    energy = 0.0;
    energyAt = 0;
    newest = 0;
    filled = 0;
    hopsSinceRefresh = 0;
    estimate = {};
    previousPeriods = {};
    hopCount = 0;
}

void PitchTracker::process (const float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        phasePointers[(size_t) phase][tapsPerPhase - 1 + kept] = samples[i];
        if (++phase < decimation)
            continue;

        phase = 0;
        if (++kept == hop)
        {
            kept = 0;
            runHop();
        }
    }
}

void PitchTracker::runHop() noexcept
{
    kernels->decimate (phasePointers.data(), taps.data(), decimation, tapsPerPhase, hop, decimated.data());
    for (const float sample : decimated)
        push (sample);

    // What the taps reach back to, for the next hop.
    for (auto& stream : phases)
        std::copy (stream.end() - (tapsPerPhase - 1), stream.end(), stream.begin());

    // The hop's samples enter the window's autocorrelation and as many leave it.
    kernels->slide (correlation.data(), recent.data() + newest, window, hop, lags);
    if (++hopsSinceRefresh >= refreshHops)
    {
        hopsSinceRefresh = 0;
        recomputeCorrelation();
    }
    if (filled >= length)
        analyse();
    ++hopCount;
}

void PitchTracker::push (float sample) noexcept
{
    newest = newest == 0 ? length - 1 : newest - 1;
    recent[(size_t) newest] = sample;
    recent[(size_t) (newest + length)] = sample;
    filled = std::min (filled + 1, length);

    // The sample entering the window and the one leaving it.
    const float entering = recent[(size_t) newest], leaving = recent[(size_t) (newest + window)];
    energy += (double) entering * entering - (double) leaving * leaving;
    energyAt = energyAt == 0 ? maxLag : energyAt - 1;
    energies[(size_t) energyAt] = energy;
    energies[(size_t) (energyAt + maxLag + 1)] = energy;
}

void PitchTracker::recomputeCorrelation() noexcept
{
    const float* in = recent.data() + newest;
    for (int tau = 0; tau < lags; ++tau)
        correlation[(size_t) tau] = kernels->dot (in, in + tau, window);

    // The energies of the windows ending 0 .. maxLag samples ago, afresh.
    double e = 0.0;
    for (int j = 0; j < window; ++j)
        e += (double) in[j] * in[j];
    for (int back = 0; back <= maxLag; ++back)
    {
        const int at = (energyAt + back) % (maxLag + 1);
        energies[(size_t) at] = energies[(size_t) (at + maxLag + 1)] = e;
        e += (double) in[window + back] * in[window + back] - (double) in[back] * in[back];
    }
    energy = energies[(size_t) energyAt];
}

void PitchTracker::analyse() noexcept
{
    const double now = energy;
    if (now <= (double) silentPower * window)
    {
        estimate = {};
        previousPeriods = {};
        return;
    }

    // d(tau) = e(window now) + e(window tau samples ago) - 2 r(tau), and its running sum,
    // worked out up to the lags looked at: a clear sound's search ends soon after its
    // period.
    const double* ago = energies.data() + energyAt;
    float runningSum = 0.0f;
    int known = 0;
    const auto knowUpTo = [&] (int last) noexcept {
        for (; known < last; ++known)
        {
            const int tau = known + 1;
            const float d = std::max (0.0f, (float) (now + ago[tau]) - 2.0f * correlation[(size_t) tau]);
            runningSum += d;
            difference[(size_t) tau] = d;
            cumulative[(size_t) tau] = runningSum;
        }
    };

    // The cumulative-mean-normalised difference d'(tau) = d(tau) tau / sum of d up to tau,
    // worked out only where it is looked at.
    const auto normalised = [this] (int tau) {
        const float sum = cumulative[(size_t) tau];
        return sum > 0.0f ? difference[(size_t) tau] * (float) tau / sum : 1.0f;
    };

    // The first dip under the threshold, to its bottom; else the deepest of all.
    int best = -1;
    for (int tau = minLag; tau < maxLag; ++tau)
    {
        knowUpTo (tau + 1);
        if (difference[(size_t) tau] * (float) tau < threshold * cumulative[(size_t) tau])
        {
            while (tau + 1 < maxLag && normalised (tau + 1) < normalised (tau))
                knowUpTo (++tau + 1);
            best = tau;
            break;
        }

        // A dip whose bottom lies between two lags can stay over the threshold at both
        // (a high voice's period of 12.4 lags, with strong upper harmonics): the lowest
        // point of the parabola through it counts.
        if (tau > minLag && difference[(size_t) tau] * (float) tau < 2.0f * threshold * cumulative[(size_t) tau])
        {
            const float a = normalised (tau - 1), b = normalised (tau), c = normalised (tau + 1);
            const float curve = a - 2.0f * b + c;
            if (b <= a && b < c && curve > 0.0f && b - (a - c) * (a - c) / (8.0f * curve) < threshold)
            {
                best = tau;
                break;
            }
        }
    }
    if (best < 0)
    {
        best = minLag;
        for (int tau = minLag + 1; tau < maxLag; ++tau)
            if (normalised (tau) < normalised (best))
                best = tau;
    }

    // The dip's bottom between lags: the lowest point of the parabola through it and its
    // neighbours.
    const auto bottom = [&normalised] (int tau, float& period) {
        const float before = normalised (tau - 1), at = normalised (tau), after = normalised (tau + 1);
        const float curve = before - 2.0f * at + after;
        period = (float) tau;
        if (curve <= 0.0f)
            return at;
        const float offset = 0.5f * (before - after) / curve;
        period += offset;
        return at - 0.25f * (before - after) * offset;
    };

    float period = 0.0f;
    float dip = bottom (best, period);

    // A strong second or third harmonic can make a dip at a half or a third of the period
    // under the threshold too (a sung "ah" on A#3 read as F5); the period itself, two
    // or three times as far, is then much deeper. An octave is the same note name, a
    // twelfth is not, so the third is looked at first. The bottoms are compared between
    // lags: a period that falls between two lags makes every dip on a lag shallower, the
    // first most.
    for (const int times : { 3, 2 })
    {
        // No other dip can be that much deeper than a very deep one; and a parabola through
        // a dip that is no bottom can place it anywhere: nothing is looked up there.
        if (dip <= harmonicMargin || ! (period >= (float) minLag && period < (float) maxLag))
            break;
        const int centre = (int) std::lround (period * (float) times), reach = times;
        if (centre - reach < minLag || centre + reach + 1 >= maxLag)
            continue;

        knowUpTo (centre + reach + 1);
        int lowest = centre - reach;
        for (int tau = lowest + 1; tau <= centre + reach; ++tau)
            if (normalised (tau) < normalised (lowest))
                lowest = tau;
        if (lowest == centre - reach || lowest == centre + reach)
            continue;

        float longer = 0.0f;
        if (const float deeper = bottom (lowest, longer); deeper < harmonicShare * dip && deeper < dip - harmonicMargin)
        {
            best = lowest;
            period = longer;
            break;
        }
    }

    // A clear periodic sound is voiced; a noisy one (a slide guitar under its string
    // noise) too, while its period stays within steadyCents (or an octave of it) over
    // four hops and its dip comes back at twice the period.
    dip = normalised (best);
    const bool steady = dip > voicedLimit && dip <= steadyVoicedLimit && sameNoteAsBefore (period) && [&] {
        // Noise can keep a chance dip for a few hops; a period repeats at twice its lag
        // (which the window reaches for notes above 140 Hz only).
        if (! (period >= (float) minLag && period < (float) maxLag))
            return false;
        const int twice = (int) std::lround (2.0f * period);
        if (twice + 3 >= maxLag)
            return false;
        knowUpTo (twice + 3);
        for (int tau = twice - 2; tau <= twice + 2; ++tau)
            if (normalised (tau) <= steadyVoicedLimit)
                return true;
        return false;
    }();
    std::copy_backward (previousPeriods.begin(), previousPeriods.end() - 1, previousPeriods.end());
    previousPeriods[0] = dip <= steadyVoicedLimit ? period : 0.0f;
    estimate.clarity = 1.0f - std::min (dip, 1.0f);
    estimate.power = (float) (now / window);
    if (dip > voicedLimit && ! steady)
    {
        estimate.voiced = false;
        return;
    }

    estimate.voiced = true;
    estimate.frequencyHz = (float) (analysisRate / (double) period);
}

bool PitchTracker::sameNoteAsBefore (float period) const noexcept
{
    for (const float before : previousPeriods)
    {
        if (before <= 0.0f)
            return false;
        const float octaves = std::log2 (period / before);
        if (std::abs (octaves - std::round (octaves)) * 1200.0f > steadyCents)
            return false;
    }
    return true;
}
} // namespace tuvo
