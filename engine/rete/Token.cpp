#include "engine/rete/Token.h"

#include <new>
#include <string>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/HashIndex.h"

namespace norvale {

// --- the pool -----------------------------------------------------------------------------------

namespace {

// A run that drops a large share of its partial matches (a context change) builds as many again
// soon after: the blocks wait for them.
using TTokenPool = TBlockPool<TIEToken, sizeof(TIEToken)>;

}  // namespace

void* TIEToken::operator new(std::size_t Size) { return TTokenPool::Allocate(Size); }

void TIEToken::operator delete(void* Block, std::size_t Size) noexcept {
  TTokenPool::Release(Block, Size);
}

// --- construction --------------------------------------------------------------------------------

namespace {

// The share of one position of a chain in the chain's identity hash.
inline uint64_t Share(int Position, const TFact* Fact) noexcept {
  const uint64_t Where =
      static_cast<uint64_t>(static_cast<uint32_t>(Position)) * 2 + (Fact ? 0 : 1);
  const uint64_t What = Fact ? static_cast<uint64_t>(static_cast<uint32_t>(Fact->ID())) |
                                   static_cast<uint64_t>(static_cast<uint32_t>(Fact->Segment()))
                                       << 32
                             : 0;
  // The position moves the fact's bits by an odd multiple: one mixing keeps them apart.
  return MixHash(What + Where * 0xD6E8FEB86659FD93ull);
}

// The count of a parent that may be extended by one more fact.
inline int CountBelow(int Count) {
  if (Count >= TIEToken::MaxCount)
    throw EIEException("A partial match holds at most " + std::to_string(TIEToken::MaxCount) +
                       " facts");
  return Count;
}

}  // namespace

TIEToken::TIEToken(TTokenAction Action, const IFact& Fact)
    : FTag(static_cast<uint8_t>(Action)), FCount(1), FFact(Fact), FIdentity(Share(0, Fact.Get())) {
  MakeLocal();
}

// A nil parent counts as the clear token (no facts, code 0).
TIEToken::TIEToken(const IReteToken& Parent, const IFact& Fact)
    : FTag(Parent ? Parent->FTag : static_cast<uint8_t>(taClear)),
      FCount(static_cast<uint16_t>(Parent ? CountBelow(Parent->FCount) + 1 : 1)),
      FStrength(Parent ? Parent->FStrength : 1.0f),
      FFact(Fact),
      FParent(Parent),
      FIdentity((Parent && Parent->FCount > 0 ? Parent->FIdentity : 0) +
                Share(FCount - 1, Fact.Get())) {
  MakeLocal();
}

TIEToken::TIEToken(const TIEToken& Source)
    : TInterfacedPersistent(),
      FTag(Source.FTag),
      FCount(Source.FCount),
      FStrength(Source.FStrength),
      FFact(Source.FFact),
      FParent(Source.FParent),
      FIdentity(Source.FIdentity) {
  MakeLocal();
}

TIEToken::TIEToken(const IReteToken& Source) {
  MakeLocal();
  if (!Source) return;
  FTag = Source->FTag;
  FCount = Source->FCount;
  FFact = Source->FFact;
  FParent = Source->FParent;
  FStrength = Source->FStrength;
  FIdentity = Source->FIdentity;
}

void TIEToken::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TIEToken*>(Source)) {
    if (S == this) return;
    // The list of extensions is the parent's: a token that takes another parent leaves it.
    if (FNextSibling && S->FParent != FParent) LeaveParent();
    FTag = S->FTag;
    FCount = S->FCount;
    FNegatedCount = S->FNegatedCount;
    FFact = S->FFact;
    FParent = S->FParent;
    FStrength = S->FStrength;
    FIdentity = S->FIdentity;
    return;
  }
  TInterfacedPersistent::Assign(Source);
}

// --- state ---------------------------------------------------------------------------------------

void TIEToken::SetNegatedCount(int Value) {
  if (Value != FNegatedCount) FNegatedCount = Value < 0 ? 0 : Value;
}

// --- extensions ----------------------------------------------------------------------------------

void TIEToken::AddExtension(TIEToken& Extension) noexcept {
  if (TIEToken* Last = FLastChild) {
    TIEToken* First = Last->FNextSibling;
    Extension.FPrevSibling = Last;
    Extension.FNextSibling = First;
    Last->FNextSibling = &Extension;
    First->FPrevSibling = &Extension;
  } else {
    Extension.FPrevSibling = Extension.FNextSibling = &Extension;
  }
  FLastChild = &Extension;
}

void TIEToken::LeaveParent() noexcept {
  // Linked, the token holds its parent.
  TIEToken* Parent = FParent.Get();
  if (FNextSibling == this) {
    Parent->FLastChild = nullptr;
  } else {
    FPrevSibling->FNextSibling = FNextSibling;
    FNextSibling->FPrevSibling = FPrevSibling;
    if (Parent->FLastChild == this) Parent->FLastChild = FPrevSibling;
  }
  FPrevSibling = FNextSibling = nullptr;
}

