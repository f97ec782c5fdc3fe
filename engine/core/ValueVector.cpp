/*
 * Implements the three value containers. Lists take their objects from a block pool, and every
 * call that changes a list or a singletons vector first refuses a permanent (shared constant)
 * object, then checks the index. A singletons vector is two parallel lists of x and y values that
 * each change applies to both, so a pair keeps one index in each. Clone and AssignFrom copy
 * element by element with clones, while Append shares the elements. The table keeps a map for
 * lookup and a key vector for order, and Put, Remove and Clear keep the two in step.
 */
#include "engine/core/ValueVector.h"

#include <algorithm>

#include "engine/core/BlockPool.h"

namespace norvale {

namespace {
using TValueVectorPool = TBlockPool<TValueVector, sizeof(TValueVector)>;
}  // namespace

// New lists come from the block pool for TValueVector, and operator delete returns them there with
// the same Size.
void* TValueVector::operator new(std::size_t Size) { return TValueVectorPool::Allocate(Size); }

void TValueVector::operator delete(void* Block, std::size_t Size) noexcept {
  TValueVectorPool::Release(Block, Size);
}

namespace {
// Mutators call this before the bounds check, so a constant list raises this error even when the
// index is also bad.
void CheckChangeable(const TCloneable& List) {
  if (List.IsPermanent())
    throw EIEException("A shared constant list cannot be changed; copy it first");
}
}  // namespace

// --- TValueVector ---------------------------------------------------------------------------

void TValueVector::CheckIndex(int Index, int Limit) const {
  // Limit is Count() for Get, Put and Delete but Count() + 1 for Insert, so inserting at the end
  // is allowed: on a list of 3, Insert(3, V) appends while Insert(4, V) raises.
  if (Index < 0 || Index >= Limit) RaiseListIndexError(Index);
}

const IIEValue& TValueVector::Get(int Index) const {
  CheckIndex(Index, Count());
  return FItems[Index];
}

void TValueVector::Put(int Index, const IIEValue& Value) {
  CheckChangeable(*this);
  CheckIndex(Index, Count());
  FItems[Index] = Value;
}

int TValueVector::Add(const IIEValue& Value) {
  CheckChangeable(*this);
  FItems.push_back(Value);
  return Count() - 1;
}

void TValueVector::Insert(int Index, const IIEValue& Value) {
  CheckChangeable(*this);
  CheckIndex(Index, Count() + 1);
  FItems.insert(FItems.begin() + Index, Value);
}

void TValueVector::Delete(int Index) {
  CheckChangeable(*this);
  CheckIndex(Index, Count());
  FItems.erase(FItems.begin() + Index);
}

int TValueVector::IndexOf(const IIEValue& Value) const {
  // A nil element never matches. Equals compares type and value, so an integer is not found where
  // only an equal float is stored.
  for (int I = 0; I < Count(); ++I)
    if (FItems[I] && FItems[I]->Equals(Value)) return I;
  return -1;
}

int TValueVector::Remove(const IIEValue& Value) {
  int I = IndexOf(Value);
  // IndexOf runs first, so on a constant list a value that is absent returns -1 without raising;
  // only a found value reaches Delete's check.
  if (I >= 0) Delete(I);
  return I;
}

void TValueVector::Append(const TValueVector& Other) {
  CheckChangeable(*this);
  // Inserting a vector's own range into itself may reallocate it under the source iterators, so
  // self-append copies first: [a b] becomes [a b a b].
  if (&Other == this) {
    TValueItems Copy = FItems;
    FItems.insert(FItems.end(), Copy.begin(), Copy.end());
    return;
  }
  FItems.insert(FItems.end(), Other.FItems.begin(), Other.FItems.end());
}

IValueVector TValueVector::Clone() const {
  IValueVector R = NewRef<TValueVector>();
  R->AssignFrom(this);
  return R;
}

void TValueVector::AssignFrom(const TCloneable* Source) {
  auto* S = dynamic_cast<const TValueVector*>(Source);
  // The type check comes before the constant check, so a wrong source raises EInvalidCast even on
  // a constant list.
  if (!S) throw EInvalidCast("Interface not supported");
  CheckChangeable(*this);
  // Self-assignment keeps the same element objects instead of replacing them with clones.
  if (S == this) return;
  TValueItems Items;
  Items.reserve(S->FItems.size());
  // Nil elements stay nil; every other element gets its own clone, so later changes to the copy do
  // not reach Source.
  for (const IIEValue& V : S->FItems) Items.push_back(V ? V->Clone() : IIEValue());
  FItems = std::move(Items);
  FTag = S->FTag;
}

void TValueVector::Assign(TPersistent* Source) {
  throw EIEException(
      Format(SAssignError, {ClassName(), Source ? Source->ClassName() : std::string("nil")}));
}

bool TValueVector::Equals(const TValueVector* Other) const {
  if (Other == this) return true;
  if (!Other || Other->Count() != Count()) return false;
  for (int I = 0; I < Count(); ++I) {
    const IIEValue& A = FItems[I];
    const IIEValue& B = Other->FItems[I];
    // A nil element equals only a nil at the same position.
    if (!A || !B) {
      if (A || B) return false;
      continue;
    }
    if (!A->Equals(B)) return false;
  }
  return true;
}

bool TValueVector::Equals(const TCloneable* Other) const {
  auto* V = dynamic_cast<const TValueVector*>(Other);
  return V && Equals(V);
}

int32_t TValueVector::GetHashCode() const {
  // The sum is taken unsigned so that overflow wraps instead of being undefined.
  uint32_t H = 0;
  for (const IIEValue& V : FItems)
    if (V) H += static_cast<uint32_t>(V->GetHashCode());
  return static_cast<int32_t>(H);
}

std::string TValueVector::GetToString() const {
  std::string R;
  for (const IIEValue& V : FItems) {
    if (V) R += V->GetToString();
    // The blank follows even a nil element, so a list of one nil prints as a single blank and an
    // empty list as "".
    R += ' ';
  }
  return R;
}

// --- TSingletonsVector ----------------------------------------------------------------------

TSingletonsVector::TSingletonsVector(ISingletonsParser* Parser)
    : FXValues(NewRef<TValueVector>()), FYValues(NewRef<TValueVector>()), FParser(Parser) {}

int TSingletonsVector::Add(const IIEValue& X, const IIEValue& Y) {
  CheckChangeable(*this);
  // Y is added first; both lists have the same length, so the index X gets is the pair's index.
  FYValues->Add(Y);
  return FXValues->Add(X);
}

void TSingletonsVector::Insert(int Index, const IIEValue& X, const IIEValue& Y) {
  CheckChangeable(*this);
  // X's Insert checks the index first; if it raises, Y is untouched and the lists stay in step.
  FXValues->Insert(Index, X);
  FYValues->Insert(Index, Y);
}

void TSingletonsVector::Delete(int Index) {
  CheckChangeable(*this);
  FXValues->Delete(Index);
  FYValues->Delete(Index);
}

void TSingletonsVector::Clear() {
  CheckChangeable(*this);
  FXValues->Clear();
  FYValues->Clear();
}

void TSingletonsVector::Append(const TSingletonsVector& Other) {
  int N = Other.Count();  // fixed first: Other may be this vector
  for (int I = 0; I < N; ++I) Add(Other.XValues(I), Other.YValues(I));
}

void TSingletonsVector::CopyFrom(const TSingletonsVector& Source) {
  // Without this, Clear would empty the source before its pairs were read.
  if (&Source == this) return;
  // Clear raises on a constant vector before any pair has changed.
  Clear();
  for (int I = 0; I < Source.Count(); ++I) {
    const IIEValue& X = Source.XValues(I);
    const IIEValue& Y = Source.YValues(I);
    Add(X ? X->Clone() : IIEValue(), Y ? Y->Clone() : IIEValue());
  }
  // Parser and Tag follow the pairs, so the copy prints as the source does.
  FParser = Source.FParser;
  FTag = Source.FTag;
}

void TSingletonsVector::AssignFrom(const TCloneable* Source) {
  auto* S = dynamic_cast<const TSingletonsVector*>(Source);
  if (!S) throw EInvalidCast("Interface not supported");
  CopyFrom(*S);
}

void TSingletonsVector::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TSingletonsVector*>(Source)) {
    CopyFrom(*S);
    return;
  }
  // Any other source goes to the base class's Assign.
  TCloneable::Assign(Source);
}

