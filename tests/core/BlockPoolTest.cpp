#include "engine/core/BlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace norvale {
namespace {

// Each test has pools of its own (a tag per test), so that no other test's blocks are on the lists.
template <int N>
struct TTag {};

template <int N, std::size_t Size = 40>
using TPool = TBlockPool<TTag<N>, Size>;

#define SKIP_WITHOUT_POOL() \
  if (!NORVALE_BLOCK_POOL) GTEST_SKIP() << "blocks go to the heap in this build"

TEST(BlockPoolTest, BlocksCutFromSlabsNeverOverlapAndComeBackLastFirst) {
  SKIP_WITHOUT_POOL();
  using P = TPool<1, 40>;
  // Enough blocks for several slabs, each filled with a pattern of its own.
  std::vector<unsigned char*> Blocks;
  for (int I = 0; I < 5000; ++I) {
    auto* B = static_cast<unsigned char*>(P::Allocate(40));
    std::memset(B, I & 0xFF, 40);
    Blocks.push_back(B);
  }
  for (size_t I = 0; I < Blocks.size(); ++I)
    for (int K = 0; K < 40; ++K) ASSERT_EQ(Blocks[I][K], I & 0xFF) << "block " << I;
  std::vector<unsigned char*> Sorted = Blocks;
  std::sort(Sorted.begin(), Sorted.end());
  for (size_t I = 1; I < Sorted.size(); ++I)
    ASSERT_GE(Sorted[I] - Sorted[I - 1], 40) << "blocks overlap";
  for (auto* B : Sorted) EXPECT_EQ(reinterpret_cast<uintptr_t>(B) % alignof(void*), 0u);

  // Let go, the blocks are taken again, the last one let go first, before any new one is cut.
  for (auto* B : Blocks) P::Release(B, 40);
  for (size_t I = Blocks.size(); I-- > 0;) ASSERT_EQ(P::Allocate(40), Blocks[I]);
  for (auto* B : Blocks) P::Release(B, 40);
}

TEST(BlockPoolTest, AnotherSizeGoesToTheHeap) {
  SKIP_WITHOUT_POOL();
  using P = TPool<2, 40>;
  void* Pooled = P::Allocate(40);
  P::Release(Pooled, 40);
  // A derived object of another size: neither taken from the list nor put on it.
  void* Other = P::Allocate(48);
  EXPECT_NE(Other, Pooled);
  P::Release(Other, 48);
  EXPECT_EQ(P::Allocate(40), Pooled);
  P::Release(Pooled, 40);
}

TEST(BlockPoolTest, BlocksOutliveTheThreadThatMadeOrFreedThem) {
  SKIP_WITHOUT_POOL();
  using P = TPool<3, 64>;
  // Made on one thread, let go on this one: the block is this thread's to take again.
  void* Made = nullptr;
  std::thread([&] { Made = P::Allocate(64); }).join();
  std::memset(Made, 0xAB, 64);
  P::Release(Made, 64);
  EXPECT_EQ(P::Allocate(64), Made);

  // A thread that ends hands its free blocks over; this thread, whose own list is empty, takes
  // them before it cuts new ones.
  std::set<void*> Handed;
  std::thread([&] {
    std::vector<void*> Blocks;
    for (int I = 0; I < 3; ++I) Blocks.push_back(P::Allocate(64));
    for (void* B : Blocks) {
      Handed.insert(B);
      P::Release(B, 64);
    }
  }).join();
  std::set<void*> Taken;
  for (int I = 0; I < 3; ++I) Taken.insert(P::Allocate(64));
  EXPECT_EQ(Taken, Handed);
  for (void* B : Taken) P::Release(B, 64);
  P::Release(Made, 64);
}

// A thread's free list is handed over whole when the thread ends, whatever it went through: taken
// over from an ended thread, emptied, refilled. Every free block arrives exactly once.
TEST(BlockPoolTest, AnEndingThreadHandsOverEveryFreeBlockOnce) {
  SKIP_WITHOUT_POOL();
  using P = TPool<6, 48>;
  auto TakeAll = [](size_t Count) {
    std::set<void*> Taken;
    for (size_t I = 0; I < Count; ++I) Taken.insert(P::Allocate(48));
    return Taken;
  };
  std::set<void*> Free;
  std::thread([&] {
    std::vector<void*> Blocks;
    for (int I = 0; I < 5; ++I) Blocks.push_back(P::Allocate(48));
    for (void* B : Blocks) P::Release(B, 48);
  }).join();
  std::thread([&] {
    // Takes the handed five (its own list is empty), lets one go again, empties its list, then
    // refills it with blocks in another order.
    std::vector<void*> Blocks;
    for (int I = 0; I < 2; ++I) Blocks.push_back(P::Allocate(48));
    P::Release(Blocks.back(), 48);
    Blocks.pop_back();
    for (int I = 0; I < 4; ++I) Blocks.push_back(P::Allocate(48));
    for (int I = 0; I < 3; ++I) Blocks.push_back(P::Allocate(48));  // cut from a slab
    std::reverse(Blocks.begin(), Blocks.end());
    for (void* B : Blocks) {
      Free.insert(B);
      P::Release(B, 48);
    }
    // Part of the list goes again and comes back: the block that began the list stays last.
    void* A = P::Allocate(48);
    void* B = P::Allocate(48);
    P::Release(A, 48);
    P::Release(B, 48);
  }).join();
  ASSERT_EQ(Free.size(), 8u);
  EXPECT_EQ(TakeAll(Free.size()), Free);
  for (void* B : Free) P::Release(B, 48);
}

TEST(BlockPoolTest, SizeClassesKeepTheirBlocksApart) {
  SKIP_WITHOUT_POOL();
  // Blocks of 8, 16, 24 and 32 bytes.
  using P = TBlockPool<TTag<4>, 8, 4>;
  // Requests are served by the least class that holds them; each class cuts blocks of its own
  // size, and a block of one class is never handed out for another.
  std::vector<std::pair<unsigned char*, std::size_t>> Blocks;
  for (int I = 0; I < 3000; ++I) {
    const std::size_t Bytes = 1 + I % 32;
    auto* B = static_cast<unsigned char*>(P::Allocate(Bytes));
    std::memset(B, I & 0xFF, (Bytes + 7) / 8 * 8);
    Blocks.push_back({B, Bytes});
  }
  for (size_t I = 0; I < Blocks.size(); ++I) {
    const std::size_t Class = (Blocks[I].second + 7) / 8 * 8;
    for (std::size_t K = 0; K < Class; ++K)
      ASSERT_EQ(Blocks[I].first[K], I & 0xFF) << "block " << I;
  }
  // Freed, a 16-byte block comes back for a request of 9 to 16 bytes only.
  auto* Sixteen = static_cast<unsigned char*>(P::Allocate(16));
  P::Release(Sixteen, 16);
  void* Eight = P::Allocate(8);
  void* ThirtyTwo = P::Allocate(32);
  EXPECT_NE(Eight, Sixteen);
  EXPECT_NE(ThirtyTwo, Sixteen);
  EXPECT_EQ(P::Allocate(9), Sixteen);
  P::Release(Sixteen, 9);
  // Past the largest class, and for nothing at all, the heap serves.
  void* Big = P::Allocate(33);
  std::memset(Big, 0, 33);
  P::Release(Big, 33);
  EXPECT_EQ(P::Allocate(12), Sixteen);
  P::Release(Sixteen, 12);
  P::Release(Eight, 8);
  P::Release(ThirtyTwo, 32);
  for (auto [B, Bytes] : Blocks) P::Release(B, Bytes);
}

TEST(BlockPoolTest, PoolAllocatorServesContainers) {
  struct TItem {
    void* P;
  };
  using A = TPoolAllocator<TItem, TTag<5>, 4>;
  // Growing past the pooled sizes and shrinking back keeps the elements.
  std::vector<TItem, A> V;
  for (int I = 0; I < 100; ++I) {
    V.push_back({reinterpret_cast<void*>(static_cast<uintptr_t>(I))});
    if (I == 2) V.shrink_to_fit();
  }
  V.resize(3);
  V.shrink_to_fit();
  ASSERT_EQ(V.size(), 3u);
  for (int I = 0; I < 3; ++I) EXPECT_EQ(V[I].P, reinterpret_cast<void*>(static_cast<uintptr_t>(I)));
  EXPECT_THROW(A().allocate(std::size_t(-1) / 4), std::bad_array_new_length);
}

}  // namespace
}  // namespace norvale
