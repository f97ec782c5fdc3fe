// The memory of one input of a join node: the stored partial matches, in insertion order, with a
// hash index on their identity and an optional index on a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/HashIndex.h"
#include "engine/facts/Pattern.h"
#include "engine/rete/Token.h"

namespace norvale {

// What a memory indexes its tokens by, besides their identity.
enum TTokenKeyKind {
  tkkNone,   // nothing: only whole-memory iteration
  tkkSlot,   // the value of a slot (or a field of it) of one fact of the token
  tkkPrefix  // the identity of the token's first Count - 1 facts
};

// One part of a tkkSlot key: the value of slot SlotName of the token's fact at FactIndex
// (Facts(FactIndex)), or with SubIndex >= 0 the element SubIndex of that slot's list.
struct TTokenKeyPart {
  int FactIndex = 0;
  std::string SlotName;
  int SubIndex = NoSubIndex;
};

// The most parts a key has; a join with more equality tests keys on the first ones.
constexpr int MaxTokenKeyParts = 4;

// For tkkSlot: the key of a token is the list of its parts' values (one part or more, at most
// MaxTokenKeyParts); two keys are equal when they are part by part.
struct TTokenKeySpec {
  TTokenKeySpec() = default;
  TTokenKeySpec(int FactIndex, std::string SlotName, int SubIndex = NoSubIndex)
      : Parts{{FactIndex, std::move(SlotName), SubIndex}} {}
  explicit TTokenKeySpec(std::vector<TTokenKeyPart> KeyParts) : Parts(std::move(KeyParts)) {}
  std::vector<TTokenKeyPart> Parts;
};

// The values of a token's key, part by part; they belong to the token's facts. Count is 0 when a
// part could not be read. The hash is taken once, when the key is complete (Seal).
struct TTokenKey {
  const TIEValue* Values[MaxTokenKeyParts] = {};
  int Count = 0;
  uint64_t Hash = 0;
  TTokenKey() = default;
  explicit TTokenKey(const TIEValue* Value) : Count(Value ? 1 : 0) {
    Values[0] = Value;
    Seal();
  }
  // Takes the hash of the Count values.
  void Seal() {
    uint64_t H = 0;
    for (int I = 0; I < Count; ++I) H = H * 31 + static_cast<uint32_t>(Values[I]->KeyHash());
    Hash = MixHash(H);
  }
  explicit operator bool() const noexcept { return Count > 0; }
};

// Two tokens are the same partial match when they hold, position by position, facts with the same
// ID and the same Segment (a missing fact only matches a missing fact); tags, strengths and
// negated counts do not matter. A memory holds at most one token per partial match.
//
// Every operation is O(1) expected, apart from the length of the token chains involved.
//
// Iteration (ForEach, ForEachWithKey, ForEachWithPrefix) visits tokens in insertion order and may
// be nested. The callback takes the token (TIEToken&) or the memory's own reference to it (const
// IReteToken&, valid until the callback returns). The callback may add, remove or clear freely:
// - a token removed before it is reached is not visited; one that is being visited stays valid
//   until the callback returns;
// - tokens added during an iteration are not visited by it.
// A callback returning bool stops the iteration by returning false.
//
// Several joins fed by one node may share one memory of the facts that node passes on. Each of them
// is a user with a bit of its own, and a stored token remembers which users have taken it in: the
// token arrives at the users one after the other, and leaves them one after the other, while each
// user must meet only the tokens it has taken in. A memory has one user (bit 1) of its own; Add,
// Remove and the iterations without a user are that user's, and iterations without a user visit
// every stored token.
class TTokenMemory {
  struct TEntry;

 public:
  // Keeps one stored entry linked, with its key group, until it lets go (also when a callback
  // throws); the entry leaves then if it was removed meanwhile.
  class TPin {
   public:
    explicit TPin(TTokenMemory& Memory) noexcept : FMemory(Memory) {}
    TPin(const TPin&) = delete;
    TPin& operator=(const TPin&) = delete;
    ~TPin() { Set(nullptr); }

