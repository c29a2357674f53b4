#include "SpliceSearch.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__x86_64__)
 #include <immintrin.h>
#endif

namespace tuvo::splice
{
namespace
{
constexpr double minimumDelay = 4.0;
constexpr double jumpOffset = 0.12;
constexpr double searchHalfWidth = 0.25;
constexpr int searchMargin = 2;
constexpr int coarseStep = 4;
constexpr int fineRadius = 3;
constexpr double energyFloor = 1e-12;
constexpr double initialBestScore = -1e18;

/** Candidates estimated side by side by one kernel pass; the arrays the kernel reads
    are padded so that a pass may read this far past the last candidate. */
constexpr int lanes = 16;
constexpr int padding = 2 * lanes + 4;

/*  How the candidates' reads are laid out.

    A candidate delay D reads at (w - D) - offset_k for k = 0..219, offset_k = (219 - k) x
    ratio. w - D is a whole number, so every read position splits exactly into a whole
    part (w - D) + j_k, j_k = floor (-offset_k), and a fraction t_k = -offset_k - j_k that
    is the same for every candidate. The two samples of read k of consecutive candidates
    are therefore neighbours in the buffer, read backwards.

    The buffer stretch all candidates read is copied once, reversed (so that later
    candidates sit at higher addresses), and split into its four residues modulo 4 (so
    that coarse candidates, 4 apart, are neighbours too). Read k of candidate c is then
    element c after a start pointer per read.
*/
struct Layout
{
    std::array<double, referenceLength> reference {};
    std::array<double, referenceLength> fraction {};
    std::array<int, referenceLength> whole {};
    double referenceEnergy = 0.0;

