#include "SpliceSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
 // GCC 12's AVX-512 conversion intrinsics trip its own uninitialised-value warning.
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wuninitialized"
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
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
constexpr double floatWidening = 1.0 / 1048576.0;
constexpr float maxEstimatedPeak = 1.0e4f; // keeps every estimate and bound far from float overflow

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
/** estimateLanes with AVX2 and fused multiply-adds: sixteen candidates in two
    registers of eight. */
__attribute__ ((target ("avx2,fma"))) void estimateAvx2 (const Layout& layout, int first, int count, float* cross, float* energy) noexcept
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
            const __m256 r0 = _mm256_fmadd_ps (_mm256_sub_ps (_mm256_loadu_ps (y1), a0), t, a0);
            const __m256 r1 = _mm256_fmadd_ps (_mm256_sub_ps (_mm256_loadu_ps (y1 + 8), a1), t, a1);

            x0 = _mm256_fmadd_ps (ref, r0, x0);
            x1 = _mm256_fmadd_ps (ref, r1, x1);
            e0 = _mm256_fmadd_ps (r0, r0, e0);
            e1 = _mm256_fmadd_ps (r1, r1, e1);
        }

        float* xs = cross + (start - first);
        float* es = energy + (start - first);
        _mm256_storeu_ps (xs, x0);
        _mm256_storeu_ps (xs + 8, x1);
        _mm256_storeu_ps (es, e0);
        _mm256_storeu_ps (es + 8, e1);
    }
}

/** estimateLanes with AVX-512 and fused multiply-adds: sixteen candidates in one
    register, two groups at once. */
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
            const __m512 r0 = _mm512_fmadd_ps (_mm512_sub_ps (_mm512_loadu_ps (y1), a0), t, a0);
            const __m512 r1 = _mm512_fmadd_ps (_mm512_sub_ps (_mm512_loadu_ps (y1 + lanes), a1), t, a1);

            x0 = _mm512_fmadd_ps (ref, r0, x0);
            x1 = _mm512_fmadd_ps (ref, r1, x1);
            e0 = _mm512_fmadd_ps (r0, r0, e0);
            e1 = _mm512_fmadd_ps (r1, r1, e1);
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

//==============================================================================
/** floor() as an int, exactly, for positions well inside the int range. */
inline int floorToInt (double position) noexcept
{
    const int i = (int) position;
    return (double) i > position ? i - 1 : i;
}

