/*
 * Implements a rule as a component holding a pattern list (left-hand side), an action list and
 * variable bindings; both lists report their changes back to the rule. Pattern additions and
 * removals go through PatternNotification into AddPattern, which keeps the first pattern a
 * positive fact pattern, adds goal companions for back-chaining patterns and keeps bindings
 * matched to pattern positions. Each change reaches the engine's RuleChange and then OnChange,
 * unless a BeginUpdate/EndUpdate pair holds it back until the outermost EndUpdate. Firing pushes a
 * child of the engine's root context, where Prepare binds variables from the token's facts and the
 * actions then run in order.
 */
#include "engine/rete/Rule.h"

#include <algorithm>

#include "engine/core/ValueVector.h"
#include "engine/engine/InferenceEngine.h"
#include "engine/language/IEPrinter.h"

namespace norvale {

// --- TRulePatternList -----------------------------------------------------------------------

TRulePatternList::~TRulePatternList() {
  // Frees the patterns with no PatternNotification: this list is a member of its rule and is
  // destroyed only after the rule's destructor has run.
  for (TIEPattern* P : FItems) Free(P);
  FItems.clear();
}

int TRulePatternList::Add(TIEPattern* Pattern) {
  FItems.push_back(Pattern);
  int Index = Count() - 1;
  // Through AddPattern this may put an (Initial-Fact) clone in front of the pattern and append a
  // goal companion. It throws when the rule has no engine, and the pattern is then still listed
  // (SetPatterns relies on this).
  FRule->PatternNotification(Pattern, true);
  return Index;
}

void TRulePatternList::Insert(int Index, TIEPattern* Pattern) {
  // Index may equal Count(), which appends.
  if (Index < 0 || Index > Count()) RaiseListIndexError(Index);
  FItems.insert(FItems.begin() + Index, Pattern);
  FRule->PatternNotification(Pattern, true);
}

int TRulePatternList::Remove(TIEPattern* Pattern) {
  int Index = IndexOf(Pattern);
  // Delete frees the pattern, so the caller's pointer is dangling after a non-negative result.
  if (Index >= 0) Delete(Index);
  return Index;
}

void TRulePatternList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  TIEPattern* P = FItems[Index];
  // Erased before the notification so that the rebuilt bindings see the shortened list, and freed
  // only after it.
  FItems.erase(FItems.begin() + Index);
  FRule->PatternNotification(P, false);
  Free(P);
}

int TRulePatternList::IndexOf(const TIEPattern* Pattern) const {
  auto It = std::find(FItems.begin(), FItems.end(), Pattern);
  return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

int TRulePatternList::IndexOf(const TFactTemplate* Template) const {
  // Compares template identity by pointer, not by name.
  for (int I = 0; I < Count(); ++I)
    if (FItems[I]->FactTemplate().Get() == Template) return I;
  return -1;
}

void TRulePatternList::Clear() {
  std::vector<TIEPattern*> Old;
  // The list is empty before any pattern is freed. One notification with a null pattern covers the
  // whole clear, and none is sent when the list was already empty.
  Old.swap(FItems);
  for (TIEPattern* P : Old) Free(P);
  if (!Old.empty()) FRule->PatternNotification(nullptr, false);
}

// --- TRuleActionList ------------------------------------------------------------------------

int TRuleActionList::Add(const IFunCall& Call) {
  FItems.push_back(Call);
  FRule->ActionNotification();
  return Count() - 1;
}

void TRuleActionList::Insert(int Index, const IFunCall& Call) {
  if (Index < 0 || Index > Count()) RaiseListIndexError(Index);
  FItems.insert(FItems.begin() + Index, Call);
  FRule->ActionNotification();
}

int TRuleActionList::Remove(const IFunCall& Call) {
  int Index = IndexOf(Call);
  if (Index >= 0) Delete(Index);
  return Index;
}

void TRuleActionList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  FItems.erase(FItems.begin() + Index);
  FRule->ActionNotification();
}

