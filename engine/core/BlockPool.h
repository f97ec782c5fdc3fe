// Per-thread free lists of equal-sized blocks, for objects the matcher makes and drops at a high
// rate (tokens, activations): a block let go is kept for the next object of its kind made on the
// same thread instead of going back to the heap.
#pragma once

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

// The free list of blocks of Size bytes for the class Tag, holding at most MaxBlocks per thread
// (the rest go back to the heap). A block is taken only for an object of exactly Size bytes.
template <class Tag, std::size_t Size, uint32_t MaxBlocks>
class TBlockPool {
 public:
  static void* Allocate(std::size_t Bytes) {
#if NORVALE_BLOCK_POOL
    if (Bytes == Size && FState.Head) {
      TFree* B = FState.Head;
      FState.Head = B->Next;
      --FState.Count;
      // Blocks come back in bursts (a retraction drops many partial matches at once) and wait
      // until they are cold: loading the next one now hides its cache miss behind the work done
      // with this one.
#if defined(__GNUC__) || defined(__clang__)
      if (FState.Head) __builtin_prefetch(FState.Head, 1);
#endif
      return B;
    }
#endif
    return ::operator new(Bytes);
  }

  static void Release(void* Block, std::size_t Bytes) noexcept {
    if (!Block) return;
#if NORVALE_BLOCK_POOL
    static_assert(Size >= sizeof(void*));
    if (Bytes == Size && !FState.Closed && FState.Count < MaxBlocks) {
      if (!FState.Armed) {
        FState.Armed = true;
        (void)&FReaper;  // constructs this thread's reaper, so the list is drained at thread exit
      }
      auto* B = static_cast<TFree*>(Block);
      B->Next = FState.Head;
      FState.Head = B;
      ++FState.Count;
      return;
    }
#endif
    ::operator delete(Block, Bytes);
  }

 private:
  struct TFree {
    TFree* Next;
  };
  // Trivially destructible, so that it can still be read after the thread's reaper has run (a
  // block released by a thread-local or static object's destructor then bypasses the list).
  struct TState {
    TFree* Head;
    uint32_t Count;
    bool Armed;   // the reaper of this thread exists
    bool Closed;  // the reaper has run: no more pooling on this thread
  };
  // Returns the blocks of a finishing thread to the heap.
  struct TReaper {
    ~TReaper() {
      FState.Closed = true;
      while (TFree* B = FState.Head) {
        FState.Head = B->Next;
        ::operator delete(B, Size);
      }
      FState.Count = 0;
    }
  };
  // Initial-exec: the list is read for every object made and dropped, and the general model costs
  // a call per access from a shared library. Its 16 bytes fit the static TLS room the C library
  // keeps for libraries opened later.
  static constinit thread_local TState FState __attribute__((tls_model("initial-exec")));
  static thread_local TReaper FReaper;
};

template <class Tag, std::size_t Size, uint32_t MaxBlocks>
constinit thread_local
    typename TBlockPool<Tag, Size, MaxBlocks>::TState TBlockPool<Tag, Size, MaxBlocks>::FState
    __attribute__((tls_model("initial-exec"))){nullptr, 0, false, false};

template <class Tag, std::size_t Size, uint32_t MaxBlocks>
thread_local
    typename TBlockPool<Tag, Size, MaxBlocks>::TReaper TBlockPool<Tag, Size, MaxBlocks>::FReaper;

}  // namespace norvale
