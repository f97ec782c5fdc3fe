/*
 * Keeps a directed graph in which the graph lists its nodes by index, and each edge sits on its
 * source's outgoing list and its target's incoming list, knowing its slot in both. Edges are
 * removed in constant time by leaving nil slots that are compacted later. Every edge removal runs
 * in the same order: both ends are notified while the edge is marked as removing, it is then taken
 * off both lists, the listed graph is told, and only then is the edge freed. Multi-step operations
 * are wrapped in TUpdateGuard, so that OnChange fires once for the whole operation. Topological
 * order uses a stable Kahn pass driven by a min-heap of node indices.
 */
#include "platform/Graph.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <queue>

#include "platform/Format.h"

namespace norvale {

const char* const SGraphCycle = "Graph contains a cycle";

namespace {

const char* const SNilNode = "Cannot add a nil node to a graph";
const char* const SNodeOfOtherGraph = "Node belongs to another graph";
const char* const SNotOwnNode = "Node does not belong to this graph";
const char* const SNilEdgeTarget = "Cannot add an edge to nil";
const char* const SGraphsDiffer = "Cannot link nodes of different graphs";
const char* const SNotOutEdge = "Edge does not start at this node";
const char* const SBadNewEdge = "CreateEdge made an edge for other nodes";

// --- Edge lists ------------------------------------------------------------------------------
// Slot is the edge's field that records its position in the list at hand.

using TSlot = int TGGraphEdge::*;

// Makes room for one more edge, so that linking cannot fail halfway between two lists.
void Reserve(std::vector<TGGraphEdge*>& Items) {
  // Capacity doubles from a floor of 4: a full list of 4 becomes 8 and a full list of 8 becomes
  // 16.
  if (Items.size() == Items.capacity()) Items.reserve(std::max<size_t>(4, Items.size() * 2));
}

void Put(std::vector<TGGraphEdge*>& Items, TGGraphEdge* Edge, TSlot Slot) noexcept {
  // The slot is set before the push, so it equals the index at which the edge lands.
  Edge->*Slot = static_cast<int>(Items.size());
  Items.push_back(Edge);  // capacity reserved beforehand
}

void Squeeze(std::vector<TGGraphEdge*>& Items, int& Holes, TSlot Slot) noexcept {
  // Compacts the list in order and rewrites every edge's slot: [A, nil, B] becomes [A, B], and B's
  // slot moves from 2 to 1.
  size_t Kept = 0;
  for (TGGraphEdge* Edge : Items) {
    if (!Edge) continue;
    Edge->*Slot = static_cast<int>(Kept);
    Items[Kept++] = Edge;
  }
  Items.resize(Kept);
  Holes = 0;
}

void Take(std::vector<TGGraphEdge*>& Items, int& Holes, TGGraphEdge* Edge, TSlot Slot) noexcept {
  // Nilling the slot instead of erasing it keeps every other edge's slot valid. A slot of -1 is
  // what makes Linked() false.
  Items[static_cast<size_t>(Edge->*Slot)] = nullptr;
  Edge->*Slot = -1;
  ++Holes;
  // Trailing nils are dropped at once, and each one lowers Holes, so Count() stays the size minus
  // the holes. The compaction that follows needs more than 8 holes making up over half the slots:
  // for example, 10 holes in 18 slots.
  while (!Items.empty() && !Items.back()) {
    Items.pop_back();
    --Holes;
  }
  // Keep the holes from outgrowing the edges, at amortised constant cost per removal.
  if (Holes > 8 && static_cast<size_t>(Holes) * 2 > Items.size()) Squeeze(Items, Holes, Slot);
}

// Stable Kahn: of the nodes whose predecessors are all placed, the lowest index goes next.
// Edges to nodes outside the graph are ignored. A cycle leaves its nodes (and their successors)
// out of the result.
std::vector<TGGraphNode*> KahnOrder(const TGGraph& Graph) {
  // Pending[J] counts J's incoming edges from nodes in this graph, parallel edges once each. A
  // loop counts toward its own node, so that node never becomes ready and is left out as part of a
  // cycle.
  const int Count = Graph.NodeCount();
  std::vector<int> Pending(static_cast<size_t>(Count), 0);
  for (int I = 0; I < Count; ++I)
    for (TGGraphEdge* Edge : Graph.Nodes(I)->OutEdges()) {
      int J = Graph.IndexOf(Edge->To());
      if (J >= 0) ++Pending[static_cast<size_t>(J)];
    }
  // A min-heap of indices makes the lowest-indexed ready node come out first, which keeps the
  // order stable.
  std::priority_queue<int, std::vector<int>, std::greater<int>> Ready;
  for (int I = 0; I < Count; ++I)
    if (Pending[static_cast<size_t>(I)] == 0) Ready.push(I);
  std::vector<TGGraphNode*> Order;
  Order.reserve(static_cast<size_t>(Count));
  while (!Ready.empty()) {
    TGGraphNode* Node = Graph.Nodes(Ready.top());
    Ready.pop();
    Order.push_back(Node);
    for (TGGraphEdge* Edge : Node->OutEdges()) {
      int J = Graph.IndexOf(Edge->To());
      if (J >= 0 && --Pending[static_cast<size_t>(J)] == 0) Ready.push(J);
    }
  }
  return Order;
}

// Marks an edge as being removed for the duration of its removal notifications.
class TRemovingMark {
 public:
  // The destructor clears the flag even when a removal handler throws.
  explicit TRemovingMark(bool& Flag) noexcept : FFlag(Flag) { FFlag = true; }
  ~TRemovingMark() { FFlag = false; }
  TRemovingMark(const TRemovingMark&) = delete;
  TRemovingMark& operator=(const TRemovingMark&) = delete;