int TRuleActionList::IndexOf(const IFunCall& Call) const {
  auto It = std::find(FItems.begin(), FItems.end(), Call);
  return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

void TRuleActionList::Clear() {
  // An empty list reports nothing.
  if (FItems.empty()) return;
  FItems.clear();
  FRule->ActionNotification();
}

void TRuleActionList::Assign(const TRuleActionList& Source) {
  if (&Source == this) return;
  FItems = Source.FItems;
  // One notification for the whole replacement.
  FRule->ActionNotification();
}

// --- TRule ----------------------------------------------------------------------------------

TRule::TRule(TComponent* Owner)
    : TComponent(Owner), FSalienceExpression(NewInteger(0)), FActions(this), FPatterns(this) {
  // The engine is the owner itself or, at design time only, the first engine among the owner's
  // components.
  TInferenceEngine* E = dynamic_cast<TInferenceEngine*>(Owner);
  if (!E && Owner && Owner->Designing()) {
    for (int I = 0; I < Owner->ComponentCount() && !E; ++I)
      E = dynamic_cast<TInferenceEngine*>(Owner->Components(I));
  }
  // An engine's rules are many: they do not hear of each other, and an engine that owns a rule
  // frees it before it goes, so only a rule owned elsewhere watches its engine.
  SetSiblingNotifications(false);
  // Without an engine the rule number stays 0, so the default name is "Rule_0". With rule number 7
  // it is "Rule_7".
  if (E) {
    FEngine = E;
    if (Owner != E) E->FreeNotification(this);
    FRuleNumber = E->NewRuleId();
  }
  FRuleName = "Rule_" + std::to_string(FRuleNumber);
}

TRule::~TRule() {
  // Detached first, so nothing later in destruction reaches the engine through Change.
  FEngine = nullptr;
  OnChange.Clear();
  ClearBindings();
  ++FUpdateCount;  // no change reports while the patterns go
}

void TRule::ClearBindings() {
  for (TBinding* B : FBindings) Free(B);
  FBindings.clear();
}

void TRule::SetRuleName(const TIEName& Value) {
  if (Value == FRuleName) return;
  CheckConstructName(Value);
  // A rule registered under its current name is renamed through the engine's table; otherwise the
  // name is only stored.
  if (FEngine && FEngine->Rules().Find(FRuleName) == this) {
    FEngine->RenameRule(FRuleName, Value);  // sets the name once the table moved the rule
    return;
  }
  FRuleName = Value;
}

void TRule::SetSalienceInteger(int Value) {
  // Returns early only when both the cached number and the expression already are that integer. A
  // salience of 10 computed from a call still gets its expression replaced and a change reported.
  if (Value == FSalience && FSalienceExpression && FSalienceExpression->DType() == dtInteger &&
      FSalienceExpression->AsInteger() == Value)
    return;
  FSalience = Value;
  FSalienceExpression = NewInteger(Value);
  Change(this);
}

void TRule::SetSalience(const IIEValue& Value) {
  // A nil value falls back to integer 0. No change is reported here: only FSalience is refreshed.
  FSalienceExpression = Value ? Value : NewInteger(0);
  EvaluateSalience();
}

int TRule::EvaluateSalience() {
  // Without an engine the last stored value is returned unevaluated.
  if (!FEngine || !FSalienceExpression) return FSalience;
  if (FSalienceExpression->DType() == dtInteger) {
    FSalience = FSalienceExpression->AsInteger();
    return FSalience;
  }
  // The pushed child keeps evaluation from adding bindings to the root context; a nil result
  // counts as 0.
  std::unique_ptr<TIEContext> Child(FEngine->GlobalContext()->Push());
  IIEValue R = FSalienceExpression->Resolve(Child.get());
  Child->Pop();
  // Only the agenda reads the evaluated salience: storing it needs no recompilation.
  FSalience = R ? R->AsInteger() : 0;
  return FSalience;
}

void TRule::SetComment(const std::string& Value) {
  if (Value == FComment) return;
  FComment = Value;
  Change(this);
}

void TRule::SetEnabled(bool Value) {
  // Each setter returns early on an unchanged value, so repeated assignment causes no
  // recompilation.
  if (Value == FEnabled) return;
  FEnabled = Value;
  Change(this);
}

void TRule::SetOneShot(bool Value) {
  if (Value == FOneShot) return;
  FOneShot = Value;
  Change(this);
}

void TRule::SetEngine(TInferenceEngine* Value) {
  if (Value == FEngine) return;
  // At design time only the pointer is stored: no table entry, no free notification and no new
  // number.
  if (Designing()) {
    FEngine = Value;
    return;
  }
  if (FEngine) {
    // Leaves the old engine's table under its current name before the pointer moves.
    FEngine->Rules().Remove(FRuleName, this);
    RemoveFreeNotification(FEngine);
  }
  FEngine = Value;
  if (FEngine) {
    if (Owner() != FEngine) FEngine->FreeNotification(this);
    // Each change of engine gives a fresh rule number, but the name is kept.
    FRuleNumber = FEngine->NewRuleId();
    FEngine->Rules().Add(this);
  }
}

void TRule::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  // The rule outlives a freed engine; Fire and AddPattern then throw SUnknownEngine.
  if (Operation == opRemove && Component == FEngine) {
    FEngine = nullptr;
  }
}