ISingletonsVector TSingletonsVector::Clone() const {
  ISingletonsVector R = NewRef<TSingletonsVector>(FParser.Get());
  R->CopyFrom(*this);
  return R;
}

bool TSingletonsVector::Equals(const TSingletonsVector* Other) const {
  if (Other == this) return true;
  if (!Other || Other->Count() != Count()) return false;
  auto Same = [](const IIEValue& A, const IIEValue& B) {
    if (!A || !B) return !A && !B;
    return A->Equals(B);
  };
  for (int I = 0; I < Count(); ++I)
    if (!Same(XValues(I), Other->XValues(I)) || !Same(YValues(I), Other->YValues(I))) return false;
  return true;
}

bool TSingletonsVector::Equals(const TCloneable* Other) const {
  auto* S = dynamic_cast<const TSingletonsVector*>(Other);
  return S && Equals(S);
}

int32_t TSingletonsVector::GetHashCode() const {
  // X and Y hashes are summed unsigned, wrapping on overflow.
  return static_cast<int32_t>(static_cast<uint32_t>(FXValues->GetHashCode()) +
                              static_cast<uint32_t>(FYValues->GetHashCode()));
}

std::string TSingletonsVector::GetToString() const {
  // Without a parser each pair prints as "(x y) ".
  if (FParser) return FParser->PrettyPrint(this);
  std::string R;
  for (int I = 0; I < Count(); ++I)
    R += "(" + XValues(I)->GetToString() + " " + YValues(I)->GetToString() + ") ";
  return R;
}

