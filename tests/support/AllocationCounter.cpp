/*
 * Counts the heap allocations each thread makes while a ScopedAllocationCount is alive on it.
 * Every form of operator new ends in malloc or posix_memalign, and every operator delete ends in
 * free. When the C functions are replaced, they do the counting and pass on to glibc's own __libc_
 * entry points, so one operator new counts once. Otherwise the new-side helpers count for
 * themselves. The count is a per-thread running total, and each scope subtracts the total it saw
 * when it began.
 */
#include "AllocationCounter.h"
#include "Sanitizers.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// The test binary replaces the global allocation functions with ones that count
// per thread. Counting is switched on only while a ScopedAllocationCount lives on
// the thread, so the rest of the suite runs at full speed and unaffected.
//
// With a sanitizer the C allocator belongs to the sanitizer's runtime and must not be
// replaced; then only operator new is counted.

#if ! ZORVIK_ADDRESS_SANITIZER && ! ZORVIK_THREAD_SANITIZER && defined(__GLIBC__)
 #define ZORVIK_COUNT_MALLOC 1
#else
 // The __libc_ entry points are glibc's, so any other C library, or a sanitizer runtime, leaves
 // malloc alone.
 #define ZORVIK_COUNT_MALLOC 0
#endif

namespace
{
    // Plain thread-locals of trivial type: reading them allocates nothing.
    thread_local int activeScopes = 0;
    // Never reset: it only grows, and only while a scope is open on this thread.
    thread_local std::size_t allocationCount = 0;

    inline void noteAllocation() noexcept
    {
        // Outside any scope the cost is this one comparison.
        if (activeScopes > 0)
            ++allocationCount;
    }
} // namespace

namespace testsupport
{
    // The snapshot lets scopes nest: an outer scope begun at total 10 and an inner one at 12,
    // after 3 further allocations, read 5 and 3.
    ScopedAllocationCount::ScopedAllocationCount() noexcept
        : startCount (allocationCount)
    {
        ++activeScopes;
    }

    ScopedAllocationCount::~ScopedAllocationCount()
    {
        // The total keeps its value after the last scope closes, so later scopes still subtract a
        // correct start.
        --activeScopes;
    }

    std::size_t ScopedAllocationCount::get() const noexcept
    {
        return allocationCount - startCount;
    }

    bool countsMallocCalls() noexcept
    {
        return ZORVIK_COUNT_MALLOC != 0;
    }
} // namespace testsupport

//==============================================================================
#if ZORVIK_COUNT_MALLOC

extern "C"
{
    // The replacements call these rather than malloc and the rest, which would otherwise call
    // themselves endlessly.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void  __libc_free (void*);

    void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size) noexcept
    {
        // Counted on every call, whether it grows, shrinks or starts from a null pointer.
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer) noexcept
    {
        // Releasing memory is never counted.
        __libc_free (pointer);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        // Goes to memalign too, which takes the same alignment and size arguments.
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();

        // The alignment must be a power of two and at least a pointer's size: on 64-bit, 4 is
        // refused, and so is 24, since 24 & 23 is 16.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return 22; // EINVAL

        auto* pointer = __libc_memalign (alignment, size);

        // For a zero size a null result is not a failure. When this returns an error, *result is
        // left untouched.
        if (pointer == nullptr && size != 0)
            return 12; // ENOMEM

        *result = pointer;
        return 0;
    }
}

#endif

//==============================================================================
namespace
{
    // Allocation through the C allocator, which counts it when malloc is replaced;
    // otherwise the count happens here.
    void* allocate (std::size_t size) noexcept
    {
       #if ! ZORVIK_COUNT_MALLOC
        noteAllocation();
       #endif
        // A zero size becomes 1, so operator new still hands back a distinct, non-null pointer.
        return std::malloc (size == 0 ? 1 : size);
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
    {
       #if ! ZORVIK_COUNT_MALLOC
        noteAllocation();
       #endif
        // posix_memalign refuses an alignment smaller than a pointer, so a requested 4 is raised
        // to 8 on 64-bit.
        const auto align = std::max<std::size_t> ((std::size_t) alignment, sizeof (void*));
        void* pointer = nullptr;
        return ::posix_memalign (&pointer, align, size == 0 ? 1 : size) == 0 ? pointer : nullptr;
    }

    void* allocateOrThrow (std::size_t size)
    {
        if (auto* pointer = allocate (size))
            return pointer;

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        if (auto* pointer = allocateAligned (size, alignment))
            return pointer;

        throw std::bad_alloc();
    }
} // namespace

// These throwing forms raise std::bad_alloc on failure; the nothrow forms return null instead.
void* operator new (std::size_t size)                                   { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                 { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept   { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }

void* operator new (std::size_t size, std::align_val_t alignment)       { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment)     { return allocateAlignedOrThrow (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept   { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAligned (size, alignment); }

// Memory from both malloc and posix_memalign is released by free, so every delete form ignores its
// size and alignment.
void operator delete (void* pointer) noexcept                                   { std::free (pointer); }
void operator delete[] (void* pointer) noexcept                                 { std::free (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept            { std::free (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept          { std::free (pointer); }
void operator delete (void* pointer, std::size_t) noexcept                      { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept                    { std::free (pointer); }

void operator delete (void* pointer, std::align_val_t) noexcept                                 { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept                               { std::free (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept          { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept        { std::free (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept                    { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept                  { std::free (pointer); }