   private:
    friend class TTokenMemory;
    __attribute__((always_inline)) void Set(TEntry* Entry) noexcept {
      if (Entry) ++Entry->Pins;
      if (FEntry) FMemory.Unpin(FEntry);
      FEntry = Entry;
    }
    TTokenMemory& FMemory;
    TEntry* FEntry = nullptr;
  };

  using TUsers = uint32_t;
  static constexpr TUsers AllUsers = ~TUsers{0};

  // A memory without key.
  TTokenMemory() = default;
  // A memory keyed by a slot value (tkkSlot) or by prefix (tkkPrefix; Spec is not used).
  //
  // With IndexOnDemand, a tkkSlot memory keeps its key index only while lookups by key make it
  // worth its upkeep: it starts without one, and a lookup walks the whole memory, passing over the
  // entries whose key hash (kept in each entry) differs. Once such walks have passed over four
  // times as many entries as were added since the memory was last empty (and more than a small
  // start), the index is built, and it stays until the memory is empty again. For a memory that is
  // filled far more often than it is searched by key, as the left memory of a join whose facts
  // seldom change. What the lookups visit, and in which order, is the same either way.
  //
  // With IdentityOnDemand, the memory keeps no identity index either while it can do without, for
  // a caller that never adds a partial match stored already and mostly removes the very tokens it
  // added: Add then looks only whether the very token is stored, and each token stored remembers
  // its entry, so that its removal finds it at once. The first removal or Arrive of another token
  // builds the index (in insertion order), which stays until the memory is empty again; Find
  // without index walks the memory. Such a memory has no second user.
  explicit TTokenMemory(TTokenKeyKind Kind, TTokenKeySpec Spec = {}, bool IndexOnDemand = false,
                        bool IdentityOnDemand = false);
  TTokenMemory(const TTokenMemory&) = delete;
  TTokenMemory& operator=(const TTokenMemory&) = delete;
  ~TTokenMemory();

  TTokenKeyKind KeyKind() const noexcept { return FKind; }
  // The memory keeps a key index now (a tkkSlot or tkkPrefix memory, indexed on demand or not).
  bool HasKeyIndex() const noexcept { return FKind != tkkNone && FIndexed; }
  // The memory keeps an identity index now.
  bool HasIdentityIndex() const noexcept { return FIdentityIndexed; }
  const TTokenKeySpec& KeySpec() const noexcept { return FSpec; }

  // Stores Token as it is; false, storing nothing, when the same partial match is stored already
  // (or Token is nil).
  bool Add(const IReteToken& Token);
  // The same with Token's key read by the caller (ReadKey(*Token)), for a tkkSlot memory, for User:
  // a partial match stored already that User has not taken in yet is now User's too.
  bool Add(const IReteToken& Token, const TTokenKey& Key, TUsers User = 1);
  // Add for User with the key read here, and only when the same partial match is not stored yet;
  // Key is then the stored token's key (the key of its group, empty when it has none). A key read
  // here starts loading its group in Partners (the memory it is looked up in next), if given.
  // The users after the first are handed the very token the first one stored, and take it in
  // without a lookup.
  bool Arrive(const IReteToken& Token, TUsers User, TTokenKey& Key,
              const TTokenMemory* Partners = nullptr) {
    if (TEntry* E = RecentFor(Token.Get())) [[likely]] {
      if (!TakeIn(E, User)) return false;
      KeyOf(E, Key);
      return true;
    }
    return ArriveAny(Token, User, Key, Partners);
  }
  // The same for a caller that needs no key.
  bool Arrive(const IReteToken& Token, TUsers User) {
    if (TEntry* E = RecentFor(Token.Get())) [[likely]]
      return TakeIn(E, User);
    TTokenKey Key;
    return ArriveAny(Token, User, Key, nullptr);
  }
  // Takes out the stored token that is the same partial match as Token and returns it; nil when
  // there is none. For User, the token leaves User's view, and the memory when no user is left.
  IReteToken Remove(const TIEToken& Token, TUsers User = 1);
  // Remove for a join that goes on to meet the removed token's partners: Key becomes the key of the
  // token's group, read from the group rather than from the token's facts, and Hold keeps the
  // group with its key values until it lets go.
  IReteToken Remove(const TIEToken& Token, TUsers User, TTokenKey& Key, TPin& Hold);

