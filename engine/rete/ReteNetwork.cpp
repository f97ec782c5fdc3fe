/*
 * Compiles rules into a Rete network and routes fact tokens through it. AddRule fills a TCompile
 * record through four passes. The first pass builds each pattern's chain of alpha nodes under a
 * class-type root, and the second adds comparisons between variables inside one pattern. The third
 * joins the pattern tails from left to right, and the fourth adds the rule's terminal and replays
 * the facts already asserted into the new nodes. Nodes are shared between rules: equal alpha tests
 * are found through FAlphaIndex and equal joins through the tails' out-edges, and each use raises
 * a node's RuleUseCount. RemoveRule lowers those counts and frees a node when its count reaches
 * zero. ProcessToken sends a fact to the roots whose class test names its template or an ancestor,
 * through a root list cached per template.
 */
#include "engine/rete/ReteNetwork.h"

#include <algorithm>
#include <set>

#include "engine/core/HashIndex.h"
#include "engine/core/ValueVector.h"
#include "engine/engine/InferenceEngine.h"

namespace norvale {

namespace {

// Every binding reference inside a compiled call, at any depth.
template <class F>
void ForEachBindingRef(const TFunctionCall& Call, F&& Visit) {
  // Nil arguments are skipped. Nested calls are walked recursively. Visit gets a mutable
  // reference, so callers can rewrite references in place (CreateSuccessor sets their fact index
  // to 0).
  for (const IIEValue& A : Call.Arguments()) {
    if (!A) continue;
    if (A->DType() == dtFunCall) {
      if (TFunctionCall* Inner = A->FunCallPtr()) ForEachBindingRef(*Inner, Visit);
    } else if (A->DType() == dtObject) {
      if (auto* B = dynamic_cast<TBindingInfo*>(A->AsObject())) Visit(*B);
    }
  }
}

// True when some reference in Call reads a fact other than pattern K's. For example, with K=2,
// references to facts 0 and 2 give true. Such a test needs other patterns' facts, so it cannot sit
// in pattern K's alpha chain and is left to the join.
bool HasMorePatterns(const TFunctionCall& Call, int K) {
  bool More = false;
  ForEachBindingRef(Call, [&](TBindingInfo& B) {
    if (B.FactIndex() != K) More = true;
  });
  return More;
}

}  // namespace

// State of compiling one rule. Heads and Tails hold, per pattern index, the first and current last
// node of that pattern's chain. Made holds the nodes created by this compile rather than reused.
// Feeds holds each edge from a node that existed before (or from the fact base, for a new root)
// into a new node, for BringUpToDate to replay. Trace is the rule's compile trace, appended with
// "+1" (new alpha), "=1" (reused alpha), "+2", "=2" and "+t".
struct TReteNetwork::TCompile {
  TRule* Rule;
  std::vector<TReteNode*>* Nodes;
  std::vector<TReteNode*> Heads, Tails;
  std::set<TReteNode*> Made;
  struct TFeed {
    TReteNode* From;  // nil: a new root, fed with the fact base
    TReteNode* To;
    TCallType CallType;
  };
  std::vector<TFeed> Feeds;
  std::string& Trace;
};

// Without an explicit engine, Owner is used when it is an inference engine; otherwise the network
// has no engine.
TReteNetwork::TReteNetwork(TComponent* Owner, TInferenceEngine* Engine)
    : TGGraph(Owner), FEngine(Engine ? Engine : dynamic_cast<TInferenceEngine*>(Owner)) {}

TReteNetwork::~TReteNetwork() {
  // Free the nodes while the network is whole: they report to it as their edges go.
  Clear();
  // Left set for the rest of destruction, so RootJoined ignores nodes and RemoveRule keeps the
  // rule's free notification untouched.
  FClearing = true;
}

// Disabling discards every node and rule list. AddRule compiles nothing while the network is
// disabled.
void TReteNetwork::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (!Value) Clear();
}

void TReteNetwork::SetMinActivationStrength(float Value) noexcept {
  // Clamped into [0, 1]: 1.5 becomes 1 and -0.2 becomes 0.
  FMinActivationStrength = Value < 0 ? 0 : (Value > 1 ? 1 : Value);
}

// The graph's AddEdge builds edges through this method, which takes no call type, so the type is
// read from FNextCallType as Connect set it.
TGGraphEdge* TReteNetwork::CreateEdge(TGGraphNode* From, TGGraphNode* To) {
  return new TReteEdge(From, To, FNextCallType);
}

TReteEdge* TReteNetwork::Connect(TReteNode* From, TReteNode* To, TCallType Type) {
  FNextCallType = Type;
  auto* E = static_cast<TReteEdge*>(From->AddEdge(To));
  // Reset so that edges added without Connect are ctSingle.
  FNextCallType = ctSingle;
  return E;
}

void TReteNetwork::AddNode(TGGraphNode* Node) {
  TGGraph::AddNode(Node);
  auto* N = static_cast<TReteNode*>(Node);
  // A node with no incoming edge when it is added is registered as a root.
  if (N->InDegree() == 0) RootJoined(N);
}

