#include "engine/rete/ReteNodes.h"

#include <algorithm>

#include "engine/core/BlockPool.h"
#include "engine/core/IEFuzzy.h"
#include "engine/core/ValueVector.h"
#include "engine/engine/InferenceEngine.h"
#include "engine/rete/ReteNetwork.h"

namespace norvale {

namespace {

// Clears a context's token and fact on every way out.
struct TContextScope {
  TIEContext* C;
  TContextScope(TIEContext* Context, const IReteToken& Token, const IFact& Fact) : C(Context) {
    C->SetToken(Token);
    C->SetFact(Fact);
  }
  ~TContextScope() {
    C->SetToken(nullptr);
    C->SetFact(nullptr);
  }
};

// A removal travels down one propagation and is only looked up where it arrives, never kept, so
// it is made on the sender's stack rather than the heap. Marked permanent, it is neither counted
// nor freed by the references it meets.
class TPassingRemoval {
 public:
  TPassingRemoval(const IReteToken& Parent, const IFact& Fact, float Strength)
      : FToken(Parent, Fact) {
    FToken.MakePermanent();
    if (Strength < FToken.Strength()) FToken.SetStrength(Strength);
    if (FToken.Tag() != taRemove) FToken.SetTag(taRemove);
    FRef = IReteToken(&FToken);
  }
  TPassingRemoval(const TPassingRemoval&) = delete;
  TPassingRemoval& operator=(const TPassingRemoval&) = delete;
  const IReteToken& Token() const noexcept { return FRef; }