    // For the estimate.
    std::array<float, referenceLength> referenceFloat {};
    std::array<float, referenceLength> fractionFloat {};
    std::array<const float*, referenceLength> first {};  // y0 of candidate 0
    std::array<const float*, referenceLength> second {}; // y1 of candidate 0
};

//==============================================================================
/*  The search estimates every coarse score in single precision, then computes the
    exact score only of the candidates whose estimate could make them the winner.

    With u = 2^-24, A the largest sample any candidate reads and R = the sum of |ref_k|:
    each estimated read is within 10 u A of the exact one (float differences, one fused
    or two plain roundings, the fraction rounded to float, the exact read rounded to
    float), and a float sum of 220 terms is within 221 u of the sum of their magnitudes.
    So the estimated cross term is within R A 256 u of the exact one and the estimated
    energy within 220 A^2 256 u; the bounds below use these, plus a tiny absolute term
    for flushed denormals. A candidate whose highest possible score is below the best
    lowest possible score cannot be the (first) maximum and is never computed exactly.
*/
constexpr double estimateMargin = 1.0 / 65536.0; // 256 u
constexpr double absoluteMargin = 1e-30;

/** Estimated cross and energy sums of candidates first .. first + count - 1. */
__attribute__ ((always_inline)) inline void estimateLanes (const Layout& layout, int first, int count,
                                                            float* cross, float* energy) noexcept
{
    for (int start = first; start < first + count; start += lanes)
    {
        float x[lanes] = {}, e[lanes] = {};

        for (int k = 0; k < referenceLength; ++k)
        {
            const float* __restrict y0 = layout.first[(size_t) k] + start;
            const float* __restrict y1 = layout.second[(size_t) k] + start;
            const float t = layout.fractionFloat[(size_t) k];
            const float ref = layout.referenceFloat[(size_t) k];

            for (int c = 0; c < lanes; ++c)
            {
                const float read = y0[c] + (y1[c] - y0[c]) * t;
                x[c] += ref * read;
                e[c] += read * read;
            }
        }

        for (int c = 0; c < lanes; ++c)
        {
            cross[start - first + c] = x[c];
            energy[start - first + c] = e[c];
        }
    }
}

using Estimator = void (*) (const Layout&, int first, int count, float* cross, float* energy) noexcept;

void estimatePortable (const Layout& layout, int first, int count, float* cross, float* energy) noexcept
{
    estimateLanes (layout, first, count, cross, energy);
}

#if defined(__x86_64__)
/** estimateLanes with AVX2: sixteen candidates in two registers of eight. */
__attribute__ ((target ("avx2"))) void estimateAvx2 (const Layout& layout, int first, int count, float* cross, float* energy) noexcept
{
    for (int start = first; start < first + count; start += lanes)
    {
        __m256 x0 = _mm256_setzero_ps(), x1 = _mm256_setzero_ps();
        __m256 e0 = _mm256_setzero_ps(), e1 = _mm256_setzero_ps();

        for (int k = 0; k < referenceLength; ++k)
        {
            const float* y0 = layout.first[(size_t) k] + start;
            const float* y1 = layout.second[(size_t) k] + start;
            const __m256 t = _mm256_set1_ps (layout.fractionFloat[(size_t) k]);
            const __m256 ref = _mm256_set1_ps (layout.referenceFloat[(size_t) k]);

            const __m256 a0 = _mm256_loadu_ps (y0), a1 = _mm256_loadu_ps (y0 + 8);
            const __m256 r0 = _mm256_add_ps (a0, _mm256_mul_ps (_mm256_sub_ps (_mm256_loadu_ps (y1), a0), t));
            const __m256 r1 = _mm256_add_ps (a1, _mm256_mul_ps (_mm256_sub_ps (_mm256_loadu_ps (y1 + 8), a1), t));

            x0 = _mm256_add_ps (x0, _mm256_mul_ps (ref, r0));
            x1 = _mm256_add_ps (x1, _mm256_mul_ps (ref, r1));
            e0 = _mm256_add_ps (e0, _mm256_mul_ps (r0, r0));
            e1 = _mm256_add_ps (e1, _mm256_mul_ps (r1, r1));
        }

        float* xs = cross + (start - first);
        float* es = energy + (start - first);
        _mm256_storeu_ps (xs, x0);
        _mm256_storeu_ps (xs + 8, x1);
        _mm256_storeu_ps (es, e0);
        _mm256_storeu_ps (es + 8, e1);
    }
}

/** estimateLanes with AVX-512: sixteen candidates in one register, two groups at once. */
__attribute__ ((target ("avx512f"))) void estimateAvx512 (const Layout& layout, int first, int count, float* cross, float* energy) noexcept
{
    for (int start = first; start < first + count; start += 2 * lanes)
    {
        __m512 x0 = _mm512_setzero_ps(), x1 = _mm512_setzero_ps();
        __m512 e0 = _mm512_setzero_ps(), e1 = _mm512_setzero_ps();

        for (int k = 0; k < referenceLength; ++k)
        {
            const float* y0 = layout.first[(size_t) k] + start;
            const float* y1 = layout.second[(size_t) k] + start;
            const __m512 t = _mm512_set1_ps (layout.fractionFloat[(size_t) k]);
            const __m512 ref = _mm512_set1_ps (layout.referenceFloat[(size_t) k]);

            const __m512 a0 = _mm512_loadu_ps (y0), a1 = _mm512_loadu_ps (y0 + lanes);
            const __m512 r0 = _mm512_add_ps (a0, _mm512_mul_ps (_mm512_sub_ps (_mm512_loadu_ps (y1), a0), t));
            const __m512 r1 = _mm512_add_ps (a1, _mm512_mul_ps (_mm512_sub_ps (_mm512_loadu_ps (y1 + lanes), a1), t));

            x0 = _mm512_add_ps (x0, _mm512_mul_ps (ref, r0));
            x1 = _mm512_add_ps (x1, _mm512_mul_ps (ref, r1));
            e0 = _mm512_add_ps (e0, _mm512_mul_ps (r0, r0));
            e1 = _mm512_add_ps (e1, _mm512_mul_ps (r1, r1));
        }

        float* xs = cross + (start - first);
        float* es = energy + (start - first);
        _mm512_storeu_ps (xs, x0);
        _mm512_storeu_ps (xs + lanes, x1);
        _mm512_storeu_ps (es, e0);
        _mm512_storeu_ps (es + lanes, e1);
    }
}
#endif

Estimator bestEstimator() noexcept
{
#if defined(__x86_64__)
    static const Estimator estimator = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports ("avx512f"))
            return &estimateAvx512;
        if (__builtin_cpu_supports ("avx2"))
            return &estimateAvx2;
        return &estimatePortable;
    }();
    return estimator;
#else
    return estimatePortable;
#endif
}

