// Equal-sized blocks for objects the matcher makes and drops at a high rate (tokens, activations,
// values): blocks are cut side by side from slabs, with none of the heap's per-block header, and
// a block let go is kept on a per-thread free list for the next object of its kind.
//
// Slabs are never given back: the pool keeps as many blocks as were ever in use at once, as a
// heap would keep the pages. A thread that ends hands its free blocks to a process-wide list,
// which the other threads take over when their own lists run dry.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

// Under the address sanitizer every block goes to the heap, so that a use after free is caught.
#if defined(__SANITIZE_ADDRESS__)
#define NORVALE_BLOCK_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORVALE_BLOCK_POOL 0
#endif
#endif
#ifndef NORVALE_BLOCK_POOL
#define NORVALE_BLOCK_POOL 1
#endif

namespace norvale {

// The blocks of Size bytes for the class Tag. A block is taken only for an object of exactly Size
// bytes (a derived class of another size goes to the heap).
//
// With Classes above 1 the pool keeps blocks of Size, 2 Size, ..., Classes Size bytes (each size
// with its own lists and slabs), and a request of up to Classes Size bytes takes a block of the
// least of them that holds it: for the arrays of small containers, whose lengths vary.
template <class Tag, std::size_t Size, std::size_t Classes = 1>
class TBlockPool {
 public:
  // Blocks lie side by side, each aligned for a pointer (and for Tag, which asks no more).
  static constexpr std::size_t BlockSize =
      (Size + alignof(void*) - 1) / alignof(void*) * alignof(void*);
  static_assert(Classes >= 1 && Classes * BlockSize <= 64 * 1024);

  static void* Allocate(std::size_t Bytes) {
#if NORVALE_BLOCK_POOL
    static_assert(alignof(Tag) <= alignof(void*));
    const std::size_t K = ClassOf(Bytes);
    if (K == Classes) [[unlikely]]
      return ::operator new(Bytes);
    TState& S = FState;
    if (TFree* B = S.Head[K]) [[likely]] {
      S.Head[K] = B->Next;
      // Blocks come back in bursts (a retraction drops many partial matches at once) and wait
      // until they are cold: loading the next one now hides its cache miss behind the work done
      // with this one.
#if defined(__GNUC__) || defined(__clang__)
      if (S.Head[K]) __builtin_prefetch(S.Head[K], 1);
#endif
      return B;
    }
    return Refill(K);
#else
    return ::operator new(Bytes);
#endif
  }

  static void Release(void* Block, std::size_t Bytes) noexcept {
    if (!Block) return;
#if NORVALE_BLOCK_POOL
    const std::size_t K = ClassOf(Bytes);
    if (K == Classes) [[unlikely]] {
      ::operator delete(Block, Bytes);
      return;
    }
    TState& S = FState;
    auto* B = static_cast<TFree*>(Block);
    if (S.Closed) [[unlikely]] {
      // Let go by a thread-local or static object's destructor after this thread's reaper ran.
      Hand(K, B, B);
      return;
    }
    if (!S.Armed) [[unlikely]] {
      S.Armed = true;
      (void)&FReaper;  // constructs this thread's reaper, which hands the list over at thread exit
    }
    // The block that starts an empty list stays its last one until the list empties again.
    if (!S.Head[K]) S.Tail[K] = B;
    B->Next = S.Head[K];
    S.Head[K] = B;
#else
    ::operator delete(Block, Bytes);
#endif
  }

 private:
  struct TFree {
    TFree* Next;
  };
  static_assert(Size >= sizeof(TFree));

  // The class of blocks for a request of Bytes; Classes when the heap serves it.
  static constexpr std::size_t ClassOf(std::size_t Bytes) noexcept {
    if constexpr (Classes == 1) {
      return Bytes == Size ? 0 : 1;
    } else {
      return Bytes == 0 || Bytes > Classes * BlockSize ? Classes : (Bytes - 1) / BlockSize;
    }
  }

  // Trivially destructible, so that it can still be read after the thread's reaper has run.
  struct TState {
    TFree* Head[Classes];
    TFree* Tail[Classes];        // the last block of a list, or nil when not known
    std::byte* Cursor[Classes];  // the next uncut block of this thread's last slab
    uint32_t Left[Classes];      // blocks left to cut there
    uint32_t Next[Classes];      // blocks in this thread's next slab
    bool Armed;                  // the reaper of this thread exists
    bool Closed;                 // the reaper has run: blocks let go now are handed over at once
  };
  // Hands this thread's free lists over when the thread ends.
  struct TReaper {
    ~TReaper() {
      FState.Closed = true;
      for (std::size_t K = 0; K < Classes; ++K)
        if (TFree* First = FState.Head[K]) {
          // Known but for a list taken over from the process-wide one: at the end of a run the
          // lists hold every block let go, and a walk would visit each of them, cold.
          TFree* Last = FState.Tail[K] ? FState.Tail[K] : First;
          while (Last->Next) Last = Last->Next;
          FState.Head[K] = nullptr;
          Hand(K, First, Last);
        }
    }
  };

