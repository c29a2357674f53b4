#include "SpliceSearch.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__x86_64__) || defined(_M_X64)
 #include <immintrin.h>
 #define CHORDWELL_X86 1
#else
 #define CHORDWELL_X86 0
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

/** Candidates scored per kernel call. */
constexpr int batch = 8;

/** What every candidate's score shares: the reference and the read offsets. */
struct Prepared
{
    const Frame* frame = nullptr;
    std::array<double, referenceLength> offsets {}; // (219 - k) * ratio
    std::array<double, referenceLength> reference {};
    double referenceEnergy = 0.0; // 1e-12 + the sum of the squared reference
};

float linearRead (const float* buffer, int mask, double position) noexcept
{
    const double floored = std::floor (position);
    const int i = (int) floored;
    const double t = position - floored;
    const double y0 = buffer[i & mask];
    const double y1 = buffer[(i + 1) & mask];
    return (float) (y0 + (y1 - y0) * t);
}

using Kernel = void (*) (const Prepared&, const int* delays, double* scores) noexcept;

/** Scores `batch` candidates, one after the other. */
void scorePortable (const Prepared& p, const int* delays, double* scores) noexcept
{
    const auto& f = *p.frame;

    for (int j = 0; j < batch; ++j)
    {
        const double start = f.writePosition - delays[j];
        double cross = 0.0, energy = 0.0;

        for (int k = 0; k < referenceLength; ++k)
        {
            const double c = linearRead (f.buffer, f.bufferMask, start - p.offsets[(size_t) k]);
            cross += p.reference[(size_t) k] * c;
            energy += c * c;
        }

        scores[j] = cross / std::sqrt ((energyFloor + energy) * p.referenceEnergy);
    }
}

#if CHORDWELL_X86
 #define CHORDWELL_AVX2 __attribute__ ((target ("avx2")))

/** Linear reads at four positions, rounded to float as the portable read does. */
CHORDWELL_AVX2 inline __m256d linearRead4 (const float* buffer, __m128i mask, __m256d position) noexcept
{
    const __m256d floored = _mm256_floor_pd (position);
    const __m256d t = _mm256_sub_pd (position, floored);
    const __m128i i = _mm256_cvttpd_epi32 (floored);
    const __m128i i0 = _mm_and_si128 (i, mask);
    const __m128i i1 = _mm_and_si128 (_mm_add_epi32 (i, _mm_set1_epi32 (1)), mask);
    const __m256d y0 = _mm256_cvtps_pd (_mm_i32gather_ps (buffer, i0, 4));
    const __m256d y1 = _mm256_cvtps_pd (_mm_i32gather_ps (buffer, i1, 4));
    const __m256d value = _mm256_add_pd (y0, _mm256_mul_pd (_mm256_sub_pd (y1, y0), t));
    return _mm256_cvtps_pd (_mm256_cvtpd_ps (value));
}

CHORDWELL_AVX2 inline __m256d normalise4 (__m256d cross, __m256d energy, double referenceEnergy) noexcept
{
    const __m256d total = _mm256_mul_pd (_mm256_add_pd (_mm256_set1_pd (energyFloor), energy), _mm256_set1_pd (referenceEnergy));
    return _mm256_div_pd (cross, _mm256_sqrt_pd (total));
}

/** Scores `batch` candidates side by side, one per lane, each lane doing exactly the
    portable kernel's operations in the same order (no fused multiply-add). */