 private:
  bool& FFlag;
};

}  // namespace

// Brackets an operation that makes several changes, so that it reports one. When the operation
// is left by an exception the bracket closes quietly; the change is reported with the next one.
class TGGraph::TUpdateGuard {
 public:
  explicit TUpdateGuard(TGGraph* Graph) noexcept
      : FGraph(Graph), FExceptions(std::uncaught_exceptions()) {
    if (FGraph) FGraph->BeginUpdate();
  }
  ~TUpdateGuard() noexcept(false) {
    if (!FGraph) return;
    // While unwinding, the count is only lowered and OnChange is not fired. FChanged stays set, so
    // the pending change is reported with the next one.
    if (std::uncaught_exceptions() > FExceptions)
      --FGraph->FUpdateCount;
    else
      FGraph->EndUpdate();
  }
  TUpdateGuard(const TUpdateGuard&) = delete;
  TUpdateGuard& operator=(const TUpdateGuard&) = delete;

 private:
  TGGraph* FGraph;
  int FExceptions;
};

// --- TGGraphEdge -----------------------------------------------------------------------------

TGGraphEdge::~TGGraphEdge() {
  // FRemoving keeps an edge from being dropped a second time when it is freed during its own
  // removal notifications.
  if (Linked() && !FRemoving) FFrom->DropEdge(this);
}

void TGGraphEdge::BeforeDestruction() {
  TObject::BeforeDestruction();
  // Unlinking here, while the object is whole, lets the handlers see the edge intact. The
  // destructor only covers edges that never got this call.
  if (Linked() && !FRemoving) FFrom->DropEdge(this);
}

// --- TGGraphNode -----------------------------------------------------------------------------

TGGraphNode::~TGGraphNode() {
  // Normally BeforeDestruction did this while the node was whole.
  if (FGraph && FIndex >= 0) FGraph->Detach(this);
  RemoveEdges();
}

void TGGraphNode::AfterConstruction() {
  TPersistent::AfterConstruction();
  // Joining after the constructor means AddNode and its notifications see a fully built node. A
  // node that is already listed is left alone.
  if (FGraph && FIndex < 0) FGraph->AddNode(this);
}

void TGGraphNode::BeforeDestruction() {
  TPersistent::BeforeDestruction();
  Detach();
}

void TGGraphNode::Detach() {
  if (FGraph && FIndex >= 0) FGraph->Extract(this);
  // A node without a graph skips Extract but still has its edges removed.
  RemoveEdges();
}

void TGGraphNode::SqueezeOut() const noexcept {
  Squeeze(FOut.Items, FOut.Holes, &TGGraphEdge::FOutSlot);
}

void TGGraphNode::SqueezeIn() const noexcept {
  Squeeze(FIn.Items, FIn.Holes, &TGGraphEdge::FInSlot);
}

TGGraphEdge* TGGraphNode::AddEdge(TGGraphNode* To) {
  if (!To) throw EGraphError(SNilEdgeTarget);
  // A node without a graph may link to a node in one; only two different graphs are refused.
  if (FGraph && To->FGraph && FGraph != To->FGraph) throw EGraphError(SGraphsDiffer);
  TGGraphEdge* Edge = FGraph ? FGraph->CreateEdge(this, To) : NewObject<TGGraphEdge>(this, To);
  // Refuses an edge made for other nodes or already linked. Only an unlinked edge is freed,
  // because a linked one belongs to its lists.
  if (!Edge || Edge->FFrom != this || Edge->FTo != To || Edge->Linked()) {
    if (Edge && !Edge->Linked()) Free(Edge);
    throw EGraphError(SBadNewEdge);
  }
  LinkEdge(Edge);
  return Edge;
}

void TGGraphNode::LinkEdge(TGGraphEdge* Edge) {
  TGGraphNode* To = Edge->FTo;
  // Both lists are reserved before either Put, so a failed allocation leaves the edge on neither
  // list.
  Reserve(FOut.Items);
  Reserve(To->FIn.Items);
  Put(FOut.Items, Edge, &TGGraphEdge::FOutSlot);
  Put(To->FIn.Items, Edge, &TGGraphEdge::FInSlot);
  // Notifications come after the edge is on both lists. For a loop both calls go to the same node,
  // once as outgoing and once as incoming.
  EdgeAdded(Edge, false);
  To->EdgeAdded(Edge, true);
  // Only an edge with a listed end reports a change, to that end's graph.
  if (TGGraph* Graph = ListedGraph(Edge)) Graph->Changed();
}

void TGGraphNode::DropEdge(TGGraphEdge* Edge) {
  TGGraphNode* To = Edge->FTo;
  {
    // The inner scope clears the mark before the edge is taken off its lists.
    TRemovingMark Mark(Edge->FRemoving);
    EdgeRemoving(Edge, false);
    To->EdgeRemoving(Edge, true);
  }
  Take(FOut.Items, FOut.Holes, Edge, &TGGraphEdge::FOutSlot);
  Take(To->FIn.Items, To->FIn.Holes, Edge, &TGGraphEdge::FInSlot);
  if (TGGraph* Graph = ListedGraph(Edge)) Graph->Changed();
}

void TGGraphNode::RemoveEdge(TGGraphEdge* Edge) {
  if (!Edge) return;
  if (Edge->FFrom != this || !Edge->Linked()) throw EGraphError(SNotOutEdge);
  // A handler that removes the edge being dropped returns here; the outer removal frees it.
  if (Edge->FRemoving) return;  // already on its way out
  DropEdge(Edge);
  Free(Edge);
}

TGGraphEdge* TGGraphNode::LastRemovable(const std::vector<TGGraphEdge*>& Items) noexcept {
  // Newest first, so each Take pops the trailing slot and leaves no holes. Skipping edges that are
  // already removing keeps a handler's nested removal from picking up the edge whose removal is
  // underway.
  for (auto It = Items.rbegin(); It != Items.rend(); ++It)
    if (*It && !(*It)->FRemoving) return *It;
  return nullptr;
}

TGGraph* TGGraphNode::ListedGraph(const TGGraphEdge* Edge) noexcept {
  if (Edge->FFrom->FGraph && Edge->FFrom->FIndex >= 0) return Edge->FFrom->FGraph;
  if (Edge->FTo->FGraph && Edge->FTo->FIndex >= 0) return Edge->FTo->FGraph;
  return nullptr;
}

void TGGraphNode::RemoveOutEdges() {
  // The guard is used only while the node is listed, so removing all its edges yields one
  // OnChange.
  TGGraph::TUpdateGuard Guard(FIndex >= 0 ? FGraph : nullptr);
  while (TGGraphEdge* Edge = LastRemovable(FOut.Items)) {
    DropEdge(Edge);
    Free(Edge);
  }
}

void TGGraphNode::RemoveInEdges() {
  TGGraph::TUpdateGuard Guard(FIndex >= 0 ? FGraph : nullptr);
  while (TGGraphEdge* Edge = LastRemovable(FIn.Items)) {
    // An incoming edge is dropped through its source, because DropEdge works on the caller's
    // outgoing list.
    Edge->FFrom->DropEdge(Edge);
    Free(Edge);
  }
}

void TGGraphNode::RemoveEdges() {
  TGGraph::TUpdateGuard Guard(FIndex >= 0 ? FGraph : nullptr);
  RemoveOutEdges();
  RemoveInEdges();
}

bool TGGraphNode::HasEdgeTo(const TGGraphNode* To) const noexcept {
  if (!To) return false;
  // Picks the shorter list to scan. Sizes count holes, so this is only an estimate of the shorter
  // one.
  if (FOut.Items.size() <= To->FIn.Items.size()) {
    for (TGGraphEdge* Edge : FOut.Items)
      if (Edge && Edge->FTo == To) return true;
  } else {
    for (TGGraphEdge* Edge : To->FIn.Items)
      if (Edge && Edge->FFrom == this) return true;
  }
  return false;
}

std::string TGGraphNode::GetToString() const { return ClassName(); }

void TGGraphNode::EdgeAdded(TGGraphEdge*, bool) {}

void TGGraphNode::EdgeRemoving(TGGraphEdge*, bool) {}

// --- TGGraph ---------------------------------------------------------------------------------

TGGraph::~TGGraph() {
  // Normally BeforeDestruction emptied the graph while it was whole; nobody listens any more.
  OnChange.Clear();
  OnNodeChange.Clear();
  // The qualified call names this class's Clear explicitly; no override runs once the derived part
  // is gone.
  TGGraph::Clear();
}

void TGGraph::BeforeDestruction() {
  TComponent::BeforeDestruction();
  Clear();
}

void TGGraph::AddNode(TGGraphNode* Node) {
  if (!Node) throw EGraphError(SNilNode);
  // An already listed node is a no-op for this graph and an error for any other.
  if (Node->FIndex >= 0) {
    if (Node->FGraph == this) return;
    throw EGraphError(SNodeOfOtherGraph);
  }
  if (Node->FGraph && Node->FGraph != this) throw EGraphError(SNodeOfOtherGraph);
  FNodes.push_back(Node);
  Node->FGraph = this;
  // The new node's index is its position at the end of the list.
  Node->FIndex = static_cast<int>(FNodes.size()) - 1;
  NodeChange(Node, noAdded);
  Changed();
}

void TGGraph::CheckOwn(const TGGraphNode* Node) const {
  if (Node->FGraph != this || Node->FIndex < 0) throw EGraphError(SNotOwnNode);
}

void TGGraph::RemoveNode(TGGraphNode* Node) {
  if (!Node) return;
  CheckOwn(Node);
  Detach(Node);
  Free(Node);
}

TGGraphNode* TGGraph::Extract(TGGraphNode* Node) {
  if (!Node) return nullptr;
  CheckOwn(Node);
  Detach(Node);
  return Node;
}

void TGGraph::Detach(TGGraphNode* Node) {
  TUpdateGuard Guard(this);
  Node->RemoveEdges();
  // Rechecked because edge handlers run during RemoveEdges and might have unlisted the node.
  if (Node->FGraph == this && Node->FIndex >= 0) Unlist(Node);
}

void TGGraph::Unlist(TGGraphNode* Node) {
  auto At = static_cast<size_t>(Node->FIndex);
  FNodes.erase(FNodes.begin() + static_cast<std::ptrdiff_t>(At));
  // Nodes after the removed one move down: removing index 1 of 4 renumbers the old 2 and 3 as 1
  // and 2.
  for (size_t I = At; I < FNodes.size(); ++I) FNodes[I]->FIndex = static_cast<int>(I);
  Node->FIndex = -1;
  Node->FGraph = nullptr;
  NodeChange(Node, noRemoved);
  Changed();
}

TGGraphNode* TGGraph::Nodes(int Index) const {
  if (Index < 0 || Index >= NodeCount()) RaiseListIndexError(Index);
  return FNodes[static_cast<size_t>(Index)];
}

int TGGraph::IndexOf(const TGGraphNode* Node) const noexcept {
  return Node && Node->FGraph == this ? Node->FIndex : -1;
}

void TGGraph::Clear() {
  TUpdateGuard Guard(this);
  while (!FNodes.empty()) {
    // Taking the newest node first erases at the back, so no other node needs renumbering.
    TGGraphNode* Node = FNodes.back();
    Detach(Node);
    Free(Node);
  }
}

bool TGGraph::IsAcyclic() const { return static_cast<int>(KahnOrder(*this).size()) == NodeCount(); }

std::vector<TGGraphNode*> TGGraph::TopologicalOrder() const {
  std::vector<TGGraphNode*> Order = KahnOrder(*this);
  // A shorter order means some nodes sat on or behind a cycle.
  if (static_cast<int>(Order.size()) != NodeCount()) throw EGraphError(SGraphCycle);
  return Order;
}

void TGGraph::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored.
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0 && FChanged) {
    FChanged = false;
    if (!Destroying()) OnChange(this);
  }
}

void TGGraph::Changed() {
  if (Destroying()) return;
  // Inside a bracket a change is only recorded; the outermost EndUpdate reports it.
  if (FUpdateCount > 0) {
    FChanged = true;
  } else {
    FChanged = false;
    OnChange(this);
  }
}

void TGGraph::NodeChange(TGGraphNode* Node, TNodeOperation Operation) {
  if (!Destroying()) OnNodeChange(this, Node, Operation);
}

TGGraphEdge* TGGraph::CreateEdge(TGGraphNode* From, TGGraphNode* To) {
  // The default edge class, made for the two ends given.
  return NewObject<TGGraphEdge>(From, To);
}

}  // namespace norvale
