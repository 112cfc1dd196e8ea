#pragma once

#include <cstddef>

namespace testsupport
{
    /** Counts the mutexes that the current thread locks (or tries to) while it exists:
        every std::mutex, juce::CriticalSection and other pthread mutex. Other threads'
        locks are never counted. Under ThreadSanitizer, which owns the mutex functions,
        nothing is counted (see countsLocks()).

            testsupport::ScopedLockCount count;
            engine.processMidi (midi, parameters);
            EXPECT_EQ (count.get(), 0u);

        Scopes may nest; each sees the locks taken since it was created. */
    class ScopedLockCount
    {
    public:
        ScopedLockCount() noexcept;
        ~ScopedLockCount();

        ScopedLockCount (const ScopedLockCount&) = delete;
        ScopedLockCount& operator= (const ScopedLockCount&) = delete;

        /** Locks taken on this thread since the scope began. */
        std::size_t get() const noexcept;

    private:
        std::size_t startCount;
    };

    /** True when locks are counted in this build. */
    bool countsLocks() noexcept;
} // namespace testsupport
