/*
 * Lets host-defined functions join and leave reasoners' function tables. TIEUserFunction holds a
 * name, argument limits, a comment and a TBaseReasonerList; each add, delete or extract on that
 * list is passed back to the function, which then adds itself to or removes itself from that
 * reasoner's table. A call enters through the TObject overload, which checks the argument count
 * and casts the context before the virtual TIEContext overload runs. TCustomUserFunction is a
 * component that owns a ref-counted TIEInnerFunction, registers it with the engine given to
 * SetEngine and answers its calls in DoCall. A TIEFunctionNexus watches for the owner being freed,
 * so an inner function that outlives its owner raises instead of calling it.
 */
#include "engine/functions/UserFunction.h"

#include <istream>
#include <ostream>
#include <typeinfo>

#include "engine/core/IEHelpers.h"
#include "engine/functions/FunctionCall.h"
#include "engine/rete/IEContext.h"
#include "platform/Streaming.h"
#include "platform/TypeInfo.h"

namespace norvale {

// --- TBaseReasonerList ------------------------------------------------------------------------

void TBaseReasonerList::CheckIndex(int Index, int Limit) const {
  // Limit is Count() for reading and deleting but Count() + 1 for Insert, so Insert may also place
  // a reasoner at the end.
  if (Index < 0 || Index >= Limit) RaiseListIndexError(Index);
}

// A nil reasoner gives -1 and one already listed gives its old index with no notification, so the
// owning function registers with each reasoner only once.
int TBaseReasonerList::Add(IReasoner* Reasoner) {
  if (!Reasoner) return -1;
  int Index = IndexOf(Reasoner);
  if (Index >= 0) return Index;
  FItems.push_back(Reasoner);
  Notify(Reasoner, lnAdded);
  return Count() - 1;
}

// Nil and duplicates are dropped before the index is checked, so they raise nothing even with a
// bad index.
void TBaseReasonerList::Insert(int Index, IReasoner* Reasoner) {
  if (!Reasoner || IndexOf(Reasoner) >= 0) return;
  CheckIndex(Index, Count() + 1);
  FItems.insert(FItems.begin() + Index, Reasoner);
  Notify(Reasoner, lnAdded);
}

// The reasoner is notified after it is erased, so whatever it does in response no longer finds it
// in the list.
void TBaseReasonerList::Delete(int Index) {
  CheckIndex(Index, Count());
  IReasoner* R = FItems[Index];
  FItems.erase(FItems.begin() + Index);
  Notify(R, lnDeleted);
}

// lnExtracted is not lnAdded, so ReasonerNotification makes the reasoner remove the function just
// as for lnDeleted.
IReasoner* TBaseReasonerList::Extract(IReasoner* Reasoner) {
  int Index = IndexOf(Reasoner);
  if (Index < 0) return nullptr;
  FItems.erase(FItems.begin() + Index);
  Notify(Reasoner, lnExtracted);
  return Reasoner;
}

// Returns the reasoner's former index, or -1 when it was not listed and nothing happened.
int TBaseReasonerList::Remove(IReasoner* Reasoner) {
  int Index = IndexOf(Reasoner);
  if (Index >= 0) Delete(Index);
  return Index;
}

// Deleting from the end avoids shifting, and each Delete still notifies its reasoner.
void TBaseReasonerList::Clear() {
  while (!FItems.empty()) Delete(Count() - 1);
}

// Drops the pointer without notifying, for a reasoner that can no longer be called.
void TBaseReasonerList::Forget(IReasoner* Reasoner) noexcept {
  int Index = IndexOf(Reasoner);
  if (Index >= 0) FItems.erase(FItems.begin() + Index);
}

// Clear tells every old reasoner to remove the function, and Add tells every source reasoner to
// take it; a reasoner in both lists is removed and then added again.
void TBaseReasonerList::Assign(const TBaseReasonerList& Source) {
  if (&Source == this) return;
  std::vector<IReasoner*> Items = Source.FItems;  // Source may change while we notify
  Clear();
  for (IReasoner* R : Items) Add(R);
}

int TBaseReasonerList::IndexOf(const IReasoner* Reasoner) const noexcept {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I] == Reasoner) return static_cast<int>(I);
  return -1;
}

