#include "LatencyMeasurement.h"

#include <cmath>
#include <numeric>

namespace tuvo::bench
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int silenceSamples = 24000; // 0.5 s before the tone
constexpr int totalSamples = 96000;   // 2 s in all
constexpr int windowSamples = 240;    // 5 ms

/** Silence, then a voice-like tone (196 Hz with two harmonics) that starts at once. */
std::vector<float> toneAfterSilence()
{
    std::vector<float> signal (totalSamples, 0.0f);
    for (int i = silenceSamples; i < totalSamples; ++i)
    {
        const double phase = 2.0 * M_PI * 196.0 * (i - silenceSamples) / sampleRate;
        signal[(size_t) i] = (float) (0.3 * std::sin (phase) + 0.15 * std::sin (2.0 * phase) + 0.08 * std::sin (3.0 * phase));
    }
    return signal;
}

/** The first sample at which the level over the 5 ms before it reaches half of the
    level over the last half second. */
double onsetOf (const std::vector<float>& signal)
{
    std::vector<double> energy (signal.size() + 1, 0.0);
    for (size_t i = 0; i < signal.size(); ++i)
        energy[i + 1] = energy[i] + (double) signal[i] * signal[i];

    const auto level = [&] (size_t end, size_t length) { return std::sqrt ((energy[end] - energy[end - length]) / (double) length); };
    const double steady = level (signal.size(), (size_t) sampleRate / 2);

    for (size_t end = windowSamples; end <= signal.size(); ++end)
        if (level (end, windowSamples) >= 0.5 * steady)
            return (double) end;

    return std::nan ("");
}
} // namespace

void Playout::addNext (float* output, int count)
{
    // Until a whole block is queued nothing plays (a real-time host would underrun).
    if ((int) queue.size() < count)
        return;

    for (int i = 0; i < count; ++i)
    {
        output[i] += queue.front();
        queue.pop_front();
    }
}

double measuredLatencyMs (const RealtimeEngine& engine, int blockSize)
{
    const auto input = toneAfterSilence();
    std::vector<float> heard (input.size(), 0.0f);

    for (size_t start = 0; start + (size_t) blockSize <= input.size(); start += (size_t) blockSize)
        engine (input.data() + start, heard.data() + start, blockSize);

    return (onsetOf (heard) - onsetOf (input)) / sampleRate * 1000.0;
}
} // namespace tuvo::bench
