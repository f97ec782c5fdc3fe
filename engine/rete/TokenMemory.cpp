#include "engine/rete/TokenMemory.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "engine/core/BlockPool.h"

namespace norvale {

namespace {

// The chain from a token to its root, position Count - 1 first; a nil token or the clear token is
// the empty chain.
inline int CountOf(const TIEToken* Token) noexcept {
  return Token && Token->Count() > 0 ? Token->Count() : 0;
}

inline uint64_t ChainHash(const TIEToken* Token) noexcept {
  return CountOf(Token) > 0 ? Token->IdentityHash() : 0;
}

inline bool SameFact(const TFact* A, const TFact* B) noexcept {
  if (A == B) return true;
  return A && B && A->ID() == B->ID() && A->Segment() == B->Segment();
}

inline __attribute__((always_inline)) bool SameChain(const TIEToken* A,
                                                     const TIEToken* B) noexcept {
  for (;;) {
    const int N = CountOf(A);
    if (N != CountOf(B)) return false;
    if (N == 0 || A == B) return true;
    if (!SameFact(A->FactPtr(), B->FactPtr())) return false;
    A = A->Parent().Get();
    B = B->Parent().Get();
  }
}

// Equal key values: the same value, two plain numbers of one type and number, or else what the
// value itself says (a value class of its own may compare in its own way).
inline __attribute__((always_inline)) bool SameKeyValue(const TIEValue* A, const TIEValue* B) {
  if (A == B) return true;
  const TIEType T = A->DType();
  if (T == B->DType() && (T == dtInteger || T == dtFloat) && typeid(*A) == typeid(TIEValue) &&
      typeid(*B) == typeid(TIEValue))
    return T == dtInteger ? A->AsInteger() == B->AsInteger() : A->AsNumeric() == B->AsNumeric();
  return A->Equals(B);
}

}  // namespace

TTokenMemory::TTokenMemory(TTokenKeyKind Kind, TTokenKeySpec Spec, bool IndexOnDemand,
                           bool IdentityOnDemand)
    : FKind(Kind), FSpec(std::move(Spec)) {
  FIdentityOnDemand = IdentityOnDemand;
  FIdentityIndexed = !IdentityOnDemand;
  if (FKind == tkkPrefix) FKeyRefs = 1;
  if (FKind != tkkSlot) return;
  if (FSpec.Parts.empty() || FSpec.Parts.size() > static_cast<size_t>(MaxTokenKeyParts))
    throw EIEException("A token key has 1 to " + std::to_string(MaxTokenKeyParts) + " parts");
  FParts = static_cast<int>(FSpec.Parts.size());
  for (int I = 0; I < FParts; ++I) {
    FReaders[I] = TSlotReader{FSpec.Parts[I].SlotName, FSpec.Parts[I].SubIndex};
    FOrder[I] = I;
  }
  std::stable_sort(FOrder, FOrder + FParts, [&](int A, int B) {
    return FSpec.Parts[A].FactIndex > FSpec.Parts[B].FactIndex;
  });
  FKeyRefs = static_cast<size_t>(FParts);
  FIndexOnDemand = IndexOnDemand;
  FIndexed = !IndexOnDemand;
}

// No iteration can be running, so no removed entry is still linked.
TTokenMemory::~TTokenMemory() {
  for (TEntry* E = FHead; E;) {
    TEntry* Next = E->Next;
    // A group goes with the last of its entries.
    if (TGroup* G = E->Group; G && G->Tail == E) FreeGroup(G);
    if (FIdentityOnDemand && !E->Removed) Disown(E);
    FreeEntry(E);
    E = Next;
  }
}

void TTokenMemory::FreeEntry(TEntry* Entry) noexcept {
  Entry->~TEntry();
  TEntryPool::Release(Entry, sizeof(TEntry));
}

void TTokenMemory::DropGroup(TGroup* Group) noexcept {
  FGroups.Erase(Group->Hash, Group);
  FreeGroup(Group);
}

void TTokenMemory::FreeGroup(TGroup* Group) noexcept {
  if (FKind == tkkPrefix) {
    PrefixOf(Group).~IReteToken();
  } else {
    for (size_t K = 0; K < FKeyRefs; ++K) KeysOf(Group)[K].~IIEValue();
  }
  Group->~TGroup();
  TGroupPool::Release(Group, GroupBytes());
}

// A group with nil key references.
TTokenMemory::TGroup* TTokenMemory::NewGroup() {
  static_assert(sizeof(TGroup) % alignof(IIEValue) == 0 && sizeof(IIEValue) == sizeof(IReteToken));
  static_assert(sizeof(TGroup) + MaxTokenKeyParts * sizeof(IIEValue) <= 8 * alignof(void*));
  auto* G = new (TGroupPool::Allocate(GroupBytes())) TGroup();
  if (FKind == tkkPrefix) {
    new (&PrefixOf(G)) IReteToken();
  } else {
    for (size_t K = 0; K < FKeyRefs; ++K) new (&KeysOf(G)[K]) IIEValue();
  }
  return G;
}

// --- lookup --------------------------------------------------------------------------------------

void TTokenMemory::ReadKeyTo(const TIEToken& Token, TTokenKey& K) const {
  K = TTokenKey();
  if (FKind != tkkSlot) return;
  // The walk goes on from where the part before stopped: the positions come newest first.
  const TIEToken* T = &Token;
  for (int J = 0; J < FParts; ++J) {
    const int I = FOrder[J];
    const int At = FSpec.Parts[I].FactIndex;
    const TIEValue* V = nullptr;
    if (At < Token.Count()) {
      T = T->Walk(At);
      V = T ? FReaders[I].Read(T->FactPtr()) : nullptr;
    }
    if (!V) {
      K = TTokenKey();
      return;
    }
    K.Values[I] = V;
  }
  K.Count = FParts;
  K.Seal();
}

// A token found again is usually an extension of the very parent the stored one extends, so the
// stored token is loaded and its chain compared only otherwise.
inline __attribute__((always_inline)) size_t TTokenMemory::FindEntrySlot(const TIEToken& Token,
                                                                         uint64_t Hash) const {
  return FEntries.FindSlot(Hash, [&](const TEntry* E) {
    return SameExtension(E->Parent, E->HasFact, Token) || SameChain(E->Token.Get(), &Token);
  });
}

inline __attribute__((always_inline)) TTokenMemory::TEntry* TTokenMemory::FindEntry(
    const TIEToken& Token, uint64_t Hash) const {
  const size_t Slot = FindEntrySlot(Token, Hash);
  return Slot == NoSlot ? nullptr : FEntries.ItemAt(Slot);
}

inline __attribute__((always_inline)) TTokenMemory::TEntry* TTokenMemory::FindToRemove(
    const TIEToken& Token, size_t& Slot) {
  Slot = NoSlot;
  if (!FIdentityIndexed) {
    if (TEntry* E = OwnEntry(Token)) [[likely]]
      return E;
    BuildIdentityIndex();
  }
  const uint64_t H = ChainHash(&Token);
  if (Shared()) return FindRecent(Token, H);
  Slot = FindEntrySlot(Token, H);
  return Slot == NoSlot ? nullptr : FEntries.ItemAt(Slot);
}

// The users of a shared memory are handed one token after the other, so the entry found last is
// checked first. The entry may have gone back to the pool since, or the token address may be
// another token's by now: the entry is taken only when it still stores the same partial match.
TTokenMemory::TEntry* TTokenMemory::FindRecent(const TIEToken& Token, uint64_t H) {
  TEntry* E = FRecent;
  if (E && FRecentToken == &Token && !E->Removed && E->Token) {
    const TIEToken* Stored = E->Token.Get();
    if (Stored == &Token || (ChainHash(Stored) == H && SameChain(Stored, &Token))) return E;
  }
  E = FindEntry(Token, H);
  if (E) {
    FRecent = E;
    FRecentToken = &Token;
  }
  return E;
}

TIEToken* TTokenMemory::Find(const TIEToken& Token) const {
  if (!FIdentityIndexed) {
    for (TEntry* E = FHead; E; E = E->Next)
      if (!E->Removed && SameChain(E->Token.Get(), &Token)) return E->Token.Get();
    return nullptr;
  }
  TEntry* E = FindEntry(Token, ChainHash(&Token));
  return E ? E->Token.Get() : nullptr;
}

// Entries join the index in insertion order, as they would have had it been kept all along.
void TTokenMemory::BuildIdentityIndex() {
  THashIndex<TEntry> Index;
  for (TEntry* E = FHead; E; E = E->Next)
    if (!E->Removed) Index.Insert(ChainHash(E->Token.Get()), E);
  FEntries = std::move(Index);
  for (TEntry* E = FHead; E; E = E->Next) E->Parent = E->Token->Parent().Get();
  FIdentityIndexed = true;
}

TTokenMemory::TGroup* TTokenMemory::FindKeyGroup(const TTokenKey& Key) const {
  if (Key.Count != FParts) return nullptr;
  return FGroups.Find(Key.Hash, [&](const TGroup* G) {
    for (int I = 0; I < Key.Count; ++I)
      if (!SameKeyValue(KeysOf(const_cast<TGroup*>(G))[I].Get(), Key.Values[I])) return false;
    return true;
  });
}

bool TTokenMemory::HoldsKey(const TIEToken& Token, const TTokenKey& Key) const {
  for (int I = 0; I < FParts; ++I) {
    const int At = FSpec.Parts[I].FactIndex;
    const TIEValue* V = At < Token.Count() ? FReaders[I].Read(Token.Facts(At)) : nullptr;
    if (!V || !SameKeyValue(V, Key.Values[I])) return false;
  }
  return true;
}

bool TTokenMemory::IndexNow() {
  // A walk passes over an entry for far less than keeping it in the index costs (a group looked
  // up, made and dropped), so the walks may take a few times the entries added.
  FScanned += static_cast<uint64_t>(FCount);
  if (FScanned <= 4 * FAddedUnindexed + 1024) return false;
  BuildKeyIndex();
  return true;
}

inline __attribute__((always_inline)) void TTokenMemory::SetGroup(TEntry* Entry,
                                                                  TGroup* Group) noexcept {
  Entry->Group = Group;
  Entry->KeyNext = nullptr;
  if (Group) {
    Entry->KeyPrev = Group->Tail;
    (Group->Tail ? Group->Tail->KeyNext : Group->Head) = Entry;
    Group->Tail = Entry;
  } else {
    Entry->KeyPrev = nullptr;
  }
}

// Each entry joins the group of its key, in insertion order, so that the groups are what they
// would be had they been kept all along.
void TTokenMemory::BuildKeyIndex() {
  FIndexed = true;
  TEntry* E = FHead;
  try {
    for (; E; E = E->Next) {
      SetGroup(E, E->Removed ? nullptr : GroupFor(*E->Token, ReadKey(*E->Token)));
    }
  } catch (...) {
    // Back to no index: the entries before E leave the groups made so far, the last member of a
    // group taking it along.
    for (TEntry* D = FHead; D != E; D = D->Next) {
      TGroup* G = D->Group;
      D->Group = nullptr;
      D->KeyNext = nullptr;
      if (G && G->Tail == D) DropGroup(G);
      const TTokenKey Key = D->Removed ? TTokenKey() : ReadKey(*D->Token);
      D->KeyHash = Key.Count == FParts ? Key.Hash : 0;
    }
    FIndexed = false;
    throw;
  }
  FScanned = FAddedUnindexed = 0;
}

TTokenMemory::TGroup* TTokenMemory::FindPrefixGroup(const TIEToken& Prefix) const {
  return FGroups.Find(ChainHash(&Prefix), [&](const TGroup* G) {
    return SameChain(PrefixOf(const_cast<TGroup*>(G)).Get(), &Prefix);
  });
}

void TTokenMemory::Prefetch(const TIEToken& Token, const TTokenKey& Key) const {
  FEntries.Prefetch(ChainHash(&Token));
  PrefetchKey(Key);
}

void TTokenMemory::PrefetchKey(const TTokenKey& Key) const {
  if (Key.Count == FParts && FKind == tkkSlot && FIndexed) FGroups.Prefetch(Key.Hash);
}

// --- adding --------------------------------------------------------------------------------------

// The group of Token's key, made when Token is the first with that key; nil when the key cannot be
// read (the token is then reachable by ForEach only).
TTokenMemory::TGroup* TTokenMemory::GroupFor(const TIEToken& Token, const TTokenKey& Key) {
  const TIEToken* Parent = nullptr;
  uint64_t H;
  if (FKind == tkkSlot) {
    if (Key.Count != FParts) return nullptr;
    H = Key.Hash;
    if (TGroup* G = FindKeyGroup(Key)) return G;
  } else {
    Parent = CountOf(&Token) > 1 ? Token.Parent().Get() : nullptr;
    H = ChainHash(Parent);
    if (TGroup* G = FGroups.Find(H, [&](const TGroup* G) {
          return SameChain(PrefixOf(const_cast<TGroup*>(G)).Get(), Parent);
        }))
      return G;
  }
  TGroup* G = NewGroup();
  try {
    FGroups.Insert(H, G);
  } catch (...) {
    FreeGroup(G);
    throw;
  }
  G->Hash = H;
  G->Head = G->Tail = nullptr;
  if (FKind == tkkPrefix)
    PrefixOf(G) = IReteToken(const_cast<TIEToken*>(Parent));
  else
    for (int I = 0; I < Key.Count; ++I)
      KeysOf(G)[I] = IIEValue(const_cast<TIEValue*>(Key.Values[I]));
  return G;
}

bool TTokenMemory::Add(const IReteToken& Token) {
  return Add(Token, Token ? ReadKey(*Token) : TTokenKey());
}

bool TTokenMemory::Add(const IReteToken& Token, const TTokenKey& Key, TUsers User) {
  if (!Token) return false;
  const uint64_t H = ChainHash(Token.Get());
  if (TEntry* E = FIdentityIndexed ? FindStored(*Token, H) : OwnEntry(*Token))
    return TakeIn(E, User);
  NewEntry(Token, Key, User, H);
  return true;
}

bool TTokenMemory::ArriveAny(const IReteToken& Token, TUsers User, TTokenKey& Key,
                             const TTokenMemory* Partners) {
  if (!Token) return false;
  if (!FIdentityIndexed) BuildIdentityIndex();
  const uint64_t H = ChainHash(Token.Get());
  if (TEntry* E = FindStored(*Token, H)) {
    if (!TakeIn(E, User)) return false;
    KeyOf(E, Key);
    return true;
  }
  ReadKeyTo(*Token, Key);
  if (Partners) Partners->PrefetchKey(Key);
  NewEntry(Token, Key, User, H);
  return true;
}

inline __attribute__((always_inline)) TTokenMemory::TEntry* TTokenMemory::NewEntry(
    const IReteToken& Token, const TTokenKey& Key, TUsers User, uint64_t H) {
  // What can throw comes first; on a failure the entry, and a group made for it, go back.
  TGroup* G = FKind != tkkNone && FIndexed ? GroupFor(*Token, Key) : nullptr;
  TEntry* E = nullptr;
  try {
    E = new (TEntryPool::Allocate(sizeof(TEntry))) TEntry();
    if (FIdentityIndexed) FEntries.Insert(H, E);
  } catch (...) {
    if (E) FreeEntry(E);
    if (G && !G->Head) DropGroup(G);
    throw;
  }

  E->Token = Token;
  if (FIdentityIndexed) {
    E->Parent = Token->Parent().Get();
  } else {
    E->Owner = this;
  }
  if (FIdentityOnDemand && !Token->FHolder) Token->FHolder = E;
  E->HasFact = Token->FactPtr() != nullptr;
  E->Pins = 0;
  E->Removed = false;
  E->SeenBy = User;
  SetGroup(E, G);
  if (!G && !FIndexed) {
    E->KeyHash = Key.Count == FParts ? Key.Hash : 0;
    ++FAddedUnindexed;
  }
  E->Prev = FTail;
  E->Next = nullptr;
  (FTail ? FTail->Next : FHead) = E;
  FTail = E;
  ++FCount;
  ++FVersion;
  FCleared = false;
  FRecent = E;
  FRecentToken = Token.Get();
  return E;
}

TTokenMemory::TUsers TTokenMemory::AddUser() noexcept {
  if (FIdentityOnDemand) return 0;
  const TUsers Free = ~FUsers;
  const TUsers Bit = Free & (~Free + 1);
  FUsers |= Bit;
  return Bit;
}

void TTokenMemory::RemoveUser(TUsers User) noexcept {
  FUsers &= ~User;
  ++FVersion;
  for (TEntry* E = FHead; E;) {
    TEntry* Next = E->Next;  // read first: E may go back to the pool
    if (!E->Removed && (E->SeenBy & User) && !(E->SeenBy &= ~User)) RemoveEntry(E);
    E = Next;
  }
}

// --- removing ------------------------------------------------------------------------------------

// Takes Entry out of the identity index at once; the lists keep it while an iteration stands on it.
void TTokenMemory::RemoveEntry(TEntry* Entry, size_t Slot) noexcept {
  if (Slot != NoSlot)
    FEntries.EraseAt(Slot);
  else if (FIdentityIndexed)
    FEntries.Erase(ChainHash(Entry->Token.Get()), Entry);
  if (FIdentityOnDemand) Disown(Entry);
  Entry->Removed = true;
  --FCount;
  ++FVersion;
  if (Entry->Pins == 0) Release(Entry);
}

// Unlinks a removed entry from the lists, drops its group when that becomes empty, and returns
// both to their pools.
void TTokenMemory::Release(TEntry* Entry) noexcept {
  if (FRecent == Entry) FRecent = nullptr;
  (Entry->Prev ? Entry->Prev->Next : FHead) = Entry->Next;
  (Entry->Next ? Entry->Next->Prev : FTail) = Entry->Prev;
  if (TGroup* G = Entry->Group) {
    (Entry->KeyPrev ? Entry->KeyPrev->KeyNext : G->Head) = Entry->KeyNext;
    (Entry->KeyNext ? Entry->KeyNext->KeyPrev : G->Tail) = Entry->KeyPrev;
    if (!G->Head) DropGroup(G);
  }
  FreeEntry(Entry);
  // Empty, a memory indexed on demand starts again without index.
  if (!FHead && FIndexOnDemand) {
    FIndexed = false;
    FScanned = FAddedUnindexed = 0;
  }
  if (!FHead && FIdentityOnDemand) {
    FIdentityIndexed = false;
    FEntries.Clear();
  }
}

IReteToken TTokenMemory::Remove(const TIEToken& Token, TUsers User) {
  size_t Slot;
  TEntry* E = FindToRemove(Token, Slot);
  if (!E || !(E->SeenBy & User)) return nullptr;
  IReteToken Stored = E->Token;
  LetGo(E, User, Slot);
  return Stored;
}

IReteToken TTokenMemory::Remove(const TIEToken& Token, TUsers User, TTokenKey& Key, TPin& Hold) {
  size_t Slot;
  TEntry* E = FindToRemove(Token, Slot);
  if (!E || !(E->SeenBy & User)) return nullptr;
  IReteToken Stored = E->Token;
  KeyOf(E, Key);
  // An entry Hold let go of now left the identity index when it was removed: the index is as it
  // was found.
  Hold.Set(E);
  LetGo(E, User, Slot);
  return Stored;
}

void TTokenMemory::Clear() {
  if (FCleared) return;
  for (TEntry* E = FHead; E;) {
    TEntry* Next = E->Next;  // read first: E may go back to the pool
    if (!E->Removed) RemoveEntry(E);
    E = Next;
  }
  FCleared = true;
}

// --- printing ------------------------------------------------------------------------------------

std::string TTokenMemory::GetToFactsString() const {
  std::string R;
  for (const TEntry* E = FHead; E; E = E->Next)
    if (!E->Removed) {
      R += E->Token->GetToFactsString();
      R += NewLineString;
    }
  return R;
}

std::string TTokenMemory::GetToString() const {
  std::string R;
  for (const TEntry* E = FHead; E; E = E->Next)
    if (!E->Removed) {
      R += E->Token->GetToString();
      R += NewLineString;
    }
  return R;
}

}  // namespace norvale
