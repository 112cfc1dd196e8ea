#pragma once

// Which sanitizer the test binary is built with, for the few test tools that replace
// C library functions the sanitizers bring their own of, and for deadlines a slower
// build has to stretch. GCC says so with __SANITIZE_*__, Clang with __has_feature.

#if defined(__SANITIZE_ADDRESS__)
 #define ZORVIK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define ZORVIK_ADDRESS_SANITIZER 1
 #endif
#endif

#if defined(__SANITIZE_THREAD__)
 #define ZORVIK_THREAD_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define ZORVIK_THREAD_SANITIZER 1
 #endif
#endif

#ifndef ZORVIK_ADDRESS_SANITIZER
 #define ZORVIK_ADDRESS_SANITIZER 0
#endif

#ifndef ZORVIK_THREAD_SANITIZER
 #define ZORVIK_THREAD_SANITIZER 0
#endif
