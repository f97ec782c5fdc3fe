// An index of pointers by a 64-bit hash, kept in one flat table.
//
// The node-based hash maps of the standard library cost a cache miss for the bucket, one for
// each node of its chain and one more for each item compared. Here a slot holds the full hash
// beside the pointer, so a lookup reads one run of adjacent slots and touches an item only when
// its hash is equal: a search that finds nothing usually costs a single cache line.
//
// Several items may share a hash (and an item may be indexed under several hashes); items with
// equal hashes are visited in the order they were inserted. Linear probing, at most two thirds full
// (a search that finds nothing reads about five slots then, still mostly one or two cache lines),
// and removal by shifting the rest of the run back, so no tombstones pile up.
//
// HashBits 32 keeps the low half of each hash only, in slots of 12 bytes rather than 16, for an
// index whose searches decide by the items themselves: two hashes that differ only in their high
// halves are then taken for equal, and the match tells the items apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace norvale {

// Spreads the bits of X over the whole word (a bijection, so distinct inputs stay distinct).
inline uint64_t MixHash(uint64_t X) noexcept {
  X += 0x9E3779B97F4A7C15ull;
  X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9ull;
  X = (X ^ (X >> 27)) * 0x94D049BB133111EBull;
  return X ^ (X >> 31);
}

template <class T, int HashBits = 64>
class THashIndex {
  static_assert(HashBits == 64 || HashBits == 32);
  using THash = std::conditional_t<HashBits == 64, uint64_t, uint32_t>;

 public:
  size_t Count() const noexcept { return FCount; }
  bool Empty() const noexcept { return FCount == 0; }

  // Adds Item under Hash; Item must not be nil.
  void Insert(uint64_t Hash, T* Item) {
    if ((FCount + 1) * 3 > FSlots.size() * 2) Grow();
    size_t I = Home(Hash);
    while (FSlots[I].Item) I = (I + 1) & FMask;
    FSlots[I].Hash = static_cast<THash>(Hash);
    FSlots[I].Item = Item;
    ++FCount;
  }

  // Takes out Item from under Hash; false when it is not there.
  bool Erase(uint64_t Hash, const T* Item) noexcept {
    if (FSlots.empty()) return false;
    for (size_t I = Home(Hash); FSlots[I].Item; I = (I + 1) & FMask)
      if (FSlots[I].Item == Item && FSlots[I].Hash == static_cast<THash>(Hash)) {
        Vacate(I);
        return true;
      }
    return false;
  }

  // The first item under Hash (in insertion order) for which Match(T*) holds, or nil.
  template <class F>
  T* Find(uint64_t Hash, F&& Match) const {
    const size_t I = FindSlot(Hash, Match);
    return I == NoSlot ? nullptr : FSlots[I].Item;
  }

  // Find, answering with the item's slot (NoSlot when there is none), which EraseAt takes as long
  // as nothing was inserted or erased since: an item looked up in order to take it out is then
  // not looked up twice.
  static constexpr size_t NoSlot = ~size_t{0};
  template <class F>
  size_t FindSlot(uint64_t Hash, F&& Match) const {
    if (FSlots.empty()) return NoSlot;
    for (size_t I = Home(Hash); FSlots[I].Item; I = (I + 1) & FMask)
      if (FSlots[I].Hash == static_cast<THash>(Hash) && Match(FSlots[I].Item)) return I;
    return NoSlot;
  }
  T* ItemAt(size_t Slot) const noexcept { return FSlots[Slot].Item; }
  void EraseAt(size_t Slot) noexcept { Vacate(Slot); }

  // Fn(T*) for every item under Hash, in insertion order. Fn must not change the index.
  template <class F>
  void ForEach(uint64_t Hash, F&& Fn) const {
    if (FSlots.empty()) return;
    for (size_t I = Home(Hash); FSlots[I].Item; I = (I + 1) & FMask)
      if (FSlots[I].Hash == static_cast<THash>(Hash)) Fn(FSlots[I].Item);
  }

  // Starts loading the slot where a search for Hash begins, so that its cache miss overlaps with
  // other work done before the search.
  void Prefetch(uint64_t Hash) const noexcept {
#if defined(__GNUC__) || defined(__clang__)
    if (!FSlots.empty()) __builtin_prefetch(&FSlots[Home(Hash)]);
#else
    (void)Hash;
#endif
  }

  void Clear() noexcept {
    FSlots.clear();
    FMask = 0;
    FCount = 0;
  }

 private:
#pragma pack(push, 4)
  struct TSlot {
    THash Hash = 0;
    T* Item = nullptr;  // nil: the slot is free
  };
#pragma pack(pop)
  static_assert(sizeof(TSlot) == sizeof(THash) + sizeof(T*));

  size_t Home(uint64_t Hash) const noexcept { return static_cast<size_t>(Hash) & FMask; }

  // Frees slot I and moves back the later members of its run that may live there, keeping the
  // order of the items that share a hash.
  void Vacate(size_t I) noexcept {
    for (size_t J = (I + 1) & FMask; FSlots[J].Item; J = (J + 1) & FMask) {
      // The item at J may move to I when I lies on its probe path, from its home up to J.
      if (((J - Home(FSlots[J].Hash)) & FMask) >= ((J - I) & FMask)) {
        FSlots[I] = FSlots[J];
        I = J;
      }
    }
    FSlots[I] = TSlot{};
    --FCount;
  }

  void Grow() {
    // The new table is made first: when that fails, the index stays as it was.
    std::vector<TSlot> Old(FSlots.empty() ? 16 : FSlots.size() * 2);
    Old.swap(FSlots);  // Old now holds the current table
    FMask = FSlots.size() - 1;
    // Re-inserted in slot order, which keeps the relative order of equal hashes whose runs do
    // not wrap around the end; runs that wrap are replayed from their start.
    size_t Start = 0;
    if (!Old.empty())
      while (Start < Old.size() && Old[Start].Item) ++Start;
    for (size_t K = 0; K < Old.size(); ++K) {
      const TSlot& S = Old[(Start + K) & (Old.size() - 1)];
      if (!S.Item) continue;
      size_t I = Home(S.Hash);
      while (FSlots[I].Item) I = (I + 1) & FMask;
      FSlots[I] = S;
    }
  }

  std::vector<TSlot> FSlots;
  size_t FMask = 0;
  size_t FCount = 0;
};

}  // namespace norvale