IReasoner* TBaseReasonerList::Get(int Index) const {
  CheckIndex(Index, Count());
  return FItems[Index];
}

// With no owning function set, list changes reach no reasoner.
void TBaseReasonerList::Notify(IReasoner* Reasoner, TListNotification Action) {
  if (FFunction) FFunction->ReasonerNotification(Reasoner, Action);
}

// --- TIEUserFunction --------------------------------------------------------------------------

namespace {

// Keeps a function alive while it unregisters itself from reasoners that may hold its last
// reference. A function that was never referenced (count 0) is left uncounted.
class TKeepAlive {
 public:
  explicit TKeepAlive(TIEUserFunction* F) {
    if (F->RefCount() > 0) FRef = F;
  }

 private:
  IUserFunction FRef;
};

TIEContext* AsContext(TObject* Context) {
  if (!Context) return nullptr;
  // The exact class is by far the most common case; it avoids the full dynamic cast.
  if (typeid(*Context) == typeid(TIEContext)) return static_cast<TIEContext*>(Context);
  if (auto* C = dynamic_cast<TIEContext*>(Context)) return C;
  // A non-nil object that is not a TIEContext raises rather than being treated as a missing
  // context.
  throw EInvalidCast();
}

}  // namespace

TIEUserFunction::TIEUserFunction(const TIEName& Name) : FFunctionName(Name) {}

// The reasoner list is dropped without notifying: a reasoner that had this function in its
// table would hold a reference to it, so none has it by now.
TIEUserFunction::~TIEUserFunction() = default;

// Release only gets here with a count of zero; Free of a function that is still referenced
// raises before anything is destroyed.
void TIEUserFunction::BeforeDestruction() {
  if (RefCount() > 0) throw EIEException(SInvalidPtr);
  TInterfacedPersistent::BeforeDestruction();
}

void TIEUserFunction::SetFunctionName(const TIEName& Value) {
  if (Value == FFunctionName) return;
  // With no reasoners registered there is nothing to tell, so the name just changes.
  if (FReasoners.Count() == 0) {
    FFunctionName = Value;
    return;
  }
  TKeepAlive Keep(this);
  // Copies: a reasoner may change the list while it is told.
  const std::vector<IReasoner*> Items = FReasoners.Items();
  // Each reasoner drops the function while it still has the old name and takes it back after the
  // new name is set.
  for (IReasoner* R : Items) ReasonerNotification(R, lnExtracted);
  FFunctionName = Value;
  for (IReasoner* R : Items) ReasonerNotification(R, lnAdded);
}

// Keeps minimum not above maximum: with min 0 and max 2, SetMinArgumentCount(3) also raises the
// maximum to 3.
void TIEUserFunction::SetMinArgumentCount(int Value) {
  if (Value == FMinArgumentCount) return;
  FMinArgumentCount = Value;
  if (FMaxArgumentCount < Value) FMaxArgumentCount = Value;
}

// The mirror rule: with min 2 and max 5, SetMaxArgumentCount(1) also lowers the minimum to 1.
void TIEUserFunction::SetMaxArgumentCount(int Value) {
  if (Value == FMaxArgumentCount) return;
  FMaxArgumentCount = Value;
  if (FMinArgumentCount > Value) FMinArgumentCount = Value;
}

// Each deletion makes a reasoner remove the function, which may release the last reference to it;
// the guard keeps it alive until the loop ends.
void TIEUserFunction::ClearReasoners() {
  TKeepAlive Keep(this);
  FReasoners.Clear();
}

void TIEUserFunction::DeleteReasoner(int Index) {
  TKeepAlive Keep(this);
  FReasoners.Delete(Index);
}

void TIEUserFunction::DeleteReasoner(IReasoner* Reasoner) {
  TKeepAlive Keep(this);
  FReasoners.Remove(Reasoner);
}

