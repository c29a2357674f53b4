/*
 * Generates and measures test signals. The generators make a sine, seeded noise and a pulse-driven
 * three-formant vowel. The measures give frequency from rising zero crossings, peak level and one
 * tone's amplitude by the Goertzel recurrence. Note-to-hertz and cents conversions complete the
 * set.
 */
#include "Signals.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace tuvo::test
{
std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude)
{
    std::vector<float> out ((size_t) numSamples);
    // Phase advance per sample: 1000 Hz at 48000 Hz is about 0.1309 rad.
    const double phaseStep = 2.0 * M_PI * frequency / sampleRate;

    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (phaseStep * i);

    return out;
}

std::vector<float> noise (int numSamples, unsigned seed, float amplitude)
{
    // A fixed seed makes the same noise on every run.
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> out ((size_t) numSamples);

    for (auto& sample : out)
        sample = distribution (generator);

    return out;
}

std::vector<float> vowel (double rate, int length, const std::function<double (int)>& f0)
{
    std::vector<float> out ((size_t) length);
    double phase = 0.0;
    // Two-pole filter y = gain·x − a1·y1 − a2·y2, keeping its last two outputs as state between
    // calls.
    struct Resonator
    {
        double a1, a2, gain, y1 = 0, y2 = 0;
        double run (double x)
        {
            const double y = gain * x - a1 * y1 - a2 * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    const auto resonator = [rate] (double frequency, double bandwidth) {
        // Pole radius falls with bandwidth: 110 Hz at 48000 Hz gives r ≈ 0.9928, a1 places the
        // resonance at the frequency, and gain 1 − r scales the input.
        const double r = std::exp (-M_PI * bandwidth / rate);
        return Resonator { -2.0 * r * std::cos (2.0 * M_PI * frequency / rate), r * r, 1.0 - r };
    };
    Resonator formants[] = { resonator (700, 110), resonator (1220, 120), resonator (2600, 160) };

    for (int i = 0; i < length; ++i)
    {
        // Phase counts cycles, and each wrap past 1 emits one unit pulse, so 120 Hz at 48000 Hz
        // gives a pulse every 400 samples while f0 may change per sample.
        phase += f0 (i) / rate;
        double pulse = 0.0;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            pulse = 1.0;
        }
        double y = 0.0;
        for (auto& f : formants)
            y += f.run (pulse);
        out[(size_t) i] = (float) y;
    }

    // Normalised to a peak of 0.5.
    float top = 0.0f;
    for (float s : out)
        top = std::max (top, std::abs (s));
    for (auto& s : out)
        s *= 0.5f / std::max (top, 1.0e-9f);
    return out;
}

double measureFrequency (const std::vector<float>& samples, int start, int end, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    // Starts at index 1 or later so that i − 1 is always a valid sample.
    for (int i = std::max (start, 1); i < end; ++i)
    {
        const float a = samples[(size_t) i - 1];
        const float b = samples[(size_t) i];

        if (a < 0.0f && b >= 0.0f)
        {
            // Linear interpolation of the crossing: a = −0.2 and b = 0.6 put it a quarter of the
            // way past sample i − 1.
            const double position = (i - 1) + (double) -a / ((double) b - a);

            if (first < 0.0)
                first = position;

            last = position;
            ++crossings;
        }
    }

    if (crossings < 2)
        return 0.0;

    // The periods between the first and last crossings span last − first samples: 11 crossings
    // spread over 1000 samples at 48000 Hz give 480 Hz; fewer than two crossings give 0.
    return (crossings - 1) * sampleRate / (last - first);
}

float peak (const std::vector<float>& samples, int start, int end)
{
    float result = 0.0f;

    for (int i = start; i < end; ++i)
        result = std::max (result, std::abs (samples[(size_t) i]));

    return result;
}

double toneAmplitude (const std::vector<float>& samples, int start, int end, double frequency, double sampleRate)
{
    const double w = 2.0 * M_PI * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;

    for (int i = start; i < end; ++i)
    {
        // Goertzel recurrence for the single frequency w, run over [start, end).
        const double s0 = samples[(size_t) i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }

    const double real = s1 - s2 * std::cos (w);
    const double imag = s2 * std::sin (w);
    // The magnitude is scaled by 2 / N, so a sine of amplitude 0.5 at that frequency measures
    // close to 0.5 over whole cycles.
    return 2.0 * std::sqrt (real * real + imag * imag) / (end - start);
}

double noteHz (int note)
{
    // Note 69 is 440 Hz; note 60 gives about 261.63 Hz.
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

double centsBetween (double a, double b)
{
    // Positive when a is above b: 880 against 440 gives 1200.
    return 1200.0 * std::log2 (a / b);
}
} // namespace tuvo::test