CHORDWELL_AVX2 void scoreAvx2 (const Prepared& p, const int* delays, double* scores) noexcept
{
    const auto& f = *p.frame;
    const __m128i mask = _mm_set1_epi32 (f.bufferMask);
    const __m256d w = _mm256_set1_pd (f.writePosition);

    const __m256d startA = _mm256_sub_pd (w, _mm256_cvtepi32_pd (_mm_loadu_si128 ((const __m128i*) delays)));
    const __m256d startB = _mm256_sub_pd (w, _mm256_cvtepi32_pd (_mm_loadu_si128 ((const __m128i*) (delays + 4))));

    __m256d crossA = _mm256_setzero_pd(), crossB = _mm256_setzero_pd();
    __m256d energyA = _mm256_setzero_pd(), energyB = _mm256_setzero_pd();

    for (int k = 0; k < referenceLength; ++k)
    {
        const __m256d offset = _mm256_broadcast_sd (&p.offsets[(size_t) k]);
        const __m256d ref = _mm256_broadcast_sd (&p.reference[(size_t) k]);

        const __m256d cA = linearRead4 (f.buffer, mask, _mm256_sub_pd (startA, offset));
        const __m256d cB = linearRead4 (f.buffer, mask, _mm256_sub_pd (startB, offset));

        crossA = _mm256_add_pd (crossA, _mm256_mul_pd (ref, cA));
        crossB = _mm256_add_pd (crossB, _mm256_mul_pd (ref, cB));
        energyA = _mm256_add_pd (energyA, _mm256_mul_pd (cA, cA));
        energyB = _mm256_add_pd (energyB, _mm256_mul_pd (cB, cB));
    }

    _mm256_storeu_pd (scores, normalise4 (crossA, energyA, p.referenceEnergy));
    _mm256_storeu_pd (scores + 4, normalise4 (crossB, energyB, p.referenceEnergy));
}

bool cpuHasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}
#endif

Kernel bestKernel() noexcept
{
#if CHORDWELL_X86
    static const bool avx2 = cpuHasAvx2();
    if (avx2)
        return scoreAvx2;
#endif
    return scorePortable;
}

/** Scores candidates first, first + step, ... (count of them) and keeps the best under
    the strict "greater than" rule, skipping `skip`. */
void search (const Prepared& p, Kernel kernel, int first, int step, int count, int skip, int& best, double& bestScore) noexcept
{
    for (int done = 0; done < count; done += batch)
    {
        const int inBatch = std::min (batch, count - done);
        int delays[batch];
        double scores[batch];

        for (int j = 0; j < batch; ++j)
            delays[j] = first + (done + std::min (j, inBatch - 1)) * step;

        kernel (p, delays, scores);

        for (int j = 0; j < inBatch; ++j)
        {
            if (delays[j] != skip && scores[j] > bestScore)
            {
                best = delays[j];
                bestScore = scores[j];
            }
        }
    }
}

int choose (const Frame& f, Kernel kernel) noexcept
{
    const double n = f.windowLength;
    const int m = f.crossfadeLength;
    const double r = f.writePosition - f.delay;

    const double target = f.ratio > 1.0 ? n - jumpOffset * n : minimumDelay + m + jumpOffset * n;

    Prepared p;
    p.frame = &f;
    double sum = 0.0;
    for (int k = 0; k < referenceLength; ++k)
    {
        p.offsets[(size_t) k] = (referenceLength - 1 - k) * f.ratio;
        const float value = linearRead (f.buffer, f.bufferMask, r - p.offsets[(size_t) k]);
        p.reference[(size_t) k] = value;
        sum += (double) value * value;
    }
    p.referenceEnergy = energyFloor + sum;

    const int lo = (int) std::max (minimumDelay + m + searchMargin, target - searchHalfWidth * n);
    const int hi = (int) std::min (n - searchMargin, target + searchHalfWidth * n);

    int best = (int) target;
    double bestScore = initialBestScore;

    if (lo > hi)
        return best;

    search (p, kernel, lo, coarseStep, (hi - lo) / coarseStep + 1, hi + 1, best, bestScore);

    const int winner = best;
    const int fineStart = std::max (lo, winner - fineRadius);
    const int fineEnd = std::min (hi, winner + fineRadius);
    search (p, kernel, fineStart, 1, fineEnd - fineStart + 1, winner, best, bestScore);

    return best;
}
} // namespace

int chooseDelay (const Frame& frame) noexcept
{
    return choose (frame, bestKernel());
}

int chooseDelayPortable (const Frame& frame) noexcept
{
    return choose (frame, scorePortable);
}

bool usesAvx2() noexcept
{
    return bestKernel() != scorePortable;
}
} // namespace tuvo::splice
