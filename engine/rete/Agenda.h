// The agenda: the activations waiting to fire, in firing order.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/rete/ReteNodes.h"

namespace norvale {

class TInferenceEngine;

// Activations ordered by salience, highest first; among equal saliences the strategy decides:
// depth-first puts a new activation before every activation of its salience, breadth-first after
// every one. Each salience is a group kept in a map, so placing an activation costs O(log groups).
// Within a group every activation holds a place number that grows from head to tail (a new head
// takes one below the lowest, a new tail one above the highest), and a Fenwick tree over the
// places counts the activations before a place: an activation's index (asked for by every agenda
// event) costs O(groups + log group size), not a walk of the agenda. When a group runs out of
// free places its members are renumbered, which costs O(members) after at least as many
// additions. The agenda owns the activations on it.
class TActivationAgenda : public TObject {
 public:
  TActivationAgenda() = default;
  ~TActivationAgenda() override;
  TActivationAgenda(const TActivationAgenda&) = delete;
  TActivationAgenda& operator=(const TActivationAgenda&) = delete;

  TSearchStrategy Strategy() const noexcept { return FStrategy; }
  // Only stores the strategy; re-placing the activations is the engine's (it fires events).
  void SetStrategyValue(TSearchStrategy Value) noexcept { FStrategy = Value; }

  // Places Activation by its rule's current salience and the strategy.
  void Add(TActivation* Activation);
  // Takes Activation off the agenda without freeing it; false when it is not on the agenda.
  bool Extract(TActivation* Activation);
  // Takes Activation off and frees it.
  void Delete(TActivation* Activation);
  void Clear();

  int Count() const noexcept { return FCount; }
  bool Empty() const noexcept { return FCount == 0; }
  TActivation* First() const noexcept;
  // The position of Activation (0 fires next); -1 when it is not on the agenda.
  int IndexOf(const TActivation* Activation) const;
  TActivation* Activations(int Index) const;
  bool Contains(const TActivation* Activation) const noexcept {
    return Activation && Activation->FAgenda == this;
  }
  // Every activation in firing order (Fn may not change the agenda).
  void ForEach(const std::function<void(TActivation*)>& Fn) const;
  // The printed forms, one per line.
  std::string GetToString() const;

 private:
  struct TGroup {
    TActivation* Head = nullptr;
    TActivation* Tail = nullptr;
    int Count = 0;
    // Places Base .. Base + Tree.size() - 1 are counted by Tree (a Fenwick tree, 1-based inside);
    // Low and High are the places of the head and the tail.
    int64_t Base = 0, Low = 0, High = -1;
    std::vector<int> Tree;
    // Adds Delta to the count at Place.
    void Count1(int64_t Place, int Delta);
    // The number of activations at places below Place.
    int Before(int64_t Place) const;
    // Gives the members consecutive places in a new tree, with room at the head (AtHead) or at
    // the tail for the activations to come.
    void Renumber(bool AtHead);
  };
  using TGroups = std::map<int, TGroup, std::greater<int>>;
  // The group of Salience (end() when there is none), trying the one last added to first.
  TGroups::iterator GroupOf(int Salience) {
    if (FRecent != FGroups.end() && FRecent->first == Salience) return FRecent;
    return FGroups.find(Salience);
  }
  TGroups FGroups;
  TGroups::iterator FRecent = FGroups.end();
  // The last group that emptied, kept with its storage for the next salience that arrives, so
  // that a run moving in and out of one salience level allocates nothing.
  TGroups::node_type FSpare;
  TSearchStrategy FStrategy = ssDepthFirst;
  int FCount = 0;
};

}  // namespace norvale