void TReteNetwork::RootJoined(TReteNode* Node) {
  if (FClearing) return;
  // Roots are held without duplicates. The dispatch cache is invalidated because RootsFor builds
  // its lists from FRoots.
  if (std::find(FRoots.begin(), FRoots.end(), Node) == FRoots.end()) FRoots.push_back(Node);
  InvalidateDispatch();
}

void TReteNetwork::RootLeft(TReteNode* Node) {
  auto It = std::find(FRoots.begin(), FRoots.end(), Node);
  if (It != FRoots.end()) FRoots.erase(It);
  InvalidateDispatch();
}

void TReteNetwork::RemoveNode(TGGraphNode* Node) {
  auto* N = static_cast<TReteNode*>(Node);
  UnindexAlpha(N);
  RootLeft(N);
  // A node whose use count is zero is no longer listed by any rule (RemoveRule has already taken
  // its list out), so the scan is skipped.
  if (N->RuleUseCount() > 0)
    for (auto& [Rule, List] : FRules)
      List.erase(std::remove(List.begin(), List.end(), N), List.end());
  TGGraph::RemoveNode(Node);
  // Repeated after the graph's removal so the node is not left in FRoots if it was registered
  // again while its edges went.
  RootLeft(N);
}

// Unlike RemoveNode, drops the node from every rule list regardless of its use count, and hands
// the node back from the graph's Extract.
TGGraphNode* TReteNetwork::Extract(TGGraphNode* Node) {
  auto* N = static_cast<TReteNode*>(Node);
  UnindexAlpha(N);
  RootLeft(N);
  for (auto& [Rule, List] : FRules)
    List.erase(std::remove(List.begin(), List.end(), N), List.end());
  TGGraphNode* R = TGGraph::Extract(Node);
  RootLeft(N);
  return R;
}

// Called by RemoveRule when a node's use count reaches zero; the rule lists have already been
// handled there.
void TReteNetwork::FreeNode(TReteNode* Node) {
  UnindexAlpha(Node);
  RootLeft(Node);
  TGGraph::RemoveNode(Node);
  RootLeft(Node);
}

// FClearing makes RootJoined ignore nodes while the graph is emptied. The previous value is
// restored so the destructor can call this while it is already set. Roots and the dispatch cache
// are reset both before and after the graph is cleared, so neither refers to a freed node.
void TReteNetwork::Clear() {
  bool Was = FClearing;
  FClearing = true;
  FRules.clear();
  FRuleOrder.clear();
  FRoots.clear();
  InvalidateDispatch();
  FAlphaIndex.clear();
  FAlphaKeys.clear();
  TGGraph::Clear();
  FSplits.clear();  // no node is left to hold a split
  FRoots.clear();
  InvalidateDispatch();
  FClearing = Was;
}

void TReteNetwork::Notification(TComponent* Component, TOperation Operation) {
  TGGraph::Notification(Component, Operation);
  // AddRule registers a free notification on each rule it compiles, so a rule being destroyed has
  // its nodes removed here.
  if (Operation == opRemove)
    if (auto* R = dynamic_cast<TRule*>(Component)) RemoveRule(R);
}

const std::vector<TReteNode*>* TReteNetwork::GetRuleNodesList(const TRule* Rule) const {
  // Nil when the rule has no compiled node list.
  auto It = FRules.find(const_cast<TRule*>(Rule));
  return It == FRules.end() ? nullptr : &It->second;
}

TPatternMatchTerminalNode* TReteNetwork::TerminalOf(const TRule* Rule) const {
  const auto* List = GetRuleNodesList(Rule);
  if (!List) return nullptr;
  // Searched from the end because FourthPass appends the terminal after all other nodes of the
  // rule.
  for (auto It = List->rbegin(); It != List->rend(); ++It)
    if (auto* T = dynamic_cast<TPatternMatchTerminalNode*>(*It)) return T;
  return nullptr;
}

// --- node classes ---------------------------------------------------------------------------

TPatternMatchNode* TReteNetwork::NewPatternMatchNode(TPatternMatchTest Test,
                                                     const TNodeArgsArray& Args,
                                                     const IIEValue& Value) {
  return NewObject<TPatternMatchNode>(this, Test, Args, Value);
}
TTestNode* TReteNetwork::NewTestNode() { return NewObject<TTestNode>(this); }
TJoinNode* TReteNetwork::NewJoinNode(bool Negated, bool Unique, bool PrefixJoin) {
  return NewObject<TJoinNode>(this, Negated, Unique, PrefixJoin);
}
TPatternMatchTerminalNode* TReteNetwork::NewTerminalNode(TRule* Rule) {
  return NewObject<TPatternMatchTerminalNode>(this, Rule);
}

// --- compiling ------------------------------------------------------------------------------

