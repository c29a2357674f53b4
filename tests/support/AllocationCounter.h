#pragma once

#include <cstddef>

namespace tuvo::test
{
/** Counts heap allocations (operator new, malloc-backed) made on the current thread
    while it exists. The test binary replaces the global operator new to feed it. */
class ScopedAllocationCounter final
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /** Allocations counted so far on this thread. */
    std::size_t getCount() const noexcept;
};
} // namespace tuvo::test