  // A new user's bit, 0 when there is none free; the new user sees none of the stored tokens.
  TUsers AddUser() noexcept;
  // User is gone: tokens no other user has taken in leave the memory.
  void RemoveUser(TUsers User) noexcept;
  TUsers Users() const noexcept { return FUsers; }
  // The stored token that is the same partial match as Token, or nil.
  TIEToken* Find(const TIEToken& Token) const;
  // Empties the memory; nothing to do when it is cleared already.
  void Clear();
  // True after Clear until the next successful Add (false for a new memory).
  bool Cleared() const noexcept { return FCleared; }
  int Count() const noexcept { return FCount; }
  bool Empty() const noexcept { return FCount == 0; }

  // The key of Token under this memory's spec, part by part (for tkkSlot): empty when a part
  // cannot be read, and always for the other kinds.
  TTokenKey ReadKey(const TIEToken& Token) const {
    TTokenKey K;
    ReadKeyTo(Token, K);
    return K;
  }
  // The same, written into K.
  void ReadKeyTo(const TIEToken& Token, TTokenKey& K) const;

  // Start loading what Add, Find or Remove of Token (whose key, read by the caller, is Key),
  // respectively ForEachWithKey(Key), read first; a join calls them for both its memories before
  // it works on either. An empty Key loads the identity slot only.
  void Prefetch(const TIEToken& Token, const TTokenKey& Key) const;
  void PrefetchKey(const TTokenKey& Key) const;

  // Fn(TIEToken&) for every stored token. Pinned false is for a callback that changes nothing
  // and runs nothing that may change the memory: the walk then writes nothing to its entries.
  template <bool Pinned = true, class F>
  void ForEach(F&& Fn);
  // The same for the tokens User has taken in.
  template <bool Pinned = true, class F>
  void ForEach(F&& Fn, TUsers User);
  // Fn(TIEToken&) for the stored tokens whose key Equals Key part by part (type and value), for a
  // tkkSlot memory; nothing for an empty Key, one with another number of parts, or another kind.
  // Tokens whose key could not be read are never visited here. Pinned as for ForEach.
  template <bool Pinned = true, class F>
  void ForEachWithKey(const TTokenKey& Key, F&& Fn);
  // The same for the tokens User has taken in.
  template <bool Pinned = true, class F>
  void ForEachWithKey(const TTokenKey& Key, F&& Fn, TUsers User);
  // The same for a one-part key.
  template <class F>
  void ForEachWithKey(const TIEValue* Key, F&& Fn) {
    ForEachWithKey(TTokenKey(Key), std::forward<F>(Fn));
  }
  // Fn(TIEToken&) for the stored tokens whose first Count - 1 facts are the same, position by
  // position, as Prefix's facts, for a tkkPrefix memory; nothing for another kind.
  template <class F>
  void ForEachWithPrefix(const TIEToken& Prefix, F&& Fn);
  // For a scan that compares the slot at Position of facts of Template with an integer, over the
  // tokens User has taken in: Integer(Value, TIEToken&) for each whose fact is of Template and
  // holds an integer there, Other(TIEToken&) for every other one. Neither may change the memory.
  // The slot values read by one scan are kept until the memory changes, so that the next scans of
  // an unchanged memory go over them alone rather than over the tokens and their facts.
  // Inlined into the scan, so that the callbacks are too: it runs once per scan of a memory.
  template <class FInteger, class FOther>
  __attribute__((always_inline)) inline void ForEachSlotInteger(const void* Template, int Position,
                                                                TUsers User, FInteger&& Integer,
                                                                FOther&& Other);

  // Each stored token's GetToFactsString, respectively GetToString, each followed by CR LF.
  std::string GetToFactsString() const;
  std::string GetToString() const;