IFunCall TReteNetwork::Evaluate(const TFunctionCall& Call, TRule* Rule, int PatternIndex) {
  // Returns a clone of Call in which each variable visible to the rule at PatternIndex is replaced
  // by a binding reference object (fact index, slot, sub-index). Nested calls are compiled
  // recursively. The caller's call is left unchanged.
  IFunCall R = Call.Clone();
  for (int I = 0; I < R->GetArgumentCount(); ++I) {
    const IIEValue& A = R->GetArgument(I);
    if (!A) continue;
    if (IEVariableTypes.Contains(A->DType())) {
      if (TBinding* B = Rule->VisibleBinding(A->Text(), PatternIndex)) {
        auto* Info = new TBindingInfo(B->FactIndex(), B->SlotIndex(), B->SubIndex());
        R->SetArgument(I, NewRef<TIEValue>(static_cast<TObject*>(Info), true));
      } else if (!(FEngine && FEngine->GlobalContext()->FindBinding(A->Text()))) {
        throw EIEException(Format(SUnknownVariable, {A->Text()}));
      }
    } else if (A->DType() == dtFunCall) {
      R->SetArgument(I, NewRef<TIEValue>(Evaluate(*A->FunCallPtr(), Rule, PatternIndex)));
    }
  }
  return R;
}

namespace {

// What an alpha node tests, hashed: equal tests give equal keys (a fuzzy constant by its name).
uint64_t AlphaKey(const TReteNode* Parent, TPatternMatchTest Test, const IIEValue& Value,
                  const TNodeArgsArray& Args) {
  // The parent pointer is part of the key, so the same test under different parents rarely
  // collides. The parts are combined with a multiply-xor-shift mix. Keys only narrow the search:
  // CreateSuccessor still checks Equals.
  uint64_t H = std::hash<const void*>()(Parent) * 0x9E3779B97F4A7C15ull;
  H ^= static_cast<uint64_t>(Test) + 0x7F4A7C15ull + (H << 6) + (H >> 2);
  int32_t V = 0;
  if (Value) {
    // A fuzzy constant hashes by its name, so two fuzzy values with the same name share a key.
    V = Value->DType() == dtFuzzy
            ? (Value->FuzzyPtr() ? CalculateHash(Value->FuzzyPtr()->Name()) : 0)
            : Value->GetHashCode();
    // The value's type goes into the top byte, so values of different types with equal hash codes
    // still give different keys.
    V ^= static_cast<int32_t>(Value->DType()) << 24;
  }
  H ^= static_cast<uint64_t>(static_cast<uint32_t>(V)) + 0x9E3779B9ull + (H << 6) + (H >> 2);
  for (const TNodeArg& A : Args)
    H ^= std::hash<std::string>()(NodeArgToString(A)) + 0x9E3779B9ull + (H << 6) + (H >> 2);
  return H;
}

}  // namespace

// FAlphaKeys maps each node back to its key, so UnindexAlpha finds the entry without recomputing
// AlphaKey.
void TReteNetwork::IndexAlpha(TPatternMatchNode* Node, uint64_t Key) {
  FAlphaIndex.emplace(Key, Node);
  FAlphaKeys[Node] = Key;
}

void TReteNetwork::UnindexAlpha(const TReteNode* Node) {
  auto K = FAlphaKeys.find(Node);
  if (K == FAlphaKeys.end()) return;
  // Several nodes can share a key; only this node's entry is erased.
  auto [First, Last] = FAlphaIndex.equal_range(K->second);
  for (auto It = First; It != Last; ++It)
    if (It->second == Node) {
      FAlphaIndex.erase(It);
      break;
    }
  FAlphaKeys.erase(K);
}

// Reuses an alpha node with the same test under the same parent, raising its use count, or else
// makes, indexes and connects a new one. Either way the node is appended to the rule's list, so
// RemoveRule lowers its count once per use.
TReteNode* TReteNetwork::CreateSuccessor(TCompile& C, TReteNode* Parent, TPatternMatchTest Test,
                                         const IIEValue& Value, TNodeArgsArray Args) {
  // An alpha node only ever sees a one-fact token: references read position 0.
  if (Value && Value->DType() == dtFunCall)
    ForEachBindingRef(*Value->FunCallPtr(), [](TBindingInfo& B) { B.SetFactIndex(0); });
  // Computed after the references were rewritten, so keys and Equals compare the rewritten call.
  const uint64_t Key = AlphaKey(Parent, Test, Value, Args);
  auto [First, Last] = FAlphaIndex.equal_range(Key);
  for (auto It = First; It != Last; ++It) {
    TPatternMatchNode* N = It->second;
    if (!N->Equals(Test, Value, Args)) continue;
    // A successor of that very parent (a root when there is none).
    bool Child = false;
    // The reused node must hang from this parent. With no parent it must itself be a root.
    if (Parent) {
      for (TGGraphEdge* E : N->InEdges())
        if (E->From() == Parent) Child = true;
    } else {
      Child = N->InDegree() == 0;
    }
    if (!Child) continue;
    N->SetRuleUseCount(N->RuleUseCount() + 1);
    C.Nodes->push_back(N);
    if (Parent) C.Trace += "=1";
    return N;
  }
  TPatternMatchNode* N = NewPatternMatchNode(Test, Args, Value);
  AddNode(N);
  IndexAlpha(N, Key);
  C.Made.insert(N);
  if (Parent) {
    Connect(Parent, N, ctSingle);
    // A feed is needed only from a parent that already existed. A parent made in this compile
    // passes its input on when it is fed itself. For example, an existing root A with a new slot
    // test N gives the feed {A, N}; a new root with new children gives only {nil, root}.
    if (!C.Made.count(Parent)) C.Feeds.push_back({Parent, N, ctSingle});
  } else {
    C.Feeds.push_back({nullptr, N, ctSingle});
  }
  C.Nodes->push_back(N);
  C.Trace += "+1";
  return N;
}

