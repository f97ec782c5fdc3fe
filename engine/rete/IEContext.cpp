#include "engine/rete/IEContext.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

#include "engine/core/BlockPool.h"
#include "engine/core/ValueVector.h"

namespace norvale {

namespace {

TFuzzyFactResolver GFuzzyFactResolver = nullptr;

// Frees a binding that is not (or no longer) held by a table.
struct TBindingFree {
  void operator()(TBinding* B) const { Free(B); }
};
using TBindingHolder = std::unique_ptr<TBinding, TBindingFree>;

}  // namespace

void SetFuzzyFactResolver(TFuzzyFactResolver Resolver) { GFuzzyFactResolver = Resolver; }

// --- TBinding ------------------------------------------------------------------------------------

TBinding::TBinding(const TIEName& Name, int FactIndex, const std::string& SlotIndex, int SubIndex)
    : TBindingInfo(FactIndex, SlotIndex, SubIndex), FName(Name) {}

TBinding::TBinding(const TIEName& Name, const IIEValue& Value)
    : TBindingInfo(LocalBindingIndex, SLocalBinding, NoSubIndex), FName(Name), FValue(Value) {}

void TBinding::Assign(TPersistent* Source) {
  TBindingInfo::Assign(Source);
  if (auto* B = dynamic_cast<TBinding*>(Source)) {
    FName = B->FName;
    FValue = B->FValue;
  }
}

bool TBinding::Equals(const TBindingInfo* Other) const {
  auto* B = dynamic_cast<const TBinding*>(Other);
  if (!B || !TBindingInfo::Equals(Other) || FName != B->FName) return false;
  return FValue == B->FValue || (FValue && FValue->Equals(B->FValue));
}

std::string TBinding::ToString() const {
  std::string R = "name=" + FName;
  if (FValue) R += " value=" + FValue->ToString();
  return R + " " + TBindingInfo::ToString();
}

// --- TBindings -----------------------------------------------------------------------------------

// Destruction frees the bindings without telling the context, which is going away itself.
TBindings::~TBindings() {
  for (TBinding* B : FOrder) Free(B);
}

std::ptrdiff_t TBindings::IndexOf(const std::string& Name) const {
  if (FItems.empty()) {
    for (size_t I = 0; I < FOrder.size(); ++I)
      if (FOrder[I]->Name() == Name) return static_cast<std::ptrdiff_t>(I);
    return -1;
  }
  auto It = FItems.find(Name);
  if (It == FItems.end()) return -1;
  return std::find(FOrder.begin(), FOrder.end(), It->second) - FOrder.begin();
}

void TBindings::Add(TBinding* Binding) {
  if (!Binding) return;
  TBindingHolder Hold(Binding);
  if (TBinding* Old = Find(Binding->Name())) {
    if (Old == Binding) {
      Hold.release();
      return;
    }
    Remove(Binding->Name());
  }
  // What can throw comes first; the push itself cannot.
  if (FOrder.size() == FOrder.capacity()) FOrder.reserve(std::max<size_t>(8, FOrder.size() * 2));
  if (!FItems.empty()) {
    FItems.emplace(Binding->Name(), Binding);
  } else if (FOrder.size() + 1 >= IndexFrom) {
    try {
      for (TBinding* B : FOrder) FItems.emplace(B->Name(), B);
      FItems.emplace(Binding->Name(), Binding);
    } catch (...) {
      FItems.clear();
      throw;
    }
  }
  FOrder.push_back(Hold.release());
  if (FContext) FContext->Notify(Binding, tnAdded);
}

namespace {

// Names of one scope tend to share their length and first letters (p1, p2, p3): compared from the
// last letter, which tells most of them apart, in place (they are a few letters long).
inline bool SameName(const std::string& A, const std::string& B) noexcept {
  size_t N = A.size();
  if (N != B.size()) return false;
  const char* P = A.data();
  const char* Q = B.data();
  while (N > 0) {
    --N;
    if (P[N] != Q[N]) return false;
  }
  return true;
}

using TBindingPool = TBlockPool<TBinding, sizeof(TBinding)>;
using TContextPool = TBlockPool<TIEContext, sizeof(TIEContext)>;

}  // namespace

void* TBinding::operator new(std::size_t Size) { return TBindingPool::Allocate(Size); }

void TBinding::operator delete(void* Block, std::size_t Size) noexcept {
  TBindingPool::Release(Block, Size);
}

void* TIEContext::operator new(std::size_t Size) { return TContextPool::Allocate(Size); }

void TIEContext::operator delete(void* Block, std::size_t Size) noexcept {
  TContextPool::Release(Block, Size);
}

TBinding* TBindings::Find(const std::string& Name) const {
  if (FItems.empty()) {
    // Newest first: a scope's names are unique, and the variables a loop keeps asking for were
    // mostly bound after the parameters.
    for (auto It = FOrder.rbegin(); It != FOrder.rend(); ++It)
      if (SameName((*It)->Name(), Name)) return *It;
    return nullptr;
  }
  auto It = FItems.find(Name);
  return It == FItems.end() ? nullptr : It->second;
}

void TBindings::Remove(const std::string& Name) {
  const std::ptrdiff_t At = IndexOf(Name);
  if (At < 0) return;
  TBindingHolder Old(FOrder[At]);
  FItems.erase(Name);
  FOrder.erase(FOrder.begin() + At);
  if (FContext) FContext->Notify(Old.get(), tnDeleted);
}

void TBindings::Clear() {
  std::vector<TBinding*> Old;
  Old.swap(FOrder);
  FItems.clear();
  for (TBinding* B : Old) Free(B);
  if (FContext) FContext->Notify(nullptr, tnCleared);
}

// --- TIEContext: scopes --------------------------------------------------------------------------

TIEContext::TIEContext(TIEContext* Parent, TInferenceEngine* Engine)
    : FEngine(Engine), FBindings(this), FParent(Parent) {}

TIEContext::~TIEContext() = default;

TIEContext* TIEContext::Push() { return NewObject<TIEContext>(this, FEngine); }

TIEContext* TIEContext::Pop() {
  if (!FParent) return this;
  FParent->FReturnFlag = FReturnFlag;
  FParent->FReturnValue = FReturnValue;
  return FParent;
}

TIEContext* TIEContext::Outermost() noexcept {
  TIEContext* C = this;
  while (C->FParent) C = C->FParent;
  return C;
}

const TIEContext* TIEContext::Outermost() const noexcept {
  const TIEContext* C = this;
  while (C->FParent) C = C->FParent;
  return C;
}

TBinding* TIEContext::FindBinding(const std::string& Name) const {
  for (const TIEContext* C = this; C; C = C->FParent)
    if (TBinding* B = C->FBindings.Find(Name)) return B;
  return nullptr;
}

TBinding* TIEContext::FindGlobalBinding(const std::string& Name) const {
  return Outermost()->FBindings.Find(Name);
}

// --- TIEContext: bindings ------------------------------------------------------------------------

TBinding* TIEContext::AddLocalBinding(const TIEName& Name, const IIEValue& Value) {
  TBinding* B = NewObject<TBinding>(Name, Value);
  FBindings.Add(B);
  return B;
}

TBinding* TIEContext::AddBinding(const TIEName& Name, const IIEValue& Value) {
  if (TBinding* B = FindBinding(Name)) {
    B->SetValue(Value);
    return B;
  }
  return AddLocalBinding(Name, Value);
}

// Always this scope's own table: a binding of the name in an enclosing scope is shadowed, never
// replaced (its table still holds it).
TBinding* TIEContext::AddBinding(const TIEName& Name, int FactIndex, const std::string& SlotIndex,
                                 int SubIndex) {
  TBinding* B = NewObject<TBinding>(Name, FactIndex, SlotIndex, SubIndex);
  FBindings.Add(B);
  return B;
}

void TIEContext::SetVariable(const TIEName& Name, const IIEValue& Value) {
  if (TBinding* B = FBindings.Find(Name)) {
    B->SetValue(Value);
    return;
  }
  AddBinding(Name, Value);
}

void TIEContext::AddGlobalBinding(const TIEName& Name, const IIEValue& Value) {
  TIEContext* Global = Outermost();
  if (TBinding* B = Global->FBindings.Find(Name)) {
    B->SetValue(Value);
    return;
  }
  Global->AddLocalBinding(Name, Value);
}

IIEValue TIEContext::GetVariable(const std::string& Name) const {
  TBinding* B = FindBinding(Name);
  if (!B) throw EIEException(Format(SUnknownVariable, {Name}));
  return B->Value();
}

void TIEContext::Clear() { FBindings.Clear(); }

// --- TIEContext: return state --------------------------------------------------------------------

void TIEContext::SetReturnValue(const IIEValue& Value) {
  FReturnValue = Value;
  FReturnFlag = true;
}

void TIEContext::ClearReturnValue() {
  FReturnFlag = false;
  FReturnValue = nullptr;
}

void TIEContext::Notify(TBinding* /*Binding*/, TTableNotification Action) {
  if (Action == tnCleared) ClearReturnValue();
}

void TIEContext::Assign(TPersistent* Source) {
  if (auto* C = dynamic_cast<TIEContext*>(Source)) {
    if (C == this) return;
    FReturnFlag = C->FReturnFlag;
    FReturnValue = C->FReturnValue ? C->FReturnValue->Clone() : IIEValue();
    return;
  }
  TPersistent::Assign(Source);
}

// --- TIEContext: resolving -----------------------------------------------------------------------

namespace {

// The position of the reference's slot in Fact's template (kept by the reference for the last
// template it read); -1 when the template lacks it, and for the fact address ("__PATTERN").
inline int BindingSlot(const TBindingInfo& Info, const TFact& Fact) {
  TFactTemplate* Template = Fact.TemplatePtr();
  int Position = -1;
  if (Info.CachedSlot(Template, Position)) return Position;
  if (Info.SlotIndex() == SPatternBinding) return -1;
  TFactSlot* S = Template ? Template->FindSlot(Info.SlotIndex()) : nullptr;
  Position = S ? S->Index() : -1;
  Info.CacheSlot(Template, Position);
  return Position;
}

// The field SubIndex of a list value; nil when Value is no list or too short.
inline const IIEValue* ListField(const IIEValue& Value, int SubIndex) noexcept {
  const TValueVector* List = Value && Value->DType() == dtList ? Value->ListPtr() : nullptr;
  if (!List || SubIndex < 0 || SubIndex >= List->Count()) return nullptr;
  return &List->Values()[SubIndex];
}

}  // namespace

IIEValue TIEContext::ResolveBinding(const TBindingInfo& Info) const {
  TFact* Fact = BindingFact(Info, FFact.Get(), FToken.Get());
  if (!Fact) throw EIEException(Format(SBindingFactMissing, {Info.ToString()}));
  if (Info.SlotIndex() == SPatternBinding) return NewFactId(Fact->ID());
  const int Position = BindingSlot(Info, *Fact);
  if (Position < 0) throw EIEException(Format(SInvalidSlotName, {Info.SlotIndex()}));
  const IIEValue& Value = Fact->ValueAt(Position);
  if (Info.SubIndex() == NoSubIndex) return Value;
  const IIEValue* Field = ListField(Value, Info.SubIndex());
  if (!Field) throw EIEException(Format(SBindingFieldMissing, {Info.ToString()}));
  return *Field;
}

const TIEValue* TIEContext::PeekAnyBinding(const TBindingInfo& Info, TFact* Current,
                                           const TIEToken* Token) noexcept {
  TFact* Fact = BindingFact(Info, Current, Token);
  const int Position = Fact ? BindingSlot(Info, *Fact) : -1;
  if (Position < 0) return nullptr;
  const IIEValue& Value = Fact->ValueAt(Position);
  if (Info.SubIndex() == NoSubIndex) return Value.Get();
  const IIEValue* Field = ListField(Value, Info.SubIndex());
  return Field ? Field->Get() : nullptr;
}

IFact TIEContext::Resolve(const IFact& Fact) { return ResolveSlots(Fact, nullptr); }

IFact TIEContext::ResolvedCopy(const IFact& Source) {
  TFactTemplate* Template = Source ? Source->TemplatePtr() : nullptr;
  // Only a plain fact of a template that is not fuzzy is resolved as below, where every list
  // value is replaced.
  if (!Template || Template->IsFuzzy() || typeid(*Source) != typeid(TFact))
    return Resolve(Source ? Source->Clone() : Source);
  return ResolveSlots(Source->CloneSharingLists(), Source.Get());
}

IFact TIEContext::ResolveSlots(const IFact& Fact, const TFact* Source) {
  if (!Fact || !Fact->TemplatePtr()) return Fact;
  TFactTemplate* Template = Fact->TemplatePtr();
  const bool Fuzzy = Template->IsFuzzy();
  if (Fuzzy && GFuzzyFactResolver) {
    GFuzzyFactResolver(*this, *Fact);
    return Fact;
  }
  // A copy: setting a slot must not disturb the iteration should the template change. Most
  // templates have a few slots, which are copied without a heap block.
  const std::vector<int>& Sorted = Template->SortedSlots();
  constexpr size_t Few = 16;
  int FewPositions[Few];
  std::vector<int> ManyPositions;
  const int* Positions = FewPositions;
  const size_t Count = Sorted.size();
  if (Count <= Few) {
    std::copy(Sorted.begin(), Sorted.end(), FewPositions);
  } else {
    ManyPositions = Sorted;
    Positions = ManyPositions.data();
  }
  for (size_t I = 0; I < Count; ++I) {
    const int Index = Positions[I];
    TFactSlot* Slot = Template->SlotAt(Index);
    if (!Slot) continue;
    IIEValue Value = Fact->ValueAt(Index);
    if (!Value) continue;
    IIEValue Result = Value->Resolve(this);
    // A new list value: the old one may be shared (a binding's value, a pattern constant).
    if (!Fuzzy && Result && Result->DType() == dtList && Result->ListPtr()) {
      // A list still shared with Source stands for the copy Clone would have made of it.
      const bool Shared = Source && Value == Source->StoredValueAt(Index);
      Result = NewList(ExpandList(*Result->ListPtr(), Shared));
    }
    if (Result != Value) Fact->SetSlotValue(*Slot, Result);
  }
  return Fact;
}

IValueVector TIEContext::ExpandList(const TValueVector& List, bool CopyOwn) {
  IValueVector R = NewRef<TValueVector>();
  R->Reserve(List.Count());
  for (const IIEValue& Item : List.Values()) {
    IIEValue Value = Item ? Item->Resolve(this) : Item;
    if (Value && Value->DType() == dtList && Value->ListPtr())
      R->Append(*ExpandList(*Value->ListPtr()));
    else
      R->Add(CopyOwn && Value && Value == Item ? Item->Clone() : Value);
  }
  return R;
}

namespace {

void FlattenInto(const TValueVector& List, TValueVector& Into) {
  for (const IIEValue& Item : List.Values()) {
    if (Item && Item->DType() == dtList && Item->ListPtr())
      FlattenInto(*Item->ListPtr(), Into);
    else
      Into.Add(Item);
  }
}

}  // namespace

IValueVector TIEContext::FlattenList(const TValueVector& List) {
  IValueVector R = NewRef<TValueVector>();
  FlattenInto(List, *R);
  return R;
}

// --- resolving variables and binding references in a context ------------------------------------

namespace {

IIEValue ResolveInContext(const TIEValue& Value, TObject* Context) {
  // Nearly every context is a plain TIEContext: comparing the type is far cheaper than a cast.
  auto* C = Context && typeid(*Context) == typeid(TIEContext) ? static_cast<TIEContext*>(Context)
                                                              : dynamic_cast<TIEContext*>(Context);
  if (!C) throw EIEException(Format(SNoContext, {GetIETypeName(Value.DType())}));
  switch (Value.DType()) {
    case dtVariable:
    case dtMultiVariable: {
      TBinding* B = C->FindBinding(Value.Text());
      if (!B || !B->Value()) throw EIEException(Format(SCorruptedVariable, {Value.Text()}));
      return B->Value();
    }
    case dtObject:
      if (const TBindingInfo* Info = Value.BindingInfoPtr()) return C->ResolveBinding(*Info);
      break;
    default:
      break;
  }
  return IIEValue(const_cast<TIEValue*>(&Value));
}

const bool Installed = (SetContextResolver(&ResolveInContext), true);

const bool Registered =
    (RegisterClass<TBinding, TBindingInfo>("TBinding").ReadOnly("Name", &TBinding::Name),
     RegisterClass<TIEContext, TPersistent>("TIEContext"), true);

}  // namespace

}  // namespace norvale
