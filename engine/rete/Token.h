// Tokens: the messages that travel through the Rete network and, at once, partial matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/facts/Fact.h"

namespace norvale {

class TIEToken;
using IReteToken = Ref<TIEToken>;

// A chain of facts, one per matched pattern, linked from the newest back to the first; tagged
// with what happened (add, remove, clear, update) and carrying the fuzzy strength of the match.
// Tokens live within one engine, which runs on one thread at a time: they are counted without
// atomic instructions.
class TIEToken : public TInterfacedPersistent {
 public:
  // The clear token: no fact, taClear, strength 1.
  TIEToken() { MakeLocal(); }
  // A fact token.
  TIEToken(TTokenAction Action, const IFact& Fact);
  // The most facts a partial match holds.
  static constexpr int MaxCount = 65535;

  // The extension of Parent by one fact (Fact may be nil); an EIEException when Parent holds
  // MaxCount facts already.
  TIEToken(const IReteToken& Parent, const IFact& Fact);
  // A copy of every field but NegatedCount, which starts at 0, and the extensions, which belong to
  // the original.
  explicit TIEToken(const TIEToken& Source);
  // The same from a reference (a nil Source gives the clear token).
  explicit TIEToken(const IReteToken& Source);

  // Tokens are made and dropped in the join loops: they come from a pool of blocks.
  static void* operator new(std::size_t Size);
  static void operator delete(void* Block, std::size_t Size) noexcept;
  void AddRef() const noexcept { AddLocalRef(); }
  void Release() const noexcept { ReleaseLocal(); }
  ~TIEToken() override {
    if (FNextSibling) LeaveParent();
  }

  int Count() const noexcept { return FCount; }
  int NegatedCount() const noexcept { return FNegatedCount; }
  virtual void SetNegatedCount(int Value);
  // A join keeps, with each partial match it stores, the extensions it passed on from it that are
  // still alive, oldest first, so that withdrawing the partial match withdraws them without
  // meeting its partners again (a negated join also counts the blockers in it). An extension
  // leaves the list when it is taken out or dies. The first join to store a token may keep that
  // very token and takes it; any other stores a copy, whose list and count are its own. Copies
  // start untaken.
  bool ExtensionsTaken() const noexcept { return FExtensionsTaken; }
  void TakeExtensions() noexcept { FExtensionsTaken = true; }
  // Appends Extension, a token whose parent is this one and that is in no list yet.
  void AddExtension(TIEToken& Extension) noexcept;
  // Copy, a copy of this token in no list yet, joins the list this token is in (if any): a copy is
  // withdrawn with its parent's extensions even once the original has gone.
  void AddCopyToList(TIEToken& Copy) noexcept {
    if (FNextSibling && !Copy.FNextSibling && Copy.FParent == FParent) FParent->AddExtension(Copy);
  }
  // While the guard stands, the token is tagged taRemove, so that it can be passed down as its own
  // removal; the guard sets the tag back.
  class TRemoving {
   public:
    explicit TRemoving(TIEToken& Token) noexcept : FToken(Token), FWas(Token.FTag) {
      Token.FTag = taRemove;
    }
    TRemoving(const TRemoving&) = delete;
    TRemoving& operator=(const TRemoving&) = delete;
    ~TRemoving() { FToken.FTag = FWas; }