// Builds each pattern's alpha chain in a fixed order: root class test (pmtUnknown for test
// patterns), then multifield tests, then slot length tests, then constant and call tests. The
// fixed order lets rules with the same leading tests share the nodes.
void TReteNetwork::FirstPass(TCompile& C) {
  const auto& Patterns = C.Rule->Patterns().Patterns();
  for (size_t K = 0; K < Patterns.size(); ++K) {
    TIEPattern* P = Patterns[K];
    TReteNode* Node = CreateSuccessor(C, nullptr, P->IsTest() ? pmtUnknown : pmtTestClassType,
                                      NewAtom(P->Name()), {0, 0});
    C.Heads[K] = Node;
    if (!P->IsTest()) {
      for (int S = 0; S < P->GetSlotCount(); ++S)
        for (const auto& T : P->GetSlotTests(S))
          if (T->SlotValue() && T->SlotValue()->DType() == dtMultiVariable)
            Node = CreateSuccessor(C, Node, pmtTestMultiSlotMultiField, nullptr,
                                   {P->GetSlotName(S), T->MultiSlotSubIndex(), 0});
      for (int S = 0; S < P->GetSlotCount(); ++S)
        if (P->GetSlotLength(S) >= 0)
          Node = CreateSuccessor(C, Node, pmtTestMultiSlotLength, nullptr,
                                 {P->GetSlotName(S), P->GetSlotLength(S), 0});
      for (int S = 0; S < P->GetSlotCount(); ++S)
        for (const auto& T : P->GetSlotTests(S)) {
          const IIEValue& V = T->SlotValue();
          // Variables are left to SecondPass (within a pattern) and ThirdPass (across patterns).
          if (!V || IEVariableTypes.Contains(V->DType())) continue;
          bool Whole = T->MultiSlotSubIndex() == NoSubIndex;
          bool Eq = T->SlotTestType() == sttEquals;
          // Whole slot or one field of a list slot, crossed with equal or not equal.
          TPatternMatchTest Kind = Whole ? (Eq ? pmtTestEqual : pmtTestNotEqual)
                                         : (Eq ? pmtTestMultiSlotEqual : pmtTestMultiSlotNotEqual);
          TNodeArgsArray Args{P->GetSlotName(S), T->MultiSlotSubIndex()};
          if (V->DType() == dtFunCall) {
            IFunCall Compiled = Evaluate(*V->FunCallPtr(), C.Rule, static_cast<int>(K));
            // A call reading other patterns' facts is added to the join in ThirdPass instead.
            if (HasMorePatterns(*Compiled, static_cast<int>(K))) continue;
            Node = CreateSuccessor(C, Node, Kind, NewRef<TIEValue>(Compiled), Args);
          } else {
            Node = CreateSuccessor(C, Node, Kind, V, Args);
          }
        }
    }
    // Tails[K] is the last alpha node of pattern K. Later passes extend or join from it.
    C.Tails[K] = Node;
  }
}

namespace {

// The tests of a pattern whose value is the variable Name, with their slots.
struct TOccurrence {
  int Slot;
  const TIEPatternMatchTest* Test;
};
// Every test of P whose value is a variable named Name, in slot order and then test order within
// the slot.
std::vector<TOccurrence> Occurrences(const TIEPattern& P, const std::string& Name) {
  std::vector<TOccurrence> R;
  for (int S = 0; S < P.GetSlotCount(); ++S)
    for (const auto& T : P.GetSlotTests(S)) {
      const IIEValue& V = T->SlotValue();
      if (V && IEVariableTypes.Contains(V->DType()) && V->Text() == Name) R.push_back({S, T.get()});
    }
  return R;
}

// The occurrence the others of a pattern are compared with: the one the pattern binds the
// variable with (TIEPattern::BindingTest); nil when every occurrence is a "~" test.
const TOccurrence* Anchor(const TIEPattern& P, const std::vector<TOccurrence>& All,
                          const std::string& Name) {
  int Slot = -1;
  // The slot written back by BindingTest is not used; the occurrence is matched by test pointer.
  const TIEPatternMatchTest* T = P.BindingTest(Name, Slot);
  for (const TOccurrence& O : All)
    if (O.Test == T) return &O;
  return nullptr;
}

}  // namespace