 private:
  TIEToken FToken;
  IReteToken FRef;
};

const IFact& NullFactOf(TReteNetwork* Net) {
  static const IFact None;
  return Net && Net->Engine() ? Net->Engine()->NullFact() : None;
}

}  // namespace

std::string NodeArgToString(const TNodeArg& Arg) {
  if (auto* I = std::get_if<int>(&Arg)) return std::to_string(*I);
  return std::get<std::string>(Arg);
}

// --- TActivation ----------------------------------------------------------------------------

TActivation::TActivation(TRule* Rule, float Strength, TPatternMatchTerminalNode* Node,
                         const IReteToken& Token)
    : FRule(Rule), FToken(Token), FNode(Node), FRete(Node ? Node->Rete() : nullptr), FStrength(0) {
  SetStrength(Strength);
}

TActivation::~TActivation() {
  if (FNode) FNode->Forget(this);
  FToken = nullptr;
}

namespace {

using TActivationPool = TBlockPool<TActivation, sizeof(TActivation)>;

}  // namespace

void* TActivation::operator new(std::size_t Size) { return TActivationPool::Allocate(Size); }

void TActivation::operator delete(void* Block, std::size_t Size) noexcept {
  TActivationPool::Release(Block, Size);
}

void TActivation::SetStrength(float Value) noexcept {
  FStrength = Value < 0 ? 0 : (Value > 1 ? 1 : Value);
}

TActivation* TActivation::Clone() const {
  return NewObject<TActivation>(FRule, 1.0f, FNode, FToken);
}

void TActivation::Assign(TPersistent* Source) {
  if (auto* A = dynamic_cast<TActivation*>(Source)) {
    ReleaseHolder();  // the old token's
    FRule = A->FRule;
    FToken = A->FToken;
    FMatchHasFact = false;  // the parent kept for the fast match may go with the old token
    FStrength = A->FStrength;
    return;
  }
  TPersistent::Assign(Source);
}

void TActivation::Fire() {
  FRule->Fire(FToken);
  if (FNode)
    FNode->RuleFired(this);
  else if (FRete)
    FRete->RuleFired(this);
}

std::string TActivation::GetToString() const {
  return std::to_string(FRule->Salience()) + " " + FRule->RuleName() + " : " +
         (FToken ? FToken->GetToFactsString() : std::string()) + " (" + FloatToStr4(FStrength) +
         ")";
}

// --- TReteNode ------------------------------------------------------------------------------

TReteNode::TReteNode(TReteNetwork* Network) : TGGraphNode(nullptr), FRete(Network) {
  TInferenceEngine* E = Network ? Network->Engine() : nullptr;
  FContext = std::make_unique<TIEContext>(E ? E->GlobalContext() : nullptr, E);
}

TReteNode::~TReteNode() = default;

void TReteNode::CallChildren(const IReteToken& Token) {
  const auto& Edges = OutEdges();
  for (size_t I = 0; I < Edges.size(); ++I) {
    auto* E = static_cast<TReteEdge*>(Edges[I]);
    static_cast<TReteNode*>(E->To())->CallNode(Token, E->CallType());
  }
}

void TReteNode::EdgeAdded(TGGraphEdge* Edge, bool Incoming) {
  TGGraphNode::EdgeAdded(Edge, Incoming);
  if (Incoming && InDegree() == 1 && FRete) FRete->RootLeft(this);
}

void TReteNode::EdgeRemoving(TGGraphEdge* Edge, bool Incoming) {
  TGGraphNode::EdgeRemoving(Edge, Incoming);
  if (Incoming && InDegree() == 1 && FRete) FRete->RootJoined(this);
}

std::string TReteNode::GetToString() const {
  return ClassName() + " In/Out#: " + std::to_string(InDegree()) + "/" +
         std::to_string(OutDegree()) + " RuleUse: " + std::to_string(FRuleUseCount);
}

// --- TPatternMatchNode ----------------------------------------------------------------------

namespace {
const std::string& ArgText(const TNodeArgsArray& A, size_t I) {
  static const std::string Empty;
  return I < A.size() && std::holds_alternative<std::string>(A[I]) ? std::get<std::string>(A[I])
                                                                   : Empty;
}
int ArgInt(const TNodeArgsArray& A, size_t I) {
  return I < A.size() && std::holds_alternative<int>(A[I]) ? std::get<int>(A[I]) : NoSubIndex;
}
}  // namespace

TPatternMatchNode::TPatternMatchNode(TReteNetwork* Network, TPatternMatchTest Test,
                                     TNodeArgsArray Args, const IIEValue& Value)
    : TReteNode(Network), FTest(Test), FArgs(std::move(Args)), FValue(Value) {
  FIsCall = FValue && FValue->DType() == dtFunCall;
  switch (FTest) {
    case pmtTestSlotValueEqual:
    case pmtTestSlotValueNotEqual:
      FSlot = TSlotReader{ArgText(FArgs, 0), ArgInt(FArgs, 2)};
      FOther = TSlotReader{ArgText(FArgs, 1), ArgInt(FArgs, 3)};
      break;
    case pmtTestMultiSlotEqual:
    case pmtTestMultiSlotNotEqual:
      FSlot = TSlotReader{ArgText(FArgs, 0), ArgInt(FArgs, 1)};
      break;
    case pmtTestMultiSlotLength:
    case pmtTestMultiSlotMultiField:
      FSlot = TSlotReader{ArgText(FArgs, 0), NoSubIndex};
      FLength = ArgInt(FArgs, 1);
      break;
    default:
      FSlot = TSlotReader{ArgText(FArgs, 0), NoSubIndex};
      break;
  }
}

bool TPatternMatchNode::Equals(TPatternMatchTest Test, const IIEValue& Value,
                               const TNodeArgsArray& Args) const {
  if (Test != FTest || Args != FArgs) return false;
  if (!Value || !FValue) return !Value && !FValue;
  if (Value->DType() != FValue->DType()) return false;
  if (FValue->DType() == dtFuzzy) {
    // Fuzzy constants compare equal by overlap; a shared node needs the very same set.
    TIFuzzySet* A = FValue->FuzzyPtr();
    TIFuzzySet* B = Value->FuzzyPtr();
    return A == B || (A && B && A->Name() == B->Name() && A->SamePoints(*B));
  }
  return FValue->Equals(Value);
}

bool TPatternMatchNode::CallNode(const IReteToken& Token, TCallType) {
  if (Token->Tag() == taClear) {
    CallChildren(Token);
    return false;
  }
  return Test(Token, [this](const IReteToken& T) { CallChildren(T); });
}

namespace {

// An operand of a built-in equality read without the call: a binding reference as the context
// would resolve it, a number, atom or string as it stands; nil for anything else.
const TIEValue* PlainOperand(const TIEValue* A, TFact* Fact, const TIEToken* Token) {
  if (!A) return nullptr;
  if (auto* Info = static_cast<const TBindingInfo*>(A->BindingInfoPayload()))
    return TIEContext::PeekBinding(*Info, Fact, Token);
  switch (A->DType()) {
    case dtAtom:
    case dtString:
    case dtInteger:
    case dtFloat:
      return A;
    default:
      return nullptr;
  }
}

// A constraint with alternatives (?x&a|b|c) becomes a built-in or of built-in eq calls, each with
// two operands. Such a call is answered here, in the order the call would take: true, with Holds
// its outcome, when every equality it reaches can be read without calling; false when the value
// has another form, and the call then runs as usual.
bool AnswerAlternatives(const TIEValue& Value, TFact* Fact, const TIEToken* Token, bool& Holds) {
  auto* Or = static_cast<const TFunctionCall*>(Value.FunCallPayload());
  if (!Or || !Or->UserFunction() || Or->UserFunction()->LogicRole() != lrOr) return false;
  for (const IIEValue& Arg : Or->Arguments()) {
    auto* Eq = Arg ? static_cast<const TFunctionCall*>(Arg->FunCallPayload()) : nullptr;
    if (!Eq || !Eq->UserFunction() || Eq->UserFunction()->LogicRole() != lrEq ||
        Eq->Arguments().size() != 2)
      return false;
    const TIEValue* A = PlainOperand(Eq->Arguments()[0].Get(), Fact, Token);
    const TIEValue* B = A ? PlainOperand(Eq->Arguments()[1].Get(), Fact, Token) : nullptr;
    if (!B) return false;
    if (A->Equals(B)) {
      Holds = true;
      return true;
    }
  }
  Holds = false;
  return true;
}

}  // namespace

bool TPatternMatchNode::FunctionTest(const IReteToken& Token, TFact*) {
  // A removal must find what the addition stored, whatever the call says now.
  if (Token->Tag() == taRemove) return true;
  const bool Equal = FTest == pmtTestEqual || FTest == pmtTestMultiSlotEqual;
  bool Holds;
  if (FValue && AnswerAlternatives(*FValue, Token->FactPtr(), Token.Get(), Holds))
    return Equal == Holds;
  IIEValue R;
  {
    TContextScope Scope(FContext.get(), Token, Token->Fact());
    R = FValue->Resolve(FContext.get());
  }
  bool IsFalse = R && R->Equals(FCFalse);
  return Equal ? !IsFalse : IsFalse;
}

bool TPatternMatchNode::PassFuzzy(const IReteToken& Token, const TIEValue* SlotValue,
                                  const TIEValue& NodeValue, const TTokenSink& Sink) {
  bool SlotFuzzy = SlotValue && SlotValue->DType() == dtFuzzy;
  if (Token->Tag() == taRemove) {
    Sink(Token);
    return true;
  }
  TIFuzzySet* Set = SlotFuzzy ? SlotValue->FuzzyPtr() : NodeValue.FuzzyPtr();
  const TIEValue* Other = SlotFuzzy ? &NodeValue : SlotValue;
  float Degree = Set ? static_cast<float>(Set->FuzzyEquals(Other)) : 0.0f;
  if (Token->Strength() > Degree) {
    if (FRete && FRete->MinActivationStrength() > Degree) return true;  // too weak to go on
    IReteToken Weaker = NewRef<TIEToken>(*Token);
    Weaker->SetStrength(Degree);
    Sink(Weaker);
    return true;
  }
  Sink(Token);
  return true;
}

bool TPatternMatchNode::ExpandMultiField(const IReteToken& Token, TFact* Fact,
                                         const TTokenSink& Sink) {
  const TIEValue* V = FSlot.Read(Fact);
  if (!V || V->Equals(FCNil.Get()) || !V->ListPtr()) {
    Sink(Token);
    return false;
  }
  const TValueItems& Items = V->ListPtr()->Values();
  const int N = static_cast<int>(Items.size());
  const int S = FLength;
  int SlotIndex = FSlot.CachedIndex;
  for (int Count = 0; Count <= N - S; ++Count) {
    int L = N - S - Count;
    IValueVector List = NewRef<TValueVector>();
    List->Reserve(S + 1 + (N - S - L));
    for (int I = 0; I < S; ++I) List->Add(Items[I]);
    IValueVector Segment = NewRef<TValueVector>();
    for (int I = S; I < S + L; ++I) Segment->Add(Items[I]);
    List->Add(NewList(Segment));
    for (int I = S + L; I < N; ++I) List->Add(Items[I]);
    // Each segmentation is a partial match of its own: the copies keep the fact's ID and tell
    // themselves apart by the network's number of the split (the same split of the same fact
    // gets the same number each time it is made; the network makes every pattern node).
    IFact Copy = Fact->Clone();
    Copy->PutValueAt(SlotIndex, NewList(List));
    Copy->SetSegment(FRete->SplitSegment(Fact->Segment(), SlotIndex, S, L));
    IReteToken T = NewRef<TIEToken>(Token->Tag(), Copy);
    T->SetStrength(Token->Strength());
    Sink(T);
  }
  return true;
}

bool TPatternMatchNode::Evaluate(const IReteToken& Token, const TTokenSink& Sink) {
  return Test(Token, Sink);
}

namespace {

// The sink as a std::function, for the tests that hand it on.
inline const TTokenSink& AsTokenSink(const TTokenSink& Sink) { return Sink; }
template <class TSink>
TTokenSink AsTokenSink(const TSink& Sink) {
  return TTokenSink(Sink);
}

}  // namespace

template <class TSink>
bool TPatternMatchNode::Test(const IReteToken& Token, const TSink& Sink) {
  // A value that passed goes on as it is unless a fuzzy value takes part.
  auto Pass = [&](const TIEValue* SlotValue, const TIEValue& NodeValue) {
    if ((SlotValue && SlotValue->DType() == dtFuzzy) || NodeValue.DType() == dtFuzzy)
      return PassFuzzy(Token, SlotValue, NodeValue, AsTokenSink(Sink));
    Sink(Token);
    return true;
  };
  TFact* Fact = Token->FactPtr();
  if (!Fact) return false;
  switch (FTest) {
    case pmtTestClassType: {
      const std::string& Name = FValue->Text();
      for (TFactTemplate* T = Fact->TemplatePtr(); T; T = T->Parent().Get())
        if (T->TemplateName() == Name) {
          Sink(Token);
          return true;
        }
      return false;
    }
    case pmtTestMultiSlotLength: {
      const TIEValue* V = FSlot.Read(Fact);
      int Count = !V             ? -1
                  : V->ListPtr() ? V->ListPtr()->Count()
                                 : (V->Equals(FCNil.Get()) ? 0 : -1);
      if (Count != FLength) return false;
      Sink(Token);
      return true;
    }
    case pmtTestMultiSlotMultiField:
      return ExpandMultiField(Token, Fact, AsTokenSink(Sink));
    case pmtTestEqual:
    case pmtTestNotEqual:
    case pmtTestSlotValueEqual:
    case pmtTestSlotValueNotEqual:
    case pmtTestMultiSlotEqual:
    case pmtTestMultiSlotNotEqual:
      try {
        bool Equal = FTest == pmtTestEqual || FTest == pmtTestSlotValueEqual ||
                     FTest == pmtTestMultiSlotEqual;
        if (FIsCall && FTest != pmtTestSlotValueEqual && FTest != pmtTestSlotValueNotEqual) {
          if (FTest != pmtTestEqual && FTest != pmtTestNotEqual) {
            const TIEValue* Field = FSlot.Read(Fact);  // the field must exist
            if (!Field) return false;
          }
          if (!FunctionTest(Token, Fact)) return false;
          Sink(Token);
          return true;
        }
        if (FTest == pmtTestSlotValueEqual || FTest == pmtTestSlotValueNotEqual) {
          const TIEValue* V1 = FSlot.Read(Fact);
          const TIEValue* V2 = FOther.Read(Fact);
          if (!V1 || !V2) return false;
          if (V1->Equals(V2) != Equal) return false;
          return Pass(V1, *V2);
        }
        const TIEValue* V = FSlot.Read(Fact);
        if (!V) return false;
        if (V->Equals(FValue.Get()) != Equal) return false;
        return Pass(V, *FValue);
      } catch (EAbort&) {
        throw;
      } catch (Exception& E) {
        E.SetMessage(E.Message() + SPatternMatchError + GetToString());
        throw;
      }
    case pmtUnknown:
    case pmtFailTest:
    default:
      return false;
  }
}

void TPatternMatchNode::Replay(const TTokenSink& Sink) {
  std::vector<TPatternMatchNode*> Path;
  for (TReteNode* N = this; N;) {
    auto* P = dynamic_cast<TPatternMatchNode*>(N);
    if (!P) break;
    Path.push_back(P);
    N = P->InDegree() > 0 ? static_cast<TReteNode*>(P->InEdges()[0]->From()) : nullptr;
  }
  std::reverse(Path.begin(), Path.end());
  std::function<void(size_t, const IReteToken&)> Step = [&](size_t I, const IReteToken& T) {
    if (I == Path.size())
      Sink(T);
    else
      Path[I]->Evaluate(T, [&](const IReteToken& Next) { Step(I + 1, Next); });
  };
  TInferenceEngine* E = FRete ? FRete->Engine() : nullptr;
  if (!E) return;
  std::vector<IFact> Facts = E->FactList();
  for (const IFact& F : Facts) Step(0, NewRef<TIEToken>(taUpdate, F));
}

std::string TPatternMatchNode::GetToString() const {
  std::string R = TReteNode::GetToString();
  if (FValue) R += " Value: " + FValue->ToString();
  R += " Test: " + EnumName(FTest);
  if (!FArgs.empty()) {
    R += " Args: (";
    for (size_t I = 0; I < FArgs.size(); ++I) R += (I ? ", " : "") + NodeArgToString(FArgs[I]);
    R += ")";
  }
  return R;
}

// --- TTestNode ------------------------------------------------------------------------------

TTestNode::TTestNode(TReteNetwork* Network) : TReteNode(Network) {}
TTestNode::~TTestNode() = default;

void TTestNode::AddTest(std::unique_ptr<TIESlotTest> Test) {
  if (dynamic_cast<TIEPatternMatchTest*>(Test.get())) FHasCallTests = true;
  FTests.push_back(std::move(Test));
}

void TTestNode::AddTest(TSlotTestType Type, const std::string&, int SubIndex,
                        const IIEValue& Value) {
  auto T =
      std::make_unique<TIEPatternMatchTest>(nullptr, Type == sttNotEquals, IIEValue(), SubIndex);
  T->SetSlotValueNoCopy(Value);
  AddTest(std::move(T));
}

void TTestNode::DeleteTest(int Index) { FTests.erase(FTests.begin() + Index); }

bool TTestNode::Equals(const TTestNode* Node) const {
  if (!Node || typeid(*Node) != typeid(*this) || FHasCallTests || Node->FHasCallTests) return false;
  if (Node->FTests.size() != FTests.size()) return false;
  for (const auto& T : Node->FTests) {
    bool Found = false;
    for (const auto& Mine : FTests)
      if (Mine->Equals(T.get())) Found = true;
    if (!Found) return false;
  }
  return true;
}

TReteNode* TTestNode::LeftParent() const {
  for (TGGraphEdge* E : InEdges())
    if (static_cast<TReteEdge*>(E)->CallType() == ctLeft) return static_cast<TReteNode*>(E->From());
  return nullptr;
}

bool TTestNode::RunTests(TFact* Right, const IReteToken& Left, size_t First) {
  for (size_t I = First; I < FTests.size(); ++I)
    if (!FTests[I]->Matches(Right, Left, FContext.get())) return false;
  return true;
}

bool TTestNode::CallNode(const IReteToken& Token, TCallType CallType) {
  if (Token->Tag() == taClear) {
    CallChildren(Token);
    return false;
  }
  if (CallType != ctLeft) return false;
  // A test element takes a position of its own, so later patterns keep theirs; a removal goes on
  // untested to find what the addition left.
  if (Token->Tag() == taRemove) {
    CallChildren(TPassingRemoval(Token, NullFactOf(FRete), Token->Strength()).Token());
    return true;
  }
  if (!RunTests(nullptr, Token)) return false;
  CallChildren(NewRef<TIEToken>(Token, NullFactOf(FRete)));
  return true;
}

void TTestNode::Replay(const TTokenSink& Sink) {
  TReteNode* Parent = LeftParent();
  if (!Parent) return;
  Parent->Replay([&](const IReteToken& T) {
    if (RunTests(nullptr, T)) Sink(NewRef<TIEToken>(T, NullFactOf(FRete)));
  });
}

std::string TTestNode::GetToString() const {
  std::string R = TReteNode::GetToString() + " NumTests: " + std::to_string(FTests.size());
  for (const auto& T : FTests) R += " (" + T->GetToString() + ")";
  return R;
}

}  // namespace norvale