void TIEUserFunction::ReasonerNotification(IReasoner* Reasoner, TListNotification Action) {
  if (!Reasoner) return;
  // The function passes a reference to itself; every action other than lnAdded leads to
  // RemoveUserFunction.
  IUserFunction Self(this);
  if (Action == lnAdded)
    Reasoner->AddUserFunction(Self);
  else
    Reasoner->RemoveUserFunction(Self);
}

// A nil call counts as zero arguments. With min 1 and max 1, a call with two arguments raises
// STooManyArgs before the function's own Call runs.
void TIEUserFunction::Call(const IFunCall& FunCall, TObject* Context, IIEValue& Result) {
  const int N = FunCall ? FunCall->GetArgumentCount() : 0;
  if (N < MinArgumentCount()) RaiseIE(STooFewArgs, {FFunctionName});
  if (N > MaxArgumentCount()) RaiseIE(STooManyArgs, {FFunctionName});
  Call(FunCall, AsContext(Context), Result);
}

// The base body answers nullptr; subclasses set their own result after calling this to have the
// count checked.
void TIEUserFunction::Call(const IFunCall&, TIEContext*, IIEValue& Result) { Result = nullptr; }

std::string TIEUserFunction::GetToString(IReasoner* Reasoner) const {
  // Without a reasoner only the bare name is returned.
  return Reasoner ? Reasoner->PrettyPrint(*this) : FFunctionName;
}

void TIEUserFunction::Assign(TPersistent* Source) {
  auto* F = dynamic_cast<TIEUserFunction*>(Source);
  if (!F) {
    TInterfacedPersistent::Assign(Source);
    return;
  }
  // Assigning a function to itself changes nothing and sends no notification.
  if (F == this) return;
  // Minimum first: with the source's minimum not above its maximum, the pair arrives unchanged.
  SetMinArgumentCount(F->MinArgumentCount());
  SetMaxArgumentCount(F->MaxArgumentCount());
  SetComment(F->Comment());
  // The name is set last, so any re-registration with reasoners happens after the limits and
  // comment are copied.
  SetFunctionName(F->FunctionName());
}

// Writes four lines in the order name, comment, maximum, minimum, which ReadData reads back in the
// same order; a failed stream raises.
void TIEUserFunction::WriteData(std::ostream& Writer) const {
  Writer << TWriter::QuotedString(FFunctionName) << '\n'
         << TWriter::QuotedString(FComment) << '\n'
         << MaxArgumentCount() << '\n'
         << MinArgumentCount() << '\n';
  if (!Writer) throw EStreamError("Stream write error");
}

namespace {

// The next line that is not blank, without indentation and line end.
std::string NextDataLine(std::istream& Reader) {
  std::string Line;
  while (std::getline(Reader, Line)) {
    // Strips a carriage return so files with CRLF line ends read the same; lines holding only
    // blanks and tabs are skipped.
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    size_t Start = Line.find_first_not_of(" \t");
    if (Start != std::string::npos) return Line.substr(Start);
  }
  throw EStreamError("Unexpected end of stream reading function data");
}

std::string ReadDataString(std::istream& Reader) {
  std::string Line = NextDataLine(Reader), Value;
  // The line must be a quoted string in the form WriteData writes, or the read fails.
  if (!TReader::TryUnquoteString(Line, Value))
    throw EStreamError(Format("Invalid string in function data: %s", {Line}));
  return Value;
}

int ReadDataInteger(std::istream& Reader) {
  std::string Line = NextDataLine(Reader);
  int32_t Value = 0;
  if (!TryStrToInt(Line, Value))
    throw EStreamError(Format("Invalid integer in function data: %s", {Line}));
  return Value;
}

}  // namespace

// All four values are read before any is applied, so malformed data raises while the function is
// still unchanged.
void TIEUserFunction::ReadData(std::istream& Reader) {
  std::string Name = ReadDataString(Reader);
  std::string Comment = ReadDataString(Reader);
  int Max = ReadDataInteger(Reader);
  int Min = ReadDataInteger(Reader);
  SetFunctionName(Name);
  SetComment(Comment);
  // Maximum before minimum: with current min 5 and stored max 2, min 1, SetMax(2) pulls min to 2,
  // then SetMin(1) leaves max 2, min 1 as stored.
  SetMaxArgumentCount(Max);
  SetMinArgumentCount(Min);
}

