#pragma once

// TAMBOREL_PLAIN_ALLOCATOR is defined when no sanitizer's allocator is linked in. Those end the process on
// a failed allocation instead of returning null or throwing, and reserve more address space than any
// limit a test sets: tests of running out of memory are for the plain builds only.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAMBOREL_SANITIZED_ALLOCATOR
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(TAMBOREL_SANITIZED_ALLOCATOR)
#define TAMBOREL_PLAIN_ALLOCATOR
#endif