TBinding* TRule::AddBinding(const TIEName& Name, int FactIndex, const std::string& SlotIndex,
                            int SubIndex) {
  // Equal bindings are merged: the candidate is deleted and the listed one returned, so the result
  // may not be a new object.
  auto* B = new TBinding(Name, FactIndex, SlotIndex, SubIndex);
  for (TBinding* Existing : FBindings)
    if (Existing->Equals(B)) {
      delete B;
      return Existing;
    }
  FBindings.push_back(B);
  return B;
}

int TRule::IndexOfBinding(const std::string& Name) const {
  for (size_t I = 0; I < FBindings.size(); ++I)
    if (FBindings[I]->Name() == Name) return static_cast<int>(I);
  return -1;
}

TBinding* TRule::GetBindingByName(const std::string& Name) const {
  int I = IndexOfBinding(Name);
  return I < 0 ? nullptr : FBindings[I];
}

namespace {
// A pattern whose fact takes its place in the partial match: not negated, existential or a test.
bool Positive(const TIEPattern* P) { return P && P->NegatedCount() == 0 && !P->IsTest(); }
}  // namespace

// Scans in list order. An earlier positive pattern's binding wins at once; the first binding at
// Index is only a fallback. For ?x bound at patterns 0 and 2, a query at 2 returns pattern 0's
// binding, unless pattern 0 is negated or a test.
TBinding* TRule::VisibleBinding(const std::string& Name, int Index) const {
  TBinding* Own = nullptr;
  for (TBinding* B : FBindings) {
    if (B->Name() != Name) continue;
    const int At = B->FactIndex();
    if (At == Index) {
      if (!Own) Own = B;
    } else if (At >= 0 && At < Index && At < FPatterns.Count() && Positive(FPatterns[At])) {
      return B;
    }
  }
  return Own;
}

void TRule::SubstFunCall(TFunctionCall& Call,
                         const std::vector<std::pair<std::string, std::string>>& Renames) {
  for (const IIEValue& A : Call.Arguments()) {
    if (!A) continue;
    // Nested calls are renamed too; non-variable arguments are untouched.
    if (A->DType() == dtFunCall) {
      if (TFunctionCall* Inner = A->FunCallPtr()) SubstFunCall(*Inner, Renames);
    } else if (IEVariableTypes.Contains(A->DType())) {
      // The first rename whose old name matches wins.
      for (const auto& R : Renames)
        if (R.first == A->Text()) {
          if (A->DType() == dtVariable)
            A->SetAsVariable(R.second);
          else
            A->SetAsMultiVariable(R.second);
          break;
        }
    }
  }
}