void TIEToken::SetTag(TTokenAction Value) {
  if (Value == FTag) return;
  if (Value != taClear && !FFact) throw EIEException(SInvalidTokenAction);
  FTag = static_cast<uint8_t>(Value);
}

void TIEToken::SetStrength(float Value) noexcept {
  if (Value != FStrength) FStrength = Value < 0 ? 0.0f : Value;
}

// --- identity ------------------------------------------------------------------------------------

int32_t TIEToken::SortCode() const noexcept {
  // Each fact ID counts 8 times as much as the one of the extension below it.
  uint32_t Code = 0;
  uint32_t Weight = 1;
  for (const TIEToken* T = this; T; T = T->FParent.Get(), Weight *= 8u)
    if (const TFact* F = T->FFact.Get()) Code += static_cast<uint32_t>(F->ID()) * Weight;
  return static_cast<int32_t>(Code);
}

namespace {

// The sort codes of Token and of each token up its chain, Token's first.
std::vector<int32_t> ChainCodes(const TIEToken* Token) {
  std::vector<const TIEToken*> Chain;
  for (const TIEToken* T = Token; T; T = T->Parent().Get()) Chain.push_back(T);
  std::vector<int32_t> Codes(Chain.size());
  uint32_t Code = 0;
  for (size_t I = Chain.size(); I-- > 0;) {
    Code *= 8u;
    if (const TFact* F = Chain[I]->FactPtr()) Code += static_cast<uint32_t>(F->ID());
    Codes[I] = static_cast<int32_t>(Code);
  }
  return Codes;
}

}  // namespace

bool TIEToken::Equals(const TIEToken* Token) const {
  const TIEToken* A = this;
  const TIEToken* B = Token;
  if (A == B) return true;
  if (!B) return false;
  // Both chains are walked from their newest ends, level by level.
  const std::vector<int32_t> CodesA = ChainCodes(A);
  const std::vector<int32_t> CodesB = ChainCodes(B);
  for (size_t Level = 0;; ++Level) {
    if (A == B) return true;
    if (!B) return false;
    if (CodesA[Level] != CodesB[Level]) return false;
    const TFact* FA = A->FFact.Get();
    const TFact* FB = B->FFact.Get();
    if (FA != FB && (!FA || !FB || FA->ID() != FB->ID())) return false;
    if (A->FStrength != B->FStrength) return false;
    if (!A->FParent || A->FParent == B->FParent) return true;
    if (!B->FParent) return false;
    A = A->FParent.Get();
    B = B->FParent.Get();
  }
}

// --- printing ------------------------------------------------------------------------------------

std::string TIEToken::GetToString() const {
  std::string R = EnumName(Tag()) + " cnt=" + std::to_string(FCount) +
                  " negcnt=" + std::to_string(FNegatedCount);
  for (const TIEToken* T = this; T; T = T->FParent.Get())
    if (T->FFact) {
      R += NewLineString;
      R += T->FFact->GetToString();
    }
  return R;
}

// A position without a fact (an extension by nil) prints as "*".
std::string TIEToken::GetToFactsString() const {
  TFact* Small[16];
  std::vector<TFact*> Large;
  TFact** Chain = Small;
  int N = 0;
  for (const TIEToken* T = this; T && N < FCount; T = T->FParent.Get()) ++N;
  if (N > 16) {
    Large.resize(N);
    Chain = Large.data();
  }
  // Newest first along the parents, stored oldest first.
  int I = N;
  for (const TIEToken* T = this; T && I > 0; T = T->FParent.Get()) Chain[--I] = T->FFact.Get();
  std::string R;
  for (I = 0; I < N; ++I) {
    if (I > 0) R += ", ";
    if (Chain[I]) {
      R += "f-";
      R += std::to_string(Chain[I]->ID());
    } else {
      R += '*';
    }
  }
  return R;
}

namespace {
const bool Registered =
    (RegisterClass<TIEToken, TPersistent>("TIEToken")
         .Property("NegatedCount", &TIEToken::NegatedCount, &TIEToken::SetNegatedCount)
         .Property("Strength", &TIEToken::Strength, &TIEToken::SetStrength)
         .Property("Tag", &TIEToken::Tag, &TIEToken::SetTag),
     true);
}  // namespace

bool SamePartialMatch(const TIEToken& A, const TIEToken& B) noexcept {
  const TIEToken* X = &A;
  const TIEToken* Y = &B;
  while (X && Y) {
    if (X == Y) return true;
    if (X->Count() != Y->Count()) return false;
    const TFact* F = X->FactPtr();
    const TFact* G = Y->FactPtr();
    if ((F == nullptr) != (G == nullptr)) return false;
    if (F && (F->ID() != G->ID() || F->Segment() != G->Segment())) return false;
    X = X->Parent().Get();
    Y = Y->Parent().Get();
  }
  return X == Y;
}

}  // namespace norvale