// --- TIEFunctionNexus and TIEInnerFunction ----------------------------------------------------

void TIEFunctionNexus::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  // Once the owning component is removed, the inner function forgets it, and later calls raise
  // SNoSuchFunction.
  if (Operation == opRemove && FFunction && Component == FFunction->FOwner)
    FFunction->FOwner = nullptr;
}

TIEInnerFunction::TIEInnerFunction(TCustomUserFunction* Owner) : FOwner(Owner) {
  FNexus = NewObject<TIEFunctionNexus>(this);
  // Registers for notice when the owner is freed; the nexus, not the ref-counted function,
  // receives that notice.
  if (FOwner) FNexus->FreeNotification(FOwner);
}

TIEInnerFunction::~TIEInnerFunction() { Free(FNexus); }

void TIEInnerFunction::ReasonerNotification(IReasoner* Reasoner, TListNotification Action) {
  // A function with an empty name does not register with or unregister from any reasoner.
  if (!FunctionName().empty()) TIEUserFunction::ReasonerNotification(Reasoner, Action);
}

void TIEInnerFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  if (!FOwner) RaiseIE(SNoSuchFunction, {FunctionName()});
  FOwner->DoCall(FunCall, Context, Result);
}

// --- TCustomUserFunction ----------------------------------------------------------------------

TCustomUserFunction::TCustomUserFunction(TComponent* Owner)
    : TCustomUserFunction(Owner, TIEName()) {}

TCustomUserFunction::TCustomUserFunction(TComponent* Owner, const TIEName& FunctionName)
    : TComponent(Owner) {
  // FFunction holds the reference that keeps the inner function alive; FInner is the same object
  // as a plain pointer for direct access.
  Ref<TIEInnerFunction> Inner = NewRef<TIEInnerFunction>(this);
  FInner = Inner.Get();
  FFunction = std::move(Inner);
  // With no function name given, the component's own Name is used.
  FInner->SetFunctionName(FunctionName.empty() ? Name() : FunctionName);
}

TCustomUserFunction::~TCustomUserFunction() {
  // Deleted without Free: BeforeDestruction has not run.
  if (FEngine) {
    FEngine->RemoveFreeNotification(this);
    FInner->DeleteReasoner(FReasoner);
  }
  // The inner function may live on in engines and bound calls; it must not reach back here.
  FInner->FNexus->RemoveFreeNotification(this);
  FInner->FOwner = nullptr;
}

void TCustomUserFunction::BeforeDestruction() {
  // Unregisters from the engine through SetEngine while the engine is still reachable.
  SetEngine(nullptr);
  TComponent::BeforeDestruction();
}

void TCustomUserFunction::RebuildArgumentString() {
  FInner->SetArgumentString(CreateArgumentExpressions(
      FInner->ArgumentString(), FInner->MinArgumentCount(), FInner->MaxArgumentCount(), 10));
}

void TCustomUserFunction::SetMinArgumentCount(int Value) {
  FInner->SetMinArgumentCount(Value);
  RebuildArgumentString();
}

void TCustomUserFunction::SetMaxArgumentCount(int Value) {
  FInner->SetMaxArgumentCount(Value);
  RebuildArgumentString();
}

// The function name follows the component name only when it was empty or equal to the old name: a
// component "Fn1" with function "Fn1" renamed "Add" gives function "Add", but function "sum"
// stays.
void TCustomUserFunction::SetName(const std::string& Value) {
  const bool Follow = FInner->FunctionName().empty() || FInner->FunctionName() == Name();
  TComponent::SetName(Value);
  if (Follow) FInner->SetFunctionName(Value);
}