// Records where each variable of the pattern is bound: at its first occurrence that is not "~",
// unless an earlier positive pattern bound it already. A negated or existential element binds its
// new variables for itself alone; its anonymous ones get names of their own.
void TRule::CollectBindings(TIEPattern* P, int Index) {
  std::string Bound = P->BoundName();
  // A back-chaining pattern with no bound name gets a generated fact symbol, so its fact can be
  // referred to.
  if (P->Name().rfind(SBackChainPrefix, 0) == 0 && Bound.empty())
    Bound = FEngine->GenerateSymbol(SFactPrefix);
  if (!Bound.empty()) {
    AddBinding(Bound, Index, SPatternBinding, NoSubIndex);
    if (P->BoundName() != Bound) P->SetBoundName(Bound);
  }
  std::vector<std::pair<std::string, std::string>> Renames;
  for (int S = 0; S < P->GetSlotCount(); ++S)
    for (const auto& T : P->GetSlotTests(S)) {
      const IIEValue& V = T->SlotValue();
      if (!V || !IEVariableTypes.Contains(V->DType())) continue;
      std::string Name = V->Text();
      // Covers variables bound by an earlier positive pattern and, through the fallback, ones this
      // pattern already bound.
      if (VisibleBinding(Name, Index)) continue;
      if (P->IsNegated() && Name.rfind(SBlankPrefix, 0) == 0) {
        // Prefixed with the current pattern count, so the same anonymous name in two negated
        // elements does not share a binding. With 3 patterns listed, name N becomes "_3_N".
        std::string NewName = "_" + std::to_string(FPatterns.Count()) + "_" + Name;
        Renames.emplace_back(Name, NewName);
        T->SetSlotValueNoCopy(NewRef<TIEValue>(NewName, V->DType()));
        Name = NewName;
      }
      // Bound where the pattern binds it, whatever the order written (the slots are kept
      // sorted by name).
      int BinderSlot = -1;
      const TIEPatternMatchTest* Binder = P->BindingTest(Name, BinderSlot);
      // A variable with no test that binds it in this pattern cannot be bound, so this throws.
      if (!Binder) throw EIEException(Format(SNegatedVariable, {Name}));
      AddBinding(Name, Index, P->GetSlotName(BinderSlot), Binder->MultiSlotSubIndex());
    }
  // Calls in the slot tests still hold the old anonymous names and are renamed to match.
  if (!Renames.empty())
    for (int S = 0; S < P->GetSlotCount(); ++S)
      for (const auto& T : P->GetSlotTests(S))
        if (T->SlotValue() && T->SlotValue()->DType() == dtFunCall)
          SubstFunCall(*T->SlotValue()->FunCallPtr(), Renames);
}

void TRule::RebuildBindings() {
  ClearBindings();
  // Rebuilt in pattern order because VisibleBinding depends on earlier positions being collected
  // first.
  for (int I = 0; I < FPatterns.Count(); ++I) CollectBindings(FPatterns[I], I);
}

void TRule::AddPattern(TIEPattern* Pattern) {
  if (!FEngine) throw EIEException(SUnknownEngine);
  // The guard ends the update even when this throws, so one change is reported at the end.
  BeginUpdate();
  struct TEnd {
    TRule* R;
    ~TEnd() { R->EndUpdate(); }
  } End{this};
  Pattern->SetOwner(this);
  // The pattern is already listed, since Add and Insert put it in place before notifying.
  int Index = FPatterns.IndexOf(Pattern);
  // The first pattern of a rule must be a positive fact pattern: a negated or test element, or a
  // pattern on a backward-chaining template, gets (Initial-Fact) in front of it.
  const IFactTemplate& T = Pattern->FactTemplate();
  bool Inserted = false;
  if (Index == 0 &&
      (Pattern->NegatedCount() >= 1 || Pattern->IsTest() || (T && T->IsBackwardChaining())) &&
      FEngine->InitialFactPattern()) {
    TIEPattern* Initial = FEngine->InitialFactPattern()->Clone(this);
    Initial->SetOwner(this);
    // Inserted directly into the vector so that no notification recurses into AddPattern.
    FPatterns.FItems.insert(FPatterns.FItems.begin(), Initial);
    Inserted = true;
  }
  // Alternatives first: what is left of a "|" group is its binding variable and a call, so that
  // only true bindings are collected.
  Pattern->FixTests();
  // Bindings record pattern positions: an insertion before the end shifts the later ones.
  if (!Inserted && Index == FPatterns.Count() - 1)
    CollectBindings(Pattern, Index);
  else
    RebuildBindings();
  // A back-chaining pattern gets a goal companion on the unprefixed name; adding it re-enters
  // AddPattern through the list.
  if (Pattern->Name().rfind(SBackChainPrefix, 0) == 0) {
    TIEPattern* Goal = NewObject<TIEPattern>(
        this, 1, Pattern->Name().substr(std::string(SBackChainPrefix).size()), *Pattern);
    // The companion has no bound name of its own, so it does not bind the same fact name again.
    Goal->SetBoundName("");
    FPatterns.Add(Goal);
  }
}

