#pragma once

#include "engine/SpliceSearch.h"

/*  The splice search's kernels: the estimate of many candidates' scores in single
    precision, the bounds of those estimates, and the exact scores of eight neighbouring
    candidates. One set per instruction set, each in a file of its own compiled for it
    (SpliceKernelsAvx2.cpp, SpliceKernelsAvx512.cpp); they see plain arrays only, so no
    inline code of the standard library is ever compiled with a wider instruction set
    than the processor may have.
*/
namespace tuvo::splice::kernels
{
/** Candidates estimated side by side by one kernel pass; the arrays the kernel reads
    are padded so that a pass may read this far past the last candidate. */
inline constexpr int lanes = 16;
inline constexpr int padding = 2 * lanes + 4;

inline constexpr double energyFloor = 1e-12;
inline constexpr double absoluteMargin = 1e-30;
inline constexpr double floatWidening = 1.0 / 1048576.0;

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
    // Every array is written in full before it is read (it is not cleared first: a
    // splice would spend more on that than on its search's bookkeeping).
    double reference[referenceLength];
    double fraction[referenceLength];
    int whole[referenceLength];
    double referenceEnergy = 0.0;

    // For the estimate.
    float referenceFloat[referenceLength];
    float fractionFloat[referenceLength];
    const float* first[referenceLength];  // y0 of candidate 0
    const float* second[referenceLength]; // y1 of candidate 0
};

/** Estimated cross and energy sums of candidates first .. first + count - 1. */
using Estimator = void (*) (const Layout&, int first, int count, float* cross, float* energy) noexcept;
/** Each candidate's lowest and highest possible score, in place of its estimates. */
using Bounder = void (*) (float* cross, float* energy, int count, float crossError, float energyError, float referenceEnergy) noexcept;
/** Exact scores of eight consecutive candidates whose reads start at first[k], second[k]. */
using ExactKernel = void (*) (const Layout&, const float* const* first, const float* const* second, double* scores) noexcept;

/** The three kernels of one instruction set. */
struct Kernels
{
    Estimator estimate;
    Bounder bound;
    ExactKernel exact;
};

extern const Kernels portable;
#if defined(__x86_64__)
extern const Kernels avx2;
extern const Kernels avx512;
#endif
} // namespace tuvo::splice::kernels
