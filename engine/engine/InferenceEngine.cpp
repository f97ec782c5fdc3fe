/*
 * Implements the inference engine's core: building its owned tables, asserting and retracting
 * facts through the Rete network, keeping and running the agenda of activations, fuzzy correlation
 * and combination of facts, backward-chaining goals, and reset and clear. Facts reach the network
 * one token at a time. While the network is busy, assertions and retractions wait as pending
 * facts, and ProcessPendingFacts drains them after each change. Run fires the agenda's first
 * activation in a loop; FCurrentActivation marks that activation, so that removal, agenda clearing
 * and rule freeing leave it, and its rule, to the loop. The registry at the end publishes the
 * engine's properties with their defaults and its events.
 */
#include "engine/engine/InferenceEngine.h"

#include <algorithm>
#include <chrono>
#include <ostream>

#include "engine/core/IEFuzzy.h"
#include "engine/engine/FactSet.h"
#include "engine/language/IEParser.h"
#include "engine/packages/BusinessPackage.h"
#include "engine/packages/FuzzyLogicPackage.h"
#include "engine/packages/MathPackage.h"
#include "engine/packages/MiscPackage.h"
#include "engine/packages/ObjectPackage.h"
#include "engine/packages/PredicatePackage.h"
#include "engine/packages/StandardPackage.h"
#include "engine/packages/StringPackage.h"
#include "engine/packages/TrigonometryPackage.h"
#include "platform/Restore.h"