void TRule::PatternNotification(TIEPattern* Pattern, bool Added) {
  if (Added && Pattern && !FAddingPattern) {
    // The flag marks the outermost addition; the guard clears it even if AddPattern throws.
    FAddingPattern = true;
    struct TEnd {
      bool& F;
      ~TEnd() { F = false; }
    } End{FAddingPattern};
    AddPattern(Pattern);
  } else if (Added && Pattern) {
    AddPattern(Pattern);  // a pattern added while another is added (the goal companion)
  } else if (!Added && FEngine) {
    // The first pattern must stay a positive fact pattern.
    TIEPattern* First = FPatterns.Count() ? FPatterns[0] : nullptr;
    if (First &&
        (First->NegatedCount() > 0 || First->IsTest() ||
         (First->FactTemplate() && First->FactTemplate()->IsBackwardChaining())) &&
        FEngine->InitialFactPattern()) {
      TIEPattern* Initial = FEngine->InitialFactPattern()->Clone(this);
      Initial->SetOwner(this);
      FPatterns.FItems.insert(FPatterns.FItems.begin(), Initial);
    }
    // Removal shifts later positions, so bindings are rebuilt.
    RebuildBindings();
  }
  // Inside AddPattern's update this is held back; a removal reports at once unless a caller
  // batches.
  Change(this);
}

void TRule::ActionNotification() { Change(this); }

void TRule::SetPatterns(const std::vector<TIEPattern*>& List) {
  // Assigning the rule's own list is ignored, since clearing would free the source patterns.
  if (&List == &FPatterns.Patterns()) return;
  BeginUpdate();
  struct TEnd {
    TRule* R;
    ~TEnd() { R->EndUpdate(); }
  } End{this};
  ClearBindings();
  FPatterns.Clear();
  for (size_t I = 0; I < List.size(); ++I) {
    // A pattern right after a back-chaining one is its goal companion, which Add makes again.
    if (I > 0 && List[I - 1]->Name().rfind(SBackChainPrefix, 0) == 0) continue;  // made again
    TIEPattern* Copy = List[I]->Clone(FEngine ? static_cast<TComponent*>(FEngine) : this);
    try {
      FPatterns.Add(Copy);
    } catch (...) {
      // Add lists the copy before AddPattern can throw, so it is taken out without a notification
      // and freed before rethrowing.
      int At = FPatterns.IndexOf(Copy);
      if (At >= 0) FPatterns.FItems.erase(FPatterns.FItems.begin() + At);
      Free(Copy);
      throw;
    }
  }
}

void TRule::SetActions(const TRuleActionList& List) { FActions.Assign(List); }

void TRule::EndUpdate() {
  // Only the outermost EndUpdate reports, once; an unmatched call does nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Change(this);
}

void TRule::Change(TObject*) {
  if (FUpdateCount > 0) return;
  // The engine recompiles before OnChange handlers run.
  if (FEngine) FEngine->RuleChange(this);
  OnChange(this);
}

void TRule::PatternChanged(TIEPattern*) { Change(this); }

void TRule::AddPatternBinding(TIEPattern* Pattern, const TIEName& Name, const std::string& Slot,
                              int SubIndex) {
  AddBinding(Name, FPatterns.IndexOf(Pattern), Slot, SubIndex);
}