namespace norvale {

// --- TJoinNode ------------------------------------------------------------------------------

TJoinNode::TJoinNode(TReteNetwork* Network, bool Negated, bool Unique, bool PrefixJoin)
    : TTestNode(Network), FNegated(Negated), FUnique(Unique), FPrefix(PrefixJoin) {
  ClearMemory();
}

TJoinNode::~TJoinNode() {
  if (FRight && FRight.use_count() > 1) FRight->RemoveUser(FRightUser);
}

namespace {
void CheckBackChainPattern(const TIEPattern* Pattern) {
  if (Pattern && (!Pattern->FactTemplate() || !Pattern->FactTemplate()->IsBackwardChaining()))
    throw EIEException(SInvalidBackchainPattern);
}
}  // namespace

void TJoinNode::SetPattern(TIEPattern* Pattern, TRule* Rule) {
  if (Pattern == this->Pattern()) return;
  CheckBackChainPattern(Pattern);
  if (FAskers.empty())
    FAskers.push_back({Pattern, Rule});
  else
    FAskers.front() = {Pattern, Rule};
}

void TJoinNode::AddPatternUser(TIEPattern* Pattern, TRule* Rule) {
  CheckBackChainPattern(Pattern);
  FAskers.push_back({Pattern, Rule});
}

void TJoinNode::ForgetRule(const TRule* Rule) {
  std::erase_if(FAskers, [Rule](const TPatternUser& U) { return U.Rule == Rule; });
}

void TJoinNode::AddTest(TSlotTestType Type, int TokenIndex, const std::string& RightSlot,
                        const std::string& LeftSlot) {
  TTestNode::AddTest(std::make_unique<TIEJoinTest>(Type, TokenIndex, RightSlot, LeftSlot));
}

void TJoinNode::AddTest(TSlotTestType Type, int TokenIndex, const std::string& RightSlot,
                        int RightSubIndex, const std::string& LeftSlot, int LeftSubIndex) {
  if (RightSubIndex == NoSubIndex && LeftSubIndex == NoSubIndex)
    AddTest(Type, TokenIndex, RightSlot, LeftSlot);
  else
    TTestNode::AddTest(std::make_unique<TIEJoinTest>(Type, TokenIndex, RightSubIndex, RightSlot,
                                                     LeftSubIndex, LeftSlot));
}

void TJoinNode::PrepareShortCut(const TFactTemplate* RightTemplate,
                                const std::vector<const TFactTemplate*>& LeftTemplates) {
  auto MayBeFuzzy = [](const TFactTemplate* T, const std::string& Slot) {
    TFactSlot* S = T ? T->FindSlot(Slot) : nullptr;
    return !S || S->IsFuzzy();
  };
  auto Keyable = [&](const std::unique_ptr<TIESlotTest>& T) {
    auto* J = dynamic_cast<TIEJoinTest*>(T.get());
    // Fuzzy values compare by overlap, which no key can express.
    if (!J || J->SlotTestType() != sttEquals) return false;
    const int At = J->TokenIndex();
    const TFactTemplate* Left =
        At >= 0 && At < static_cast<int>(LeftTemplates.size()) ? LeftTemplates[At] : nullptr;
    return !MayBeFuzzy(RightTemplate, J->RightIndex()) && !MayBeFuzzy(Left, J->LeftIndex());
  };
  FKeyTests = 0;
  FRightKey = FLeftKey = TTokenKeySpec();
  if (!FPrefix) {
    // The keyed tests go first, whole-slot ones before fields, each kind in its own order; the
    // others keep theirs after them.
    std::vector<std::unique_ptr<TIESlotTest>> Keyed, Rest;
    for (int Pass = 0; Pass < 2; ++Pass)
      for (auto& T : FTests) {
        if (!T || Keyed.size() == static_cast<size_t>(MaxTokenKeyParts) || !Keyable(T)) continue;
        auto* J = static_cast<TIEJoinTest*>(T.get());
        if (J->JoinTestType() == (Pass == 0 ? tstSlot : tstMultiSlot))
          Keyed.push_back(std::move(T));
      }
    for (auto& T : FTests)
      if (T) Rest.push_back(std::move(T));
    for (auto& T : Keyed) {
      auto* J = static_cast<TIEJoinTest*>(T.get());
      const bool Whole = J->JoinTestType() == tstSlot;
      FRightKey.Parts.push_back({0, J->RightIndex(), Whole ? NoSubIndex : J->RightSubIndex()});
      FLeftKey.Parts.push_back(
          {J->TokenIndex(), J->LeftIndex(), Whole ? NoSubIndex : J->LeftSubIndex()});
    }
    FKeyTests = Keyed.size();
    FTests = std::move(Keyed);
    for (auto& T : Rest) FTests.push_back(std::move(T));
  }
  FLeft.reset();
  FRight.reset();
  ClearMemory();
}

void TJoinNode::ClearMemory() {
  if (FLeft && FRight) {
    FLeft->Clear();
    FRight->Clear();
    return;
  }
  if (FRight && FRight.use_count() > 1) FRight->RemoveUser(FRightUser);
  FRightUser = 1;
  // A partial match arrives once and leaves as the very token the join stored, as a rule: the left
  // memory finds it through the token, and keeps an identity index only once another token asks
  // for a removal. A join made while a propagation runs (a rule compiled by a function a test
  // calls) may be handed a partial match twice, by the propagation and by the replay that brings
  // it up to date: its memory checks every addition. The upper level of an existential element
  // looks its partial matches up by the right token's parent.
  const bool IdentityOnDemand = !FPrefix && !(FRete && FRete->Busy());
  if (FKeyTests > 0) {
    // Partial matches come and go far more often than facts, as a rule: the left memory keeps
    // its key index only when the right input looks it up often enough.
    FLeft = std::make_unique<TTokenMemory>(tkkSlot, FLeftKey, true, IdentityOnDemand);
    FRight = std::make_shared<TTokenMemory>(tkkSlot, FRightKey);
  } else if (FPrefix) {
    FLeft = std::make_unique<TTokenMemory>();
    FRight = std::make_shared<TTokenMemory>(tkkPrefix);
  } else {
    FLeft = std::make_unique<TTokenMemory>(tkkNone, TTokenKeySpec(), false, IdentityOnDemand);
    FRight = std::make_shared<TTokenMemory>();
  }
}

namespace {

bool SameKeySpec(const TTokenKeySpec& A, const TTokenKeySpec& B) {
  if (A.Parts.size() != B.Parts.size()) return false;
  for (size_t I = 0; I < A.Parts.size(); ++I)
    if (A.Parts[I].FactIndex != B.Parts[I].FactIndex ||
        A.Parts[I].SlotName != B.Parts[I].SlotName || A.Parts[I].SubIndex != B.Parts[I].SubIndex)
      return false;
  return true;
}

}  // namespace

bool TJoinNode::ShareRightMemory() {
  if (FPrefix || !FRight || !FRight->Empty() || FRight.use_count() > 1) return false;
  TReteNode* Feeder = nullptr;
  for (TGGraphEdge* E : InEdges())
    if (static_cast<TReteEdge*>(E)->CallType() == ctRight)
      Feeder = static_cast<TReteNode*>(E->From());
  if (!Feeder) return false;
  for (TGGraphEdge* E : Feeder->OutEdges()) {
    auto* J = dynamic_cast<TJoinNode*>(E->To());
    if (!J || J == this || J->FPrefix || static_cast<TReteEdge*>(E)->CallType() != ctRight)
      continue;
    const std::shared_ptr<TTokenMemory>& M = J->FRight;
    if (!M || !M->Empty() || M->KeyKind() != FRight->KeyKind() ||
        !SameKeySpec(M->KeySpec(), FRight->KeySpec()))
      continue;
    if (const TTokenMemory::TUsers User = M->AddUser()) {
      FRight = M;
      FRightUser = User;
      return true;
    }
  }
  return false;
}

bool TJoinNode::Equals(const TTestNode* Node) const {
  auto* J = dynamic_cast<const TJoinNode*>(Node);
  if (!J || J->FNegated || FNegated || J->FUnique != FUnique || J->FPrefix != FPrefix) return false;
  return TTestNode::Equals(Node);
}

IReteToken TJoinNode::Extend(const IReteToken& Left, const IFact& Fact, float Strength,
                             TTokenAction Tag, bool Keep) {
  IReteToken T = NewRef<TIEToken>(Left, Fact);
  if (Strength < T->Strength()) T->SetStrength(Strength);
  if (T->Tag() != Tag) T->SetTag(Tag);
  if (Keep) Left->AddExtension(*T);
  return T;
}

namespace {

// The unkeyed tests of a join prepared for one partial match, to be tried against the facts of
// the right memory in turn.
class TPreparedScan {
 public:
  TPreparedScan() noexcept {}

