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
// An activation's index (asked for by every agenda event) is known at once at either end of its
// group, where activations usually come and go. For the others, a group numbers its members with
// places that grow from head to tail (a new head takes one below the lowest, a new tail one above
// the highest) and counts them in a Fenwick tree over the places, so an index costs O(groups +
// log group size). The places and the tree are made when an index first needs them, in O(members);
// they follow the group's changes after that, until more changes came without such an index than
// making them again would cost. The agenda owns the activations on it.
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
    // While Counted, places 0 .. Tree.size() - 1 are counted by Tree (1-based inside),
    // and Low and High are the places of the head and the tail. Made by an index that needs them.
    mutable bool Counted = false;
    mutable int64_t Low = 0, High = -1;
    // The changes followed since the places were made.
    mutable int64_t Changes = 0;
    mutable std::vector<int> Tree;
    // Whether the places follow a change; they stop when following costs more than making them
    // again.
    bool Follow() noexcept {
      if (!Counted) return false;
      if (++Changes <= static_cast<int64_t>(Count) + 64) return true;
      Counted = false;
      return false;
    }
    // Adds Delta to the count at Place.
    void Count1(int64_t Place, int Delta);
    // The number of activations at places below Place.
    int Before(int64_t Place) const;
    // Gives the members consecutive places in a new tree, with room at the head (AtHead) or at
    // the tail for the activations to come.
    void Renumber(bool AtHead) const;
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