namespace norvale {

// --- TInferenceEngine -----------------------------------------------------------------------

TInferenceEngine::TInferenceEngine(TComponent* Owner) : TComponent(Owner) {}

// Create and CreateOwnedObjects go through this one switch; a kind outside the switch gives nil,
// which Create turns into an error.
TObject* TInferenceEngine::CreateIEObject(TIEObjectType ObjectType) {
  switch (ObjectType) {
    case otAgenda:
      return new TActivationAgenda();
    case otEngineVariables:
      return new TEngineVariables(this);
    case otFacts:
      return new TFacts(this);
    case otFactSets:
      return new TFactSets(this);
    case otFactTemplates:
      return new TFactTemplates(this);
    case otGlobalVariables:
      return new TGlobalVariables(this);
    case otDefinedTypes:
      return new TIEDefinedTypes(this);
    case otRules:
      return new TRules(this);
    case otUserFunctions:
      return new TUserFunctions(this);
    case otReteNetwork:
      // Not an owned component: the engine frees it after its rules are gone.
      return NewObject<TReteNetwork>(nullptr, this);
    case otIOStreams:
      return new TIOStreams(this);
  }
  return nullptr;
}

// Whatever comes back that is not a T is freed before the error, so a wrong kind leaks nothing; a
// right one passes into the unique_ptr.
template <class T>
std::unique_ptr<T> TInferenceEngine::Create(TIEObjectType ObjectType) {
  TObject* O = CreateIEObject(ObjectType);
  auto* Typed = dynamic_cast<T*>(O);
  if (!Typed) {
    Free(O);
    throw EIEException(
        Format("CreateIEObject made no object of kind %d", {static_cast<int>(ObjectType)}));
  }
  return std::unique_ptr<T>(Typed);
}

void TInferenceEngine::CreateOwnedObjects() {
  // Made here rather than in the constructor, so that a descendant's CreateIEObject is used.
  FIOStreams = Create<TIOStreams>(otIOStreams);
  FParser = NewParser();
  // The parser takes the settings the engine holds at this point.
  FParser->SetErrorHandling(FParserErrorHandling);
  FParser->SetMaxErrors(FParserMaxErrors);
  FParser->SetStaticTypeChecks(FTypeChecks.Contains(tcStatic));
  FGlobalVariables = Create<TGlobalVariables>(otGlobalVariables);
  FDefinedTypes = Create<TIEDefinedTypes>(otDefinedTypes);
  FAgenda = Create<TActivationAgenda>(otAgenda);
  FFactTemplates = Create<TFactTemplates>(otFactTemplates);
  FFacts = Create<TFacts>(otFacts);
  // Hash codes are cached exactly when duplicate facts are refused; SetFactDuplication keeps this
  // in step later on.
  FFacts->SetCacheHashCodes(!FFactDuplication);
  FGlobalContext = std::make_unique<TIEContext>(nullptr, this);
  // Needs FFactTemplates, because CreateFactTemplate finds or adds the templates there.
  CreateSpecialTemplates();
  FFactSets = Create<TFactSets>(otFactSets);
  // Checked by hand rather than through Create, because FNetwork is a raw pointer that the
  // destructor frees itself; a wrong kind is freed before the error.
  TObject* Network = CreateIEObject(otReteNetwork);
  FNetwork = dynamic_cast<TReteNetwork*>(Network);
  if (!FNetwork) {
    Free(Network);
    throw EIEException("CreateIEObject made no otReteNetwork");
  }
  // Copies the minimum strength held so far into the new network.
  FNetwork->SetMinActivationStrength(FMinActivationStrength);
  FRules = Create<TRules>(otRules);
  FEngineVariables = Create<TEngineVariables>(otEngineVariables);
  FUserFunctions = Create<TUserFunctions>(otUserFunctions);
}

// Runs after the constructor has finished, so overridden calls reach the most derived class. The
// initial fact is asserted last, once the tables, the network and the packages exist; it is the
// same fact Reset asserts.
void TInferenceEngine::AfterConstruction() {
  TComponent::AfterConstruction();
  CreateOwnedObjects();
  AddDefaultPackages();
  Assert(NewRef<TFact>(CreateFactTemplate(SInitialFactPattern)), false);
}

void TInferenceEngine::AddDefaultPackages() {
  // In this order: Standard, Miscellaneous, Predicate, Math, String, Object, Trigonometry,
  // Business, FuzzyLogic. Each package registers its functions here as it is created.
  if (FPackages.Contains(pStandard)) NewObject<TStandardPackage>(this);
  if (FPackages.Contains(pMiscellaneous)) NewObject<TMiscPackage>(this);
  if (FPackages.Contains(pPredicate)) NewObject<TPredicatePackage>(this);
  if (FPackages.Contains(pMath)) NewObject<TMathPackage>(this);
  if (FPackages.Contains(pString)) NewObject<TStringPackage>(this);
  if (FPackages.Contains(pObject)) NewObject<TObjectPackage>(this);
  if (FPackages.Contains(pTrigonometry)) NewObject<TTrigonometryPackage>(this);
  if (FPackages.Contains(pBusiness)) NewObject<TBusinessPackage>(this);
  if (FPackages.Contains(pFuzzyLogic)) NewObject<TFuzzyLogicPackage>(this);
  // The handler can add further packages after the default ones.
  OnAddDefaultPackages(this);
}

void TInferenceEngine::SetPackages(TFunctionPackages Value) {
  if (Value == FPackages) return;
  // Every package the engine owns goes, the last first.
  for (int I = ComponentCount(); I-- > 0;)
    if (I < ComponentCount())
      if (auto* Package = dynamic_cast<TUserPackage*>(Components(I))) Free(Package);
  // Only the packages of the new set are made again.
  FPackages = Value;
  AddDefaultPackages();
}

void TInferenceEngine::SetFactDuplication(bool Value) noexcept {
  if (Value == FFactDuplication) return;
  FFactDuplication = Value;
  // FFacts is nil before CreateOwnedObjects runs; that method applies the flag when it makes the
  // table.
  if (FFacts) FFacts->SetCacheHashCodes(!Value);
}

// Finds or makes both templates. The initial-fact pattern is kept when it exists already, but a
// new null fact is made on every call.
void TInferenceEngine::CreateSpecialTemplates() {
  IFactTemplate Initial = CreateFactTemplate(SInitialFactPattern);
  if (!FInitialFactPattern)
    FInitialFactPattern = NewObject<TIEPattern>(this, 0, Initial, SInitialFactPattern);
  IFactTemplate Null = CreateFactTemplate(SNullFact);
  FNullFact = NewRef<TFact>(Null);
}

void TInferenceEngine::BeforeDestruction() {
  // No event fires while the engine goes.
  for (TNotifyEvent* E : {&OnClearFacts, &OnClearRules, &OnClearFactTemplates, &OnClearDefinedTypes,
                          &OnAddDefaultPackages, &OnStartInference, &OnReset, &OnClear})
    E->Clear();
  OnAddRule.Clear();
  OnRemoveRule.Clear();
  OnNewFactTemplate.Clear();
  OnRemoveFactTemplate.Clear();
  OnAddUserFunction.Clear();
  OnRemoveUserFunction.Clear();
  OnAddActivation.Clear();
  OnRemoveActivation.Clear();
  OnRuleFired.Clear();
  OnPrintOut.Clear();
  OnReadLine.Clear();
  OnReadToken.Clear();
  OnFileAccess.Clear();
  OnAssertion.Clear();
  OnRetraction.Clear();
  OnFuzzyCorrelation.Clear();
  OnFuzzyInference.Clear();
  OnAddDefinedType.Clear();
  OnRemoveDefinedType.Clear();
  OnEndInference.Clear();
  if (FParser) FParser->ClearEvents();
  if (FNetwork) {
    FNetwork->OnActivation.Clear();
    FNetwork->OnDeactivation.Clear();
    FNetwork->OnRuleFired.Clear();
  }
  // The framework's own teardown (free notification, owned components) comes after the clear.
  FTearingDown = true;
  // Skipped when the fact table was never made.
  if (FFacts) Clear();
  TComponent::BeforeDestruction();
}

// The capture and the streams go first. Then the agenda is emptied and the rules cleared, and
// deferred rules are freed, all before the network is freed. The facts go next, then the tables,
// and the parser and the stream table last.
TInferenceEngine::~TInferenceEngine() {
  FCapture.reset();
  if (FIOStreams) FIOStreams->Clear();
  if (FAgenda) ClearAgenda();
  if (FRules) FRules->Clear();
  FreeDeferredRules();
  Free(FNetwork);
  FNetwork = nullptr;
  FFacts.reset();
  FPendingAssertions.clear();
  FPendingRetractions.clear();
  if (FUserFunctions) FUserFunctions->Clear();
  Free(FInitialFactPattern);
  FInitialFactPattern = nullptr;
  // Drops the engine's reference to the null fact.
  FNullFact = nullptr;
  FFactSets.reset();
  FFactTemplates.reset();
  FDefinedTypes.reset();
  FGlobalVariables.reset();
  FEngineVariables.reset();
  FRules.reset();
  FUserFunctions.reset();
  FAgenda.reset();
  FGlobalContext.reset();
  Free(FParser);
  FParser = nullptr;
  FIOStreams.reset();
}

// The index never goes back: a value above the current index takes its place, and any other value
// raises it by one. For example, with index 5, a value of 3 gives 6 and a value of 8 gives 8.
void TInferenceEngine::SetSymbolIndex(int Value) noexcept {
  if (Value > FSymbolIndex)
    FSymbolIndex = Value;
  else
    ++FSymbolIndex;
}

// Post-increment: with index 1 and prefix "gen" this gives "gen1" and leaves the index at 2.
std::string TInferenceEngine::GenerateSymbol(const std::string& Prefix) {
  return Prefix + std::to_string(FSymbolIndex++);
}

// Repeated calls with one name share one template; a missing one is made as implied and added to
// the table.
IFactTemplate TInferenceEngine::CreateFactTemplate(const std::string& Name) {
  if (IFactTemplate T = FFactTemplates->Find(Name)) return T;
  IFactTemplate T = NewRef<TFactTemplate>(this, Name);
  T->SetComment("(Implied)");
  FFactTemplates->Add(T);
  return T;
}

IFactTemplate TInferenceEngine::FindFactTemplate(const std::string& Name) {
  return FFactTemplates->Find(Name);
}

// Goals the new rule's joins asked for while they were brought up to date are asserted now, not
// with some later, unrelated assertion.
void TInferenceEngine::AddRule(TRule* Rule) {
  OnAddRule(this, Rule);
  ProcessPendingFacts();
}

// The rule is freed only when this engine owns it; FreeRule defers this while the rule's own
// activation is firing.
void TInferenceEngine::RemoveRule(TRule* Rule) {
  OnRemoveRule(this, Rule);
  if (FNetwork) FNetwork->RemoveRule(Rule);
  if (Rule->Owner() == this) FreeRule(Rule);
}

// Only a rule registered under its own name here is rebuilt. It is taken out of the network and
// added back, then the goals asked for meanwhile are asserted.
void TInferenceEngine::RuleChange(TRule* Rule) {
  if (!FNetwork || FRules->Find(Rule->RuleName()) != Rule) return;
  FNetwork->RemoveRule(Rule);
  FNetwork->AddRule(Rule);
  ProcessPendingFacts();
}

// --- fact base ------------------------------------------------------------------------------

bool TInferenceEngine::HoldsTemplate(const TFactTemplate* Template) {
  // A small ring of recently checked templates saves the table lookup. A new table generation
  // empties the ring, because a remembered template may have left the table.
  if (FFactTemplates->Generation() != FCheckedTables) {
    std::fill(std::begin(FCheckedTemplates), std::end(FCheckedTemplates), nullptr);
    FCheckedTables = FFactTemplates->Generation();
  } else {
    for (const TFactTemplate* T : FCheckedTemplates)
      if (T == Template) return true;
  }
  // Only a template that is in the table enters the ring, so misses are looked up every time.
  if (!FFactTemplates->Holds(Template)) return false;
  FCheckedTemplates[FNextChecked] = Template;
  // When the ring is full, the oldest slot is overwritten: FNextChecked wraps back to 0.
  FNextChecked = (FNextChecked + 1) % CheckedTemplateCount;
  return true;
}

int TInferenceEngine::Assert(const IFact& Fact, bool Unconditional) {
  if (!Fact || !Fact->Template()) throw EIEException(SNoTemplate);
  // Only facts of the engine's own templates: a foreign template, even of a name the engine
  // knows, would reach rules compiled for another. The last templates checked are remembered
  // until the table changes.
  if (!HoldsTemplate(Fact->TemplatePtr()))
    throw EIEException(Format(SForeignTemplate, {Fact->TemplatePtr()->TemplateName()}));
  // While the network is processing a token, the fact waits in the queue and -1 is returned; it
  // gets an ID only when ProcessPendingFacts asserts it.
  if (FNetwork->Busy()) {
    AddPendingFact(Fact, true);
    return -1;
  }
  // A fact object that is asserted already is not asserted again: a second entry would take
  // over its ID and its place in the fact base.
  if (FFacts->IndexOf(Fact.Get()) >= 0) return -1;
  // The key leaves fuzzy slots out, so correlation and combination below do not change it.
  const int32_t Key = TFacts::KeyOf(*Fact);
  if (Fact->Template()->IsFuzzy()) {
    // A fact asserted by a firing rule is first weakened by that activation's strength.
    if (FCurrentActivation) FuzzyCorrelation(Fact, FCurrentActivation->Strength());
    // An equal fact (fuzzy slots do not count) is combined with the new one and goes.
    int At = FFacts->FindFact(*Fact, Key);
    if (At >= 0) {
      IFact Existing = FFacts->Items(At);
      // The combination is a union when Unconditional is false and an intersection when it is
      // true. The old fact is then retracted, so only the combined new fact stays.
      FuzzyOperation(Fact, Existing, !Unconditional);
      RetractFact(IndexOfFact(Existing.Get()));
    }
  } else if (!FFactDuplication && FFacts->FindFact(*Fact, Key) >= 0) {
    return -1;
  }
  int Id = NewFactId();
  Fact->SetID(Id);
  // Stored at the end of the fact base before the network sees it. Goals queued during matching
  // are asserted after that, and only then does OnAssertion fire.
  FFacts->Store(FFacts->Count(), Fact, Key);
  if (FWatch.Contains(cwFact) && HasConsoleOutput())
    PrintOut("", " ==> " + Fact->GetToIDString() + NewLineString);
  FNetwork->ProcessToken(NewRef<TIEToken>(taAdd, Fact));
  ProcessPendingFacts();
  OnAssertion(this, Fact);
  return Id;
}

// TRestore puts the old method back on return, also when Assert raises.
int TInferenceEngine::Assert(const IFact& Fact, TFuzzyInferenceMethod Method, bool Unconditional) {
  if (Method == FInferenceMethod) return Assert(Fact, Unconditional);
  TRestore<TFuzzyInferenceMethod> Restore(FInferenceMethod, Method);
  return Assert(Fact, Unconditional);
}

void TInferenceEngine::RetractFact(int Index) {
  // An index out of range, such as -1 from a failed lookup, does nothing.
  if (Index < 0 || Index >= FFacts->Count()) return;
  IFact Fact = FFacts->Items(Index);
  // While the network is busy, the retraction is queued by fact object rather than by index,
  // because indices shift as facts come and go.
  if (FNetwork->Busy()) {
    AddPendingFact(Fact, false);
    return;
  }
  // OnRetraction fires before the fact leaves, so handlers still find it in the fact base.
  OnRetraction(this, Fact);
  FFacts->PrefetchKey(*Fact);
  FNetwork->ProcessToken(NewRef<TIEToken>(taRemove, Fact));
  if (FWatch.Contains(cwFact) && HasConsoleOutput())
    PrintOut("", " <== " + Fact->GetToIDString() + NewLineString);
  // From the fact's own slot: the facts before it may have changed meanwhile.
  FFacts->UnstoreFact(*Fact);
  ProcessPendingFacts();
}

void TInferenceEngine::Retract(const IFact& Fact) {
  if (!Fact) return;
  // That very object first, then an equal fact; with neither, -1 makes the retraction do nothing.
  int At = IndexOfFact(Fact.Get());
  if (At < 0) At = FindEqualFact(*Fact);
  RetractFact(At);
}

void TInferenceEngine::Retract(int32_t ID) { RetractFact(FindFact(ID)); }

void TInferenceEngine::RetractFacts() {
  FNetwork->ProcessToken(NewRef<TIEToken>());
  // OnClearFacts fires after the network has processed a token built with no arguments.
  OnClearFacts(this);
}

void TInferenceEngine::BeginFactModify(const IFact& Fact) {
  // Stays set until EndFactModify.
  FModifying = true;
  // That very fact: with duplicates allowed, an earlier equal fact is another fact.
  RetractFact(IndexOfFact(Fact.Get()));
}

int TInferenceEngine::EndFactModify(const IFact& Fact) {
  struct TDone {
    bool& F;
    ~TDone() { F = false; }
  } Done{FModifying};
  return Assert(Fact);
}

void TInferenceEngine::AddPendingFact(const IFact& Fact, bool Assertion) {
  (Assertion ? FPendingAssertions : FPendingRetractions).push_back(Fact);
}

// Assertions are drained before retractions, each queue oldest first. A pass stops as soon as the
// network is busy again, which leaves the rest for a later call. Each fact is taken out of its
// queue before it is processed, because Assert and Retract call back into this method.
void TInferenceEngine::ProcessPendingFacts() {
  while (!FPendingAssertions.empty() && !FNetwork->Busy()) {
    IFact F = FPendingAssertions.front();
    FPendingAssertions.erase(FPendingAssertions.begin());
    Assert(F);
  }
  while (!FPendingRetractions.empty() && !FNetwork->Busy()) {
    IFact F = FPendingRetractions.front();
    FPendingRetractions.erase(FPendingRetractions.begin());
    Retract(F);
  }
}

// --- activations ----------------------------------------------------------------------------

void TInferenceEngine::AddActivation(TActivation* Activation) {
  try {
    // Salience is evaluated each time the activation enters the agenda.
    Activation->Rule()->EvaluateSalience();
    FAgenda->Add(Activation);
    if (FWatch.Contains(cwActivation) && HasConsoleOutput())
      PrintOut("", "==> Activation: " + Activation->Rule()->RuleName() + " : " +
                       Activation->Token()->GetToFactsString() + NewLineString);
    if (OnAddActivation) OnAddActivation(this, FAgenda->IndexOf(Activation), Activation);
  } catch (EAbort&) {
    // A silent abort leaves the activation wherever it got to.
  }
  // Any activation that a silent abort left off the agenda is put on it here; other exceptions
  // pass on without this step.
  if (!FAgenda->Contains(Activation)) FAgenda->Add(Activation);
}

void TInferenceEngine::RemoveActivation(TActivation* Activation) {
  // The event and the watch line come while the activation is still on the agenda, so IndexOf
  // gives its position.
  if (OnRemoveActivation) OnRemoveActivation(this, FAgenda->IndexOf(Activation), Activation);
  if (FWatch.Contains(cwActivation) && HasConsoleOutput())
    PrintOut("", "<== Activation: " + Activation->Rule()->RuleName() + " : " +
                     Activation->Token()->GetToFactsString() + NewLineString);
  if (Activation == FCurrentActivation) {
    FAgenda->Extract(Activation);  // the run loop frees it after the firing
  } else {
    FAgenda->Extract(Activation);
    Free(Activation);
  }
}

// An activation that its own firing withdrew (the rule retracted a fact it matched) has left the
// agenda already, with its event and watch line.
void TInferenceEngine::RuleFired(TActivation* Activation) {
  OnRuleFired(this, Activation->Rule());
  if (FAgenda->Contains(Activation)) RemoveActivation(Activation);
}

std::vector<TActivation*> TInferenceEngine::Activations() const {
  std::vector<TActivation*> R;
  R.reserve(FAgenda->Count());
  FAgenda->ForEach([&](TActivation* A) { R.push_back(A); });
  return R;
}

void TInferenceEngine::SetStrategy(TSearchStrategy Value) {
  // A new strategy changes the agenda's order, so every activation is taken out and added back to
  // be placed again.
  if (Value == FAgenda->Strategy()) return;
  FAgenda->SetStrategyValue(Value);
  ReplaceActivations();
}

void TInferenceEngine::FireActivation(TActivation* Activation) {
  if (!Activation) return;
  FCurrentActivation = Activation;
  // Takes the activation off the agenda, clears FCurrentActivation and frees the activation after
  // Fire, also when Fire raises.
  struct TDone {
    TInferenceEngine* E;
    TActivation* A;
    ~TDone() {
      E->FAgenda->Extract(A);
      E->FCurrentActivation = nullptr;
      Free(A);
    }
  } Done{this, Activation};
  Activation->Fire();
}

// --- fuzzy reasoning ------------------------------------------------------------------------

void TInferenceEngine::SetFuzzyEqualsThreshold(float Value) {
  if (Value == FFuzzyEqualsThreshold || Value != Value) return;  // equal, or not a number
  // Clamped to the range 0 to 1: for example, 1.5 gives 1 and -0.2 gives 0. Every defined type's
  // fuzzy variable then takes the new threshold.
  FFuzzyEqualsThreshold = Value < 0 ? 0 : (Value > 1 ? 1 : Value);
  for (const IIEDefinedType& T : FDefinedTypes->Types())
    if (const IFuzzyVariable& V = T->FuzzyType()) V->SetThreshold(FFuzzyEqualsThreshold);
}

void TInferenceEngine::SetMinActivationStrength(float Value) {
  if (Value == FMinActivationStrength) return;
  // Clamped the same way, then passed on to the network.
  FMinActivationStrength = Value < 0 ? 0 : (Value > 1 ? 1 : Value);
  FNetwork->SetMinActivationStrength(FMinActivationStrength);
}

namespace {
TFuzzyOperation OperationOf(TFuzzyInferenceMethod M) {
  switch (M) {
    case fimSum:
      return foSum;
    case fimMean:
      return foMean;
    case fimProduct:
      return foProduct;
    case fimBoundedSum:
      return foBoundedSum;
    // fimMinMax, and any method not listed here, use the Zadeh operation.
    default:
      return foZadeh;
  }
}
}  // namespace

// Full strength leaves the fact as it is. A handler can do the correlation itself and set Done.
// Otherwise each fuzzy slot's set, and each set in a list slot, is replaced by a copy hedged with
// the strength: by product or by minimum, as FCorrelationMethod says. Working on copies leaves any
// set shared with other values unchanged.
void TInferenceEngine::FuzzyCorrelation(const IFact& Fact, float Strength) {
  if (Strength == 1.0f) return;
  bool Done = false;
  OnFuzzyCorrelation(this, Fact, Strength, Done);
  if (Done) return;
  TBaseFuzzyHedge Hedge = FCorrelationMethod == fcmProduct ? bfhProduct : bfhMinimum;
  TFactTemplate* T = Fact->TemplatePtr();
  if (!T || !T->IsFuzzy()) throw EIEException(SNotFuzzyFact);
  auto Weaken = [&](const IIEValue& V) -> IIEValue {
    if (!V || V->DType() != dtFuzzy || !V->FuzzyPtr()) return V;
    IFuzzySet Set = V->FuzzyPtr()->Copy();
    Set->ApplyBaseHedge(Hedge, true, Strength);
    return NewRef<TIEValue>(Set);
  };
  for (int I : T->SortedSlots()) {
    if (!T->SlotAt(I)->IsFuzzy()) continue;
    const IIEValue& V = Fact->ValueAt(I);
    // A list slot gets a new list; the elements that are not fuzzy sets go into it unchanged.
    if (TValueVector* L = V ? V->ListPtr() : nullptr) {
      IValueVector Copy = NewRef<TValueVector>();
      for (const IIEValue& E : L->Values()) Copy->Add(Weaken(E));
      Fact->PutValueAt(I, NewList(Copy));
    } else if (V && V->DType() == dtFuzzy) {
      Fact->PutValueAt(I, Weaken(V));
    }
  }
}

// Both facts need the very same template object. Each fuzzy slot, in sorted order, is combined
// with the operation of the current inference method, and the result is stored back into Fact1.
void TInferenceEngine::FuzzyOperation(const IFact& Fact1, const IFact& Fact2, bool Union) {
  if (Fact1->TemplatePtr() != Fact2->TemplatePtr())
    throw EIEException(Format(SInvalidFuzzyUnionTemplate,
                              {Fact1->Template() ? Fact1->Template()->TemplateName() : "",
                               Fact2->Template() ? Fact2->Template()->TemplateName() : ""}));
  TFactTemplate* T = Fact1->TemplatePtr();
  if (!T || !T->IsFuzzy()) throw EIEException(SNotFuzzyFact);
  TFuzzyOperation Op = OperationOf(FInferenceMethod);
  for (int I : T->SortedSlots()) {
    if (!T->SlotAt(I)->IsFuzzy()) continue;
    // A copy of the new fact's value takes the combination: the old value object may be shared.
    IIEValue V1 = NewRef<TIEValue>(Fact1->ValueAt(I));
    if (Union)
      FuzzyUnion(V1, Fact2->ValueAt(I), Op);
    else
      FuzzyIntersection(V1, Fact2->ValueAt(I), Op);
    Fact1->PutValueAt(I, V1);
  }
}

void TInferenceEngine::FuzzyInference(const IFact& Fact1, const IFact& Fact2) {
  bool Done = false;
  // A handler can do the combination itself and set Done; otherwise the two facts are combined by
  // union.
  OnFuzzyInference(this, Fact1, Fact2, Done);
  if (!Done) FuzzyOperation(Fact1, Fact2, true);
}

namespace {
// Nil values, or values of different types, are left unchanged. Lists are combined element by
// element, and only when both have the same length: for example, lists of 3 sets and 2 sets stay
// as they were. The result replaces V1's content.
void Combine(const IIEValue& V1, const IIEValue& V2, TFuzzyOperation Op, bool Union) {
  if (!V1 || !V2 || V1->DType() != V2->DType()) return;
  auto Of = [&](const IIEValue& A, const IIEValue& B) {
    IFuzzySet X = A->AsFuzzy(), Y = B->AsFuzzy();
    return Union ? X->Union(*Y, Op) : X->Intersection(*Y, Op);
  };
  if (V1->DType() == dtList) {
    TValueVector* L1 = V1->ListPtr();
    TValueVector* L2 = V2->ListPtr();
    if (!L1 || !L2 || L1->Count() != L2->Count()) return;
    IValueVector Copy = NewRef<TValueVector>();
    for (int I = 0; I < L1->Count(); ++I) Copy->Add(NewRef<TIEValue>(Of(L1->Get(I), L2->Get(I))));
    V1->SetAsList(Copy);
    return;
  }
  V1->SetAsFuzzy(Of(V1, V2));
}
}  // namespace

void TInferenceEngine::FuzzyUnion(const IIEValue& Value1, const IIEValue& Value2,
                                  TFuzzyOperation Operation) {
  Combine(Value1, Value2, Operation, true);
}

void TInferenceEngine::FuzzyIntersection(const IIEValue& Value1, const IIEValue& Value2,
                                         TFuzzyOperation Operation) {
  Combine(Value1, Value2, Operation, false);
}

// --- backward chaining ----------------------------------------------------------------------

namespace {

// What the rule knows of a variable of the asking pattern: the field of the earlier fact that
// bound it. Nil (unknown) for a variable first bound in the asking pattern itself, or bound in a
// negated element.
IIEValue KnownValue(TRule* Rule, const std::string& Name, const TIEToken& Token, TFact* Null) {
  // The asking pattern's position is the count of the partial match that asks.
  TBinding* B = Rule ? Rule->VisibleBinding(Name, Token.Count()) : nullptr;
  // A binding outside the token's facts, for example from a later pattern, gives nil.
  if (!B || B->FactIndex() < 0 || B->FactIndex() >= Token.Count()) return nullptr;
  TFact* F = Token.Facts(B->FactIndex());
  // A place held by the null fact, as for a negated element, gives nil.
  if (!F || F == Null) return nullptr;
  // A pattern binding stands for the fact itself, given as a fact-ID value of its ID.
  if (B->SlotIndex() == SPatternBinding) return NewFactId(F->ID());
  if (B->SlotIndex() == SLocalBinding) return nullptr;
  const TIEValue* V = TSlotReader{B->SlotIndex(), B->SubIndex()}.Read(F);
  return IIEValue(const_cast<TIEValue*>(V));
}

// The value a slot test gives the goal: a constant as written, a variable what the rule knows of
// it; nil when it gives nothing ("<>" tests, variables not known yet).
IIEValue TestValue(const TIEPatternMatchTest& Test, TRule* Rule, const TIEToken& Token,
                   TFact* Null) {
  if (Test.SlotTestType() == sttNotEquals || !Test.SlotValue()) return nullptr;
  const IIEValue& V = Test.SlotValue();
  if (IEVariableTypes.Contains(V->DType())) return KnownValue(Rule, V->Text(), Token, Null);
  return V;
}

// A multislot of the goal: the template's default fields, each tested field replaced by the first
// test of it that gives a value (nil when none does). A multifield variable's segment takes the
// place of its one field.
IIEValue GoalFields(const IIEValue& Default,
                    const std::vector<std::unique_ptr<TIEPatternMatchTest>>& Tests, TRule* Rule,
                    const TIEToken& Token, TFact* Null) {
  struct TField {
    IIEValue Value;
    bool Tested = false, Segment = false;
  };
  // Starts from the default's fields. Each record notes whether a test touched the field and
  // whether its value is a segment to be spliced in.
  std::vector<TField> Fields;
  if (TValueVector* L = Default ? Default->ListPtr() : nullptr)
    for (const IIEValue& V : L->Values()) Fields.push_back({V});
  bool Whole = false;
  for (const auto& T : Tests) {
    IIEValue V = TestValue(*T, Rule, Token, Null);
    const bool Segment = T->SlotValue() && T->SlotValue()->DType() == dtMultiVariable;
    const int At = T->MultiSlotSubIndex();
    if (At < 0) {
      // A test of the whole slot: its value is the slot's list.
      if (!V || Whole) continue;
      Fields.assign(1, {V, true, true});
      Whole = true;
      continue;
    }
    // A test beyond the default's length grows the list; the new fields start as nil.
    if (At >= static_cast<int>(Fields.size())) Fields.resize(At + 1);
    TField& F = Fields[At];
    // A field's first test marks it and drops its default, so a tested field whose tests give no
    // value ends up nil rather than keeping the default.
    if (!F.Tested) F = {nullptr, true, false};
    if (F.Value || !V) continue;
    F.Value = V;
    F.Segment = Segment;
  }
  IValueVector List = NewRef<TValueVector>();
  for (const TField& F : Fields) {
    // A segment holding a list is spliced in element by element: fields a, segment [b1 b2], c give
    // a b1 b2 c. A segment value without a list goes in as one field.
    TValueVector* Part = F.Segment && F.Value ? F.Value->ListPtr() : nullptr;
    if (Part)
      for (const IIEValue& V : Part->Values()) List->Add(V ? V : FCNil);
    else
      List->Add(F.Value ? F.Value : FCNil);
  }
  return NewList(List);
}

}  // namespace

void TInferenceEngine::AskForGoal(TJoinNode&, TIEPattern& Pattern, TRule* Rule,
                                  const TIEToken& Token) {
  // The goal's template is the pattern's name with the back-chain prefix; it is made as implied
  // when missing.
  IFactTemplate GoalTemplate = CreateFactTemplate(SBackChainPrefix + Pattern.Name());
  IFact Goal = NewRef<TFact>(GoalTemplate);
  const IFactTemplate& Template = Pattern.FactTemplate();
  TFact* Null = FNullFact.Get();
  for (int S = 0; S < Pattern.GetSlotCount(); ++S) {
    const std::string& Name = Pattern.GetSlotName(S);
    const auto& Tests = Pattern.GetSlotTests(S);
    // A slot the pattern's template does not know is treated as single-valued.
    TFactSlot* Slot = Template ? Template->FindSlot(Name) : nullptr;
    if (Slot && Slot->IsMultiSlot()) {
      if (Tests.empty()) continue;  // the goal keeps the slot's default
      Goal->SetValue(Name, GoalFields(Goal->GetValue(Name), Tests, Rule, Token, Null));
      continue;
    }
    // A single-value slot takes the first test that gives a value.
    IIEValue Value;
    for (const auto& T : Tests)
      if ((Value = TestValue(*T, Rule, Token, Null))) break;
    // Every single-value slot of the pattern gets a value: nil when no test gives one.
    Goal->SetValue(Name, Value ? Value : FCNil);
  }
  // Fuzzy slots hold fuzzy values, as in every fact read from text (nil gives the empty set): a
  // goal asked for twice is combined with the first, which only fuzzy values can be.
  if (GoalTemplate->IsFuzzy()) FGlobalContext->Resolve(Goal);
  // Queued rather than asserted here; the next ProcessPendingFacts asserts it.
  AddPendingFact(Goal, true);
}

void TInferenceEngine::RenameRule(const std::string& OldName, const std::string& NewName) {
  // A missing old name does nothing, and a new name already taken raises before anything changes.
  // The map key, the order entry and the rule's stored name then change together.
  if (OldName == NewName) return;
  TRule* R = FRules->Find(OldName);
  if (!R) return;
  if (FRules->Find(NewName)) throw EIEException(Format(SDuplicateRuleNames, {NewName}));
  FRules->FItems.erase(OldName);
  FRules->FItems[NewName] = R;
  *std::find(FRules->FOrder.begin(), FRules->FOrder.end(), OldName) = NewName;
  R->StoreName(NewName);
}

void TInferenceEngine::ClearRules() { OnClearRules(this); }

void TInferenceEngine::AddDefinedType(const IIEDefinedType& Type) { OnAddDefinedType(this, Type); }
void TInferenceEngine::RemoveDefinedType(const IIEDefinedType& Type) {
  OnRemoveDefinedType(this, Type);
}

void TInferenceEngine::RemoveDependencies(const IFactTemplate& Template) {
  if (!Template) return;
  TFactTemplate* T = Template.Get();
  // The facts, newest first, each retracted with its events.
  for (int I = FFacts->Count(); I-- > 0;)
    if (I < FFacts->Count() && FFacts->Items(I)->TemplatePtr() == T) RetractFact(I);
  for (auto* List : {&FPendingAssertions, &FPendingRetractions})
    List->erase(std::remove_if(List->begin(), List->end(),
                               [&](const IFact& F) { return F->TemplatePtr() == T; }),
                List->end());
  for (int S = 0; S < FFactSets->Count(); ++S) {
    TFactSetFacts& Lines = FFactSets->Items(S)->Facts();
    // Lines whose attached fact has the template are deleted; lines never parsed stay.
    for (int L = Lines.Count(); L-- > 0;)
      if (IFact F = Lines.GetData(L); F && F->TemplatePtr() == T) Lines.Delete(L);
  }
  // A rule with any pattern on the template is taken out of the rule table.
  for (TRule* R : FRules->Rules()) {
    bool Uses = false;
    for (TIEPattern* P : R->Patterns().Patterns())
      if (P->FactTemplate().Get() == T) Uses = true;
    if (Uses) FRules->Remove(R->RuleName(), R);
  }
}

void TInferenceEngine::RemoveDependencies(const IIEDefinedType& Type) {
  if (!Type) return;
  // Each template that contains the defined type is removed from the template table.
  for (const IFactTemplate& T : FFactTemplates->Templates())
    if (T->ContainsType(Type.Get())) FFactTemplates->Remove(T->TemplateName());
}

void TInferenceEngine::RemoveDependencies() {
  // The queues go first, then the agenda, the network, the facts and the rules.
  FPendingAssertions.clear();
  FPendingRetractions.clear();
  ClearAgenda();
  FNetwork->Clear();
  FFacts->Clear();
  FRules->Clear();
}
void TInferenceEngine::ClearFactTemplates() {
  OnClearFactTemplates(this);
  // The engine's own two templates come back at once, announced as new ones after the clearing:
  // the initial-fact pattern and the null fact hang on them, and a template file read next would
  // otherwise miss them.
  if (!Destroying() && !FTearingDown) {
    if (FInitialFactPattern) FFactTemplates->Add(FInitialFactPattern->FactTemplate());
    if (FNullFact) FFactTemplates->Add(FNullFact->Template());
  }
}
void TInferenceEngine::ClearDefinedTypes() { OnClearDefinedTypes(this); }

void TInferenceEngine::AddFactTemplate(const IFactTemplate& Template) {
  OnNewFactTemplate(this, Template);
}
void TInferenceEngine::RemoveFactTemplate(const IFactTemplate& Template) {
  OnRemoveFactTemplate(this, Template);
}
void TInferenceEngine::AddFunction(const IUserFunction& Function) {
  OnAddUserFunction(this, Function);
}
void TInferenceEngine::RemoveFunction(const IUserFunction& Function) {
  OnRemoveUserFunction(this, Function);
}

void TInferenceEngine::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  if (Operation != opRemove) return;
  // A rule or fact set being freed leaves its table here, before it is gone.
  if (auto* R = dynamic_cast<TRule*>(Component); R && FRules) FRules->Remove(R->RuleName(), R);
  if (auto* F = dynamic_cast<TFactSet*>(Component); F && FFactSets) FFactSets->Remove(F);
}