  // False when a test cannot be prepared, or there are more than the scan holds.
  bool Prepare(const std::vector<std::unique_ptr<TIESlotTest>>& Tests, size_t First,
               const TIEToken& Left) {
    if (Tests.size() - First > Capacity) return false;
    for (size_t I = First; I < Tests.size(); ++I)
      if (!Tests[I]->PrepareScan(Left, *new (&FTests[FCount++]) TScanTest)) return false;
    return true;
  }
  // What the tests' Matches would answer for Right and the prepared partial match.
  __attribute__((always_inline)) bool Run(TFact* Right, const IReteToken& Left,
                                          TIEContext* Context) const {
    for (size_t I = 0; I < FCount; ++I)
      if (!RunOne(FTests[I], Right, Left, Context)) return false;
    return true;
  }

 private:
  __attribute__((always_inline)) static bool RunOne(const TScanTest& S, TFact* Right,
                                                    const IReteToken& Left, TIEContext* Context) {
    switch (S.Kind) {
      case TScanTest::skConstant:
        return S.Expect;
      case TScanTest::skSlots: {
        const TIEValue* B = S.Reader->Read(Right);
        return B && S.Fixed[0]->Equals(B) == S.Expect;
      }
      case TScanTest::skSlotInteger: {
        const TIEValue* V = SlotOf(S, Right, Left);
        if (V && V->DType() == dtInteger) {
          const int64_t Slot = V->AsInteger(), Other = S.Integer;
          return TIEUserFunction::Compare(static_cast<TNumberComparison>(S.Compare),
                                          S.Fact == 0 ? Slot : Other,
                                          S.Fact == 0 ? Other : Slot) == S.Expect;
        }
        return RunNumbers(S, Right, Left, Context);
      }
      case TScanTest::skNumbers:
        return RunNumbers(S, Right, Left, Context);
    }
    return false;
  }

