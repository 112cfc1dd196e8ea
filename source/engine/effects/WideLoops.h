#pragma once

// A plain loop over a block marked ZORVIK_WIDE_LOOPS is built twice, for AVX2 and for
// the baseline x86-64, and the loader picks the one the processor can run. AVX2 takes
// eight samples (and whole-number maxima) per step where the baseline takes four.
// Only for loops whose arithmetic rounds alike at every width: compares, selects,
// maxima, and single multiplies, adds and divides (AVX2 alone brings no fused
// multiply-add), so the samples are the same to the bit on every processor.
#if defined (__x86_64__) && defined (__GNUC__) && defined (__linux__)
 #define ZORVIK_WIDE_LOOPS __attribute__ ((target_clones ("avx2", "default")))
#else
 #define ZORVIK_WIDE_LOOPS
#endif
