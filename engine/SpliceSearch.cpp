#include "SpliceSearch.h"

#include "simd/InstructionSet.h"
#include "simd/SpliceKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tuvo::splice
{
namespace
{
using kernels::absoluteMargin; // the estimates' error terms (see below) and the kernels'
using kernels::energyFloor;
using kernels::floatWidening;
using kernels::Kernels;
using kernels::Layout;
using kernels::padding;

constexpr double minimumDelay = 4.0;
constexpr double jumpOffset = 0.12;
constexpr double searchHalfWidth = 0.25;
constexpr int searchMargin = 2;
constexpr int coarseStep = 4;
constexpr int fineRadius = 3;
constexpr double initialBestScore = -1e18;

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
constexpr float maxEstimatedPeak = 1.0e4f;       // keeps every estimate and bound far from float overflow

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

/** The kernels of an instruction set. */
const Kernels& kernelsFor (simd::InstructionSet set) noexcept
{
#if defined(__x86_64__)
    if (set == simd::InstructionSet::avx512)
        return kernels::avx512;
    if (set == simd::InstructionSet::avx2)
        return kernels::avx2;
#endif
    return kernels::portable;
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
    const int lowest = w - hi + layout.whole[0];
    const int top = w - lo + layout.whole[referenceLength - 1] + 1;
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
    return choose (frame, &kernelsFor (simd::best()));
}

int chooseDelayPortable (const Frame& frame) noexcept
{
    return choose (frame, &kernels::portable);
}

int chooseDelayWith (const Frame& frame, simd::InstructionSet set) noexcept
{
    return choose (frame, &kernelsFor (set));
}

int chooseDelayExhaustively (const Frame& frame) noexcept
{
    return choose (frame, nullptr);
}

bool usesVectorKernel() noexcept
{
    return simd::best() != simd::InstructionSet::portable;
}
} // namespace tuvo::splice
