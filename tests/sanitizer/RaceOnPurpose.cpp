// A race of our own, made while the audio libraries that tests/tsan.supp names are
// loaded: the thread sanitizer must still report it and fail the run, so the
// suppressions never hide a fault in our code.

#include <dlfcn.h>

#include <cstdio>
#include <initializer_list>
#include <thread>

namespace
{
    int sharedCount = 0;

    __attribute__ ((noinline)) void countWithoutALock()
    {
        for (int i = 0; i < 1000; ++i)
            ++sharedCount;
    }
}

int main()
{
    for (auto* library : { "libjack.so.0", "libpulse.so.0", "libasound.so.2" })
        if (dlopen (library, RTLD_NOW | RTLD_GLOBAL) == nullptr)
            std::printf ("%s is not installed\n", library);

    std::thread first (countWithoutALock), second (countWithoutALock);
    first.join();
    second.join();
    std::printf ("%d\n", sharedCount);
    return 0;
}