void TInferenceEngine::FactTemplateRenaming(TFactTemplate* Template, const std::string& OldName,
                                            const std::string& NewName) {
  // Renamed only when the old name holds this very template.
  if (FFactTemplates->Find(OldName).Get() == Template) FFactTemplates->Rename(OldName, NewName);
}

// --- IReasoner ------------------------------------------------------------------------------
// Printing goes through the parser: the one writer of read-back text (EngineLanguage.cpp).

// An engine that is being destroyed takes no function in and lets none go: its table goes with
// it, and the function keeps no link back to it.
void TInferenceEngine::AddUserFunction(const IUserFunction& Function) {
  if (!Function) return;
  if (FTearingDown || Destroying() || !FUserFunctions) {
    // The function drops its link to this engine instead of being stored.
    Function->Reasoners().Forget(this);
    return;
  }
  FUserFunctions->Put(Function->FunctionName(), Function);
}

void TInferenceEngine::RemoveUserFunction(const IUserFunction& Function) {
  if (!Function || FTearingDown || Destroying() || !FUserFunctions) return;
  IUserFunction Registered;
  // Removed only when the name still holds this function; a different function registered under
  // the name since then is left in place.
  if (FUserFunctions->Find(Function->FunctionName(), Registered) && Registered == Function)
    FUserFunctions->Remove(Function->FunctionName());
}

