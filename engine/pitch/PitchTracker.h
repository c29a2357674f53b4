#pragma once

#include "engine/simd/InstructionSet.h"
#include "engine/simd/PitchKernels.h"

#include <array>
#include <vector>

namespace tuvo
{
/** What the tracker heard last. */
struct PitchEstimate
{
    bool voiced = false;      // a clear periodic sound
    float frequencyHz = 0.0f; // its fundamental, while voiced
    float clarity = 0.0f;     // 1 - the normalised difference at the period (1 = pure)
    float power = 0.0f;       // the window's mean square (0 when silent)
};

/*  A monophonic pitch tracker for the input, on the audio thread: YIN (de Cheveigné and
    Kawahara, 2002) on the input low-passed and decimated to 11-16 kHz (rates under
    22.05 kHz as they come). Every hop (about 2.7 ms) it takes the cumulative-mean-
    normalised difference of the last window (one period of 70 Hz) over the lags of 70 Hz
    to 1.5 kHz, takes the first dip under the threshold down to its bottom (the first,
    not the deepest: that is what keeps octave errors away), takes the dip at two or three
    times that lag instead when it is much deeper (a strong second or third harmonic read
    as the note), places it between lags by a parabola, and calls the sound voiced when
    that dip is deep enough and the window loud enough, or, for a noisy but steady sound
    above 140 Hz, when a shallower dip keeps its period over four hops and comes back at
    twice the period.

    The window's autocorrelation is kept up to date hop by hop (the hop's samples add
    their products with every lag and take away those of the samples leaving the window,
    eight lags to a vector), and computed afresh every 64 hops so that rounding cannot
    build up.

    Why YIN: it is causal, needs one window of the longest period, has the running form
    above, and its absolute threshold on the normalised difference is what keeps octave
    errors rare in its published evaluation on speech and singing. McLeod's normalised
    square difference would serve about as well; it differs mainly in how the peak is
    picked.

    prepare() allocates; process() and everything else is real-time safe (no allocation,
    no lock). Audio thread only, once prepared.
*/
class PitchTracker final
{
public:
    /** Lowest and highest fundamentals tracked. */
    static constexpr double lowestHz = 70.0, highestHz = 1500.0;

    /** Sizes everything for a sample rate (any block length works), with the vector
        kernels of an instruction set (the same estimates with any). */
    void prepare (double sampleRate, simd::InstructionSet set = simd::best());
    /** Forgets what it heard. */
    void reset() noexcept;

    /** Feeds samples of the input; the estimate follows every hop. */
    void process (const float* samples, int numSamples) noexcept;

    /** The estimate after the last complete hop. */
    const PitchEstimate& getEstimate() const noexcept { return estimate; }
    /** How many hops have run since prepare() or reset() (the estimate changes only then). */
    unsigned getHopCount() const noexcept { return hopCount; }
    /** The samples process() still needs before the next hop runs (1 .. the hop). */
    int samplesToNextHop() const noexcept { return (hop - kept) * decimation - phase; }

    /** The analysis rate and hop, for tests and the benchmark. */
    double getAnalysisRate() const noexcept { return analysisRate; }
    int getHopSamples() const noexcept { return hop * decimation; }

private:
    void runHop() noexcept;
    void push (float sample) noexcept;
    void analyse() noexcept;
    void recomputeCorrelation() noexcept;
    bool sameNoteAsBefore (float period) const noexcept;

    // The anti-aliasing low-pass, a windowed-sinc FIR of eight taps per phase computed
    // only for the samples kept (one in `decimation`), a hop at a time.
    static constexpr int tapsPerPhase = 8;
    const pitch::Kernels* kernels = &pitch::kernels::portable;
    std::vector<float> taps;
    std::vector<std::vector<float>> phases;
    std::vector<float*> phasePointers; // each phase's stream, where the next hop's samples go after the taps' reach
    std::vector<float> decimated;
    int phase = 0, kept = 0; // where the next input sample goes: its phase, and the outputs of this hop so far
    int decimation = 1;
    double analysisRate = 0.0;
    int minLag = 2, maxLag = 2, window = 1, hop = 1;

    // The decimated input, newest first: recent[newest + i] is the sample i steps back.
    // Each sample is written twice, a buffer length apart, so that the last `length`
    // samples always lie in one piece.
    std::vector<float> recent;
    int length = 0, newest = 0, filled = 0, hopsSinceRefresh = 0, lags = 8;
    static constexpr int refreshHops = 64;

    std::vector<float> correlation; // r(tau) over the window, tau = 0 .. lags - 1
    // The window's energy after each of the last maxLag + 1 samples, newest first (written
    // twice, as above): energies[energyAt + k] is the energy of the window k samples ago.
    std::vector<double> energies;
    int energyAt = 0;
    double energy = 0.0;
    std::vector<float> difference, cumulative; // d(tau) and its sum up to tau, tau = 1 .. maxLag

    PitchEstimate estimate;
    std::array<float, 3> previousPeriods {}; // the last three hops' periods where their dip was steady-deep; 0 otherwise
    unsigned hopCount = 0;
};
} // namespace tuvo