void TCustomUserFunction::SetEngine(TComponent* Value) {
  if (Value == FEngine) return;
  IReasoner* NewReasoner = nullptr;
  if (Value) {
    NewReasoner = dynamic_cast<IReasoner*>(Value);
    // A component that is no IReasoner raises before the old engine is released, so the function
    // keeps its current registration.
    if (!NewReasoner) throw EInvalidCast();
  }
  if (FEngine) {
    FEngine->RemoveFreeNotification(this);
    IReasoner* OldReasoner = FReasoner;
    // The fields are cleared before DeleteReasoner runs, so the notifications it causes find no
    // engine set here.
    FEngine = nullptr;
    FReasoner = nullptr;
    FInner->DeleteReasoner(OldReasoner);
  }
  if (Value) {
    FEngine = Value;
    FReasoner = NewReasoner;
    // Asks the new engine for notice when it is freed, which Notification handles below.
    FEngine->FreeNotification(this);
    FInner->AddReasoner(NewReasoner);
  }
}

void TCustomUserFunction::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TCustomUserFunction*>(Source);
  if (!S) {
    TComponent::Assign(Source);
    return;
  }
  if (S == this) return;
  SetComment(S->Comment());
  SetFunctionName(S->FunctionName());
  // Maximum before minimum, as in ReadData, so a source pair with min not above max arrives
  // unchanged.
  SetMaxArgumentCount(S->MaxArgumentCount());
  SetMinArgumentCount(S->MinArgumentCount());
}

void TCustomUserFunction::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  if (Operation != opRemove || !Component || Component != FEngine) return;
  IReasoner* Reasoner = FReasoner;
  FEngine = nullptr;
  FReasoner = nullptr;
  // An engine freed through Free is still whole here and unregisters the function; one that is
  // deleted directly has already lost its derived part and must not be called.
  if (dynamic_cast<IReasoner*>(Component) == Reasoner)
    FInner->DeleteReasoner(Reasoner);
  else
    FInner->Reasoners().Forget(Reasoner);
}

void TCustomUserFunction::DoCall(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  // Nil is the result unless the OnCall handler sets another; at design time no handler runs and
  // nil stays.
  Result = FCNil;
  if (!Designing()) OnCall(this, FunCall, Context, Result);
}

// --- class registry ---------------------------------------------------------------------------

namespace {

// The registered defaults, 0 for the minimum and NoArgumentLimit for the maximum, match
// THostFunctionInfo's defaults.
const bool Registered =
    (RegisterClass<TIEUserFunction, TPersistent>("TIEUserFunction")
         .Property("FunctionName", &TIEUserFunction::FunctionName,
                   &TIEUserFunction::SetFunctionName)
         .Property("MinArgumentCount", &TIEUserFunction::MinArgumentCount,
                   &TIEUserFunction::SetMinArgumentCount, 0)
         .Property("MaxArgumentCount", &TIEUserFunction::MaxArgumentCount,
                   &TIEUserFunction::SetMaxArgumentCount, TIEUserFunction::NoArgumentLimit)
         .Property("Comment", &TIEUserFunction::Comment, &TIEUserFunction::SetComment)
         .Property("ArgumentString", &TIEUserFunction::ArgumentString,
                   &TIEUserFunction::SetArgumentString),
     RegisterClass<TCustomUserFunction, TComponent>("TCustomUserFunction"),
     RegisterClass<TUserFunction, TCustomUserFunction>("TUserFunction")
         .Property("ArgumentString", &TUserFunction::ArgumentString,
                   &TUserFunction::SetArgumentString)
         .Property("Comment", &TUserFunction::Comment, &TUserFunction::SetComment)
         .Property("FunctionName", &TUserFunction::FunctionName, &TUserFunction::SetFunctionName)
         .Property("MaxArgumentCount", &TUserFunction::MaxArgumentCount,
                   &TUserFunction::SetMaxArgumentCount, TIEUserFunction::NoArgumentLimit)
         .Property("MinArgumentCount", &TUserFunction::MinArgumentCount,
                   &TUserFunction::SetMinArgumentCount, 0)
         .Property("Engine", &TUserFunction::Engine, &TUserFunction::SetEngine)
         .Event<TCallEvent>("OnCall", &TUserFunction::OnCall, "TCallEvent"),
     true);

}  // namespace

}  // namespace norvale