bool TInferenceEngine::ContainsUserFunction(const TIEName& Name) const {
  IUserFunction F;
  return FUserFunctions->Find(Name, F);
}

bool TInferenceEngine::ContainsUserFunction(const TIEName& Name, IUserFunction& Function) const {
  return FUserFunctions->Find(Name, Function);
}

IUserFunction TInferenceEngine::GetUserFunction(const TIEName& Name) const {
  IUserFunction F;
  FUserFunctions->Find(Name, F);
  return F;
}

void TInferenceEngine::SetUserFunction(const TIEName& Name, const IUserFunction& Function) {
  FUserFunctions->Put(Name, Function);
}

}  // namespace norvale

// --- the inference cycle ---------------------------------------------------------------------

namespace norvale {

namespace {
double Milliseconds() {
  using namespace std::chrono;
  // A steady clock, so run times are not affected when the wall clock is changed.
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void TInferenceEngine::Lock() {
  // The recursive mutex is made on first use; the thread that holds it can lock it again.
  if (!FLock) FLock = std::make_unique<std::recursive_mutex>();
  FLock->lock();
}

void TInferenceEngine::Unlock() {
  // Without a mutex there was no Lock, so there is nothing to release.
  if (FLock) FLock->unlock();
}

void TInferenceEngine::BeginInference() {
  OnStartInference(this);
  FStartTime = Milliseconds();
  FRulesFired = 0;
  // The counters start from the current fact and agenda counts, so the maxima include the state
  // before the first firing.
  FMaxFacts = FactCount();
  FSumFacts = 0;
  FMaxActivations = FAgenda->Count();
  FSumActivations = 0;
  FHalted = false;
}

void TInferenceEngine::EndInference() {
  if (FWatch.Contains(cwStatistics)) {
    // Milliseconds turned into seconds.
    double Elapsed = (Milliseconds() - FStartTime) / 1000;
    if (FRulesFired > 0 && HasConsoleOutput()) {
      // Means per rule fired: for example, 3 rules fired with facts summing to 30 give a mean of
      // 10.
      float MeanFacts = FSumFacts / FRulesFired;
      float MeanActivations = FSumActivations / FRulesFired;
      PrintOut("", std::to_string(FRulesFired) + " rules fired.     Run time is " +
                       Format("%.4f", {Elapsed}) + " seconds" + NewLineString);
      // A run too short to measure prints the count instead of a rate, so nothing is divided by
      // zero.
      PrintOut("", (Elapsed != 0 ? Format("%.4f", {FRulesFired / Elapsed})
                                 : std::to_string(FRulesFired)) +
                       " rules per second" + NewLineString);
      PrintOut("", Format("%.4f", {static_cast<double>(MeanFacts)}) + " mean number of facts (" +
                       std::to_string(FMaxFacts) + " maximum)" + NewLineString);
      PrintOut("", Format("%.4f", {static_cast<double>(MeanActivations)}) +
                       " mean number of activations (" + std::to_string(FMaxActivations) +
                       " maximum)" + NewLineString);
    }
  }
  OnEndInference(this, FRulesFired);
}

void TInferenceEngine::FreeDeferredRules() {
  std::vector<TRule*> Rules;
  // The list is emptied before any rule is freed.
  Rules.swap(FDeferredRules);
  for (TRule* R : Rules) Free(R);
}

int TInferenceEngine::Run(int MaxSteps) {
  // A run started by a rule of the running one fires nothing: the activation being fired is still
  // first on the agenda.
  if (FRunning) return 0;
  // TRestore clears FRunning on every exit from Run.
  TRestore<bool> Running(FRunning, true);
  BeginInference();
  // Stops on an empty agenda, a halt, or MaxSteps firings: a MaxSteps of 1 fires one rule.
  while (!FAgenda->Empty() && !FHalted && FRulesFired < MaxSteps) {
    // Checked before each firing, outside the lock.
    CheckAbort();
    Lock();
    struct TUnlock {
      TInferenceEngine* E;
      ~TUnlock() { E->Unlock(); }
    } Unlocked{this};
    // Checked again under the lock; continue releases the lock, and the loop condition then ends
    // the run.
    if (FAgenda->Empty()) continue;
    TActivation* A = FAgenda->First();
    // Marked as current, so that removal, agenda clearing and rule freeing during Fire leave this
    // activation and its rule to the guard below.
    FCurrentActivation = A;
    {
      // The activation goes and rules removed meanwhile are freed, also when the firing raises.
      struct TDone {
        TInferenceEngine* E;
        TActivation* A;
        ~TDone() {
          // The firing may already have taken the activation off the agenda; the event and the
          // extraction happen only when it is still there.
          if (E->FAgenda->Contains(A)) {
            if (E->OnRemoveActivation) {
              try {
                E->OnRemoveActivation(E, E->FAgenda->IndexOf(A), A);
              } catch (...) {  // already failing: the first exception is the one reported
              }
            }
            E->FAgenda->Extract(A);
          }
          E->FCurrentActivation = nullptr;
          Free(A);
          E->FreeDeferredRules();
        }
      } Done{this, A};
      if (FWatch.Contains(cwRule) && HasConsoleOutput())
        PrintOut("", "FIRE " + std::to_string(FRulesFired) + " " + A->Rule()->RuleName() + " " +
                         A->Token()->GetToFactsString() + NewLineString);
      A->Fire();
      // Statistics are sampled after each firing, and only while they are watched.
      if (FWatch.Contains(cwStatistics)) {
        int Facts = FactCount(), Activations = FAgenda->Count();
        FSumFacts += Facts;
        FMaxFacts = std::max(FMaxFacts, Facts);
        FSumActivations += Activations;
        FMaxActivations = std::max(FMaxActivations, Activations);
      }
    }
    // Counted after the guard has run, so a firing that raises is not counted.
    ++FRulesFired;
    // With salience evaluated every time, the whole agenda is placed again after each firing.
    if (FSalienceEvaluation == sEveryTime) ReplaceActivations();
  }
  int Result = FRulesFired;
  EndInference();
  return Result;
}

void TInferenceEngine::ResetGlobalVariable(const TIEName& Name, const IIEValue& Value) {
  // A function-call value runs in a fresh child of the global context, which is popped afterwards
  // even on error, and its result is bound. Any other value is bound as it is.
  IIEValue Bound = Value;
  if (Value && Value->DType() == dtFunCall && Value->FunCallPtr()) {
    std::unique_ptr<TIEContext> Context(FGlobalContext->Push());
    struct TPop {
      TIEContext* C;
      ~TPop() { C->Pop(); }
    } Pop{Context.get()};
    Bound = Value->FunCallPtr()->Execute(Context.get());
  }
  FGlobalContext->AddGlobalBinding(Name, Bound);
}

void TInferenceEngine::ReplaceActivations() {
  // All activations come off first and then go back one by one, so each one's salience is
  // evaluated and its place set by the current strategy.
  std::vector<TActivation*> All = Activations();
  for (TActivation* A : All) FAgenda->Extract(A);
  for (TActivation* A : All) AddActivation(A);
}

void TInferenceEngine::FreeRule(TRule* Rule) {
  // A rule already being destroyed is left alone. The rule of the activation being fired goes onto
  // the deferred list once, with no duplicates, and Run frees it when the firing ends.
  if (!Rule || Rule->Destroying()) return;
  if (FCurrentActivation && FCurrentActivation->Rule() == Rule) {
    if (std::find(FDeferredRules.begin(), FDeferredRules.end(), Rule) == FDeferredRules.end())
      FDeferredRules.push_back(Rule);
    return;
  }
  Free(Rule);
}

void TInferenceEngine::Reset() {
  // Facts are cleared and IDs restart at 0. Rules are reset before the initial fact is asserted.
  // Globals are reset only when ResetGlobals is on, and the fact sets are asserted last, followed
  // by OnReset.
  ClearFacts();
  FFactId = 0;
  for (TRule* R : FRules->Rules()) R->Reset();
  Assert(NewRef<TFact>(CreateFactTemplate(SInitialFactPattern)), false);
  if (FResetGlobals) FGlobalVariables->ResetAll();
  FFactSets->Reset();
  OnReset(this);
}

void TInferenceEngine::ClearAgenda() {
  // The activation being fired stays with the run loop, which frees it.
  while (TActivation* A = FAgenda->First()) {
    FAgenda->Extract(A);
    if (A != FCurrentActivation) Free(A);
  }
}

void TInferenceEngine::Clear() {
  // Clears the halt, the streams, the counters, the agenda, the network and every table. The null
  // fact's reference is dropped after the template table is cleared.
  FHalted = false;
  FIOStreams->Clear();
  FFactId = 0;
  FRuleId = 0;
  ClearAgenda();
  FNetwork->Clear();
  FRules->Clear();
  FFactTemplates->Clear();
  FGlobalVariables->Clear();
  FDefinedTypes->Clear();
  FNullFact = nullptr;
  // Whether the remaining steps succeed or raise, the special templates are made again unless the
  // engine is going away, so a cleared engine can still assert the initial fact.
  try {
    FFactSets->Clear();
    ClearFacts();
    FPendingAssertions.clear();
    FPendingRetractions.clear();
    FUserFunctions->RemoveInterpreted();
    Free(FInitialFactPattern);
    FInitialFactPattern = nullptr;
    FEngineVariables->Clear();
  } catch (...) {
    if (!Destroying() && !FTearingDown) CreateSpecialTemplates();
    throw;
  }
  if (!Destroying() && !FTearingDown) CreateSpecialTemplates();
  OnClear(this);
}

}  // namespace norvale

// --- class registry ---------------------------------------------------------------------------

namespace norvale {
namespace {

// Registers the engine's published properties with their defaults, and its events under their
// handler type names. FuzzyEqualsThreshold has no default. The comma expression makes the
// registration run when this constant is initialized.
const bool Registered =
    (RegisterClass<TInferenceEngine, TComponent>("TInferenceEngine")
         .Property("DuplicateConstructs", &TInferenceEngine::DuplicateConstructs,
                   &TInferenceEngine::SetDuplicateConstructs, dcOverwrite)
         .Property("Packages", &TInferenceEngine::Packages, &TInferenceEngine::SetPackages,
                   TFunctionPackages{pStandard, pPredicate, pMath, pMiscellaneous, pString, pObject,
                                     pTrigonometry, pBusiness, pFuzzyLogic})
         .Property("FileRoot", &TInferenceEngine::FileRoot, &TInferenceEngine::SetFileRoot,
                   std::string())
         .Property("FactDuplication", &TInferenceEngine::FactDuplication,
                   &TInferenceEngine::SetFactDuplication, false)
         .Property("FuzzyAutoTerms", &TInferenceEngine::FuzzyAutoTerms,
                   &TInferenceEngine::SetFuzzyAutoTerms, true)
         .Property("FuzzyCorrelationMethod", &TInferenceEngine::FuzzyCorrelationMethod,
                   &TInferenceEngine::SetFuzzyCorrelationMethod, fcmMinimum)
         .Property("FuzzyInferenceMethod", &TInferenceEngine::FuzzyInferenceMethod,
                   &TInferenceEngine::SetFuzzyInferenceMethod, fimMinMax)
         .Property("FuzzyEqualsThreshold", &TInferenceEngine::FuzzyEqualsThreshold,
                   &TInferenceEngine::SetFuzzyEqualsThreshold)
         .Property("MinActivationStrength", &TInferenceEngine::MinActivationStrength,
                   &TInferenceEngine::SetMinActivationStrength, 0.0f)
         .Property("ParserErrorHandling", &TInferenceEngine::ParserErrorHandling,
                   &TInferenceEngine::SetParserErrorHandling, ehRaiseImmediate)
         .Property("ParserMaxErrors", &TInferenceEngine::ParserMaxErrors,
                   &TInferenceEngine::SetParserMaxErrors, 10)
         .Property("ResetGlobals", &TInferenceEngine::ResetGlobals,
                   &TInferenceEngine::SetResetGlobals, true)
         .Property("SalienceEvaluation", &TInferenceEngine::SalienceEvaluation,
                   &TInferenceEngine::SetSalienceEvaluation, sActivate)
         .Property("Strategy", &TInferenceEngine::Strategy, &TInferenceEngine::SetStrategy,
                   ssDepthFirst)
         .Property("SymbolIndex", &TInferenceEngine::SymbolIndex, &TInferenceEngine::SetSymbolIndex,
                   1)
         .Property("TypeChecks", &TInferenceEngine::TypeChecks, &TInferenceEngine::SetTypeChecks,
                   TTypeChecks{tcStatic})
         .Property("Watch", &TInferenceEngine::Watch, &TInferenceEngine::SetWatch,
                   TConstructWatches{})
         .Event("OnAddActivation", &TInferenceEngine::OnAddActivation, "TAgendaEvent")
         .Event("OnRemoveActivation", &TInferenceEngine::OnRemoveActivation, "TAgendaEvent")
         .Event("OnAssertion", &TInferenceEngine::OnAssertion, "TFactEvent")
         .Event("OnRetraction", &TInferenceEngine::OnRetraction, "TFactEvent")
         .Event("OnClearFacts", &TInferenceEngine::OnClearFacts, "TNotifyEvent")
         .Event("OnRuleFired", &TInferenceEngine::OnRuleFired, "TRuleEvent")
         .Event("OnAddRule", &TInferenceEngine::OnAddRule, "TRuleEvent")
         .Event("OnRemoveRule", &TInferenceEngine::OnRemoveRule, "TRuleEvent")
         .Event("OnClearRules", &TInferenceEngine::OnClearRules, "TNotifyEvent")
         .Event("OnNewFactTemplate", &TInferenceEngine::OnNewFactTemplate, "TFactTemplateEvent")
         .Event("OnRemoveFactTemplate", &TInferenceEngine::OnRemoveFactTemplate,
                "TFactTemplateEvent")
         .Event("OnClearFactTemplates", &TInferenceEngine::OnClearFactTemplates, "TNotifyEvent")
         .Event("OnAddDefinedType", &TInferenceEngine::OnAddDefinedType, "TIEDefinedTypeEvent")
         .Event("OnRemoveDefinedType", &TInferenceEngine::OnRemoveDefinedType,
                "TIEDefinedTypeEvent")
         .Event("OnClearDefinedTypes", &TInferenceEngine::OnClearDefinedTypes, "TNotifyEvent")
         .Event("OnAddUserFunction", &TInferenceEngine::OnAddUserFunction, "TUserFunctionEvent")
         .Event("OnRemoveUserFunction", &TInferenceEngine::OnRemoveUserFunction,
                "TUserFunctionEvent")
         .Event("OnAddDefaultPackages", &TInferenceEngine::OnAddDefaultPackages, "TNotifyEvent")
         .Event("OnStartInference", &TInferenceEngine::OnStartInference, "TNotifyEvent")
         .Event("OnEndInference", &TInferenceEngine::OnEndInference, "TInferenceEvent")
         .Event("OnReset", &TInferenceEngine::OnReset, "TNotifyEvent")
         .Event("OnClear", &TInferenceEngine::OnClear, "TNotifyEvent")
         .Event("OnFuzzyCorrelation", &TInferenceEngine::OnFuzzyCorrelation,
                "TFuzzyCorrelationEvent")
         .Event("OnFuzzyInference", &TInferenceEngine::OnFuzzyInference, "TFactCombineEvent")
         .Event("OnPrintOut", &TInferenceEngine::OnPrintOut, "TPrintOutEvent")
         .Event("OnReadLine", &TInferenceEngine::OnReadLine, "TReadLineEvent")
         .Event("OnReadToken", &TInferenceEngine::OnReadToken, "TReadTokenEvent")
         .Event("OnFileAccess", &TInferenceEngine::OnFileAccess, "TFileAccessEvent"),
     true);

}  // namespace
}  // namespace norvale
