#pragma once

#include <atomic>
#include <cstddef>

// Counts every heap allocation of the benchmark program: malloc, calloc and realloc go to glibc's
// own entry points through the replacements below, and operator new and Qt's containers come
// through them too. Include it in one file of a program only (it defines the C allocators).
// Sanitizers bring their own allocator: there nothing is counted and `counting` is false.
namespace AllocationCounter {

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
constexpr bool counting = true;
#else
constexpr bool counting = false;
#endif

inline std::atomic<long long> &total()
{
    static std::atomic<long long> count{0};
    return count;
}

// Allocations made so far (0 without counting); the difference of two readings is what ran
// between them.
inline long long count()
{
    return total().load(std::memory_order_relaxed);
}

} // namespace AllocationCounter

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);

void *malloc(size_t size)
{
    AllocationCounter::total().fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size)
{
    AllocationCounter::total().fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void *realloc(void *pointer, size_t size)
{
    AllocationCounter::total().fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
}
#endif
