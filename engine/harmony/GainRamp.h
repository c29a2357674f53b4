#pragma once

#include <cmath>

namespace tuvo
{
/*  A gain that glides to a new value on a multiplicative curve over a fixed number of
    samples (a decibel-linear fade), and multiplies samples by itself. Audio thread.
*/
class GainRamp final
{
public:
    /** The glide's length, from the rate and its duration; the gain jumps to its target. */
    void reset (double sampleRate, double seconds) noexcept
    {
        steps = (int) std::floor (seconds * sampleRate);
        setCurrentAndTarget (target);
    }

    void setCurrentAndTarget (float gain) noexcept
    {
        target = current = gain;
        countdown = 0;
        targetDecibels = __builtin_nanf (""); // the next setTargetDecibels() looks again
    }

    /** setTarget() of a gain in dB (see fromDecibels()), worked out only when it changes. */
    void setTargetDecibels (float decibels) noexcept
    {
        if (decibels == targetDecibels)
            return;

        targetDecibels = decibels;
        setTarget (fromDecibels (decibels));
    }

    /** Glides to the gain from the next sample on (a zero gain is reached at once). */
    void setTarget (float gain) noexcept
    {
        if (gain == target)
            return;

        if (steps <= 0 || gain == 0.0f || current == 0.0f)
        {
            setCurrentAndTarget (gain);
            return;
        }

        target = gain;
        countdown = steps;
        step = std::exp ((std::log (std::abs (target)) - std::log (std::abs (current))) / (float) countdown);
    }

    void apply (float* samples, int numSamples) noexcept
    {
        if (countdown <= 0)
        {
            for (int i = 0; i < numSamples; ++i)
                samples[i] *= target;
            return;
        }

        for (int i = 0; i < numSamples; ++i)
            samples[i] *= next();
    }

    /** The gain in dB as a factor; -100 dB and below is silence. */
    static float fromDecibels (float decibels) noexcept
    {
        return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
    }

private:
    float next() noexcept
    {
        if (countdown <= 0)
            return target;

        if (--countdown > 0)
            current *= step;
        else
            current = target;

        return current;
    }

    float current = 1.0f, target = 1.0f, step = 1.0f;
    float targetDecibels = __builtin_nanf (""); // (none yet)
    int steps = 0, countdown = 0;
};
} // namespace tuvo