 public:
  // For a scan of a single integer comparison with a whole slot, the comparison that answers the
  // test for a fact whose slot holds an integer, with the operands in the order "slot, integer"
  // and an expected failure turned into the opposite comparison; ncNone for a scan of another
  // shape.
  TNumberComparison SlotIntegerComparison() const noexcept {
    if (FCount != 1 || FTests[0].Kind != TScanTest::skSlotInteger) return ncNone;
    const TScanTest& S = FTests[0];
    auto C = static_cast<TNumberComparison>(S.Compare);
    if (S.Fact != 0) C = Mirrored(C);
    return S.Expect ? C : Opposite(C);
  }
  // The single test's answer for Right, comparing by Op (from SlotIntegerComparison).
  template <TNumberComparison Op>
  __attribute__((always_inline)) bool RunSlotInteger(TFact* Right, const IReteToken& Left,
                                                     TIEContext* Context) const {
    const TScanTest& S = FTests[0];
    const TIEValue* V = SlotOf(S, Right, Left);
    if (V && V->DType() == dtInteger) [[likely]]
      return TIEUserFunction::Compare<int64_t>(Op, V->AsInteger(), S.Integer);
    return RunNumbers(S, Right, Left, Context);
  }
  // For the scan of a single integer comparison: the binding that reads the slot, and the integer.
  const TBindingInfo& SlotBinding() const noexcept { return *FTests[0].Binding[FTests[0].Fact]; }
  int64_t SlotInteger() const noexcept { return FTests[0].Integer; }

