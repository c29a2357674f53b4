/*
 * Replaces every global operator new and delete with malloc, aligned_alloc and free. Each C++ heap
 * allocation in the binary passes through allocate or allocateAligned, which bump a per-thread
 * count while counting is on. ScopedAllocationCounter zeroes the count and turns counting on for
 * its thread, and its destructor turns counting off; getCount reads the count in between.
 * Allocations on other threads are never counted. Nested counters on one thread share the flag and
 * count, so the inner one resets the count and stops counting for the outer.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// thread_local, so each thread has its own flag and count and threads never disturb each other's
// tallies.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;

    // A zero-byte request asks malloc for one byte, so operator new still returns a distinct
    // non-null pointer.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants the size to be a multiple of the alignment: 100 bytes at alignment 64
    // become (100 + 63) / 64 * 64 = 128.
    const auto rounded = (size + align - 1) / align * align;

    // A zero size rounds to zero, so one alignment's worth is requested instead.
    if (void* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms reuse allocate, so they are counted too, and turn its bad_alloc into nullptr.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
#if ! defined(__cpp_sized_deallocation)
// The sized forms, declared by <new> only where the compiler uses them (clang 14 leaves
// sized deallocation off), replaced all the same.
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
void operator delete (void* p, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept;
#endif

void operator delete (void* p) noexcept
{
    // Every delete form calls free, since both malloc and aligned_alloc memory is released that
    // way; size and alignment arguments are ignored.
    std::free (p);
}
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace tuvo::test
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
{
    // Zeroed before counting starts, so getCount reports only allocations made during this
    // counter's life.
    allocations = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept
{
    counting = false;
}

std::size_t ScopedAllocationCounter::getCount() const noexcept
{
    return allocations;
}
} // namespace tuvo::test
