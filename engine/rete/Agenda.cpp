/*
 * Keeps the waiting activations in one doubly linked list per salience and answers their positions
 * in firing order. Add links an activation at the head or tail of its group, depending on the
 * strategy. Extract unlinks it, and a group it leaves empty becomes the spare map node for reuse.
 * IndexOf and Activations walk the groups from highest salience down. While a group is Counted,
 * Add and Extract keep its places and Fenwick tree current; IndexOf rebuilds them through Renumber
 * once they have lapsed.
 */
#include "engine/rete/Agenda.h"

namespace norvale {

TActivationAgenda::~TActivationAgenda() { Clear(); }

void TActivationAgenda::Add(TActivation* A) {
  // An activation already on an agenda is ignored, so it is never linked twice.
  if (!A || A->FAgenda) return;
  int Salience = A->Rule() ? A->Rule()->Salience() : 0;
  auto It = GroupOf(Salience);
  if (It == FGroups.end()) {
    if (FSpare) {
      // Reusing the spare node keeps its tree storage; only the key changes before it goes back
      // into the map.
      FSpare.key() = Salience;
      It = FGroups.insert(std::move(FSpare)).position;
    } else {
      It = FGroups.emplace(Salience, TGroup()).first;
    }
  }
  FRecent = It;
  TGroup& G = It->second;
  A->FAgendaSalience = Salience;
  A->FAgenda = this;
  const bool AtHead = FStrategy == ssDepthFirst;
  if (AtHead) {
    A->FAgendaPrev = nullptr;
    A->FAgendaNext = G.Head;
    if (G.Head) G.Head->FAgendaPrev = A;
    G.Head = A;
    if (!G.Tail) G.Tail = A;
  } else {
    A->FAgendaNext = nullptr;
    A->FAgendaPrev = G.Tail;
    if (G.Tail) G.Tail->FAgendaNext = A;
    G.Tail = A;
    if (!G.Head) G.Head = A;
  }
  ++G.Count;
  ++FCount;
  // Follow counts this change; after more than Count + 64 changes it drops the places, and the
  // next index that needs them rebuilds them.
  if (!G.Follow()) return;
  // Its place: next to the end it joined, while there is room.
  const int64_t Place = AtHead ? G.Low - 1 : G.High + 1;
  // When the end runs out of room, for example a depth-first head whose Low is already 0, the
  // places are dropped rather than shifted.
  if (Place < 0 || Place >= static_cast<int64_t>(G.Tree.size())) {
    G.Counted = false;
    return;
  }
  A->FAgendaPlace = Place;
  if (AtHead)
    G.Low = Place;
  else
    G.High = Place;
  G.Count1(Place, 1);
}

void TActivationAgenda::TGroup::Count1(int64_t Place, int Delta) {
  const size_t Size = Tree.size();
  // I & (~I + 1) is the lowest set bit of I, so each step climbs to the next Fenwick node covering
  // Place.
  for (size_t I = static_cast<size_t>(Place) + 1; I <= Size; I += I & (~I + 1))
    Tree[I - 1] += Delta;
}

int TActivationAgenda::TGroup::Before(int64_t Place) const {
  int Sum = 0;
  // Example: Place 6 adds Tree[5] (places 4 and 5), then Tree[3] (places 0 to 3).
  for (size_t I = static_cast<size_t>(Place); I > 0; I -= I & (~I + 1)) Sum += Tree[I - 1];
  return Sum;
}

void TActivationAgenda::TGroup::Renumber(bool AtHead) const {
  // The room is on the side where activations join: the other end only gives places back.
  const size_t Room = 2 * static_cast<size_t>(Count) + 64, Other = 16;
  Tree.assign(static_cast<size_t>(Count) + Room + Other, 0);
  Counted = true;
  Changes = 0;
  // Example: Count 10 gives Room 84 and a tree of 110; depth-first numbers 84..93, breadth-first
  // 16..25.
  int64_t Place = static_cast<int64_t>(AtHead ? Room : Other);
  Low = Place;
  for (TActivation* X = Head; X; X = X->FAgendaNext) {
    X->FAgendaPlace = Place;
    // Each place counts 1; the tree is built in one pass: every node passes its sum upwards.
    Tree[static_cast<size_t>(Place)] += 1;
    ++Place;
  }
  High = Place - 1;
  for (size_t I = 1; I <= Tree.size(); ++I) {
    const size_t Up = I + (I & (~I + 1));
    if (Up <= Tree.size()) Tree[Up - 1] += Tree[I - 1];
  }
}

bool TActivationAgenda::Extract(TActivation* A) {
  if (!Contains(A)) return false;
  auto It = GroupOf(A->FAgendaSalience);
  TGroup& G = It->second;
  if (A->FAgendaPrev)
    A->FAgendaPrev->FAgendaNext = A->FAgendaNext;
  else
    G.Head = A->FAgendaNext;
  if (A->FAgendaNext)
    A->FAgendaNext->FAgendaPrev = A->FAgendaPrev;
  else
    G.Tail = A->FAgendaPrev;
  A->FAgendaPrev = A->FAgendaNext = nullptr;
  A->FAgenda = nullptr;
  --FCount;
  if (--G.Count == 0) {
    // FRecent must not keep pointing at a node that leaves the map.
    if (It == FRecent) FRecent = FGroups.end();
    // Moving into FSpare destroys any earlier spare group.
    FSpare = FGroups.extract(It);
    TGroup& Spare = FSpare.mapped();
    Spare.Head = Spare.Tail = nullptr;
    Spare.Counted = false;
    Spare.Tree.clear();  // a new group starts without places; the storage stays
    return true;
  }
  if (G.Follow()) {
    G.Count1(A->FAgendaPlace, -1);
    // The ends are read back so that Add places the next activation beside them.
    G.Low = G.Head->FAgendaPlace;
    G.High = G.Tail->FAgendaPlace;
  }
  return true;
}

void TActivationAgenda::Delete(TActivation* A) {
  if (Extract(A)) Free(A);
}

void TActivationAgenda::Clear() {
  while (TActivation* A = First()) Delete(A);
}

TActivation* TActivationAgenda::First() const noexcept {
  return FGroups.empty() ? nullptr : FGroups.begin()->second.Head;
}

int TActivationAgenda::IndexOf(const TActivation* A) const {
  if (!Contains(A)) return -1;
  int Index = 0;
  for (const auto& [Salience, G] : FGroups) {
    if (Salience == A->FAgendaSalience) {
      // The ends, where activations usually come and go, are known without the tree.
      if (A == G.Head) return Index;
      if (A == G.Tail) return Index + G.Count - 1;
      // The members are numbered in the order they will join under the current strategy.
      if (!G.Counted) G.Renumber(FStrategy == ssDepthFirst);
      return Index + G.Before(A->FAgendaPlace);
    }
    Index += G.Count;
  }
  return -1;
}

TActivation* TActivationAgenda::Activations(int Index) const {
  if (Index < 0 || Index >= FCount) RaiseListIndexError(Index);
  for (const auto& [Salience, G] : FGroups) {
    if (Index >= G.Count) {
      Index -= G.Count;
      continue;
    }
    TActivation* X = G.Head;
    while (Index-- > 0) X = X->FAgendaNext;
    return X;
  }
  return nullptr;
}

void TActivationAgenda::ForEach(const std::function<void(TActivation*)>& Fn) const {
  for (const auto& [Salience, G] : FGroups)
    for (TActivation* X = G.Head; X; X = X->FAgendaNext) Fn(X);
}

std::string TActivationAgenda::GetToString() const {
  std::string R;
  ForEach([&](TActivation* A) { R += A->GetToString() + NewLineString; });
  return R;
}

}  // namespace norvale