   private:
    TIEToken& FToken;
    uint8_t FWas;
  };
  // Takes the oldest extension out of the list; nil when it is empty.
  TIEToken* TakeFirstExtension() noexcept {
    if (!FLastChild) return nullptr;
    TIEToken* First = FLastChild->FNextSibling;
    First->LeaveParent();
    return First;
  }
  // Takes out the newest extension by Fact among the last Within ones; nil when there is none
  // there, and then Whole tells whether that was the whole list.
  TIEToken* TakeExtensionBy(const TFact* Fact, int Within, bool& Whole) noexcept {
    Whole = true;
    if (!FLastChild) return nullptr;
    TIEToken* X = FLastChild;
    for (int I = 0; I < Within; ++I) {
      if (X->FFact.Get() == Fact) {
        X->LeaveParent();
        return X;
      }
      X = X->FPrevSibling;
      if (X == FLastChild) return nullptr;
    }
    Whole = false;
    return nullptr;
  }
  // Starts loading what the removal of this very token reads next: what holds it (the entry of a
  // memory, or an activation) and its newest extension. Loaded side by side rather than one after
  // the other.
  void PrefetchRemoval() const noexcept {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(FHolder);
    __builtin_prefetch(FLastChild);
#endif
  }
  const IFact& Fact() const noexcept { return FFact; }
  TFact* FactPtr() const noexcept { return FFact.Get(); }
  // Position 0 is the first fact of the chain, Count - 1 this token's own; any index at or past
  // Count - 1 gives the newest fact.
  TFact* Facts(int Index) const noexcept {
    const TIEToken* T = Walk(Index);
    return T ? T->FFact.Get() : nullptr;
  }
  // The token of the chain whose own fact holds position Index (this one for any index at or past
  // Count - 1); nil for a position before the root.
  const TIEToken* Walk(int Index) const noexcept {
    const TIEToken* T = this;
    while (static_cast<int64_t>(T->FCount) - Index >= 2) {
      T = T->FParent.Get();
      if (!T) return nullptr;
    }
    return T;
  }
  IFact GetFacts(int Index) const { return IFact(Facts(Index)); }
  const IReteToken& Parent() const noexcept { return FParent; }
  // The chain code: the parent's code × 8 plus this token's fact ID, wrapping in 32 bits (0 for
  // the clear token and a nil fact). Walks the chain.
  int32_t SortCode() const noexcept;
  TTokenAction Tag() const noexcept { return static_cast<TTokenAction>(FTag); }
  virtual void SetTag(TTokenAction Value);
  float Strength() const noexcept { return FStrength; }
  void SetStrength(float Value) noexcept;

  // The hash of the partial match (agrees with SamePartialMatch), taken when the token is made:
  // a fact keeps its ID and segment while it is in the network. 0 for the clear token.
  uint64_t IdentityHash() const noexcept { return FIdentity; }

  // Same facts (by ID) in the same positions and the same strength; tags do not matter.
  virtual bool Equals(const TIEToken* Token) const;
  void Assign(TPersistent* Source) override;
  // "taAdd cnt=2 negcnt=0" then each fact, newest first, on its own line.
  virtual std::string GetToString() const;
  // "f-1, f-4": the fact IDs oldest first.
  std::string GetToFactsString() const;

 private:
  // The tag with the flag (one byte) and the count come first so that they fit into the tail of
  // the counted base (after the reference count); the rest packs without holes.
  uint8_t FTag : 7 = taClear;
  bool FExtensionsTaken : 1 = false;
  uint16_t FCount = 0;
  int FNegatedCount = 0;
  float FStrength = 1.0f;
  IFact FFact;
  IReteToken FParent;
  // The sum of one share per position, so a token's first Count - 1 facts hash as its parent.
  uint64_t FIdentity = 0;
  // The extensions: a ring through the siblings' links, entered at the newest.
  TIEToken* FLastChild = nullptr;
  TIEToken* FPrevSibling = nullptr;
  TIEToken* FNextSibling = nullptr;  // nil when the token is in no parent's list
  // What holds this very token and finds it through it rather than by an identity index: an entry
  // of a memory, or an activation (the address plus 1), which sets and clears it; nil when none
  // does. Never copied.
  friend class TTokenMemory;
  friend class TPatternMatchTerminalNode;
  friend class TActivation;
  void* FHolder = nullptr;

  // Takes this token out of its parent's list.
  void LeaveParent() noexcept;
};

// The same partial match: position by position facts with the same ID and segment (a missing
// fact only matches a missing fact); tags and strengths do not matter.
bool SamePartialMatch(const TIEToken& A, const TIEToken& B) noexcept;
// For two tokens with equal identity hashes, known without loading the first: the first (its
// parent Parent, a fact of its own when HasFact) and B extend the very same parent by a fact each,
// and so are the same partial match. The parents' shares of the hash are then equal, and the share
// of the last position is a bijection of the fact's ID and segment. False says nothing.
inline bool SameExtension(const TIEToken* Parent, bool HasFact, const TIEToken& B) noexcept {
  return HasFact && Parent == B.Parent().Get() && B.FactPtr();
}
// A hash of the partial match (agrees with SamePartialMatch).
inline uint64_t PartialMatchHash(const TIEToken& Token) noexcept { return Token.IdentityHash(); }

}  // namespace norvale
