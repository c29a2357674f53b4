#include "SpliceLanes.h"

namespace tuvo::splice::kernels
{
namespace
{
void estimatePortable (const Layout& layout, int first, int count, float* cross, float* energy) noexcept
{
    estimateLanes (layout, first, count, cross, energy);
}

void boundPortable (float* cross, float* energy, int count, float crossError, float energyError, float referenceEnergy) noexcept
{
    boundLanes (cross, energy, count, crossError, energyError, referenceEnergy);
}

void exactPortable (const Layout& layout, const float* const* first, const float* const* second, double* scores) noexcept
{
    exactLanes (layout, first, second, scores);
}
} // namespace

const Kernels portable { estimatePortable, boundPortable, exactPortable };
} // namespace tuvo::splice::kernels