 private:
  struct TGroup;
  // A stored token. Entries are pooled; one removed while an iteration stands on it stays linked
  // (marked Removed) until the last such iteration moves on.
  struct TEntry {
    IReteToken Token;
    TEntry* Prev = nullptr;
    TEntry* Next = nullptr;  // when pooled: the next pooled entry
    union {
      TEntry* KeyPrev = nullptr;
      uint64_t KeyHash;  // without a key index: the key's hash, 0 when it is unreadable
    };
    TEntry* KeyNext = nullptr;
    TGroup* Group = nullptr;  // the key group, nil when the key is unreadable or not indexed
    union {
      // The token's parent: with the identity hash it tells the token's partial match without
      // loading the token (SameExtension).
      const TIEToken* Parent = nullptr;
      // Without an identity index: the memory, which tells its own entries from other memories'.
      const TTokenMemory* Owner;
    };
    uint16_t Pins = 0;
    bool Removed = false;
    bool HasFact = false;  // the token's own fact is not nil
    TUsers SeenBy = 0;     // the users that have taken the token in
  };
  // The tokens with one key, in insertion order. The key follows the group in memory and takes
  // only the room the memory's key needs: FParts values (tkkSlot, the key of the first member)
  // or one token (tkkPrefix, the parent of the first member; nil for the empty prefix).
  struct TGroup {
    uint64_t Hash = 0;
    TEntry* Head = nullptr;
    TEntry* Tail = nullptr;
  };
  // The entries of every memory, and the groups with their keys (of up to MaxTokenKeyParts
  // references: blocks of 8 to 64 bytes).
  struct TGroupBlocks {};
  using TEntryPool = TBlockPool<TEntry, sizeof(TEntry)>;
  using TGroupPool = TBlockPool<TGroupBlocks, alignof(void*), 8>;
  static std::byte* KeyRoomOf(TGroup* G) noexcept {
    return reinterpret_cast<std::byte*>(G) + sizeof(TGroup);
  }
  static IIEValue* KeysOf(TGroup* G) noexcept { return reinterpret_cast<IIEValue*>(KeyRoomOf(G)); }
  static IReteToken& PrefixOf(TGroup* G) noexcept {
    return *reinterpret_cast<IReteToken*>(KeyRoomOf(G));
  }
  // Starts loading what a walk reaches after Entry: the next entry's token and the entry after it.
  // The next entry itself was loaded so a step earlier; a walk starts loading its first two.
  template <bool ByKey>
  __attribute__((always_inline)) static void PrefetchAfter(const TEntry* Entry,
                                                           const TEntry* Last) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    if (Entry == Last) return;
    const TEntry* Next = ByKey ? Entry->KeyNext : Entry->Next;
    __builtin_prefetch(Next->Token.Get());
    if (Next != Last) __builtin_prefetch(ByKey ? Next->KeyNext : Next->Next);
#else
    (void)Entry;
    (void)Last;
#endif
  }
  struct TEveryEntry {
    bool operator()(const TEntry*) const noexcept { return true; }
  };
  // Visits the entries from First to Last, of one user only when ForUser, that pass Filter.
  template <bool ByKey, bool ForUser, class F, class P = TEveryEntry>
  void Visit(TEntry* First, TEntry* Last, F& Fn, TUsers User, const P& Filter = {});
  // Visit for a callback that changes nothing: no pins.
  template <bool ByKey, bool ForUser, class F, class P = TEveryEntry>
  static void VisitUnpinned(TEntry* First, TEntry* Last, F& Fn, TUsers User, const P& Filter = {});
  template <bool Pinned, bool ForUser, class F>
  void VisitAll(F& Fn, TUsers User);
  template <bool Pinned, bool ForUser, class F>
  void VisitKey(const TTokenKey& Key, F& Fn, TUsers User);
  TGroup* FindKeyGroup(const TTokenKey& Key) const;
  // Token's key Equals Key part by part (Key is complete).
  bool HoldsKey(const TIEToken& Token, const TTokenKey& Key) const;
  // Without a key index: counts a lookup's walk over the memory and builds the index when the
  // walks have cost enough; true when there is an index now.
  bool IndexNow();
  void BuildKeyIndex();
  TGroup* FindPrefixGroup(const TIEToken& Prefix) const;
  static constexpr size_t NoSlot = THashIndex<TEntry>::NoSlot;
  // The identity index's slot of the entry of Token's partial match, NoSlot when there is none.
  size_t FindEntrySlot(const TIEToken& Token, uint64_t Hash) const;
  TEntry* FindEntry(const TIEToken& Token, uint64_t Hash) const;
  // The stored entry of Token's partial match, with its slot in the identity index when that
  // was looked up (else NoSlot), for a removal.
  TEntry* FindToRemove(const TIEToken& Token, size_t& Slot);
  // Without an identity index: the entry of this memory that stores Token itself, else nil.
  TEntry* OwnEntry(const TIEToken& Token) const noexcept {
    // An activation's address is marked by its lowest bit.
    if (reinterpret_cast<uintptr_t>(Token.FHolder) & 1) return nullptr;
    auto* E = static_cast<TEntry*>(Token.FHolder);
    return E && E->Owner == this ? E : nullptr;
  }
  // Builds the identity index of a memory without one; as it was when that fails.
  void BuildIdentityIndex();
  // Entry no longer stores its token for this memory.
  static void Disown(TEntry* Entry) noexcept {
    if (Entry->Token && Entry->Token->FHolder == Entry) Entry->Token->FHolder = nullptr;
  }
  // The stored token that is the same partial match as Token, trying the last one found first.
  TEntry* FindRecent(const TIEToken& Token, uint64_t Hash);
  // More than one user: the users after the first find the entry the first one made or found.
  bool Shared() const noexcept { return FUsers & (FUsers - 1); }
  TEntry* FindStored(const TIEToken& Token, uint64_t Hash) {
    return Shared() ? FindRecent(Token, Hash) : FindEntry(Token, Hash);
  }
  // User takes in the stored Entry; false when it has already.
  bool TakeIn(TEntry* Entry, TUsers User) noexcept {
    if (Entry->SeenBy & User) return false;
    Entry->SeenBy |= User;
    ++FVersion;
    FCleared = false;
    return true;
  }
  // K becomes the key of Entry's group; read from its token while the memory keeps no key index.
  // Keys are written in place rather than copied: a key copied whole right after it was written
  // part by part waits for the parts to reach the cache.
  __attribute__((always_inline)) void KeyOf(const TEntry* Entry, TTokenKey& K) const {
    const TGroup* G = Entry->Group;
    if (FKind == tkkSlot && !FIndexed) [[unlikely]] {
      ReadKeyTo(*Entry->Token, K);
      return;
    }
    K = TTokenKey();
    if (FKind != tkkSlot || !G) return;
    for (int I = 0; I < FParts; ++I) K.Values[I] = KeysOf(const_cast<TGroup*>(G))[I].Get();
    K.Count = FParts;
    K.Hash = G->Hash;
  }
  // The entry last added or found when it stores Token itself.
  TEntry* RecentFor(const TIEToken* Token) const noexcept {
    TEntry* E = FRecent;
    return E && FRecentToken == Token && E->Token.Get() == Token && !E->Removed ? E : nullptr;
  }
  bool ArriveAny(const IReteToken& Token, TUsers User, TTokenKey& Key,
                 const TTokenMemory* Partners);
  TEntry* NewEntry(const IReteToken& Token, const TTokenKey& Key, TUsers User, uint64_t Hash);
  TGroup* GroupFor(const TIEToken& Token, const TTokenKey& Key);
  // Entry becomes the last member of Group (nil: of no group).
  static void SetGroup(TEntry* Entry, TGroup* Group) noexcept;
  TGroup* NewGroup();
  // Slot is Entry's slot in the identity index when the caller found it there just now.
  void RemoveEntry(TEntry* Entry, size_t Slot = NoSlot) noexcept;
  // User lets go of Entry, which leaves the memory when no user is left.
  void LetGo(TEntry* Entry, TUsers User, size_t Slot = NoSlot) noexcept {
    ++FVersion;
    if (!(Entry->SeenBy &= ~User)) RemoveEntry(Entry, Slot);
  }
  void Unpin(TEntry* Entry) noexcept {
    if (--Entry->Pins == 0 && Entry->Removed) Release(Entry);
  }
  void Release(TEntry* Entry) noexcept;

