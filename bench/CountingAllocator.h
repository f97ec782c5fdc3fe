// A counting allocator for one benchmark program: including this header (in exactly one source
// file of the program) replaces the global operator new and delete with ones that count every
// allocation, so a benchmark can report heap allocations per item.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace norvale::bench {

inline std::atomic<uint64_t> AllocationCount{0};

// The allocations made so far by the whole program.
inline uint64_t Allocations() noexcept { return AllocationCount.load(std::memory_order_relaxed); }

}  // namespace norvale::bench

// The replacements pair malloc with free by design; the compiler cannot see that they replace
// the global pair and warns of a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t Size) {
  norvale::bench::AllocationCount.fetch_add(1, std::memory_order_relaxed);
  if (void* P = std::malloc(Size ? Size : 1)) return P;
  throw std::bad_alloc();
}
void* operator new[](std::size_t Size) { return operator new(Size); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { operator delete(P); }
void operator delete(void* P, std::size_t) noexcept { operator delete(P); }
void operator delete[](void* P, std::size_t) noexcept { operator delete(P); }
