#pragma once

#include <cstddef>

namespace testsupport
{
    /** Counts the heap allocations that the current thread makes while it exists:
        every form of global operator new and, outside sanitizer builds, malloc,
        calloc, realloc and the aligned allocators too (JUCE's containers allocate
        through malloc). Other threads' allocations are never counted.

            testsupport::ScopedAllocationCount count;
            processor.processBlock (buffer, midi);
            EXPECT_EQ (count.get(), 0u);

        Scopes may nest; each sees the allocations made since it was created. */
    class ScopedAllocationCount
    {
    public:
        ScopedAllocationCount() noexcept;
        ~ScopedAllocationCount();

        ScopedAllocationCount (const ScopedAllocationCount&) = delete;
        ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

        /** Allocations made on this thread since the scope began. */
        std::size_t get() const noexcept;

    private:
        std::size_t startCount;
    };

    /** True when the C allocation functions are counted as well as operator new. */
    bool countsMallocCalls() noexcept;
} // namespace testsupport
