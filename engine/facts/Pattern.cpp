/*
 * Implements the tests a pattern runs on a fact's slots, and the pattern that holds them. Each
 * slot test's Matches puts the left token and right fact into the context and calls PerformTest. A
 * match test compares one slot value, often a numeric comparison call, and answers such
 * comparisons without the context where it can. A join test compares a slot of a fact already in
 * the token with a slot of the new fact, through readers that cache slot positions per template.
 * TIEPattern keeps its tests per slot in sorted-name order, counts them, and reports each change
 * to its owner and OnChange unless a BeginUpdate/EndUpdate pair is open. FixTests turns "|"
 * alternatives into a binding test plus one "or" call.
 */
#include "engine/facts/Pattern.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/ValueVector.h"
#include "engine/functions/FunctionCall.h"
#include "engine/language/IEPrinter.h"
#include "engine/rete/IEContext.h"

namespace norvale {

// --- TIESlotTest ----------------------------------------------------------------------------

void TIESlotTest::Assign(TPersistent* Source) {
  // Any slot-test source gives only its test type; other sources go to the base Assign. Derived
  // Assign methods copy their own fields and fall back to this one.
  if (auto* T = dynamic_cast<TIESlotTest*>(Source)) {
    FSlotTestType = T->FSlotTestType;
    return;
  }
  TPersistent::Assign(Source);
}

// Only sttEquals prints "="; every other test type prints "<>".
std::string TIESlotTest::GetToString() const { return FSlotTestType == sttEquals ? "=" : "<>"; }

bool TIESlotTest::Matches(TFact* Right, const IReteToken& Left, TIEContext* Context) {
  // Without a context the test runs on nil, so it cannot see the token or the fact.
  if (!Context) return PerformTest(nullptr);
  // The guard clears the token and fact when Matches leaves, even when PerformTest throws, so the
  // context never keeps a pair past its test.
  struct TScope {
    TIEContext* C;
    ~TScope() {
      C->SetToken(nullptr);
      C->SetFact(nullptr);
    }
  } Scope{Context};
  Context->SetToken(Left);
  Context->SetFact(IFact(Right));
  return PerformTest(Context);
}

// The base cannot prepare a scan; false makes the join call Matches for each pair.
bool TIESlotTest::PrepareScan(const TIEToken&, TScanTest&) { return false; }

bool TIESlotTest::Equals(const TIESlotTest* Test) const {
  // Comparing typeid keeps a match test and a join test apart, so derived Equals methods may
  // static_cast once this has passed.
  return Test && typeid(*Test) == typeid(*this) && Test->FSlotTestType == FSlotTestType;
}

// --- TIEPatternMatchTest --------------------------------------------------------------------

TIEPatternMatchTest::TIEPatternMatchTest(TIEPattern* Pattern, bool Negated, const IIEValue& Value,
                                         int SubIndex, bool Conjunction)
    : FPattern(Pattern), FMultiSlotSubIndex(SubIndex), FConjunction(Conjunction) {
  // Negated tests are stored as sttNotEquals and printed as "<>".
  FSlotTestType = Negated ? sttNotEquals : sttEquals;
  // The test holds its own clone of the value, or nil.
  FSlotValue = Value ? Value->Clone() : IIEValue();
}

void TIEPatternMatchTest::SetSlotValue(const IIEValue& Value) {
  // SetSlotValue clones; SetSlotValueNoCopy keeps the reference it is given.
  SetSlotValueNoCopy(Value ? Value->Clone() : IIEValue());
}

void TIEPatternMatchTest::SetSlotValueNoCopy(const IIEValue& Value) {
  // References are compared, not contents: an equal but distinct value still counts as a change
  // and is reported.
  if (Value == FSlotValue) return;
  FSlotValue = Value;
  // A test without a pattern, such as one from CloneTest before AddTest, tells nobody.
  if (FPattern) FPattern->TestChange(this);
}

void TIEPatternMatchTest::SetMultiSlotSubIndex(int Value) {
  if (Value == FMultiSlotSubIndex) return;
  FMultiSlotSubIndex = Value;
  if (FPattern) FPattern->TestChange(this);
}

void TIEPatternMatchTest::SetConjunction(bool Value) {
  if (Value == FConjunction) return;
  FConjunction = Value;
  // A conjunction change goes through its own notice so the pattern can adjust its count of
  // non-conjunction tests.
  if (FPattern) FPattern->TestConjunctionChange(this);
}

void TIEPatternMatchTest::Assign(TPersistent* Source) {
  if (auto* T = dynamic_cast<TIEPatternMatchTest*>(Source)) {
    FSlotTestType = T->FSlotTestType;
    // The copy gets its own clone of the value, so the two tests share no value.
    FSlotValue = T->FSlotValue ? T->FSlotValue->Clone() : IIEValue();
    FMultiSlotSubIndex = T->FMultiSlotSubIndex;
    FConjunction = T->FConjunction;
    return;
  }
  TIESlotTest::Assign(Source);
}

std::unique_ptr<TIESlotTest> TIEPatternMatchTest::CloneTest() const {
  // The copy starts without a pattern; AddTest attaches it.
  auto R = std::make_unique<TIEPatternMatchTest>(nullptr);
  R->Assign(const_cast<TIEPatternMatchTest*>(this));
  return R;
}

bool TIEPatternMatchTest::Equals(const TIESlotTest* Test) const {
  if (!TIESlotTest::Equals(Test)) return false;
  // The base check matched typeid, so this cast holds.
  auto* T = static_cast<const TIEPatternMatchTest*>(Test);
  return T->FMultiSlotSubIndex == FMultiSlotSubIndex && T->FConjunction == FConjunction &&
         (FSlotValue == T->FSlotValue || (FSlotValue && FSlotValue->Equals(T->FSlotValue)));
}

bool TIEPatternMatchTest::Equals(bool IsEquals, bool Conjunction, const IIEValue& Value,
                                 int SubIndex) const {
  // Compares against loose parts instead of another test; IsEquals true stands for sttEquals.
  return (FSlotTestType == sttEquals) == IsEquals && FConjunction == Conjunction &&
         FMultiSlotSubIndex == SubIndex &&
         (FSlotValue == Value || (FSlotValue && FSlotValue->Equals(Value)));
}

bool TIEPatternMatchTest::Equals(bool IsEquals, int SubIndex, const IIEValue& Value) const {
  return (FSlotTestType == sttEquals) == IsEquals && FMultiSlotSubIndex == SubIndex &&
         (FSlotValue == Value || (FSlotValue && FSlotValue->Equals(Value)));
}

namespace {

// The call of Value when it is a built-in numeric comparison on two arguments that has run once
// (which binds its function); nil otherwise.
inline const TFunctionCall* ComparisonCall(const TIEValue& Value) {
  // A value that carries no function call gives nil and ends the check.
  auto* Call = static_cast<const TFunctionCall*>(Value.FunCallPayload());
  if (!Call) return nullptr;
  const std::vector<IIEValue>& Args = Call->Arguments();
  const TIEUserFunction* Function = Call->UserFunction().Get();
  // Exactly two non-nil arguments and a bound user function that is a number comparison are
  // required; any other call is evaluated the usual way.
  if (Args.size() != 2 || !Function || Function->NumberComparison() == ncNone || !Args[0] ||
      !Args[1])
    return nullptr;
  return Call;
}

// An argument read without a context: a binding reference from Right and Left, a number as it
// stands; nil for anything else (a call among them), which needs the context.
inline const TIEValue* PeekArgument(const TIEValue& Argument, TFact* Right, const TIEToken* Left) {
  // A binding is peeked from Right and Left without evaluating anything; the peek may itself give
  // nil.
  if (auto* Info = static_cast<const TBindingInfo*>(Argument.BindingInfoPayload()))
    return TIEContext::PeekBinding(*Info, Right, Left);
  // Integer and float constants stand as they are; every other value type gives nil.
  if (Argument.DType() == dtInteger || Argument.DType() == dtFloat) return &Argument;
  return nullptr;
}

}  // namespace

bool TIEPatternMatchTest::Matches(TFact* Right, const Ref<TIEToken>& Left, TIEContext* Context) {
  // A join runs this for every pair it sees: a built-in numeric comparison of two binding
  // references or numbers is answered here. An argument that is a call (or anything else that
  // needs the context) is not read here, so the call runs as usual, once.
  if (const TFunctionCall* Call = FSlotValue ? ComparisonCall(*FSlotValue) : nullptr) {
    const TIEValue* A = PeekArgument(*Call->Arguments()[0], Right, Left.Get());
    // B is read only when A was found, since a nil A already rules out the fast path.
    const TIEValue* B = A ? PeekArgument(*Call->Arguments()[1], Right, Left.Get()) : nullptr;
    bool Holds;
    // For (> ?a 5) with ?a bound to 7, Holds is true: an equals test passes and a negated one
    // fails. When CompareNumbers declines, the full test runs below.
    if (B && Call->UserFunction()->CompareNumbers(*A, *B, Holds))
      return (FSlotTestType == sttEquals) == Holds;
  }
  // The general path evaluates FSlotValue through the context.
  return TIESlotTest::Matches(Right, Left, Context);
}

bool TIEPatternMatchTest::PrepareScan(const TIEToken& Left, TScanTest& Scan) {
  // A class derived from this one may match otherwise.
  if (typeid(*this) != typeid(TIEPatternMatchTest)) return false;
  const TFunctionCall* Call = FSlotValue ? ComparisonCall(*FSlotValue) : nullptr;
  // Only a two-argument numeric comparison can be scanned.
  if (!Call) return false;
  // An operand that Left does not give is read from each fact as Matches reads it; one that Left
  // gives must be there, or Matches would take the context for every pair.
  for (int I = 0; I < 2; ++I) {
    const TIEValue& Argument = *Call->Arguments()[I];
    // Both entries are reset for each operand so nothing from an earlier scan stays.
    Scan.Fixed[I] = nullptr;
    Scan.Binding[I] = nullptr;
    if (auto* Info = static_cast<const TBindingInfo*>(Argument.BindingInfoPayload())) {
      // A binding whose fact index equals Left.Count() points at the fact being joined, so it is
      // read from each fact; an earlier one is read once from Left now.
      if (Info->FactIndex() == Left.Count())
        Scan.Binding[I] = Info;
      else if (!(Scan.Fixed[I] = TIEContext::PeekBinding(*Info, nullptr, &Left)))
        return false;
    } else if (Argument.DType() == dtInteger || Argument.DType() == dtFloat) {
      // A numeric constant is fixed for the whole scan.
      Scan.Fixed[I] = &Argument;
    } else {
      // A call or any other value needs the context for each pair, so no scan.
      return false;
    }
  }
  // The general kind compares both operands with Function; Expect is the result that makes the
  // test pass, so a negated test expects false.
  Scan.Kind = TScanTest::skNumbers;
  Scan.Expect = FSlotTestType == sttEquals;
  Scan.Function = Call->UserFunction().Get();
  Scan.Test = this;
  // The usual shape, (> ?slot-of-the-fact ?number-bound-before), gets a path of its own.
  for (int I = 0; I < 2; ++I)
    if (Scan.Binding[I] && !Scan.Binding[1 - I] && Scan.Binding[I]->SubIndex() == NoSubIndex &&
        Scan.Fixed[1 - I]->DType() == dtInteger && Scan.Function &&
        Scan.Function->NumberComparison() != ncNone) {
      // Only one side can qualify, since the other must be fixed. For (> ?s 10), Fact is 0 and
      // Integer is 10; Fact keeps the operand order, so (< 10 ?s) gives Fact 1.
      Scan.Kind = TScanTest::skSlotInteger;
      Scan.Fact = static_cast<uint8_t>(I);
      Scan.Compare = Scan.Function->NumberComparison();
      Scan.Integer = Scan.Fixed[1 - I]->AsInteger();
    }
  return true;
}

bool TIEPatternMatchTest::PerformTest(TIEContext* Context) {
  // Resolved here, an argument that is a call would run again when the call runs as usual.
  const TFunctionCall* Call = FSlotValue ? ComparisonCall(*FSlotValue) : nullptr;
  // Calls as arguments are left to the Resolve below, so each call runs only once.
  if (Call && Call->Arguments()[0]->DType() != dtFunCall &&
      Call->Arguments()[1]->DType() != dtFunCall) {
    // Resolving through the context gives the values the token and fact bind.
    IIEValue A = Call->Arguments()[0]->Resolve(Context);
    IIEValue B = Call->Arguments()[1]->Resolve(Context);
    bool Holds;
    if (A && B && Call->UserFunction()->CompareNumbers(*A, *B, Holds))
      return (FSlotTestType == sttEquals) == Holds;
  }
  // Any result but FCFalse, nil included, counts as true: a nil result passes an equals test and
  // fails a negated one.
  IIEValue R = FSlotValue ? FSlotValue->Resolve(Context) : IIEValue();
  bool IsFalse = R && R->Equals(FCFalse);
  return FSlotTestType == sttEquals ? !IsFalse : IsFalse;
}

IFunCall TIEPatternMatchTest::ConvertToFunCall(IReasoner* Reasoner,
                                               const IIEValue& Variable) const {
  // A call keeps its meaning and is wrapped in "not" when the test is negated.
  if (FSlotValue && FSlotValue->DType() == dtFunCall) {
    IFunCall Call = FSlotValue->AsFunCall();
    if (FSlotTestType == sttEquals) return Call;
    IFunCall Not = NewRef<TFunctionCall>(Reasoner, "not");
    Not->AddArgument(NewRef<TIEValue>(Call));
    return Not;
  }
  // A constant or variable becomes (eq value Variable) or (neq value Variable); a nil value
  // becomes an empty TIEValue. Variable must not be nil.
  IFunCall Call = NewRef<TFunctionCall>(Reasoner, FSlotTestType == sttEquals ? "eq" : "neq");
  Call->AddArgument(FSlotValue ? FSlotValue->Clone() : NewRef<TIEValue>());
  Call->AddArgument(Variable->Clone());
  return Call;
}

std::string TIEPatternMatchTest::GetToString() const {
  // A debug form: the test sign, the sub index and the value when there is one.
  std::string R = TIESlotTest::GetToString() + " SubIdx: " + std::to_string(FMultiSlotSubIndex);
  if (FSlotValue) R += " Slot: " + FSlotValue->ToString();
  return R;
}

// --- TIEJoinTest ----------------------------------------------------------------------------

TIEJoinTest::TIEJoinTest(TSlotTestType Type, int TokenIndex, const std::string& RightIndex,
                         const std::string& LeftIndex)
    : FRightIndex(RightIndex),
      FLeftIndex(LeftIndex),
      FTokenIndex(TokenIndex),
      FJoinTestType(tstSlot) {
  // FSlotTestType belongs to the base class, so it is set in the body, not in the initializer
  // list.
  FSlotTestType = Type;
  // The readers take copies of the names and sub indexes, so they must be built after those fields
  // are set.
  InitReaders();
}

TIEJoinTest::TIEJoinTest(TSlotTestType Type, int TokenIndex, int RightSubIndex,
                         const std::string& RightIndex, int LeftSubIndex,
                         const std::string& LeftIndex)
    : FRightIndex(RightIndex),
      FRightSubIndex(RightSubIndex),
      FLeftIndex(LeftIndex),
      FLeftSubIndex(LeftSubIndex),
      FTokenIndex(TokenIndex),
      FJoinTestType(tstMultiSlot) {
  FSlotTestType = Type;
  InitReaders();
}

void TIEJoinTest::InitReaders() {
  // A whole-slot test reads with NoSubIndex whatever sub indexes are stored.
  bool Whole = FJoinTestType == tstSlot;
  FLeft = TSlotReader{FLeftIndex, Whole ? NoSubIndex : FLeftSubIndex};
  FRight = TSlotReader{FRightIndex, Whole ? NoSubIndex : FRightSubIndex};
}

void TIEJoinTest::Assign(TPersistent* Source) {
  if (auto* T = dynamic_cast<TIEJoinTest*>(Source)) {
    FSlotTestType = T->FSlotTestType;
    FRightIndex = T->FRightIndex;
    FRightSubIndex = T->FRightSubIndex;
    FLeftIndex = T->FLeftIndex;
    FLeftSubIndex = T->FLeftSubIndex;
    FTokenIndex = T->FTokenIndex;
    FJoinTestType = T->FJoinTestType;
    // The readers are rebuilt from the copied fields so they name the copied slots.
    InitReaders();
    return;
  }
  TIESlotTest::Assign(Source);
}

std::unique_ptr<TIESlotTest> TIEJoinTest::CloneTest() const {
  auto R = std::make_unique<TIEJoinTest>();
  R->Assign(const_cast<TIEJoinTest*>(this));
  return R;
}

bool TIEJoinTest::Equals(const TIESlotTest* Test) const {
  if (!TIESlotTest::Equals(Test)) return false;
  auto* T = static_cast<const TIEJoinTest*>(Test);
  return T->FRightIndex == FRightIndex && T->FRightSubIndex == FRightSubIndex &&
         T->FLeftIndex == FLeftIndex && T->FLeftSubIndex == FLeftSubIndex &&
         T->FTokenIndex == FTokenIndex && T->FJoinTestType == FJoinTestType;
}

// The slot position is looked up by name once per template and reused while facts of the same
// template follow; a template lacking the slot caches -1 and reads nil. A negative SubIndex gives
// the whole value, otherwise one list element: SubIndex 2 on a two-element list gives nil.
const TIEValue* TSlotReader::ReadAny(TFact* Fact) const {
  if (!Fact) return nullptr;
  TFactTemplate* T = Fact->TemplatePtr();
  if (!T) return nullptr;
  if (T != CachedTemplate) {
    TFactSlot* S = T->FindSlot(Name);
    CachedIndex = S ? S->Index() : -1;
    CachedTemplate = T;
  }
  if (CachedIndex < 0) return nullptr;
  const IIEValue& V = Fact->ValueAt(CachedIndex);
  if (!V) return nullptr;
  if (SubIndex < 0) return V.Get();
  TValueVector* L = V->ListPtr();
  if (!L || SubIndex >= L->Count()) return nullptr;
  return L->Values()[SubIndex].Get();
}

bool TIEJoinTest::Compare(TFact* Right, const TIEToken* Token) const {
  // A fact missing from the partial match, a missing slot or a missing field never matches; for a
  // field test against a token without that position the test passes, as a wildcard would.
  if (!Token || FTokenIndex < 0 || FTokenIndex >= Token->Count())
    return FJoinTestType == tstMultiSlot;
  // A is read from the token's fact at FTokenIndex, B from the right fact.
  const TIEValue* A = FLeft.Read(Token->Facts(FTokenIndex));
  const TIEValue* B = FRight.Read(Right);
  // An absent value fails the test whatever its type, so "<>" does not pass on a missing slot.
  if (!A || !B) return false;
  bool Same = A->Equals(B);
  return FSlotTestType == sttEquals ? Same : !Same;
}

bool TIEJoinTest::PrepareScan(const TIEToken& Left, TScanTest& Scan) {
  if (typeid(*this) != typeid(TIEJoinTest)) return false;
  // As Compare: without the position in Left, or without its value, the answer is fixed.
  Scan.Kind = TScanTest::skConstant;
  if (FTokenIndex < 0 || FTokenIndex >= Left.Count()) {
    Scan.Expect = FJoinTestType == tstMultiSlot;
    return true;
  }
  // Left's value is read once for the whole scan; nil means no fact can match, hence Expect false.
  Scan.Fixed[0] = FLeft.Read(Left.Facts(FTokenIndex));
  Scan.Expect = false;
  if (!Scan.Fixed[0]) return true;
  Scan.Kind = TScanTest::skSlots;
  Scan.Expect = FSlotTestType == sttEquals;
  // The scan points at this test's FRight, so it is only usable while the test exists.
  Scan.Reader = &FRight;
  return true;
}

bool TIEJoinTest::PerformTest(TIEContext* Context) {
  // Without a context both are nil, and Compare gives the missing-token answer: true only for a
  // multislot test.
  return Compare(Context ? Context->Fact().Get() : nullptr,
                 Context ? Context->TokenPtr() : nullptr);
}

std::string TIEJoinTest::GetToString() const {
  std::string R = TIESlotTest::GetToString() + " " + EnumName(FJoinTestType) +
                  " TokenIdx: " + std::to_string(FTokenIndex);
  // Sub indexes are printed only for a multislot test, where they are used.
  if (FJoinTestType == tstMultiSlot)
    R += " Left: " + FLeftIndex + " " + std::to_string(FLeftSubIndex) + " Right: " + FRightIndex +
         " " + std::to_string(FRightSubIndex);
  else
    R += " Left: " + FLeftIndex + " Right: " + FRightIndex;
  return R;
}

// --- TIEPattern -----------------------------------------------------------------------------

TIEPattern::TIEPattern(TComponent* Owner, int NegatedCount, const IFactTemplate& FactTemplate,
                       const TIEName& Name)
    : FFactTemplate(FactTemplate),
      FNegatedCount(NegatedCount < 0 ? 0 : NegatedCount),
      FName(Name),
      FOwner(Owner) {
  // The pattern's slots follow the template's sorted names.
  InitSlots();
}

TIEPattern::TIEPattern(TComponent* Owner, int NegatedCount, const TIEName& Name,
                       const TIEPattern& Pattern)
    : FFactTemplate(Pattern.FFactTemplate),
      FNegatedCount(NegatedCount < 0 ? 0 : NegatedCount),
      FName(Name),
      FOwner(Owner) {
  InitSlots();
  // Notices are held while tests are copied; the count is lowered directly below rather than
  // through EndUpdate, so building the copy reports no change.
  BeginUpdate();
  for (size_t I = 0; I < Pattern.FSlots.size(); ++I) {
    const TPatternSlot& S = Pattern.FSlots[I];
    for (const auto& T : S.Tests) {
      IIEValue V = T->FSlotValue;
      // Blank variables, those whose name starts with SBlankPrefix, get fresh names so the copy's
      // blanks stay apart from the source's; other values are kept.
      if (V && IEVariableTypes.Contains(V->DType()) && V->AsString().rfind(SBlankPrefix, 0) == 0)
        V = NewRef<TIEValue>(Generate(SBlankPrefix), V->DType());
      auto Copy = std::make_unique<TIEPatternMatchTest>(this, T->FSlotTestType == sttNotEquals, V,
                                                        T->FMultiSlotSubIndex, T->FConjunction);
      AddTest(S.Name, std::move(Copy));
    }
    int Index = IndexOfSlotName(S.Name);
    // A slot length is copied only for a slot that this pattern also has.
    if (Index >= 0) FSlots[Index].SlotLength = S.SlotLength;
  }
  --FUpdateCount;
}

TIEPattern::~TIEPattern() {
  FOwner = nullptr;
  for (TPatternSlot& S : FSlots) S.Tests.clear();
}

void TIEPattern::InitSlots() {
  // Each slot starts with no tests and SlotLength -1; a pattern without a template has no slots.
  FSlots.clear();
  if (!FFactTemplate) return;
  for (const std::string& N : FFactTemplate->GetSlotNames())
    FSlots.push_back(TPatternSlot{N, {}, -1});
}

std::string TIEPattern::Generate(const std::string& Prefix) const {
  // Without an owner link a counter shared by every such pattern gives Prefix1, Prefix2 and so on.
  if (IPatternOwner* O = OwnerLink()) return O->GenerateSymbol(Prefix);
  static int Counter = 0;
  return Prefix + std::to_string(++Counter);
}

int TIEPattern::IndexOfSlotName(const std::string& Name) const {
  // Names compare exactly, with case, though AddTest sorts new slots with CompareText.
  for (size_t I = 0; I < FSlots.size(); ++I)
    if (FSlots[I].Name == Name) return static_cast<int>(I);
  return -1;
}

void TIEPattern::SetSlotLength(int Index, int Length) {
  // at throws for an index out of range, before any change is reported.
  FSlots.at(Index).SlotLength = Length;
  Change();
}

void TIEPattern::SetOwner(TComponent* Value) {
  if (Value == FOwner) return;
  // A change is reported both with the old owner in place and with the new one.
  Change();
  FOwner = Value;
  Change();
}

void TIEPattern::SetNegatedCount(int Value) {
  if (Value < 0) Value = 0;
  if (Value == FNegatedCount) return;
  FNegatedCount = Value;
  Change();
}

void TIEPattern::SetUnique(bool Value) {
  if (Value == FUnique) return;
  FUnique = Value;
  Change();
}

void TIEPattern::SetExplicit(bool Value) {
  if (Value == FExplicit) return;
  FExplicit = Value;
  Change();
}

void TIEPattern::SetBoundName(const TIEName& Value) {
  // A negated test element cannot be bound; this is checked first, so even setting the same name
  // throws.
  if (IsNegated() && FName == STestCE) throw EIEException(SInvalidPatternBinding);
  if (Value == FBoundName) return;
  FBoundName = Value;
  Change();
}

void TIEPattern::EndUpdate() {
  // EndUpdate without a matching BeginUpdate does nothing; only the last one of nested pairs
  // reports, and then only once.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Change();
}

void TIEPattern::Change() {
  if (FUpdateCount > 0) return;
  // The owner link hears of the change before the OnChange handler.
  if (IPatternOwner* O = OwnerLink()) O->PatternChanged(this);
  OnChange(this);
}

TIEPatternMatchTest* TIEPattern::AddTest(const std::string& SlotName, const IIEValue& Value,
                                         bool Conjunction, bool Negated, int SubIndex) {
  return AddTest(
      SlotName, std::make_unique<TIEPatternMatchTest>(this, Negated, Value, SubIndex, Conjunction));
}

TIEPatternMatchTest* TIEPattern::AddTest(const std::string& SlotName,
                                         std::unique_ptr<TIEPatternMatchTest> Test) {
  // A missing template is reported before a slot name the template lacks.
  if (!FFactTemplate) throw EIEException(SNoTemplate);
  if (!FFactTemplate->ContainsSlot(SlotName))
    throw EIEException(Format(SInvalidSlotName, {SlotName}));
  int Index = IndexOfSlotName(SlotName);
  // For slots "age" and "name", a new slot "city" goes between them.
  if (Index < 0) {
    // The template gained the slot after this pattern was made: keep the list sorted.
    auto It = std::find_if(FSlots.begin(), FSlots.end(), [&](const TPatternSlot& S) {
      return CompareText(S.Name, SlotName) > 0;
    });
    Index = static_cast<int>(It - FSlots.begin());
    FSlots.insert(It, TPatternSlot{SlotName, {}, -1});
  }
  // Attaching the test lets its setters report to this pattern.
  Test->FPattern = this;
  TIEPatternMatchTest* P = Test.get();
  FSlots[Index].Tests.push_back(std::move(Test));
  TestNotification(P, true);
  return P;
}

void TIEPattern::TestNotification(TIEPatternMatchTest* Test, bool Added) {
  int D = Added ? 1 : -1;
  FTestCount += D;
  // FNonConjunctionCount counts the tests not joined by "&"; FixTests does nothing while it is
  // zero.
  if (!Test->FConjunction) FNonConjunctionCount += D;
  Change();
}

void TIEPattern::TestChange(TIEPatternMatchTest*) { Change(); }

void TIEPattern::TestConjunctionChange(TIEPatternMatchTest* Test) {
  // The flag has already changed: a test that became a conjunction lowers the count by one.
  FNonConjunctionCount += Test->FConjunction ? -1 : 1;
  Change();
}

void TIEPattern::FixTests() {
  // FixTests rewrites each run of tests on one sub index that holds an alternative into a binding
  // test plus one (or ...) call; runs without alternatives are copied unchanged.
  if (FNonConjunctionCount == 0) return;
  IPatternOwner* Owner = OwnerLink();
  IReasoner* Reasoner = Owner ? Owner->PatternReasoner() : nullptr;
  BeginUpdate();
  struct TEnd {
    TIEPattern* P;
    ~TEnd() { P->EndUpdate(); }
  } End{this};
  for (TPatternSlot& Slot : FSlots) {
    if (Slot.Tests.empty()) continue;
    // Copies are made because the old tests are freed when Slot.Tests is replaced.
    std::vector<std::unique_ptr<TIEPatternMatchTest>> Result;
    size_t I = 0;
    while (I < Slot.Tests.size()) {
      size_t J = I;
      int Sub = Slot.Tests[I]->FMultiSlotSubIndex;
      bool HasAlternatives = false;
      // A group is a run of consecutive tests with the same sub index.
      while (J < Slot.Tests.size() && Slot.Tests[J]->FMultiSlotSubIndex == Sub) {
        if (!Slot.Tests[J]->FConjunction) HasAlternatives = true;
        ++J;
      }
      if (!HasAlternatives) {
        for (size_t K = I; K < J; ++K) {
          auto Copy = std::make_unique<TIEPatternMatchTest>(this);
          Copy->Assign(Slot.Tests[K].get());
          Result.push_back(std::move(Copy));
        }
        I = J;
        continue;
      }
      // The binding variable: the group's first test when it is a variable joined to the rest by
      // "&" (?x&red|blue is ?x and red or blue), else a new one (?x|?y is ?x or ?y).
      IIEValue Variable;
      size_t First = I;
      const IIEValue& FirstValue = Slot.Tests[I]->FSlotValue;
      if (FirstValue && FirstValue->DType() == dtVariable &&
          Slot.Tests[I]->FSlotTestType == sttEquals && Slot.Tests[I + 1]->FConjunction) {
        Variable = FirstValue->Clone();
        ++First;
      } else {
        // A generated variable must be registered as a binding with the owner, so a pattern
        // without one throws.
        if (!Owner) throw EIEException(SMissingRule);
        Variable = NewVariable(Generate(SBlankPrefix));
        Owner->AddPatternBinding(this, Variable->AsString(), Slot.Name, Sub);
      }
      // The binding test comes first so the call test after it can read Variable.
      Result.push_back(std::make_unique<TIEPatternMatchTest>(this, false, Variable, Sub));
      IFunCall Or = NewRef<TFunctionCall>(Reasoner, "or");
      size_t K = First;
      while (K < J) {
        size_t End = K + 1;
        while (End < J && Slot.Tests[End]->FConjunction) ++End;
        if (End - K == 1) {
          Or->AddArgument(NewRef<TIEValue>(Slot.Tests[K]->ConvertToFunCall(Reasoner, Variable)));
        } else {
          IFunCall And = NewRef<TFunctionCall>(Reasoner, "and");
          for (size_t A = K; A < End; ++A)
            And->AddArgument(NewRef<TIEValue>(Slot.Tests[A]->ConvertToFunCall(Reasoner, Variable)));
          Or->AddArgument(NewRef<TIEValue>(And));
        }
        K = End;
      }
      auto CallTest = std::make_unique<TIEPatternMatchTest>(this);
      // Fields are set directly because the test is counted in below with the rest.
      CallTest->FSlotValue = NewRef<TIEValue>(Or);
      CallTest->FMultiSlotSubIndex = Sub;
      Result.push_back(std::move(CallTest));
      I = J;
    }
    // Counting old tests out and new ones in keeps FTestCount and FNonConjunctionCount right; the
    // guard reports a single change at the end.
    for (auto& T : Slot.Tests) TestNotification(T.get(), false);
    Slot.Tests = std::move(Result);
    for (auto& T : Slot.Tests) TestNotification(T.get(), true);
  }
}

const TIEPatternMatchTest* TIEPattern::BindingTest(const std::string& Name, int& Slot) const {
  // The first pass takes only a test that opens its sub-index group, such as ?x in ?x&red; the
  // second takes any equals test on the variable, such as ?x in red&?x.
  for (int Leading = 1; Leading >= 0; --Leading)
    for (int S = 0; S < GetSlotCount(); ++S) {
      const auto& Tests = FSlots[S].Tests;
      for (size_t I = 0; I < Tests.size(); ++I) {
        const TIEPatternMatchTest& T = *Tests[I];
        const IIEValue& V = T.FSlotValue;
        if (T.SlotTestType() != sttEquals || !V || !IEVariableTypes.Contains(V->DType()) ||
            V->Text() != Name)
          continue;
        if (Leading && I > 0 && Tests[I - 1]->FMultiSlotSubIndex == T.FMultiSlotSubIndex) continue;
        Slot = S;
        return &T;
      }
    }
  return nullptr;
}

void TIEPattern::Assign(TPersistent* Source) {
  auto* P = dynamic_cast<TIEPattern*>(Source);
  if (!P) {
    TPersistent::Assign(Source);
    return;
  }
  // Self-assignment would free this pattern's tests before copying them.
  if (P == this) return;
  BeginUpdate();
  struct TEnd {
    TIEPattern* P;
    ~TEnd() { P->EndUpdate(); }
  } End{this};
  FComment = P->FComment;
  FBoundName = P->FBoundName;
  FUnique = P->FUnique;
  FExplicit = P->FExplicit;
  FName = P->FName;
  FFactTemplate = P->FFactTemplate;
  FNegatedCount = P->FNegatedCount;
  // InitSlots drops the old tests without notices, so the counts restart at zero and AddTest
  // rebuilds them.
  FTestCount = FNonConjunctionCount = 0;
  InitSlots();
  for (const TPatternSlot& S : P->FSlots) {
    for (const auto& T : S.Tests) {
      auto Copy = std::make_unique<TIEPatternMatchTest>(this);
      Copy->Assign(T.get());
      AddTest(S.Name, std::move(Copy));
    }
    int Index = IndexOfSlotName(S.Name);
    if (Index >= 0) FSlots[Index].SlotLength = S.SlotLength;
  }
}

TIEPattern* TIEPattern::Clone(TComponent* Owner) const {
  IFactTemplate T = FFactTemplate;
  // Only an owner that is a fact engine can be given a template of its own.
  IFactEngine* Target = dynamic_cast<IFactEngine*>(Owner);
  if (Target && T && T->Engine() != Target) {
    // Another engine: use (or make) its template of the same name.
    IFactTemplate Local = Target->FindFactTemplate(T->TemplateName());
    if (!Local) {
      Local = NewRef<TFactTemplate>(Owner, T->TemplateName());
      Local->AssignFrom(T.Get());
      Target->RegisterFactTemplate(Local);
    }
    T = Local;
  }
  TIEPattern* R = NewObject<TIEPattern>(Owner, FNegatedCount, T, FName);
  R->Assign(const_cast<TIEPattern*>(this));
  // Assign copied the source's template, so the target engine's template is put back.
  R->FFactTemplate = T;
  return R;
}

std::string TIEPattern::GetToString() const { return PrintPattern(*this); }

}  // namespace norvale