 private:
  static TNumberComparison Mirrored(TNumberComparison C) noexcept {
    switch (C) {
      case ncGreater:
        return ncLess;
      case ncGreaterOrEqual:
        return ncLessOrEqual;
      case ncLess:
        return ncGreater;
      case ncLessOrEqual:
        return ncGreaterOrEqual;
      default:
        return C;
    }
  }
  static TNumberComparison Opposite(TNumberComparison C) noexcept {
    switch (C) {
      case ncEqual:
        return ncNotEqual;
      case ncNotEqual:
        return ncEqual;
      case ncGreater:
        return ncLessOrEqual;
      case ncGreaterOrEqual:
        return ncLess;
      case ncLess:
        return ncGreaterOrEqual;
      case ncLessOrEqual:
        return ncGreater;
      default:
        return ncNone;
    }
  }

  // The slot of Right that an skSlotInteger test compares.
  __attribute__((always_inline)) static const TIEValue* SlotOf(const TScanTest& S, TFact* Right,
                                                               const IReteToken& Left) {
    const TBindingInfo& Info = *S.Binding[S.Fact];
    int Position;
    if (!Right || !Info.CachedSlot(Right->TemplatePtr(), Position) || Position < 0)
      return TIEContext::PeekBinding(Info, Right, Left.Get());
    return Right->ValueAt(Position).Get();
  }

  static bool RunNumbers(const TScanTest& S, TFact* Right, const IReteToken& Left,
                         TIEContext* Context) {
    const TIEValue* A =
        S.Fixed[0] ? S.Fixed[0] : TIEContext::PeekBinding(*S.Binding[0], Right, Left.Get());
    const TIEValue* B = !A           ? nullptr
                        : S.Fixed[1] ? S.Fixed[1]
                                     : TIEContext::PeekBinding(*S.Binding[1], Right, Left.Get());
    bool Holds;
    if (B && S.Function->CompareNumbers(*A, *B, Holds)) return Holds == S.Expect;
    return S.Test->Matches(Right, Left, Context);
  }