//==============================================================================
/** A linear read at a position computed in double, rounded to float. */
float linearRead (const float* buffer, int mask, double position) noexcept
{
    const double floored = std::floor (position);
    const int i = (int) floored;
    const double t = position - floored;
    const double y0 = buffer[i & mask];
    const double y1 = buffer[(i + 1) & mask];
    return (float) (y0 + (y1 - y0) * t);
}

/** One candidate's exact score, read straight from the ring buffer. */
double exactScore (const Frame& f, const Layout& layout, int delay) noexcept
{
    const int start = (int) f.writePosition - delay;
    double cross = 0.0, energy = 0.0;

    for (int k = 0; k < referenceLength; ++k)
    {
        const int i = start + layout.whole[(size_t) k];
        const double a = f.buffer[i & f.bufferMask];
        const double b = f.buffer[(i + 1) & f.bufferMask];
        const double read = (float) (a + (b - a) * layout.fraction[(size_t) k]);
        cross += layout.reference[(size_t) k] * read;
        energy += read * read;
    }

    return cross / std::sqrt ((energyFloor + energy) * layout.referenceEnergy);
}

/** Scores the candidates first, first + step, ... in order and keeps the first best
    under the strict "greater than" rule, skipping `skip`. */
void searchExactly (const Frame& f, const Layout& layout, int first, int last, int step, int skip,
                    int& best, double& bestScore) noexcept
{
    for (int d = first; d <= last; d += step)
    {
        if (d == skip)
            continue;

        if (const double score = exactScore (f, layout, d); score > bestScore)
        {
            best = d;
            bestScore = score;
        }
    }
}

/** The lowest and highest score a candidate with these estimates can have. */
void scoreBounds (double cross, double energy, double crossError, double energyError, double referenceEnergy,
                  double& lowest, double& highest) noexcept
{
    const double low = cross - crossError, high = cross + crossError;
    const double smallest = std::sqrt ((energyFloor + std::max (0.0, energy - energyError)) * referenceEnergy);
    const double largest = std::sqrt ((energyFloor + energy + energyError) * referenceEnergy);

    lowest = low >= 0.0 ? low / largest : low / smallest;
    highest = high >= 0.0 ? high / smallest : high / largest;

    // Room for the rounding of these very divisions.
    lowest -= std::abs (lowest) * 1e-12 + absoluteMargin;
    highest += std::abs (highest) * 1e-12 + absoluteMargin;
}

/** The coarse search: estimates every candidate, then scores exactly only those that
    could be the first maximum. Returns false when the scratch is too small. */
bool coarseSearch (const Frame& f, Layout& layout, Estimator estimator, int lo, int hi, int& best, double& bestScore) noexcept
{
    const int w = (int) f.writePosition;

    // The stretch every candidate reads, reversed: element x holds buffer index top - x,
    // top being the highest index read (candidate lo, read 219, y1). Candidate D reads
    // y0 of read k at element (top - w - whole_k) + D, and y1 at the element before.
    const int lowest = w - hi + layout.whole.front();
    const int top = w - lo + layout.whole.back() + 1;
    const int span = top - lowest + 1;
    const int quarter = span / coarseStep + 1;
    const int coarseCount = (hi - lo) / coarseStep + 1;

    // Scratch: the reversed stretch, its four residue runs, the estimates.
    float* reversed = f.scratch;
    float* residues = reversed + span + padding;
    float* cross = residues + coarseStep * (quarter + padding);
    float* energy = cross + coarseCount + padding;

    if (f.scratch == nullptr || energy + coarseCount + padding > f.scratch + f.scratchSize)
        return false;

    float peak = 0.0f;

    for (int x = 0; x < span; ++x)
    {
        const float sample = f.buffer[(top - x) & f.bufferMask];
        reversed[x] = sample;
        peak = std::max (peak, std::abs (sample));
    }

    // Silence: every score is exactly 0, so the first candidate wins and nothing after it
    // scores strictly higher.
    if (peak == 0.0f)
    {
        best = lo;
        bestScore = 0.0;
        return true;
    }

    for (int q = 0; q < coarseStep; ++q)
    {
        float* run = residues + q * (quarter + padding);
        int u = 0;
        for (int x = q; x < span; x += coarseStep)
            run[u++] = reversed[x];
        std::fill (run + u, run + quarter + padding, 0.0f);
    }

    // Coarse candidate c (D = lo + 4c) reads element e + 4c, e = element of D = lo: in
    // residue run e mod 4 at position e / 4 + c.
    double referenceSum = 0.0;
    for (int k = 0; k < referenceLength; ++k)
    {
        const int e0 = top - w - layout.whole[(size_t) k] + lo;
        const int e1 = e0 - 1;
        layout.first[(size_t) k] = residues + (e0 % coarseStep) * (quarter + padding) + e0 / coarseStep;
        layout.second[(size_t) k] = residues + (e1 % coarseStep) * (quarter + padding) + e1 / coarseStep;
        referenceSum += std::abs (layout.reference[(size_t) k]);
    }

    estimator (layout, 0, coarseCount, cross, energy);

    const double a = peak;
    const double crossError = referenceSum * a * estimateMargin + absoluteMargin;
    const double energyError = referenceLength * a * a * estimateMargin + absoluteMargin;
    const auto bounds = [&] (int c, double& lowestScore, double& highestScore) {
        scoreBounds (cross[c], energy[c], crossError, energyError, layout.referenceEnergy, lowestScore, highestScore);
    };

    double bestLowest = initialBestScore;
    for (int c = 0; c < coarseCount; ++c)
    {
        double lowestScore, highestScore;
        bounds (c, lowestScore, highestScore);
        bestLowest = std::max (bestLowest, lowestScore);
    }

    for (int c = 0; c < coarseCount; ++c)
    {
        double lowestScore, highestScore;
        bounds (c, lowestScore, highestScore);
        if (highestScore < bestLowest)
            continue;

        const int d = lo + c * coarseStep;
        if (const double score = exactScore (f, layout, d); score > bestScore)
        {
            best = d;
            bestScore = score;
        }
    }

    return true;
}

