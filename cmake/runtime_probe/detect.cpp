// SPDX-License-Identifier: MIT
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#error "instrumented by a sanitizer"
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#error "instrumented by a sanitizer"
#endif
#endif
// Compiles only if the compiler reports no address, thread or memory sanitizer, so success or
// failure is the answer.
int detect() { return 0; }