  // The list of blocks from First to Last joins the process-wide list of class K.
  static void Hand(std::size_t K, TFree* First, TFree* Last) noexcept {
    TFree* Top = FHanded[K].load(std::memory_order_relaxed);
    do {
      Last->Next = Top;
    } while (!FHanded[K].compare_exchange_weak(Top, First, std::memory_order_release,
                                               std::memory_order_relaxed));
  }

  // The thread's list of class K is empty: takes over the process-wide list when there is one, or
  // else cuts the next block from a slab (a new one, twice the size of the last up to 64 KiB, when
  // the last is used up).
  [[gnu::noinline]] static void* Refill(std::size_t K) {
    TState& S = FState;
    if (FHanded[K].load(std::memory_order_relaxed)) {
      if (TFree* B = FHanded[K].exchange(nullptr, std::memory_order_acquire)) {
        S.Head[K] = B->Next;
        S.Tail[K] = nullptr;
        return B;
      }
    }
    const std::size_t Bytes = (K + 1) * BlockSize;
    if (S.Left[K] == 0) {
      constexpr uint32_t MaxBytes = 64 * 1024;
      const uint32_t MaxBlocks = static_cast<uint32_t>(MaxBytes / Bytes);
      const uint32_t Count = S.Next[K] ? S.Next[K] : (MaxBlocks < 16 ? MaxBlocks : 16);
      // Slabs start on a cache line, so that a block of 64 bytes or a divisor of it never
      // straddles two lines.
      S.Cursor[K] = static_cast<std::byte*>(::operator new (Count* Bytes, std::align_val_t{64}));
      S.Left[K] = Count;
      S.Next[K] = Count * 2 < MaxBlocks ? Count * 2 : MaxBlocks;
    }
    void* B = S.Cursor[K];
    S.Cursor[K] += Bytes;
    --S.Left[K];
    return B;
  }

  // Initial-exec: the list is read for every object made and dropped, and the general model costs
  // a call per access from a shared library. Its few words fit the static TLS room the C library
  // keeps for libraries opened later.
  static constinit thread_local TState FState __attribute__((tls_model("initial-exec")));
  static thread_local TReaper FReaper;
  static constinit std::atomic<TFree*> FHanded[Classes];
};

template <class Tag, std::size_t Size, std::size_t Classes>
constinit thread_local
    typename TBlockPool<Tag, Size, Classes>::TState TBlockPool<Tag, Size, Classes>::FState
    __attribute__((tls_model("initial-exec"))){};

template <class Tag, std::size_t Size, std::size_t Classes>
thread_local
    typename TBlockPool<Tag, Size, Classes>::TReaper TBlockPool<Tag, Size, Classes>::FReaper;

template <class Tag, std::size_t Size, std::size_t Classes>
constinit std::atomic<typename TBlockPool<Tag, Size, Classes>::TFree*>
    TBlockPool<Tag, Size, Classes>::FHanded[Classes]{};

// A standard allocator over a pool of size classes: the arrays of small containers (a list of a
// few values, a fact's slots) come from slabs rather than from heap blocks with a header each.
// Arrays of up to Classes elements are pooled, longer ones go to the heap.
template <class T, class Tag, std::size_t Classes>
struct TPoolAllocator {
  using value_type = T;
  using Pool = TBlockPool<Tag, sizeof(T), Classes>;
  static_assert(sizeof(T) % alignof(void*) == 0 && alignof(T) <= alignof(void*));

  TPoolAllocator() noexcept = default;
  template <class U>
  TPoolAllocator(const TPoolAllocator<U, Tag, Classes>&) noexcept {}
  template <class U>
  struct rebind {
    using other = TPoolAllocator<U, Tag, Classes>;
  };

  T* allocate(std::size_t N) {
    if (N > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(Pool::Allocate(N * sizeof(T)));
  }
  void deallocate(T* P, std::size_t N) noexcept { Pool::Release(P, N * sizeof(T)); }
  friend bool operator==(const TPoolAllocator&, const TPoolAllocator&) noexcept { return true; }
};

}  // namespace norvale