int choose (const Frame& f, Estimator estimator) noexcept
{
    const double n = f.windowLength;
    const int m = f.crossfadeLength;
    const double target = f.ratio > 1.0 ? n - jumpOffset * n : minimumDelay + m + jumpOffset * n;

    const int lo = (int) std::max (minimumDelay + m + searchMargin, target - searchHalfWidth * n);
    const int hi = (int) std::min (n - searchMargin, target + searchHalfWidth * n);

    int best = (int) target;
    double bestScore = initialBestScore;

    if (lo > hi)
        return best;

    // The reference: what the old head just played, at the current rate.
    Layout layout;
    const double r = f.writePosition - f.delay;
    double sum = 0.0;

    for (int k = 0; k < referenceLength; ++k)
    {
        const double offset = (referenceLength - 1 - k) * f.ratio;
        const float value = linearRead (f.buffer, f.bufferMask, r - offset);
        layout.reference[(size_t) k] = value;
        layout.referenceFloat[(size_t) k] = value;
        sum += (double) value * value;

        layout.whole[(size_t) k] = (int) std::floor (-offset);
        layout.fraction[(size_t) k] = -offset - layout.whole[(size_t) k];
        layout.fractionFloat[(size_t) k] = (float) layout.fraction[(size_t) k];
    }
    layout.referenceEnergy = energyFloor + sum;

    if (estimator == nullptr || ! coarseSearch (f, layout, estimator, lo, hi, best, bestScore))
        searchExactly (f, layout, lo, hi, coarseStep, hi + 1, best, bestScore);

    const int winner = best;
    searchExactly (f, layout, std::max (lo, winner - fineRadius), std::min (hi, winner + fineRadius), 1, winner, best, bestScore);
    return best;
}
} // namespace

int scratchSizeFor (int windowLength) noexcept
{
    // The widest stretch: half a window of candidates plus 219 reads at ratio 4.
    const int span = windowLength / 2 + 3 + referenceLength * 4;
    const int coarseCount = windowLength / 2 / coarseStep + 2;
    return (span + padding) + coarseStep * (span / coarseStep + 1 + padding) + 2 * (coarseCount + padding);
}

int chooseDelay (const Frame& frame) noexcept
{
    return choose (frame, bestEstimator());
}

int chooseDelayPortable (const Frame& frame) noexcept
{
    return choose (frame, estimatePortable);
}

int chooseDelayExhaustively (const Frame& frame) noexcept
{
    return choose (frame, nullptr);
}

bool usesVectorKernel() noexcept
{
    return bestEstimator() != estimatePortable;
}
} // namespace tuvo::splice
