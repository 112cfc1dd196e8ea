#pragma once

// A plain loop over a block marked ZORVIK_WIDE_LOOPS is built twice, for AVX2 and for
// the baseline x86-64, and the loader picks the one the processor can run. AVX2 takes
// eight samples (and whole-number maxima) per step where the baseline takes four.
// Only for loops whose arithmetic rounds alike at every width: compares, selects,
// maxima, and single multiplies, adds and divides (AVX2 alone brings no fused
// multiply-add), so the samples are the same to the bit on every processor.
//
// Only a function called from its own file alone is marked: clang 14 names
// just the two builds and the one that picks between them, never the function itself,
// so a call from another file finds nothing to link to. A function other files call
// hands its work to a marked one in an unnamed namespace beside it.
//
// A unit with wide code of its own (built with target ("avx") under ZORVIK_WIDE_BUILDS)
// asks processorHasAvx() once, when it prepares; the same rule about rounding holds.
//
// Under the thread sanitizer the loops stay plain: the loader runs a clone's resolver
// before the sanitizer's runtime is set up, and the instrumented resolver crashes.
#if defined (__has_feature)
 #if __has_feature (thread_sanitizer)
  #define ZORVIK_PLAIN_LOOPS 1
 #endif
#endif
#if defined (__SANITIZE_THREAD__)
 #define ZORVIK_PLAIN_LOOPS 1
#endif

#if defined (__x86_64__) && defined (__GNUC__) && defined (__linux__)
 #define ZORVIK_WIDE_BUILDS 1
#else
 #define ZORVIK_WIDE_BUILDS 0
#endif

#if ZORVIK_WIDE_BUILDS && ! defined (ZORVIK_PLAIN_LOOPS)
 #define ZORVIK_WIDE_LOOPS __attribute__ ((target_clones ("avx2", "default")))
#else
 #define ZORVIK_WIDE_LOOPS
#endif

namespace wideLoops
{
    /** True when the processor has 256-bit float registers (AVX). */
    inline bool processorHasAvx() noexcept
    {
       #if ZORVIK_WIDE_BUILDS
        static const bool result = []
        {
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx") != 0;
        }();

        return result;
       #else
        return false;
       #endif
    }
} // namespace wideLoops
