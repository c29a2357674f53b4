#pragma once

#include <functional>
#include <vector>

namespace tuvo::test
{
/** numSamples of a sine of the given frequency (Hz) and amplitude. */
std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude = 0.5f);

/** numSamples of uniform noise in [-amplitude, amplitude] from a fixed seed. */
std::vector<float> noise (int numSamples, unsigned seed, float amplitude = 0.5f);

/** A synthetic sung "ah": a pulse train at f0 (Hz, of the sample's index) through three
    vowel formants, peak 0.5. */
std::vector<float> vowel (double sampleRate, int numSamples, const std::function<double (int)>& f0);

/** The frequency (Hz) of a steady tone in samples [start, end), from the mean spacing
    of its upward zero crossings, refined by linear interpolation between samples. */
double measureFrequency (const std::vector<float>& samples, int start, int end, double sampleRate);

/** The largest absolute sample in [start, end). */
float peak (const std::vector<float>& samples, int start, int end);

/** The amplitude of the frequency's component in samples [start, end) (Goertzel). */
double toneAmplitude (const std::vector<float>& samples, int start, int end, double frequency, double sampleRate);

/** The frequency of a MIDI note in Hz (69 = A4 = 440 Hz). */
double noteHz (int note);

/** Cents between two frequencies: 1200 log2(a / b). */
double centsBetween (double a, double b);
} // namespace tuvo::test
