#include "LockCounter.h"
#include "Sanitizers.h"

#include <pthread.h>

// The test binary replaces pthread_mutex_lock and pthread_mutex_trylock with ones that
// count per thread and then call the C library's own. Counting is switched on only
// while a ScopedLockCount lives on the thread.

// The sanitizers bring their own pthread functions, which these would hide.
#if ! ZORVIK_ADDRESS_SANITIZER && ! ZORVIK_THREAD_SANITIZER && defined(__GLIBC__) && defined(__x86_64__)
 #define ZORVIK_COUNT_LOCKS 1
#else
 #define ZORVIK_COUNT_LOCKS 0
#endif

namespace
{
    thread_local int activeScopes = 0;
    thread_local std::size_t lockCount = 0;
} // namespace

namespace testsupport
{
    ScopedLockCount::ScopedLockCount() noexcept  : startCount (lockCount)  { ++activeScopes; }
    ScopedLockCount::~ScopedLockCount()                                     { --activeScopes; }
    std::size_t ScopedLockCount::get() const noexcept                       { return lockCount - startCount; }
    bool countsLocks() noexcept                                             { return ZORVIK_COUNT_LOCKS != 0; }
} // namespace testsupport

#if ZORVIK_COUNT_LOCKS

// The C library's own functions, under the names it keeps for itself.
extern "C" int zorvikLibcMutexLock (pthread_mutex_t*);
extern "C" int zorvikLibcMutexTrylock (pthread_mutex_t*);
__asm__ (".symver zorvikLibcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver zorvikLibcMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        if (activeScopes > 0)
            ++lockCount;

        return zorvikLibcMutexLock (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        if (activeScopes > 0)
            ++lockCount;

        return zorvikLibcMutexTrylock (mutex);
    }
}

#endif