// For a variable occurring more than once in one pattern, appends alpha nodes comparing each other
// occurrence with the anchor. For example, with ?x in slots a and b and the anchor at a, one
// pmtTestSlotValueEqual node with slots {a, b} is added; a "~" test at b gives
// pmtTestSlotValueNotEqual instead.
void TReteNetwork::SecondPass(TCompile& C) {
  const auto& Patterns = C.Rule->Patterns().Patterns();
  for (size_t K = 0; K < Patterns.size(); ++K) {
    TIEPattern* P = Patterns[K];
    if (P->IsTest()) continue;
    std::set<std::string> Handled;
    for (int I = 0; I < P->GetSlotCount(); ++I)
      for (int TI = 0; TI < P->GetSlotTestCount(I); ++TI) {
        const IIEValue& V = P->GetSlotTest(I, TI)->SlotValue();
        // Handled makes each variable processed once per pattern.
        if (!V || !IEVariableTypes.Contains(V->DType()) || !Handled.insert(V->Text()).second)
          continue;
        // Every other occurrence of the variable is compared with one that binds or equals it.
        const std::vector<TOccurrence> All = Occurrences(*P, V->Text());
        if (All.size() < 2) continue;
        const TOccurrence* A = Anchor(*P, All, V->Text());
        if (!A) continue;  // only "~" tests: each meets the join by itself
        for (const TOccurrence& U : All) {
          if (&U == A) continue;
          const bool Equal = U.Test->SlotTestType() == sttEquals;
          // An equality on the anchor's own slot and field always holds, so no node is made for
          // it.
          if (Equal && U.Slot == A->Slot &&
              U.Test->MultiSlotSubIndex() == A->Test->MultiSlotSubIndex())
            continue;  // the very field again
          C.Tails[K] = CreateSuccessor(
              C, C.Tails[K], Equal ? pmtTestSlotValueEqual : pmtTestSlotValueNotEqual, nullptr,
              {P->GetSlotName(A->Slot), P->GetSlotName(U.Slot), A->Test->MultiSlotSubIndex(),
               U.Test->MultiSlotSubIndex()});
        }
      }
  }
}

// From the second pattern on, makes a join (a test node for test patterns) with the previous tail
// as left input and this pattern's tail as right input. It carries tests against variables bound
// in earlier patterns and calls that read several patterns. An equal existing join already below
// both tails is reused instead.
void TReteNetwork::ThirdPass(TCompile& C) {
  const auto& Patterns = C.Rule->Patterns().Patterns();
  for (size_t I = 1; I < Patterns.size(); ++I) {
    TIEPattern* P = Patterns[I];
    bool BackChained = P->FactTemplate() && P->FactTemplate()->IsBackwardChaining();
    // Explicit switches goal generation off; a negated element wants the fact absent, so it
    // never asks for one either.
    bool Asks = BackChained && !P->Explicit() && P->NegatedCount() == 0;
    TTestNode* Node =
        P->IsTest() ? NewTestNode() : NewJoinNode(P->NegatedCount() > 0, P->Unique(), false);
    // Frees the node if a test throws or an equal join is reused. Released once the node is added
    // to the network.
    std::unique_ptr<TTestNode, void (*)(TTestNode*)> Guard(Node, [](TTestNode* N) { Free(N); });
    auto* Join = dynamic_cast<TJoinNode*>(Node);
    std::set<std::string> Handled;
    for (int S = 0; S < P->GetSlotCount(); ++S)
      for (const auto& T : P->GetSlotTests(S)) {
        const IIEValue& V = T->SlotValue();
        if (!V) continue;
        if (IEVariableTypes.Contains(V->DType())) {
          if (!Handled.insert(V->Text()).second) continue;
          TBinding* B = C.Rule->VisibleBinding(V->Text(), static_cast<int>(I));
          if (!B) throw EIEException(Format(SCorruptedVariable, {V->Text()}));
          // A variable bound by this pattern was handled in SecondPass. Test nodes take no
          // variable tests.
          if (B->FactIndex() == static_cast<int>(I) || !Join) continue;
          // Bound before: the occurrence the second pass compares the others with meets the
          // binding; without one, every occurrence ("~" tests all) meets it by itself.
          const std::vector<TOccurrence> All = Occurrences(*P, V->Text());
          const TOccurrence* A = Anchor(*P, All, V->Text());
          for (const TOccurrence& U : All)
            if (!A || &U == A)
              Join->AddTest(U.Test->SlotTestType(), B->FactIndex(), P->GetSlotName(U.Slot),
                            U.Test->MultiSlotSubIndex(), B->SlotIndex(), B->SubIndex());
        } else if (V->DType() == dtFunCall) {
          if (BackChained) throw EIEException(Format(SBackChainFuncallPatterns, {P->Name()}));
          IFunCall Compiled = Evaluate(*V->FunCallPtr(), C.Rule, static_cast<int>(I));
          // A plain pattern's calls that read only its own fact are already in its alpha chain. A
          // test pattern takes all its calls here.
          if (!P->IsTest() && !HasMorePatterns(*Compiled, static_cast<int>(I))) continue;
          Node->AddTest(T->SlotTestType(), P->GetSlotName(S), T->MultiSlotSubIndex(),
                        NewRef<TIEValue>(Compiled));
        }
      }
    TReteNode* Current = nullptr;
    // Only non-negated joins are shared. A candidate must be a ctLeft child of the previous tail,
    // a ctRight child of this tail, and Equals to the new join.
    if (Join && !Join->NegatedPattern()) {
      for (TGGraphEdge* E : C.Tails[I - 1]->OutEdges()) {
        auto* J = dynamic_cast<TJoinNode*>(E->To());
        if (!J || J->NegatedPattern() || static_cast<TReteEdge*>(E)->CallType() != ctLeft) continue;
        bool FromRight = false;
        for (TGGraphEdge* F : C.Tails[I]->OutEdges())
          if (F->To() == J && static_cast<TReteEdge*>(F)->CallType() == ctRight) FromRight = true;
        if (FromRight && J->Equals(Join)) {
          // The pattern is recorded for goal generation only when it asks; otherwise nil is
          // recorded with the rule.
          if (BackChained) J->AddPatternUser(Asks ? P : nullptr, C.Rule);
          J->SetRuleUseCount(J->RuleUseCount() + 1);
          C.Nodes->push_back(J);
          C.Trace += "=2";
          Current = J;
          break;
        }
      }
    }
    if (!Current) {
      Guard.release();
      AddNode(Node);
      C.Made.insert(Node);
      auto Link = [&](TReteNode* From, TReteNode* To, TCallType Type) {
        Connect(From, To, Type);
        if (!C.Made.count(From)) C.Feeds.push_back({From, To, Type});
      };
      // Link records a feed only when the input node existed before this compile.
      Link(C.Tails[I - 1], Node, ctLeft);
      Link(C.Tails[I], Node, ctRight);
      if (Join && BackChained) Join->AddPatternUser(Asks ? P : nullptr, C.Rule);
      if (Join) {
        std::vector<const TFactTemplate*> LeftTemplates;
        for (size_t K = 0; K < I; ++K) LeftTemplates.push_back(Patterns[K]->FactTemplate().Get());
        Join->PrepareShortCut(P->FactTemplate().Get(), LeftTemplates);
        Join->ShareRightMemory();
      }
      C.Nodes->push_back(Node);
      C.Trace += "+2";
      Current = Node;
      // Extra prefix-join levels for NegatedCount above one. For example, NegatedCount 3 gives the
      // join plus two levels, each fed on its right by the level before and on its left by the
      // previous pattern's tail.
      for (int N = 1; N < P->NegatedCount(); ++N) {
        TJoinNode* Level = NewJoinNode(P->NegatedCount() - N > 0, false, true);
        AddNode(Level);
        C.Made.insert(Level);
        Link(Current, Level, ctRight);
        Link(C.Tails[I - 1], Level, ctLeft);
        C.Nodes->push_back(Level);
        Current = Level;
      }
    }
    // Both tails point at the result, so the next pattern joins onto it and FourthPass's
    // Tails.back() is the rule's last node. With a single pattern that is its alpha tail.
    C.Tails[I - 1] = C.Tails[I] = Current;
  }
}

