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
template <class Tag, std::size_t Size>
class TBlockPool {
 public:
  // Blocks lie side by side, each aligned for a pointer (and for Tag, which asks no more).
  static constexpr std::size_t BlockSize =
      (Size + alignof(void*) - 1) / alignof(void*) * alignof(void*);

  static void* Allocate(std::size_t Bytes) {
#if NORVALE_BLOCK_POOL
    static_assert(alignof(Tag) <= alignof(void*));
    if (Bytes != Size) [[unlikely]]
      return ::operator new(Bytes);
    TState& S = FState;
    if (TFree* B = S.Head) [[likely]] {
      S.Head = B->Next;
      // Blocks come back in bursts (a retraction drops many partial matches at once) and wait
      // until they are cold: loading the next one now hides its cache miss behind the work done
      // with this one.
#if defined(__GNUC__) || defined(__clang__)
      if (S.Head) __builtin_prefetch(S.Head, 1);
#endif
      return B;
    }
    return Refill();
#else
    return ::operator new(Bytes);
#endif
  }

  static void Release(void* Block, std::size_t Bytes) noexcept {
    if (!Block) return;
#if NORVALE_BLOCK_POOL
    if (Bytes != Size) [[unlikely]] {
      ::operator delete(Block, Bytes);
      return;
    }
    TState& S = FState;
    auto* B = static_cast<TFree*>(Block);
    if (S.Closed) [[unlikely]] {
      // Let go by a thread-local or static object's destructor after this thread's reaper ran.
      Hand(B, B);
      return;
    }
    if (!S.Armed) [[unlikely]] {
      S.Armed = true;
      (void)&FReaper;  // constructs this thread's reaper, which hands the list over at thread exit
    }
    B->Next = S.Head;
    S.Head = B;
#else
    ::operator delete(Block, Bytes);
#endif
  }

 private:
  struct TFree {
    TFree* Next;
  };
  static_assert(Size >= sizeof(TFree));
  // Trivially destructible, so that it can still be read after the thread's reaper has run.
  struct TState {
    TFree* Head;
    std::byte* Cursor;  // the next uncut block of this thread's last slab
    std::size_t Left;   // blocks left to cut there
    std::size_t Next;   // blocks in this thread's next slab
    bool Armed;         // the reaper of this thread exists
    bool Closed;        // the reaper has run: blocks let go now are handed over at once
  };
  // Hands this thread's free list over when the thread ends.
  struct TReaper {
    ~TReaper() {
      FState.Closed = true;
      if (TFree* First = FState.Head) {
        TFree* Last = First;
        while (Last->Next) Last = Last->Next;
        FState.Head = nullptr;
        Hand(First, Last);
      }
    }
  };

  // The list of blocks from First to Last joins the process-wide list.
  static void Hand(TFree* First, TFree* Last) noexcept {
    TFree* Top = FHanded.load(std::memory_order_relaxed);
    do {
      Last->Next = Top;
    } while (!FHanded.compare_exchange_weak(Top, First, std::memory_order_release,
                                            std::memory_order_relaxed));
  }

  // The thread's list is empty: takes over the process-wide list when there is one, or else cuts
  // the next block from a slab (a new one, twice the size of the last up to 64 KiB, when the last
  // is used up).
  [[gnu::noinline]] static void* Refill() {
    TState& S = FState;
    if (FHanded.load(std::memory_order_relaxed)) {
      if (TFree* B = FHanded.exchange(nullptr, std::memory_order_acquire)) {
        S.Head = B->Next;
        return B;
      }
    }
    if (S.Left == 0) {
      constexpr std::size_t MaxBlocks = std::size_t{64} * 1024 / BlockSize;
      const std::size_t Count = S.Next ? S.Next : (MaxBlocks < 16 ? MaxBlocks : 16);
      S.Cursor = static_cast<std::byte*>(::operator new(Count* BlockSize));
      S.Left = Count;
      S.Next = Count * 2 < MaxBlocks ? Count * 2 : MaxBlocks;
    }
    void* B = S.Cursor;
    S.Cursor += BlockSize;
    --S.Left;
    return B;
  }

  // Initial-exec: the list is read for every object made and dropped, and the general model costs
  // a call per access from a shared library. Its few words fit the static TLS room the C library
  // keeps for libraries opened later.
  static constinit thread_local TState FState __attribute__((tls_model("initial-exec")));
  static thread_local TReaper FReaper;
  static constinit std::atomic<TFree*> FHanded;
};

template <class Tag, std::size_t Size>
constinit thread_local typename TBlockPool<Tag, Size>::TState TBlockPool<Tag, Size>::FState
    __attribute__((tls_model("initial-exec"))){nullptr, nullptr, 0, 0, false, false};

template <class Tag, std::size_t Size>
thread_local typename TBlockPool<Tag, Size>::TReaper TBlockPool<Tag, Size>::FReaper;

template <class Tag, std::size_t Size>
constinit std::atomic<typename TBlockPool<Tag, Size>::TFree*> TBlockPool<Tag, Size>::FHanded{
    nullptr};

}  // namespace norvale
