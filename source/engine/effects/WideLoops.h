#pragma once

// A plain loop over a block marked ZORVIK_WIDE_LOOPS is built twice, for AVX2 and for
// the baseline x86-64, and the loader picks the one the processor can run. AVX2 takes
// eight samples (and whole-number maxima) per step where the baseline takes four.
// Only for loops whose arithmetic rounds alike at every width: compares, selects,
// maxima, and single multiplies, adds and divides (AVX2 alone brings no fused
// multiply-add), so the samples are the same to the bit on every processor.
//
// A unit with wide code of its own (built with target ("avx") under ZORVIK_WIDE_BUILDS)
// asks processorHasAvx() once, when it prepares; the same rule about rounding holds.
//
// A ThreadSanitizer build has no clones: the loader picks a clone before the
// sanitizer's runtime is up, and the picking crashes every program at its start.
#if defined (__x86_64__) && defined (__GNUC__) && defined (__linux__) && ! defined (__SANITIZE_THREAD__)
 #define ZORVIK_WIDE_BUILDS 1
 #define ZORVIK_WIDE_LOOPS __attribute__ ((target_clones ("avx2", "default")))
#else
 #define ZORVIK_WIDE_BUILDS 0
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