// The terminal is always new and is activated from the last tail. The existing facts are replayed
// before the terminal is marked initialized.
void TReteNetwork::FourthPass(TCompile& C) {
  TPatternMatchTerminalNode* Terminal = NewTerminalNode(C.Rule);
  C.Trace += "+t";
  AddNode(Terminal);
  C.Made.insert(Terminal);
  TReteNode* Last = C.Tails.back();
  Connect(Last, Terminal, ctActivate);
  if (!C.Made.count(Last)) C.Feeds.push_back({Last, Terminal, ctActivate});
  C.Nodes->push_back(Terminal);
  BringUpToDate(C);
  Terminal->SetInitialized(true);
}

// Brings the rule's new nodes up to date with the facts already asserted: each new node is fed
// what its old parent passed on so far, and nothing else changes (existing memories and the
// agenda stay as they are). Inputs that reach right memories go first, so that every partial
// match meets its complete set of partners once.
void TReteNetwork::BringUpToDate(TCompile& C) {
  // With no engine or no asserted facts there is nothing to replay.
  if (!FEngine || FEngine->FactList().empty()) return;
  // A ctSingle feed counts as right when its chain, followed through each node's first out-edge,
  // reaches a ctRight edge. For example, root, then slot test, then a ctRight edge into a join
  // gives true.
  auto FeedsRight = [&](const TCompile::TFeed& F) {
    if (F.CallType != ctSingle) return F.CallType == ctRight;
    TReteNode* N = F.To;
    while (N) {
      TReteNode* Next = nullptr;
      for (TGGraphEdge* E : N->OutEdges()) {
        auto Type = static_cast<TReteEdge*>(E)->CallType();
        if (Type != ctSingle) return Type == ctRight;
        Next = static_cast<TReteNode*>(E->To());
        break;
      }
      N = Next;
    }
    return false;
  };
  std::vector<const TCompile::TFeed*> Order;
  for (const auto& F : C.Feeds)
    if (FeedsRight(F)) Order.push_back(&F);
  for (const auto& F : C.Feeds)
    if (!FeedsRight(F)) Order.push_back(&F);
  // FBusy stays raised for the replay; TDone lowers it even when a node throws.
  ++FBusy;
  struct TDone {
    int& B;
    ~TDone() { --B; }
  } Done{FBusy};
  for (const TCompile::TFeed* F : Order) {
    TReteNode* To = F->To;
    TCallType Type = F->CallType;
    if (!F->From) {
      // A new root gets every asserted fact as an update token. The list is copied so propagation
      // cannot disturb the loop.
      std::vector<IFact> Facts = FEngine->FactList();
      for (const IFact& Fact : Facts) To->CallNode(NewRef<TIEToken>(taUpdate, Fact), Type);
    } else {
      // The old parent's outputs are replayed. A token not tagged as an update is copied and
      // retagged, so the parent's own token is unchanged.
      F->From->Replay([&](const IReteToken& T) {
        IReteToken U = T;
        if (U->Tag() != taUpdate) {
          U = NewRef<TIEToken>(*T);
          U->SetTag(taUpdate);
        }
        To->CallNode(U, Type);
      });
    }
  }
}

