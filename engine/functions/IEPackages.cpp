/*
 * Keeps a package's user functions registered with every reasoner in its reasoner list. Two lists
 * report to the package: the function list calls FunctionNotification when a function is added,
 * deleted or extracted, and reasoner changes arrive at ReasonerNotification. The package then
 * registers or unregisters that function with all reasoners, or all functions with that reasoner.
 * The Engine property adds an engine as a reasoner outside design time and watches its component.
 * Notification drops freed reasoners without calling them back. Functions come from
 * OnCreateFunctions after construction and on Reset, and are streamed as a class name followed by
 * data lines.
 */
#include "engine/functions/IEPackages.h"

#include <algorithm>
#include <sstream>
#include <typeinfo>

#include "engine/engine/InferenceEngine.h"
#include "platform/Format.h"
#include "platform/Streaming.h"
#include "platform/TypeInfo.h"

namespace norvale {

// --- TReasonerList and TCustomReasonerOwner ---------------------------------------------------

void TReasonerList::Notify(IReasoner* Reasoner, TListNotification Action) {
  if (FOwner) FOwner->ReasonerNotification(Reasoner, Action);
}

// The base owner ignores reasoner changes; TUserPackage overrides this.
void TCustomReasonerOwner::ReasonerNotification(IReasoner*, TListNotification) {}

// --- TUserFunctionList ------------------------------------------------------------------------

TUserFunctionList::TUserFunctionList(TUserPackage* Package) : FPackage(Package) {
  FItems.reserve(100);
}

void TUserFunctionList::CheckIndex(int Index, int Limit) const {
  // Limit is exclusive; Insert passes Count()+1 so that a function can be inserted at the end.
  if (Index < 0 || Index >= Limit) RaiseListIndexError(Index);
}

void TUserFunctionList::Notify(const IUserFunction& Function, TListNotification Action) {
  if (FPackage) FPackage->FunctionNotification(Function, Action);
}

int TUserFunctionList::Add(const IUserFunction& Function) {
  // Nil is refused with -1, and a function already listed returns its index without a
  // notification, so no function is listed twice through Add.
  if (!Function) return -1;
  int Index = IndexOf(Function);
  if (Index >= 0) return Index;
  FItems.push_back(Function);
  Index = Count() - 1;
  Notify(Function, lnAdded);
  return Index;
}

void TUserFunctionList::Insert(int Index, const IUserFunction& Function) {
  // Nil or duplicate functions are ignored before the index is checked.
  if (!Function || IndexOf(Function) >= 0) return;
  CheckIndex(Index, Count() + 1);
  FItems.insert(FItems.begin() + Index, Function);
  Notify(Function, lnAdded);
}

void TUserFunctionList::Delete(int Index) {
  CheckIndex(Index, Count());
  IUserFunction F = FItems[Index];  // alive while the package is told
  FItems.erase(FItems.begin() + Index);
  Notify(F, lnDeleted);
}

IUserFunction TUserFunctionList::Extract(const IUserFunction& Function) {
  int Index = IndexOf(Function);
  // Returns nil when absent. The package treats lnExtracted like a deletion, unregistering the
  // function from every reasoner while the caller keeps it.
  if (Index < 0) return nullptr;
  IUserFunction F = FItems[Index];
  FItems.erase(FItems.begin() + Index);
  Notify(F, lnExtracted);
  return F;
}

int TUserFunctionList::Remove(const IUserFunction& Function) {
  int Index = IndexOf(Function);
  // Returns the index the function had, or -1.
  if (Index >= 0) Delete(Index);
  return Index;
}

void TUserFunctionList::Clear() {
  while (!FItems.empty()) Delete(Count() - 1);
}

void TUserFunctionList::Assign(const TUserFunctionList& Source) {
  if (&Source == this) return;
  std::vector<IUserFunction> Items = Source.FItems;  // Source may change while we notify
  Clear();
  // Add skips nils and duplicates, so the copy holds each function once.
  for (const IUserFunction& F : Items) Add(F);
}

int TUserFunctionList::IndexOf(const IUserFunction& Function) const noexcept {
  auto It = std::find(FItems.begin(), FItems.end(), Function);
  return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

const IUserFunction& TUserFunctionList::Items(int Index) const {
  CheckIndex(Index, Count());
  return FItems[Index];
}

std::string TUserFunctionList::GetToString() const {
  std::string R;
  // Prints one function name per line.
  for (const IUserFunction& F : FItems) R += F->FunctionName() + NewLineString;
  return R;
}

// --- TUserPackage -----------------------------------------------------------------------------

TUserPackage::TUserPackage(TComponent* Owner) : TCustomReasonerOwner(Owner) {
  // The package watches the components it needs with free notification.
  SetSiblingNotifications(false);
  // An owning reasoner joins at once. At that point no functions exist yet, since CreateFunctions
  // runs in AfterConstruction, so the functions created later register with it through
  // FunctionNotification.
  if (auto* Reasoner = dynamic_cast<IReasoner*>(Owner)) Reasoners().Add(Reasoner);
}

// Detach can run twice, from BeforeDestruction and here; the second run finds both lists empty.
TUserPackage::~TUserPackage() { Detach(); }

void TUserPackage::AfterConstruction() {
  TCustomReasonerOwner::AfterConstruction();
  CreateFunctions();
}

void TUserPackage::BeforeDestruction() {
  Detach();
  TCustomReasonerOwner::BeforeDestruction();
}

void TUserPackage::Detach() {
  // Reasoners go first, while the functions are still listed, so each removal unregisters every
  // function. Clearing the functions afterwards finds no reasoners and notifies nothing.
  Reasoners().Clear();
  FFunctions.Clear();
  if (FEngineComponent) RemoveFreeNotification(FEngineComponent);
  FEngine = nullptr;
  FEngineComponent = nullptr;
}

// The OnCreateFunctions handler fills the function list, which registers each function with the
// current reasoners.
void TUserPackage::CreateFunctions() { OnCreateFunctions(this); }

void TUserPackage::SetEngine(TInferenceEngine* Value) {
  if (Value == FEngine) return;
  if (FEngine) {
    TComponent* Old = FEngineComponent;
    IReasoner* OldReasoner = FEngine;
    // Cleared before the removal, so ReasonerNotification no longer sees it as the current engine
    // and does not repeat that cleanup.
    FEngine = nullptr;
    FEngineComponent = nullptr;
    RemoveFreeNotification(Old);
    // Removing it unregisters every function; a reasoner list of design time never had it.
    if (!Designing()) Reasoners().Remove(OldReasoner);
  }
  if (!Value) return;
  FEngine = Value;
  FEngineComponent = Value;
  if (!Designing()) Reasoners().Add(Value);
  // The engine's component is watched even at design time, so Notification can forget it when it
  // is freed.
  FreeNotification(Value);
}

void TUserPackage::SetReset(bool Value) {
  // Only true does anything: every function is unregistered and cleared, then the functions are
  // created again.
  if (!Value) return;
  FFunctions.Clear();
  CreateFunctions();
}

int TUserPackage::IndexOf(const TIEName& Name) const {
  for (int I = 0; I < FFunctions.Count(); ++I)
    if (FFunctions.List()[I]->FunctionName() == Name) return I;
  return -1;
}

void TUserPackage::Assign(TPersistent* Source) {
  if (auto* P = dynamic_cast<TUserPackage*>(Source)) {
    // The function list's Assign clears and re-adds, so the old functions are unregistered and the
    // new ones registered with every reasoner.
    FFunctions.Assign(P->FFunctions);
    return;
  }
  TCustomReasonerOwner::Assign(Source);
}

void TUserPackage::ReasonerNotification(IReasoner* Reasoner, TListNotification Action) {
  if (!Reasoner) return;
  if (Action == lnAdded) {
    // Only reasoners that are components are tracked, since free notification is the only way they
    // can report being freed.
    if (auto* C = dynamic_cast<TComponent*>(Reasoner)) {
      FReasonerComponents.push_back({Reasoner, C});
      FreeNotification(C);
    }
    AddFunctions(Reasoner);
    return;
  }
  // Both deletion and extraction of a reasoner take this path.
  auto It = std::find_if(FReasonerComponents.begin(), FReasonerComponents.end(),
                         [&](const TReasonerComponent& R) { return R.Reasoner == Reasoner; });
  if (It != FReasonerComponents.end()) {
    TComponent* C = It->Component;
    FReasonerComponents.erase(It);
    // The engine's component is left to the branch below, which removes its notification once.
    if (C != FEngineComponent) RemoveFreeNotification(C);
  }
  // The engine leaving the reasoner list by other means also stops it being the Engine.
  if (FEngine && Reasoner == static_cast<IReasoner*>(FEngine)) {
    if (FEngineComponent) RemoveFreeNotification(FEngineComponent);
    FEngine = nullptr;
    FEngineComponent = nullptr;
  }
  RemoveFunctions(Reasoner);
}

void TUserPackage::FunctionNotification(const IUserFunction& Function, TListNotification Action) {
  // With no reasoners, there is nothing to register with or remove from.
  if (!Function || Reasoners().Count() == 0) return;
  if (Action == lnAdded)
    AddReasoners(Function);
  else
    RemoveReasoners(Function);
}

void TUserPackage::AddFunctions(IReasoner* Reasoner) {
  // A copy: registering may run code that changes the list.
  const std::vector<IUserFunction> Items = FFunctions.List();
  for (const IUserFunction& F : Items) F->AddReasoner(Reasoner);
}

void TUserPackage::RemoveFunctions(IReasoner* Reasoner) {
  const std::vector<IUserFunction> Items = FFunctions.List();
  for (const IUserFunction& F : Items)
    if (F->IndexOfReasoner(Reasoner) >= 0) F->DeleteReasoner(Reasoner);
}

void TUserPackage::AddReasoners(const IUserFunction& Function) {
  // A copy, for the same reason as in AddFunctions.
  const std::vector<IReasoner*> Items = Reasoners().Items();
  for (IReasoner* R : Items) Function->AddReasoner(R);
}

void TUserPackage::RemoveReasoners(const IUserFunction& Function) {
  const std::vector<IReasoner*> Items = Reasoners().Items();
  for (IReasoner* R : Items) Function->DeleteReasoner(R);
}

// The entry is forgotten from both lists rather than removed through them, so neither the freed
// reasoner nor the package's functions run the removal code.
void TUserPackage::DropReasoner(IReasoner* Reasoner) {
  FReasonerComponents.erase(
      std::remove_if(FReasonerComponents.begin(), FReasonerComponents.end(),
                     [&](const TReasonerComponent& R) { return R.Reasoner == Reasoner; }),
      FReasonerComponents.end());
  Reasoners().Forget(Reasoner);
  for (const IUserFunction& F : FFunctions.List()) F->Reasoners().Forget(Reasoner);
}

void TUserPackage::Notification(TComponent* Component, TOperation Operation) {
  TCustomReasonerOwner::Notification(Component, Operation);
  // Only removals matter here.
  if (Operation != opRemove || !Component) return;
  if (Component == FEngineComponent) {
    FEngine = nullptr;
    FEngineComponent = nullptr;
  }
  // A reasoner being freed is not called back: it ignores what it is told while it goes, and
  // one that is deleted outright has lost its reasoner part by now.
  std::vector<IReasoner*> Gone;
  // The reasoners are collected first because DropReasoner erases from FReasonerComponents, which
  // would break this loop.
  for (const TReasonerComponent& R : FReasonerComponents)
    if (R.Component == Component) Gone.push_back(R.Reasoner);
  for (IReasoner* R : Gone) DropReasoner(R);
}

// --- streaming --------------------------------------------------------------------------------

void TUserPackage::DefineProperties(TFiler& Filer) {
  TCustomReasonerOwner::DefineProperties(Filer);
  Filer.DefineProperty(
      "PackageFunctions", [this](TReader& Reader) { ReadFunctions(Reader); },
      [this](TWriter& Writer) { WriteFunctions(Writer); }, true);
}

void TUserPackage::WriteFunctions(TWriter& Writer) const {
  for (const IUserFunction& F : FFunctions.List()) {
    // A deffunction's statements are not in its data: it could only come back empty.
    if (F->IsInterpreted()) continue;
    // Each function is written as its class name, then the nonblank lines of its WriteData;
    // ReadFunctions reads them back in that order.
    Writer.WriteString(F->GetClassName());
    std::ostringstream Data;
    F->WriteData(Data);
    std::istringstream Lines(Data.str());
    std::string Line;
    while (std::getline(Lines, Line))
      if (!Trim(Line).empty()) Writer.WriteRawLine(Line);
  }
}

void TUserPackage::ReadFunctions(TReader& Reader) {
  // Looked up once and reused, to check each streamed class name.
  static const TClassInfo* const FunctionClass =
      TClassRegistry::Instance().Find(typeid(TIEUserFunction));
  // Clearing first unregisters the current functions from every reasoner.
  FFunctions.Clear();
  while (!Reader.EndOfList()) {
    const std::string ClassName = Reader.ReadString();
    const TClassInfo& Info = TClassRegistry::Instance().Get(ClassName);
    // The class must derive from the user-function class; otherwise the stream is rejected.
    if (!Info.InheritsFrom(FunctionClass))
      throw EStreamError(Format("Class %s is not a function class", {ClassName}));
    // A function class's factory hands over the new function with one reference.
    IUserFunction F = IUserFunction::Adopt(dynamic_cast<TIEUserFunction*>(Info.Create()));
    // A factory whose object is not a TIEUserFunction also ends here.
    if (!F) throw EStreamError(Format("Class %s is not a function class", {ClassName}));
    F->ReadData(Reader.Stream());
    // Adding it registers the function with the current reasoners.
    FFunctions.Add(F);
  }
}

// --- class registry ---------------------------------------------------------------------------

namespace {

// The Engine property is published, Reset defaults to false, and OnCreateFunctions can be streamed
// as an event.
const bool Registered =
    (RegisterClass<TCustomReasonerOwner, TComponent>("TCustomReasonerOwner"),
     RegisterClass<TUserPackage, TCustomReasonerOwner>("TUserPackage")
         .Property("Engine", &TUserPackage::Engine, &TUserPackage::SetEngine)
         .Property("Reset", &TUserPackage::Reset, &TUserPackage::SetReset, false)
         .Event("OnCreateFunctions", &TUserPackage::OnCreateFunctions, "TNotifyEvent"),
     true);

}  // namespace

}  // namespace norvale