  TTokenKeyKind FKind = tkkNone;
  TTokenKeySpec FSpec;
  // The key index (FGroups, the entries' Group) is kept; false only for a memory indexed on
  // demand, which counts the entries its walks by key passed over and those added meanwhile.
  bool FIndexed = true;
  bool FIndexOnDemand = false;
  // The identity index (FEntries, the entries' Parent) is kept; false only for a memory with its
  // identity index on demand, whose entries hold their Owner instead.
  bool FIdentityIndexed = true;
  bool FIdentityOnDemand = false;
  uint64_t FScanned = 0;
  uint64_t FAddedUnindexed = 0;
  int FParts = 0;  // tkkSlot: the number of key parts
  TSlotReader FReaders[MaxTokenKeyParts];
  // The parts by their fact's position, the newest first, so that one walk towards the root of a
  // token reads them all.
  int FOrder[MaxTokenKeyParts] = {};
  int FCount = 0;
  bool FCleared = false;
  TEntry* FHead = nullptr;  // insertion order, removed-but-pinned entries included
  TEntry* FTail = nullptr;
  THashIndex<TEntry> FEntries;  // by identity hash
  // By key or prefix hash; the groups themselves tell two keys apart.
  THashIndex<TGroup, 32> FGroups;
  // Entries and groups come from pools that all memories share, so that the blocks one memory
  // lets go serve the next memory that grows. A group is followed by its key's references.
  size_t FKeyRefs = 0;  // references after a group
  size_t GroupBytes() const noexcept { return sizeof(TGroup) + FKeyRefs * sizeof(IIEValue); }
  void FreeGroup(TGroup* Group) noexcept;
  // Takes an emptied group out of the index and frees it.
  void DropGroup(TGroup* Group) noexcept;
  void FreeEntry(TEntry* Entry) noexcept;
  TUsers FUsers = 1;
  // The entry last added or found, and the token it was found for: the users of a shared memory
  // are handed the same token one after the other.
  TEntry* FRecent = nullptr;
  const TIEToken* FRecentToken = nullptr;
  // Changes with every token stored, taken in, let go or removed.
  uint64_t FVersion = 0;
  // The slot values the last ForEachSlotInteger read, in insertion order, valid while the memory
  // is at Version.
  struct TCell {
    int64_t Value;
    TEntry* Entry;
    TUsers SeenBy;
    bool IsInteger;
  };
  struct TColumn {
    const void* Template = nullptr;
    int Position = -1;
    bool Valid = false;
    uint64_t Version = 0;
    std::vector<TCell> Cells;
  };
  std::unique_ptr<TColumn> FColumn;
};