void TReteNetwork::AddRule(TRule* Rule) {
  if (!FEnabled || !Rule) return;
  // A rule without patterns gets a clone of the engine's initial-fact pattern. Adding it may
  // compile the rule through the rule itself, which is checked before and after.
  if (Rule->Patterns().Count() == 0 && FEngine && FEngine->InitialFactPattern()) {
    bool Compiled = Contains(Rule);
    Rule->Patterns().Add(FEngine->InitialFactPattern()->Clone(Rule));
    if (Compiled) return;  // adding the pattern recompiled the rule already
    if (Contains(Rule)) return;
  }
  if (Rule->Patterns().Count() == 0) return;
  // A partial match holds one fact per pattern.
  if (Rule->Patterns().Count() > TIEToken::MaxCount)
    throw EIEException(Format(
        STooManyPatterns,
        {Rule->RuleName(), IntToStr(Rule->Patterns().Count()), IntToStr(TIEToken::MaxCount)}));
  Rule->CompileTrace() = Rule->RuleName() + ": ";
  // Creates the rule's list on first compile, or empties an existing one.
  std::vector<TReteNode*>& Nodes = FRules[Rule];
  Nodes.clear();
  // FRuleOrder keeps the order in which rules were first compiled, without duplicates.
  if (std::find(FRuleOrder.begin(), FRuleOrder.end(), Rule) == FRuleOrder.end())
    FRuleOrder.push_back(Rule);
  Rule->FreeNotification(this);
  size_t N = Rule->Patterns().Count();
  // Heads and Tails get one slot per pattern; Feeds and Made start empty.
  TCompile C{Rule, &Nodes, std::vector<TReteNode*>(N), std::vector<TReteNode*>(N),
             {},   {},     Rule->CompileTrace()};
  try {
    FirstPass(C);
    SecondPass(C);
    ThirdPass(C);
    FourthPass(C);
  } catch (...) {
    // A failed compile is rolled back by releasing the nodes listed so far, and the exception is
    // passed on.
    RemoveRule(Rule);
    throw;
  }
}

void TReteNetwork::RemoveRule(TRule* Rule) {
  auto It = FRules.find(Rule);
  if (It == FRules.end()) return;
  // The list is moved out and the entry erased first, so nested notifications find no entry.
  std::vector<TReteNode*> Nodes = std::move(It->second);
  FRules.erase(It);
  FRuleOrder.erase(std::remove(FRuleOrder.begin(), FRuleOrder.end(), Rule), FRuleOrder.end());
  // Withdraw the rule's activations first: the agenda must not keep pointers into freed nodes.
  for (TReteNode* N : Nodes)
    if (auto* T = dynamic_cast<TPatternMatchTerminalNode*>(N))
      T->StandDown();
    else if (auto* J = dynamic_cast<TJoinNode*>(N))
      J->ForgetRule(Rule);  // a join kept by other rules must not ask for this one
  // Walked from the terminal back to the roots. A node no longer in the graph is skipped.
  for (auto R = Nodes.rbegin(); R != Nodes.rend(); ++R) {
    TReteNode* Node = *R;
    if (IndexOf(Node) < 0) continue;
    Node->SetRuleUseCount(Node->RuleUseCount() - 1);
    if (Node->RuleUseCount() == 0) FreeNode(Node);
  }
  // During Clear and destruction the rule's free notification is left as it is.
  if (!FClearing) Rule->RemoveFreeNotification(this);
}

// --- tokens ---------------------------------------------------------------------------------