  static constexpr size_t Capacity = 4;
  size_t FCount = 0;
  // Filled by Prepare, up to FCount; left unmade until then.
  union {
    TScanTest FTests[Capacity];
  };
};

// The walk of a counting scan whose single test is an integer comparison with a slot: the
// comparison is chosen once, before the walk, rather than for every fact. Kept out of line, so
// that the scans of other shapes stay small.
template <class F>
[[gnu::noinline]] void WalkSlotIntegers(const TPreparedScan& Scan, TNumberComparison Op,
                                        TTokenMemory& Right, const TTokenKey* Key,
                                        TTokenMemory::TUsers User, const IReteToken& Left,
                                        TIEContext* Context, F& Visit) {
  // Without a key the walk goes over the whole memory, which keeps the slot values it read for
  // the next scan.
  const TBindingInfo& Info = Scan.SlotBinding();
  int Position = -1;
  const void* Template = Info.CachedTemplate();
  const bool Column = !Key && Template && Info.CachedSlot(Template, Position) && Position >= 0;
  auto Walk = [&]<TNumberComparison C>() __attribute__((always_inline)) {
    auto Step = [&](TIEToken & R) __attribute__((always_inline))->bool {
      return !Scan.template RunSlotInteger<C>(R.FactPtr(), Left, Context) || Visit(R);
    };
    if (Column)
      Right.ForEachSlotInteger(
          Template, Position, User,
          [&](int64_t Value, TIEToken & R) __attribute__((always_inline)) {
            if (TIEUserFunction::Compare<int64_t>(C, Value, Scan.SlotInteger())) Visit(R);
          },
          Step);
    else if (Key)
      Right.ForEachWithKey<false>(*Key, Step, User);
    else
      Right.ForEach<false>(Step, User);
  };
  switch (Op) {
    case ncEqual:
      Walk.template operator()<ncEqual>();
      break;
    case ncNotEqual:
      Walk.template operator()<ncNotEqual>();
      break;
    case ncGreater:
      Walk.template operator()<ncGreater>();
      break;
    case ncGreaterOrEqual:
      Walk.template operator()<ncGreaterOrEqual>();
      break;
    case ncLess:
      Walk.template operator()<ncLess>();
      break;
    case ncLessOrEqual:
      Walk.template operator()<ncLessOrEqual>();
      break;
    default:
      break;
  }
}

}  // namespace

// The stored left tokens that may pair with a right token, and the test of each pair.
template <class F>
void TJoinNode::ForLeftPartners(const TIEToken& Right, const TTokenKey& Key, F&& Visit) {
  TFact* Fact = Right.FactPtr();
  if (FPrefix) {
    // The upper level of an existential element: only the partial match the right token extends.
    if (TIEToken* L = Right.Parent() ? FLeft->Find(*Right.Parent()) : nullptr) Visit(IReteToken(L));
    return;
  }
  // The memory hands over its own reference, so a candidate costs no count of its own.
  auto Try = [&](const IReteToken& L) {
    if (RunTests(Fact, L, FKeyTests)) Visit(L);
  };
  if (FKeyTests > 0) {
    FLeft->ForEachWithKey(Key, Try);
  } else {
    FLeft->ForEach(Try);
  }
}

template <bool Counting, class F>
void TJoinNode::ForRightPartners(const TIEToken& Left, const TTokenKey& Key, F&& Visit) {
  if (FPrefix) {
    FRight->ForEachWithPrefix(Left, [&](TIEToken& R) { return Visit(R); });
    return;
  }
  IReteToken LeftRef(const_cast<TIEToken*>(&Left));
  // The partial match stays the same for the whole scan: what the tests read of it is read once.
  TPreparedScan Scan;
  const bool Prepared = Scan.Prepare(FTests, FKeyTests, Left);
  auto Try = [&](TIEToken & R) __attribute__((always_inline))->bool {
    if (Prepared ? !Scan.Run(R.FactPtr(), LeftRef, FContext.get())
                 : !RunTests(R.FactPtr(), LeftRef, FKeyTests))
      return true;
    return Visit(R);
  };
  // Prepared tests are pure: with a visit that only counts, nothing in the walk changes the memory.
  if (Counting && Prepared) {
    if (const TNumberComparison Op = Scan.SlotIntegerComparison(); Op != ncNone)
      WalkSlotIntegers(Scan, Op, *FRight, FKeyTests > 0 ? &Key : nullptr, FRightUser, LeftRef,
                       FContext.get(), Visit);
    else if (FKeyTests > 0)
      FRight->ForEachWithKey<false>(Key, Try, FRightUser);
    else
      FRight->ForEach<false>(Try, FRightUser);
  } else if (FKeyTests > 0) {
    FRight->ForEachWithKey(Key, Try, FRightUser);
  } else {
    FRight->ForEach(Try, FRightUser);
  }
}

void TJoinNode::RightActivation(const IReteToken& R, const TTokenKey& Key, bool Added) {
  if (!FNegated) {
    ForLeftPartners(*R, Key, [&](const IReteToken& LeftRef) {
      if (Added) {
        CallChildren(Extend(LeftRef, R->Fact(), R->Strength(), R->Tag(), true));
        return;
      }
      // The extension by the fact goes down as its own removal when it is among the newest of
      // the partial match's list. None in the whole list: nothing below holds it.
      bool Whole = false;
      if (TIEToken* X = LeftRef->TakeExtensionBy(R->FactPtr(), 8, Whole)) {
        PassRemovalOf(*X);
      } else if (!Whole) {
        CallChildren(TPassingRemoval(LeftRef, R->Fact(), R->Strength()).Token());
      }
    });
    return;
  }
  const IFact& Null = NullFactOf(FRete);
  ForLeftPartners(*R, Key, [&](const IReteToken& LeftRef) {
    TIEToken& L = *LeftRef;
    if (Added) {
      // A new blocking fact: withdraw what the partial match produced while it was free, the very
      // tokens its list holds (none when nothing below holds them any more).
      if (L.NegatedCount() == 0)
        while (TIEToken* X = L.TakeFirstExtension()) PassRemovalOf(*X);
      L.SetNegatedCount(L.NegatedCount() + 1);
    } else if (L.NegatedCount() > 0) {
      L.SetNegatedCount(L.NegatedCount() - 1);
      if (L.NegatedCount() == 0)
        CallChildren(Extend(LeftRef, Null, R->Strength(), taAdd, true));  // free again
    }
  });
}

void TJoinNode::LeftActivation(const IReteToken& T, const TTokenKey& Key, TIEToken* Stored,
                               const TTokenSink* Sink, bool Counting) {
  auto Pass = [&](const IReteToken& Token) {
    if (Sink)
      (*Sink)(Token);
    else
      CallChildren(Token);
  };
  // What the join passes on extends the stored token, so that every extension of one partial
  // match has the same parent: the memories below tell them by it without loading them.
  const IReteToken Base(Stored ? Stored : T.Get());
  const bool Keep = Stored != nullptr;
  if (!FNegated) {
    ForRightPartners(*T, Key, [&](TIEToken& R) -> bool {
      Pass(Extend(Base, R.Fact(), R.Strength(), T->Tag(), Keep));
      if (Counting) ++FMatchCount;
      return !FUnique;
    });
    return;
  }
  int Blocking = 0;
  ForRightPartners<true>(*T, Key, [&](TIEToken&) -> bool {
    ++Blocking;
    return true;
  });
  if (Stored) Stored->SetNegatedCount(Blocking);
  if (Blocking == 0) {
    Pass(Extend(Base, NullFactOf(FRete), T->Strength(), T->Tag(), Keep));
    if (Counting) ++FMatchCount;
  }
}

void TJoinNode::Withdraw(TIEToken& Stored) {
  // A negated join passed on nothing from a blocked partial match.
  if (FNegated) {
    if (Stored.NegatedCount() > 0) return;
    ++FMatchCount;
  }
  // Each extension in turn, oldest first: the order the partners were met in when they were
  // passed on.
  while (TIEToken* X = Stored.TakeFirstExtension()) PassRemovalOf(*X);
}

void TJoinNode::PassRemovalOf(TIEToken& Extension) {
  // Held here while the children let go of it.
  const IReteToken Held(&Extension);
  TIEToken::TRemoving Removing(Extension);
  CallChildren(Held);
}

bool TJoinNode::CallNode(const IReteToken& Token, TCallType CallType) {
  FMatchCount = 0;
  if (Token->Tag() == taClear) {
    ClearMemory();
    CallChildren(Token);
    return false;
  }
  const bool Added = Token->Tag() != taRemove;
  // A token's key in its own memory is the key of its partners in the other (empty for a memory
  // without key).
  switch (CallType) {
    case ctRight: {
      // A right token is never changed once made: the memory keeps the very token. Without a
      // partial match in the left memory there is no partner to meet.
      TTokenKey Key;
      if (FLeft->Empty()) {
        if (Added)
          FRight->Arrive(Token, FRightUser);
        else
          FRight->Remove(*Token, FRightUser);
      } else if (Added) {
        if (FRight->Arrive(Token, FRightUser, Key, FLeft.get())) RightActivation(Token, Key, true);
      } else {
        // The key comes from the stored token's group, which the pin keeps for the activation.
        TTokenMemory::TPin Hold(*FRight);
        // The stored token stands for the removal: the extensions made from it hold its very
        // fact, where a multifield split arrives as a new copy of the fact.
        if (IReteToken Old = FRight->Remove(*Token, FRightUser, Key, Hold))
          RightActivation(Old, Key, false);
      }
      break;
    }
    case ctLeft:
      if (Added) {
        // Read straight into place: the key is not copied on its way.
        const TTokenKey Key = FLeft->ReadKey(*Token);
        FLeft->Prefetch(*Token, Key);
        FRight->PrefetchKey(Key);
        // A join keeps the extensions it passes on with the stored token, and a negated join
        // counts its blockers in it: the join keeps the very token unless another join took it
        // already, and then a copy of its own. The copy is listed with the original's parent, so
        // that withdrawing the parent reaches it also once the original has gone.
        const bool Copy = Token->ExtensionsTaken();
        IReteToken Stored = Copy ? NewRef<TIEToken>(*Token) : Token;
        if (FLeft->Add(Stored, Key)) {
          if (Copy) Token->AddCopyToList(*Stored);
          Stored->TakeExtensions();
          LeftActivation(Token, Key, Stored.Get(), nullptr, true);
          if (!FAskers.empty()) AskForBackChain(Token);
        }
      } else {
        Token->PrefetchRemoval();
        if (IReteToken Old = FLeft->Remove(*Token)) Withdraw(*Old);
      }
      break;
    default:
      throw EIEException(Format(SInvalidCallType, {EnumName(CallType)}));
  }
  return true;
}

void TJoinNode::AskForBackChain(const IReteToken& Token) {
  // A negated element wants no fact, so it never asks for one; nor does a goal pattern.
  TIEPattern* P = Pattern();
  if (!P || FNegated || FMatchCount != 0 || P->Name().rfind(SBackChainPrefix, 0) == 0) return;
  TInferenceEngine* E = FRete ? FRete->Engine() : nullptr;
  if (E) E->AskForGoal(*this, *P, Rule(), *Token);
}

void TJoinNode::Replay(const TTokenSink& Sink) {
  // What the join passed on so far: every stored partial match with its partners.
  FLeft->ForEach([&](TIEToken& L) {
    IReteToken T(&L);
    if (FNegated) {
      if (L.NegatedCount() == 0) Sink(Extend(T, NullFactOf(FRete), L.Strength(), taUpdate, true));
    } else {
      IReteToken Update = NewRef<TIEToken>(L);
      Update->SetTag(taUpdate);
      LeftActivation(Update, FLeft->ReadKey(*Update), &L, &Sink, false);
    }
  });
}

std::string TJoinNode::GetToString() const {
  std::string R = TTestNode::GetToString();
  if (FNegated) R += " *NEGATED*";
  if (FLeft) R += " Left Memory: " + FLeft->GetToFactsString();
  if (FRight) R += " Right Memory: " + FRight->GetToFactsString();
  return R;
}

// --- TPatternMatchTerminalNode --------------------------------------------------------------

TPatternMatchTerminalNode::TPatternMatchTerminalNode(TReteNetwork* Network, TRule* Rule)
    : TReteNode(Network), FRule(Rule) {}

TPatternMatchTerminalNode::~TPatternMatchTerminalNode() { FastClear(); }

TActivation* TPatternMatchTerminalNode::GetActivation(int Index) const {
  if (Index < 0 || Index >= GetActivationCount()) RaiseListIndexError(Index);
  TActivation* A = FFirst;
  while (Index-- > 0) A = A->FNodeNext;
  return A;
}

int TPatternMatchTerminalNode::IndexOf(const TActivation* Activation) const {
  int I = 0;
  for (TActivation* A = FFirst; A; A = A->FNodeNext, ++I)
    if (A == Activation) return I;
  return -1;
}

bool TPatternMatchTerminalNode::CallNode(const IReteToken& Token, TCallType) {
  switch (Token->Tag()) {
    case taClear:
      StandDown();
      break;
    case taRemove:
      StandDown(*Token);
      break;
    default:
      AddActivation(Token);
      break;
  }
  return true;
}

TActivation* TPatternMatchTerminalNode::AddActivation(const IReteToken& Token) {
  if (!FRule->Enabled()) return nullptr;
  if (Token->Tag() == taAdd && FRule->OneShot() && FRule->Fired()) return nullptr;
  if (Token->Tag() == taUpdate && FInitialized) return nullptr;
  TActivation* A = NewObject<TActivation>(FRule, Token->Strength(), this, Token);
  A->FMatchHash = PartialMatchHash(*Token);
  A->FMatchParent = Token->Parent().Get();
  A->FMatchHasFact = Token->FactPtr() != nullptr;
  if (FIndexed) {
    try {
      FByMatch.Insert(A->FMatchHash, A);
    } catch (...) {
      A->FNode = nullptr;
      Free(A);
      throw;
    }
  }
  // The removal of a partial match usually comes as the very token that brought it.
  if (!Token->FHolder) Token->FHolder = A->HolderMark();
  A->FNodePrev = FLast;
  (FLast ? FLast->FNodeNext : FFirst) = A;
  FLast = A;
  ++FActivationCount;
  if (FRete) FRete->Activate(A);
  return A;
}

void TPatternMatchTerminalNode::Unlist(TActivation* A, size_t Slot) {
  (A->FNodePrev ? A->FNodePrev->FNodeNext : FFirst) = A->FNodeNext;
  (A->FNodeNext ? A->FNodeNext->FNodePrev : FLast) = A->FNodePrev;
  A->FNodePrev = A->FNodeNext = nullptr;
  --FActivationCount;
  if (Slot != THashIndex<TActivation>::NoSlot)
    FByMatch.EraseAt(Slot);
  else if (FIndexed)
    FByMatch.Erase(A->FMatchHash, A);
  A->ReleaseHolder();
  A->FNode = nullptr;
  if (!FFirst) {
    FByMatch.Clear();
    FIndexed = false;
  }
}

TActivation* TPatternMatchTerminalNode::OwnActivation(const TIEToken& Token) const noexcept {
  const auto Holder = reinterpret_cast<uintptr_t>(Token.FHolder);
  if (!(Holder & 1)) return nullptr;
  auto* A = reinterpret_cast<TActivation*>(Holder - 1);
  return A->FNode == this ? A : nullptr;
}

// In list order, as the activations came.
void TPatternMatchTerminalNode::BuildIndex() {
  THashIndex<TActivation> Index;
  for (TActivation* A = FFirst; A; A = A->FNodeNext) Index.Insert(A->FMatchHash, A);
  FByMatch = std::move(Index);
  FIndexed = true;
}

void TPatternMatchTerminalNode::StandDown() {
  while (FLast) Deactivate(FLast);
}

void TPatternMatchTerminalNode::StandDown(const TIEToken& Token) {
  if (!FIndexed) {
    if (TActivation* A = OwnActivation(Token)) {
      Deactivate(A, THashIndex<TActivation>::NoSlot);
      return;
    }
    if (!FFirst) return;
    BuildIndex();
  }
  const size_t Slot = FByMatch.FindSlot(PartialMatchHash(Token), [&](const TActivation* A) {
    return SameExtension(A->FMatchParent, A->FMatchHasFact, Token) ||
           (A->Token() && SamePartialMatch(*A->Token(), Token));
  });
  if (Slot != THashIndex<TActivation>::NoSlot) Deactivate(FByMatch.ItemAt(Slot), Slot);
}

void TPatternMatchTerminalNode::Deactivate(int Index) { Deactivate(GetActivation(Index)); }

void TPatternMatchTerminalNode::Deactivate(TActivation* Activation) {
  Deactivate(Activation, THashIndex<TActivation>::NoSlot);
}

void TPatternMatchTerminalNode::Deactivate(TActivation* Activation, size_t Slot) {
  if (!Activation || Activation->FNode != this) return;
  Unlist(Activation, Slot);
  if (FRete) FRete->Deactivate(Activation);
}

void TPatternMatchTerminalNode::Forget(TActivation* Activation) {
  if (Activation->FNode == this) Unlist(Activation);
}

void TPatternMatchTerminalNode::RuleFired(TActivation* Activation) {
  Forget(Activation);
  if (FRete) FRete->RuleFired(Activation);
}

void TPatternMatchTerminalNode::FastClear() {
  for (TActivation* A = FFirst; A;) {
    TActivation* Next = A->FNodeNext;
    A->ReleaseHolder();
    A->FNode = nullptr;
    A->FNodePrev = A->FNodeNext = nullptr;
    A = Next;
  }
  FFirst = FLast = nullptr;
  FActivationCount = 0;
  FByMatch.Clear();
  FIndexed = false;
}

std::string TPatternMatchTerminalNode::GetToString() const {
  return TReteNode::GetToString() + " Rule: " + (FRule ? FRule->RuleName() : std::string());
}

}  // namespace norvale