// --- iteration -----------------------------------------------------------------------------------

template <bool ByKey, bool ForUser, class F, class P>
void TTokenMemory::Visit(TEntry* First, TEntry* Last, F& Fn, TUsers User, const P& Filter) {
  if (!First) return;
  // The walk ends at the last entry present at the start. Pinned, that entry keeps its place even
  // when it is removed, so the walk never reaches an entry added after the start.
  TPin End(*this);
  End.Set(Last);
  TPin Pin(*this);
  for (TEntry* E = First;; E = ByKey ? E->KeyNext : E->Next) {
    if (!E->Removed && (!ForUser || (E->SeenBy & User)) && Filter(E)) {
      // Pinned, E keeps its links whatever the callback removes.
      Pin.Set(E);
      PrefetchAfter<ByKey>(E, Last);
      if constexpr (std::is_invocable_v<F&, const IReteToken&>) {
        // A callback taking the reference gets the entry's own, valid while E is pinned.
        if constexpr (std::is_same_v<std::invoke_result_t<F&, const IReteToken&>, bool>) {
          if (!Fn(E->Token)) return;
        } else {
          Fn(E->Token);
        }
      } else if constexpr (std::is_same_v<std::invoke_result_t<F&, TIEToken&>, bool>) {
        if (!Fn(*E->Token)) return;
      } else {
        Fn(*E->Token);
      }
    }
    if (E == Last) return;
  }
}

template <bool ByKey, bool ForUser, class F, class P>
void TTokenMemory::VisitUnpinned(TEntry* First, TEntry* Last, F& Fn, TUsers User, const P& Filter) {
  if (!First) return;
  for (TEntry* E = First;; E = ByKey ? E->KeyNext : E->Next) {
    if (!E->Removed && (!ForUser || (E->SeenBy & User)) && Filter(E) && !Fn(*E->Token)) return;
    if (E == Last) return;
  }
}