std::string SingletonsPrettyPrint(const TSingletonsVector& S) {
  // No pairs give "", not "()".
  if (S.Count() == 0) return {};
  std::string R = "(";
  for (int I = 0; I < S.Count(); ++I)
    R += "(" + S.XValues(I)->GetToString() + " " + S.YValues(I)->GetToString() + ") ";
  return R + ")";
}

// --- TValueHashTable ------------------------------------------------------------------------

IIEValue TValueHashTable::Put(const std::string& Key, const IIEValue& Value) {
  auto It = FMap.find(Key);
  // An existing key keeps its place in FKeys; only the value changes, and the old one is returned.
  if (It != FMap.end()) {
    IIEValue Old = It->second;
    It->second = Value;
    return Old;
  }
  // A new key goes to the end of FKeys, so iteration follows first insertion.
  FMap.emplace(Key, Value);
  FKeys.push_back(Key);
  return {};
}

IIEValue TValueHashTable::Get(const std::string& Key) const {
  auto It = FMap.find(Key);
  return It == FMap.end() ? IIEValue() : It->second;
}

bool TValueHashTable::ContainsKey(const std::string& Key) const { return FMap.count(Key) != 0; }

bool TValueHashTable::ContainsKey(const std::string& Key, IIEValue& Value) const {
  auto It = FMap.find(Key);
  // The out value is set to nil when the key is absent.
  Value = It == FMap.end() ? IIEValue() : It->second;
  return It != FMap.end();
}

IIEValue TValueHashTable::Remove(const std::string& Key) {
  auto It = FMap.find(Key);
  if (It == FMap.end()) return {};
  IIEValue Old = std::move(It->second);
  FMap.erase(It);
  // The key is known to be in FKeys because the map held it; the remaining keys keep their order.
  FKeys.erase(std::find(FKeys.begin(), FKeys.end(), Key));
  return Old;
}

void TValueHashTable::Clear() {
  FMap.clear();
  FKeys.clear();
}

const std::string& TValueHashTable::KeyByIndex(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return FKeys[Index];
}

// The value is found by key, so each call does one map lookup.
IIEValue TValueHashTable::GetItemByIndex(int Index) const { return Get(KeyByIndex(Index)); }

void TValueHashTable::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TValueHashTable*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  if (S == this) return;
  BeginUpdate();
  // The guard calls EndUpdate even when a Clone or Put throws, so the update count cannot stay
  // raised.
  struct TEnd {
    TValueHashTable* T;
    ~TEnd() { T->EndUpdate(); }
  } End{this};
  // The copy reads the source in key order, so it keeps the source's insertion order; nil values
  // stay nil.
  Clear();
  FLoadFactor = S->FLoadFactor;
  FCapacity = S->FCapacity;
  FHashType = S->FHashType;
  for (const std::string& K : S->FKeys) {
    const IIEValue& V = S->FMap.at(K);
    Put(K, V ? V->Clone() : IIEValue());
  }
}

std::string TValueHashTable::GetToString() const {
  std::string R;
  for (const std::string& K : FKeys) {
    const IIEValue& V = FMap.at(K);
    // A nil value prints as nothing after "key = ".
    R += K + " = " + (V ? V->GetToString() : std::string()) + NewLineString;
  }
  return R;
}

}  // namespace norvale