/** A linear read at a position computed in double, rounded to float. */
float linearRead (const float* buffer, int mask, double position) noexcept
{
    const int i = floorToInt (position);
    const double t = position - i;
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

/** Exact scores of eight consecutive candidates whose reads start at first[k] and
    second[k]: the same arithmetic as exactScore, eight candidates side by side. */
__attribute__ ((always_inline)) inline void exactLanes (const Layout& layout, const float* const* first, const float* const* second,
                                                         double* scores) noexcept
{
    constexpr int width = 8;
    double cross[width] = {}, energy[width] = {};

    for (int k = 0; k < referenceLength; ++k)
    {
        const float* __restrict y0 = first[k];
        const float* __restrict y1 = second[k];
        const double t = layout.fraction[(size_t) k];
        const double ref = layout.reference[(size_t) k];

        for (int c = 0; c < width; ++c)
        {
            const double a = y0[c];
            const double b = y1[c];
            const double read = (float) (a + (b - a) * t);
            cross[c] += ref * read;
            energy[c] += read * read;
        }
    }

    for (int c = 0; c < width; ++c)
        scores[c] = cross[c] / std::sqrt ((energyFloor + energy[c]) * layout.referenceEnergy);
}

using ExactKernel = void (*) (const Layout&, const float* const*, const float* const*, double*) noexcept;

void exactPortable (const Layout& layout, const float* const* first, const float* const* second, double* scores) noexcept
{
    exactLanes (layout, first, second, scores);
}

#if defined(__x86_64__)
/** exactLanes with AVX2: the eight candidates in two registers of four doubles. */
__attribute__ ((target ("avx2"))) void exactAvx2 (const Layout& layout, const float* const* first, const float* const* second, double* scores) noexcept
{
    __m256d x0 = _mm256_setzero_pd(), x1 = _mm256_setzero_pd();
    __m256d e0 = _mm256_setzero_pd(), e1 = _mm256_setzero_pd();

    for (int k = 0; k < referenceLength; ++k)
    {
        const __m256d t = _mm256_set1_pd (layout.fraction[(size_t) k]);
        const __m256d ref = _mm256_set1_pd (layout.reference[(size_t) k]);
        const __m256d a0 = _mm256_cvtps_pd (_mm_loadu_ps (first[k])), a1 = _mm256_cvtps_pd (_mm_loadu_ps (first[k] + 4));
        const __m256d b0 = _mm256_cvtps_pd (_mm_loadu_ps (second[k])), b1 = _mm256_cvtps_pd (_mm_loadu_ps (second[k] + 4));

        const __m256d r0 = _mm256_cvtps_pd (_mm256_cvtpd_ps (_mm256_add_pd (a0, _mm256_mul_pd (_mm256_sub_pd (b0, a0), t))));
        const __m256d r1 = _mm256_cvtps_pd (_mm256_cvtpd_ps (_mm256_add_pd (a1, _mm256_mul_pd (_mm256_sub_pd (b1, a1), t))));

        x0 = _mm256_add_pd (x0, _mm256_mul_pd (ref, r0));
        x1 = _mm256_add_pd (x1, _mm256_mul_pd (ref, r1));
        e0 = _mm256_add_pd (e0, _mm256_mul_pd (r0, r0));
        e1 = _mm256_add_pd (e1, _mm256_mul_pd (r1, r1));
    }

    const __m256d floor = _mm256_set1_pd (energyFloor), energy = _mm256_set1_pd (layout.referenceEnergy);
    _mm256_storeu_pd (scores, _mm256_div_pd (x0, _mm256_sqrt_pd (_mm256_mul_pd (_mm256_add_pd (floor, e0), energy))));
    _mm256_storeu_pd (scores + 4, _mm256_div_pd (x1, _mm256_sqrt_pd (_mm256_mul_pd (_mm256_add_pd (floor, e1), energy))));
}

/** exactLanes with AVX-512: the eight candidates in one register of doubles. */
__attribute__ ((target ("avx512f"))) void exactAvx512 (const Layout& layout, const float* const* first, const float* const* second, double* scores) noexcept
{
    __m512d x = _mm512_setzero_pd(), e = _mm512_setzero_pd();

    for (int k = 0; k < referenceLength; ++k)
    {
        const __m512d t = _mm512_set1_pd (layout.fraction[(size_t) k]);
        const __m512d ref = _mm512_set1_pd (layout.reference[(size_t) k]);
        const __m512d a = _mm512_cvtps_pd (_mm256_loadu_ps (first[k]));
        const __m512d b = _mm512_cvtps_pd (_mm256_loadu_ps (second[k]));
        const __m512d r = _mm512_cvtps_pd (_mm512_cvtpd_ps (_mm512_add_pd (a, _mm512_mul_pd (_mm512_sub_pd (b, a), t))));

        x = _mm512_add_pd (x, _mm512_mul_pd (ref, r));
        e = _mm512_add_pd (e, _mm512_mul_pd (r, r));
    }

    const __m512d total = _mm512_mul_pd (_mm512_add_pd (_mm512_set1_pd (energyFloor), e), _mm512_set1_pd (layout.referenceEnergy));
    _mm512_storeu_pd (scores, _mm512_div_pd (x, _mm512_sqrt_pd (total)));
}
#endif

/** Each candidate's lowest and highest possible score, written in place of its
    estimates (lowest over the energy, highest over the cross term), in single precision.
    The error terms come rounded up, so every rounding below is relative to its own
    result: at most six of them, 2^-21 together, well inside the 2^-20 widening. */
__attribute__ ((always_inline)) inline void boundLanes (float* cross, float* energy, int count, float crossError,
                                                         float energyError, float referenceEnergy) noexcept
{
    constexpr float widening = (float) floatWidening;
    constexpr float margin = (float) absoluteMargin;
    constexpr float floor = (float) energyFloor;

    for (int c = 0; c < count; ++c)
    {
        const float x = cross[c], e = energy[c];
        const float low = x - crossError, high = x + crossError;
        const float smallest = std::sqrt ((floor + std::max (0.0f, e - energyError)) * referenceEnergy);
        const float largest = std::sqrt ((floor + e + energyError) * referenceEnergy);

        const float lowestScore = low / (low >= 0.0f ? largest : smallest);
        const float highestScore = high / (high >= 0.0f ? smallest : largest);

        energy[c] = lowestScore - std::abs (lowestScore) * widening - margin;
        cross[c] = highestScore + std::abs (highestScore) * widening + margin;
    }
}

using Bounder = void (*) (float*, float*, int, float, float, float) noexcept;

void boundPortable (float* cross, float* energy, int count, float crossError, float energyError, float referenceEnergy) noexcept
{
    boundLanes (cross, energy, count, crossError, energyError, referenceEnergy);
}

#if defined(__x86_64__)
__attribute__ ((target ("avx2"))) void boundAvx2 (float* cross, float* energy, int count, float crossError, float energyError,
                                                  float referenceEnergy) noexcept
{
    boundLanes (cross, energy, count, crossError, energyError, referenceEnergy);
}

__attribute__ ((target ("avx512f"))) void boundAvx512 (float* cross, float* energy, int count, float crossError, float energyError,
                                                       float referenceEnergy) noexcept
{
    boundLanes (cross, energy, count, crossError, energyError, referenceEnergy);
}
#endif

/** The estimate and the exact kernel for one instruction set. */
struct Kernels
{
    Estimator estimate;
    Bounder bound;
    ExactKernel exact;
};

constexpr Kernels portableKernels { estimatePortable, boundPortable, exactPortable };

/** The widest kernels this processor runs, chosen when the program loads (so the audio
    thread never meets a first-use guard). */
const Kernels chosenKernels = [] {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f"))
        return Kernels { estimateAvx512, boundAvx512, exactAvx512 };
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return Kernels { estimateAvx2, boundAvx2, exactAvx2 };
#endif
    return portableKernels;
}();

const Kernels& bestKernels() noexcept
{
    return chosenKernels;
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

/** The buffer stretch every candidate reads, copied reversed into the scratch: element
    x holds buffer index top - x, top being the highest index read (candidate lo, read
    219, y1). Candidate D reads y0 of read k at element base - whole_k + D (base =
    top - w), and y1 at the element before. */
struct Stretch
{
    float* reversed = nullptr;
    int base = 0;
    int span = 0;
    float peak = 0.0f; // the largest magnitude in it
};

/** Copies the stretch; false when the scratch is too small for it and the estimates. */
bool layOut (const Frame& f, const Layout& layout, int lo, int hi, Stretch& stretch) noexcept
{
    const int w = (int) f.writePosition;
    const int lowest = w - hi + layout.whole.front();
    const int top = w - lo + layout.whole.back() + 1;
    const int span = top - lowest + 1;
    const int quarter = span / coarseStep + 1;
    const int coarseCount = (hi - lo) / coarseStep + 1;
    const int needed = (span + padding) + coarseStep * (quarter + padding) + 2 * (coarseCount + padding);

    if (f.scratch == nullptr || needed > f.scratchSize)
        return false;

    stretch = { f.scratch, top - w, span, 0.0f };

    // In runs that do not wrap around the ring, so the copy needs no index mask.
    for (int x = 0; x < span;)
    {
        const int index = (top - x) & f.bufferMask;
        const int run = std::min (span - x, index + 1);
        const float* source = f.buffer + index;

        for (int i = 0; i < run; ++i)
            stretch.reversed[x + i] = source[-i];

        x += run;
    }

    std::fill (stretch.reversed + span, stretch.reversed + span + padding, 0.0f);

    // The peak magnitude: for floats that are not NaN, the order of |x| is the order of
    // their bit patterns without the sign, and an integer maximum vectorises.
    std::uint32_t peakBits = 0;
    for (int x = 0; x < span; ++x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, stretch.reversed + x, sizeof (bits));
        peakBits = std::max (peakBits, bits & 0x7fffffffu);
    }
    std::memcpy (&stretch.peak, &peakBits, sizeof (peakBits));
    return true;
}

/** The coarse search over a laid-out stretch: estimates every candidate, then scores
    exactly only those that could be the first maximum. */
void coarseSearch (Layout& layout, const Kernels& kernels, const Stretch& stretch, int lo, int hi,
                   int& best, double& bestScore) noexcept
{
    const int quarter = stretch.span / coarseStep + 1;
    const int coarseCount = (hi - lo) / coarseStep + 1;
    float* residues = stretch.reversed + stretch.span + padding; // four runs of quarter + padding
    float* cross = residues + coarseStep * (quarter + padding);
    float* energy = cross + coarseCount + padding;

    for (int q = 0; q < coarseStep; ++q)
    {
        float* run = residues + q * (quarter + padding);
        int u = 0;
        for (int x = q; x < stretch.span; x += coarseStep)
            run[u++] = stretch.reversed[x];
        std::fill (run + u, run + quarter + padding, 0.0f);
    }

    // Coarse candidate c (D = lo + 4c) reads element e + 4c, e being candidate lo's: in
    // residue run e mod 4 at position e / 4 + c.
    double referenceSum = 0.0;
    for (int k = 0; k < referenceLength; ++k)
    {
        const int e0 = stretch.base - layout.whole[(size_t) k] + lo;
        const int e1 = e0 - 1;
        layout.first[(size_t) k] = residues + (e0 % coarseStep) * (quarter + padding) + e0 / coarseStep;
        layout.second[(size_t) k] = residues + (e1 % coarseStep) * (quarter + padding) + e1 / coarseStep;
        referenceSum += std::abs (layout.reference[(size_t) k]);
    }

    kernels.estimate (layout, 0, coarseCount, cross, energy);

    const double a = stretch.peak;
    const double crossError = referenceSum * a * estimateMargin + absoluteMargin;
    const double energyError = referenceLength * a * a * estimateMargin + absoluteMargin;
    const double referenceEnergy = layout.referenceEnergy;

    // The bounds are taken in single precision with error terms rounded up.
    const auto roundedUp = [] (double value) { return (float) (value * (1.0 + floatWidening)); };
    kernels.bound (cross, energy, coarseCount, roundedUp (crossError), roundedUp (energyError), (float) referenceEnergy);

    float bestLowest = (float) initialBestScore;
    for (int c = 0; c < coarseCount; ++c)
        bestLowest = std::max (bestLowest, energy[c]);

    // The candidates that could win are scored exactly, eight neighbours at a time (in
    // candidate order, so the first maximum still wins).
    std::array<const float*, referenceLength> y0 {}, y1 {};
    double scores[8];

    for (int c = 0; c < coarseCount; ++c)
    {
        if (cross[c] < bestLowest)
            continue;

        for (int k = 0; k < referenceLength; ++k)
        {
            y0[(size_t) k] = layout.first[(size_t) k] + c;
            y1[(size_t) k] = layout.second[(size_t) k] + c;
        }
        kernels.exact (layout, y0.data(), y1.data(), scores);

        const int last = std::min (coarseCount, c + 8);
        for (int j = c; j < last; ++j)
        {
            if (cross[j] >= bestLowest && scores[j - c] > bestScore)
            {
                best = lo + j * coarseStep;
                bestScore = scores[j - c];
            }
        }

        c = last - 1;
    }
}

/** The fine search over a laid-out stretch: the (up to seven) neighbours of the winner
    scored exactly, side by side. */
void fineSearch (const Layout& layout, const Kernels& kernels, const Stretch& stretch, int lo, int hi,
                 int& best, double& bestScore) noexcept
{
    const int winner = best;
    const int first = std::max (lo, winner - fineRadius);
    const int count = std::min (hi, winner + fineRadius) - first + 1;

    std::array<const float*, referenceLength> y0 {}, y1 {};
    for (int k = 0; k < referenceLength; ++k)
    {
        y0[(size_t) k] = stretch.reversed + stretch.base - layout.whole[(size_t) k] + first;
        y1[(size_t) k] = y0[(size_t) k] - 1;
    }

    double scores[8];
    kernels.exact (layout, y0.data(), y1.data(), scores);

    for (int c = 0; c < count; ++c)
    {
        if (first + c != winner && scores[c] > bestScore)
        {
            best = first + c;
            bestScore = scores[c];
        }
    }
}

int choose (const Frame& f, const Kernels* kernels) noexcept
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

        layout.whole[(size_t) k] = floorToInt (-offset);
        layout.fraction[(size_t) k] = -offset - layout.whole[(size_t) k];
        layout.fractionFloat[(size_t) k] = (float) layout.fraction[(size_t) k];
    }
    layout.referenceEnergy = energyFloor + sum;

    Stretch stretch;
    if (kernels == nullptr || ! layOut (f, layout, lo, hi, stretch))
    {
        searchExactly (f, layout, lo, hi, coarseStep, hi + 1, best, bestScore);
        const int winner = best;
        searchExactly (f, layout, std::max (lo, winner - fineRadius), std::min (hi, winner + fineRadius), 1, winner, best, bestScore);
        return best;
    }

    if (stretch.peak == 0.0f)
        return lo; // silence: every score is exactly 0, so the first candidate wins

    if (! (stretch.peak <= maxEstimatedPeak))
    {
        // Samples far beyond full scale (or not numbers) would overflow the estimate.
        searchExactly (f, layout, lo, hi, coarseStep, hi + 1, best, bestScore);
        fineSearch (layout, *kernels, stretch, lo, hi, best, bestScore);
        return best;
    }

    coarseSearch (layout, *kernels, stretch, lo, hi, best, bestScore);
    fineSearch (layout, *kernels, stretch, lo, hi, best, bestScore);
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
    return choose (frame, &bestKernels());
}

int chooseDelayPortable (const Frame& frame) noexcept
{
    return choose (frame, &portableKernels);
}

int chooseDelayExhaustively (const Frame& frame) noexcept
{
    return choose (frame, nullptr);
}

bool usesVectorKernel() noexcept
{
    return bestKernels().estimate != portableKernels.estimate;
}
} // namespace tuvo::splice

#if defined(__x86_64__)
 #pragma GCC diagnostic pop
#endif