std::string TRule::GenerateSymbol(const std::string& Prefix) {
  if (FEngine) return FEngine->GenerateSymbol(Prefix);
  // Shared by every rule without an engine; the numbers are not coordinated with any engine's
  // symbols.
  static int Counter = 0;
  return Prefix + std::to_string(++Counter);
}

IReasoner* TRule::PatternReasoner() { return FEngine; }

void TRule::Prepare(const TIEToken& Token, TIEContext& Context) {
  TFact* Null = FEngine ? FEngine->NullFact().Get() : nullptr;
  for (TBinding* B : FBindings) {
    // Local bindings are skipped here, as are positions the token has no fact for and empty or
    // null-fact entries.
    if (B->SlotIndex() == SLocalBinding) continue;
    if (B->FactIndex() < 0 || B->FactIndex() >= Token.Count()) continue;
    TFact* F = Token.Facts(B->FactIndex());
    if (!F || F == Null) continue;
    IIEValue V;
    // A pattern binding holds the fact's ID; a slot binding holds the slot value, or nil when the
    // slot reads nothing.
    if (B->SlotIndex() == SPatternBinding) {
      V = NewFactId(F->ID());
    } else {
      TSlotReader Reader{B->SlotIndex(), B->SubIndex()};
      const TIEValue* Read = Reader.Read(F);
      V = Read ? IIEValue(const_cast<TIEValue*>(Read)) : FCNil;
    }
    B->SetValue(V);
    Context.AddLocalBinding(B->Name(), V);
  }
  // The rule's own name is bound for the actions.
  Context.AddLocalBinding(SRuleBinding, NewString(FRuleName));
}

void TRule::Fire(const IReteToken& Token) {
  if (!FEngine) throw EIEException(SUnknownEngine);
  std::unique_ptr<TIEContext> Context(FEngine->GlobalContext()->Push());
  struct TPop {
    TIEContext* C;
    // Clears a pending return and pops the context even when an action throws.
    ~TPop() {
      if (C->ReturnFlag()) C->ClearReturnValue();
      C->Pop();
    }
  } Pop{Context.get()};
  Context->ClearReturnValue();
  if (Token) Prepare(*Token, *Context);
  // Set before OnFire, so a handler already sees the rule as fired; a handler that sets the return
  // flag skips all actions.
  FFired = true;
  OnFire(this, Context.get());
  if (!Context->ReturnFlag()) {
    // A copy: an action may change the rule's own action list.
    std::vector<IFunCall> Actions = FActions.Actions();
    for (const IFunCall& A : Actions) {
      A->Execute(Context.get());
      if (Context->ReturnFlag()) break;
    }
  }
}

void TRule::Assign(TPersistent* Source) {
  auto* R = dynamic_cast<TRule*>(Source);
  if (!R) {
    TComponent::Assign(Source);
    return;
  }
  if (R == this) return;
  BeginUpdate();
  struct TEnd {
    TRule* R;
    ~TEnd() { R->EndUpdate(); }
  } End{this};
  // Within one engine the fields are copied directly; the update guard turns them into a single
  // change.
  if (R->FEngine == FEngine) {
    SetRuleName(R->FRuleName);
    FEnabled = R->FEnabled;
    FComment = R->FComment;
    FOneShot = R->FOneShot;
    SetPatterns(R->FPatterns.Patterns());
    SetActions(R->FActions);
    SetSalience(R->FSalienceExpression ? R->FSalienceExpression->Clone() : IIEValue());
    return;
  }
  if (!FEngine) throw EIEException(SUnknownEngine);
  // From another engine the source is printed and parsed in this rule's engine. The parsed copy
  // then has the same engine, so the recursive call takes the branch above, and the guard frees it
  // afterwards.
  TRule* Parsed = FEngine->ParseRule(R->GetToString());
  struct TFree {
    TRule* P;
    ~TFree() { Free(P); }
  } FreeParsed{Parsed};
  Assign(Parsed);
}

std::string TRule::GetToString() const {
  // Without an engine the file's own printer is used.
  if (FEngine) return FEngine->PrettyPrint(*this);
  return RulePrettyPrint(*this);
}

}  // namespace norvale