template <bool Pinned, bool ForUser, class F>
void TTokenMemory::VisitAll(F& Fn, TUsers User) {
  if constexpr (Pinned)
    Visit<false, ForUser>(FHead, FTail, Fn, User);
  else
    VisitUnpinned<false, ForUser>(FHead, FTail, Fn, User);
}

template <bool Pinned, bool ForUser, class F>
void TTokenMemory::VisitKey(const TTokenKey& Key, F& Fn, TUsers User) {
  if (FKind != tkkSlot || Key.Count != FParts) return;
  if (!FIndexed && !IndexNow()) {
    // The walk goes over the whole memory. A callback may make the index meanwhile, and then the
    // entries no longer hold their key hashes.
    auto HasKey = [&](const TEntry* E) {
      return (FIndexed || E->KeyHash == Key.Hash) && HoldsKey(*E->Token, Key);
    };
    if constexpr (Pinned)
      Visit<false, ForUser>(FHead, FTail, Fn, User, HasKey);
    else
      VisitUnpinned<false, ForUser>(FHead, FTail, Fn, User, HasKey);
    return;
  }
  TGroup* G = FindKeyGroup(Key);
  if (!G) return;
  if constexpr (Pinned)
    Visit<true, ForUser>(G->Head, G->Tail, Fn, User);
  else
    VisitUnpinned<true, ForUser>(G->Head, G->Tail, Fn, User);
}

template <bool Pinned, class F>
void TTokenMemory::ForEach(F&& Fn) {
  VisitAll<Pinned, false>(Fn, AllUsers);
}

template <bool Pinned, class F>
void TTokenMemory::ForEach(F&& Fn, TUsers User) {
  VisitAll<Pinned, true>(Fn, User);
}

template <bool Pinned, class F>
void TTokenMemory::ForEachWithKey(const TTokenKey& Key, F&& Fn) {
  VisitKey<Pinned, false>(Key, Fn, AllUsers);
}

template <bool Pinned, class F>
void TTokenMemory::ForEachWithKey(const TTokenKey& Key, F&& Fn, TUsers User) {
  VisitKey<Pinned, true>(Key, Fn, User);
}

template <class FInteger, class FOther>
void TTokenMemory::ForEachSlotInteger(const void* Template, int Position, TUsers User,
                                      FInteger&& Integer, FOther&& Other) {
  TColumn* C = FColumn.get();
  if (C && C->Valid && C->Version == FVersion && C->Template == Template &&
      C->Position == Position) {
    for (const TCell& Cell : C->Cells)
      if (Cell.SeenBy & User) {
        if (Cell.IsInteger)
          Integer(Cell.Value, *Cell.Entry->Token);
        else
          Other(*Cell.Entry->Token);
      }
    return;
  }
  if (!C) {
    FColumn = std::make_unique<TColumn>();
    C = FColumn.get();
  }
  // The column is made while this scan goes over the tokens; it counts only once it is complete.
  C->Valid = false;
  C->Template = Template;
  C->Position = Position;
  C->Version = FVersion;
  C->Cells.clear();
  C->Cells.reserve(static_cast<size_t>(FCount));
  for (TEntry* E = FHead; E; E = E->Next) {
    if (E->Removed) continue;
    TCell Cell{0, E, E->SeenBy, false};
    TFact* Fact = E->Token->FactPtr();
    if (Fact && Fact->TemplatePtr() == Template) {
      const TIEValue* V = Fact->ValueAt(Position).Get();
      if (V && V->DType() == dtInteger) {
        Cell.IsInteger = true;
        Cell.Value = V->AsInteger();
      }
    }
    C->Cells.push_back(Cell);
    if (Cell.SeenBy & User) {
      if (Cell.IsInteger)
        Integer(Cell.Value, *E->Token);
      else
        Other(*E->Token);
    }
  }
  C->Valid = C->Version == FVersion;
}

template <class F>
void TTokenMemory::ForEachWithPrefix(const TIEToken& Prefix, F&& Fn) {
  if (FKind != tkkPrefix) return;
  if (TGroup* G = FindPrefixGroup(Prefix)) Visit<true, false>(G->Head, G->Tail, Fn, AllUsers);
}

}  // namespace norvale