std::shared_ptr<const std::vector<TReteNode*>> TReteNetwork::RootsFor(TFactTemplate* Template) {
  // A 16-slot cache of recent templates, indexed by pointer bits 6 to 9. For example, a pointer
  // 0x1040 shifted right by 6 is 65, and 65 & 15 = 1. The entry is rebuilt when it was invalidated
  // or the template's name or parent changed.
  TRecentDispatch& Recent = FRecentDispatch[(reinterpret_cast<uintptr_t>(Template) >> 6) & 15];
  if (Recent.Template != Template) Recent = {Template, &FDispatch[Template]};
  TDispatch& D = *Recent.Dispatch;
  if (D.Roots && D.Name == Template->TemplateName() && D.Parent == Template->Parent().Get())
    return D.Roots;
  auto List = std::make_shared<std::vector<TReteNode*>>();
  for (TReteNode* R : FRoots) {
    auto* P = dynamic_cast<TPatternMatchNode*>(R);
    if (!P || P->PatternMatchTest() != pmtTestClassType) continue;
    const std::string& Name = P->Value()->Text();
    // A root matches when its class test names the template or any ancestor, so a fact of a
    // derived template reaches patterns on its base templates.
    for (TFactTemplate* T = Template; T; T = T->Parent().Get())
      if (T->TemplateName() == Name) {
        List->push_back(R);
        break;
      }
  }
  D.Name = Template->TemplateName();
  D.Parent = Template->Parent().Get();
  D.Roots = std::move(List);
  return D.Roots;
}

bool TReteNetwork::ProcessTokenOneNode(const IReteToken& Token, TReteNode* Node) {
  return Node->CallNode(Token, ctSingle);
}

bool TReteNetwork::ProcessToken(const IReteToken& Token) {
  if (!Token) return false;
  // A disabled network ignores additions and updates but still passes on other tokens, such as
  // clears.
  if (!FEnabled && (Token->Tag() == taAdd || Token->Tag() == taUpdate)) return false;
  ++FBusy;
  struct TDone {
    int& B;
    ~TDone() { --B; }
  } Done{FBusy};
  bool Any = false;
  // Clear tokens and tokens without a fact or template go to every root, iterating over a copy of
  // the list.
  if (Token->Tag() == taClear || !Token->FactPtr() || !Token->FactPtr()->TemplatePtr()) {
    std::vector<TReteNode*> Roots = FRoots;
    for (TReteNode* R : Roots)
      if (ProcessTokenOneNode(Token, R)) Any = true;
    return Any;
  }
  // Held for the whole propagation: a rule compiled meanwhile (by a function called from a test)
  // makes a new table and leaves this one intact.
  std::shared_ptr<const std::vector<TReteNode*>> Roots = RootsFor(Token->FactPtr()->TemplatePtr());
  for (TReteNode* R : *Roots)
    if (ProcessTokenOneNode(Token, R)) Any = true;
  return Any;
}

size_t TReteNetwork::TSplitHash::operator()(const TSplitKey& K) const noexcept {
  return static_cast<size_t>(
      MixHash((static_cast<uint64_t>(static_cast<uint32_t>(K.Parent)) << 32 |
               static_cast<uint32_t>(K.Slot)) ^
              MixHash(static_cast<uint64_t>(static_cast<uint32_t>(K.Start)) << 32 |
                      static_cast<uint32_t>(K.Length))));
}

// Gives each distinct (Parent, Slot, Start, Length) a number from 1 upwards on first request;
// repeating a key returns its number. For example, a first key gets 1, a second gets 2, and the
// first again gets 1. The size is read before the insertion. Clear restarts the numbering.
int32_t TReteNetwork::SplitSegment(int32_t Parent, int Slot, int Start, int Length) {
  return FSplits
      .try_emplace(TSplitKey{Parent, Slot, Start, Length}, static_cast<int32_t>(FSplits.size() + 1))
      .first->second;
}

void TReteNetwork::Activate(TActivation* Activation) {
  if (FEngine) FEngine->AddActivation(Activation);
  OnActivation(this, Activation);
}

// Observers hear of the activation before it leaves the agenda. Without an engine it is freed
// here.
void TReteNetwork::Deactivate(TActivation* Activation) {
  OnDeactivation(this, Activation);
  if (FEngine)
    FEngine->RemoveActivation(Activation);
  else
    Free(Activation);
}

void TReteNetwork::RuleFired(TActivation* Activation) {
  if (FEngine) FEngine->RuleFired(Activation);
  OnRuleFired(this, Activation);
}

// Builds a display tree with the roots as top items and each edge labelled by its call type. A
// node reached along several edges, such as a join below two tails, appears under each parent.
TTreeItem TReteNetwork::AssignTo() const {
  TTreeItem Root;
  std::function<void(TTreeItem&, const TReteNode*)> Fill = [&](TTreeItem& Item,
                                                               const TReteNode* Node) {
    for (TGGraphEdge* E : Node->OutEdges()) {
      auto* To = static_cast<const TReteNode*>(E->To());
      TTreeItem Child{EnumName(static_cast<TReteEdge*>(E)->CallType()) + " " + To->GetToString(),
                      {}};
      Fill(Child, To);
      Item.Children.push_back(std::move(Child));
    }
  };
  for (TReteNode* R : FRoots) {
    TTreeItem Item{R->GetToString(), {}};
    Fill(Item, R);
    Root.Children.push_back(std::move(Item));
  }
  return Root;
}

}  // namespace norvale
