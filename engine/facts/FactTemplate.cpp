/*
 * Slots and templates that describe facts. A TFactSlot holds a name, a set of allowed types, an
 * optional defined type and a default, and reports each change of name, type or default to its
 * template. The template uses these reports to keep its indexes: FSlots by position, FByName from
 * name to position, FOrder with live positions in the order they were added, and FSorted with the
 * same positions ordered by name. Facts store values by slot position, so a slot keeps its
 * position for as long as it belongs to the template. Copying slots into a template of another
 * engine goes through the slot's printed text.
 */
#include "engine/facts/FactTemplate.h"

#include <algorithm>

#include "engine/core/IEHelpers.h"
#include "engine/core/ValueVector.h"
#include "engine/facts/Fact.h"
#include "engine/language/IEPrinter.h"

namespace norvale {

namespace {

// A private copy of a value for a slot default or a fact: shared constants stand for themselves,
// anything else is copied (lists included), so no two owners share one changeable value.
IIEValue PrivateCopy(const IIEValue& V) {
  // A null value stays null, so a slot given no default keeps none.
  if (!V || IsValueConstant(V)) return V;
  return NewRef<TIEValue>(V);
}

}  // namespace

// Throws on the first invalid character, and the message names both the name and that character.
void CheckConstructName(const std::string& Name) {
  size_t P = Name.find_first_of(SInvalidNameCharacters);
  if (P != std::string::npos) throw EIEException(Format(SUnexpectedCharacter, {Name, Name[P]}));
}

// Wrapping the text in a string value makes it print the way any string value prints.
std::string QuoteComment(const std::string& Comment) { return NewString(Comment)->ToString(); }

// --- TFactSlot ------------------------------------------------------------------------------

TFactSlot::TFactSlot(TFactTemplate* Template) : FTemplate(Template) {}

// The OnChange callback captures this slot, so it is cleared before the slot goes away.
TFactSlot::~TFactSlot() {
  FTemplate = nullptr;
  if (FSlotDefault) FSlotDefault->SetOnChange(nullptr);
  FSlotDefault = nullptr;
  FExtendedTypeInfo = nullptr;
}

std::string TFactSlot::GetTemplateName() const {
  return FTemplate ? FTemplate->TemplateName() : std::string();
}

// Only a slot in a template whose engine has tcDynamic among its fact type checks is checked; a
// slot with no template or engine accepts any value.
bool TFactSlot::DynamicChecks() const {
  return FTemplate && FTemplate->Engine() &&
         FTemplate->Engine()->FactTypeChecks().Contains(tcDynamic);
}

// SetName must be the one to store FName: NewSlotName reads the slot's current name to erase the
// old index entry.
void TFactSlot::SetName(const TIEName& Value) {
  if (Value == FName) return;
  CheckConstructName(Value);
  if (FTemplate) FTemplate->NewSlotName(this, Value);
  FName = Value;
}

// Fuzzy may only be combined with multislot types: {dtFuzzy} passes, while {dtFuzzy, dtInteger}
// throws.
void TFactSlot::SetSlotType(TIETypes Value) {
  if (Value == FSlotType) return;
  if (Value.Contains(dtFuzzy) && !((Value - IEMultiSlotTypes) == TIETypes{dtFuzzy}))
    throw EIEException(SCannotMixFuzzy);
  if (FTemplate) FTemplate->NewSlotType(this, Value);
  FSlotType = Value;
  // An implicit defined type follows the slot's base types; if the current default no longer fits,
  // it is replaced by a default that does.
  if (FExtendedTypeInfo && FExtendedTypeInfo->Implicit()) FExtendedTypeInfo->SetBaseTypes(Value);
  if (!FSlotDefault || !IsValid(FSlotDefault)) SetSlotDefault(CreateValidDefault(IsMultiSlot()));
}

void TFactSlot::SetExtendedTypeInfo(const IIEDefinedType& Value) {
  if (Value == FExtendedTypeInfo) return;
  TIETypes Types = Value ? Value->BaseTypes() : TIETypes();
  if (FTemplate) FTemplate->NewSlotType(this, Types);
  // Read before the defined type changes, so the multislot test sees the old type.
  bool WasMulti = IsMultiSlot();
  FExtendedTypeInfo = Value;
  // A multislot stays a multislot under its new type (the ordered "__Data" slot always is one).
  if (FName == SDefaultSlotName || WasMulti) Types = Types + IEMultiSlotTypes;
  SetSlotType(Types);
}

// The default is checked before anything is stored, so a failed check leaves the old default and
// its callback as they were.
void TFactSlot::SetSlotDefault(const IIEValue& Value) {
  if (Value && DynamicChecks() && !IsValid(Value))
    throw EIEException(Format(SInvalidSlotDefault, {Value->ToString()}));
  if (FSlotDefault) FSlotDefault->SetOnChange(nullptr);
  IIEValue Stored = PrivateCopy(Value);
  // The template receives the copy by reference and may replace it (a function call default is
  // cloned there).
  if (FTemplate) FTemplate->NewSlotDefault(this, Stored);
  FSlotDefault = Stored;
  // Later in-place changes to the default are checked through ValueChanged.
  if (FSlotDefault) FSlotDefault->SetOnChange([this](const IIEValue& V) { ValueChanged(V); });
}

void TFactSlot::ValueChanged(const IIEValue& Value) {
  if (DynamicChecks() && !IsValid(Value))
    throw EIEException(Format(SInvalidValue, {Value->ToString(), FName}));
}

// A null value is always valid. The shared nil fits only a slot that takes no list, and the shared
// nil list only a slot that does.
bool TFactSlot::IsValid(const IIEValue& Value) const {
  if (!Value) return true;
  if (Value.Get() == FCNil.Get()) return !FSlotType.Contains(dtList);
  if (Value.Get() == FCNilList.Get()) return FSlotType.Contains(dtList);
  // A defined type decides on its own; the slot's type set is not consulted.
  if (FExtendedTypeInfo) return FExtendedTypeInfo->IsValid(Value);
  TIETypes Allowed = FSlotType + IEAlwaysValidTypes;
  if (!Allowed.Contains(Value->DType())) return false;
  // Every element of a list must also fit: in a slot allowing {dtInteger, dtList}, a list holding
  // a string is rejected unless strings are among the always-valid types.
  if (TValueVector* L = Value->ListPtr())
    for (const IIEValue& E : L->Values())
      if (E && !Allowed.Contains(E->DType())) return false;
  return true;
}

// An empty result means the value is accepted. At the top level, variables, function calls and
// multivariables pass in place of the always-valid types, but list elements are held to the same
// rule as in IsValid.
std::string TFactSlot::GetInvalidValueString(const IIEValue& Value) const {
  if (!Value) return {};
  if (FExtendedTypeInfo) {
    std::string Reason = FExtendedTypeInfo->GetInvalidValueString(Value);
    return Reason.empty() ? Reason : Format(SBadSlotValue, {Reason, FName});
  }
  if (!(FSlotType + TIETypes{dtVariable, dtFunCall, dtMultiVariable}).Contains(Value->DType()))
    return Format(SBadSlotValue,
                  {Format(SNotCorrectType, {IETypeNames(FSlotType, ", "), Value->ToString(),
                                            GetIETypeName(Value->DType())}),
                   FName});
  if (TValueVector* L = Value->ListPtr()) {
    TIETypes Allowed = FSlotType + IEAlwaysValidTypes;
    for (const IIEValue& E : L->Values())
      if (E && !Allowed.Contains(E->DType()))
        return Format(
            SBadSlotValue,
            {Format(SNotCorrectType, {IETypeNames(FSlotType, ", "), Value->ToString(),
                                      GetIETypeName(E->DType()) + " (" + E->ToString() + ")"}),
             FName});
  }
  return {};
}

// The first allowed type in Order decides. A slot allowing {dtInteger, dtString} gets an empty
// string, because dtString comes before dtInteger; a set matching none of these types yields an
// empty value.
IIEValue TFactSlot::CreateValidDefault(bool AsMultiSlot) const {
  if (FExtendedTypeInfo) return FExtendedTypeInfo->CreateValidDefault(AsMultiSlot);
  if (AsMultiSlot) return NewList();
  static const TIEType Order[] = {dtAtom,   dtString,          dtInteger, dtFloat,
                                  dtObject, dtExternalAddress, dtFuzzy,   dtFactId,
                                  dtFact,   dtDescriptor,      dtClass};
  for (TIEType T : Order) {
    if (!FSlotType.Contains(T)) continue;
    switch (T) {
      case dtAtom:
        return NewAtom("");
      case dtString:
        return NewString("");
      case dtInteger:
        return NewInteger(0);
      case dtFloat:
        return NewFloat(0.0);
      case dtObject:
        return NewRef<TIEValue>(static_cast<TObject*>(nullptr), false);
      case dtExternalAddress:
        return NewRef<TIEValue>(static_cast<void*>(nullptr));
      case dtFuzzy:
        return FCNil;
      case dtFactId:
        return NewFactId(0);
      case dtFact:
        return NewRef<TIEValue>(IFact());
      case dtDescriptor:
        return NewRef<TIEValue>(0, dtDescriptor);
      case dtClass:
        return NewRef<TIEValue>(static_cast<const TClassInfo*>(nullptr));
      default:
        break;
    }
  }
  return NewRef<TIEValue>();
}

void TFactSlot::Assign(TPersistent* Source) {
  // A source of the same class goes to AssignFrom; any other is left to the base class.
  if (auto* S = dynamic_cast<TFactSlot*>(Source)) {
    AssignFrom(S);
    return;
  }
  TCloneable::Assign(Source);
}

void TFactSlot::AssignFrom(const TCloneable* Source) {
  auto* S = dynamic_cast<const TFactSlot*>(Source);
  if (!S) {
    RaiseAssignError(Source, this);
  }
  // Type and default are written straight to the fields rather than through the setters, so the
  // template gets no type report here; the SetName at the end registers the slot.
  if (S == this) return;
  // The type first (it may replace the default), then the default, then the name (which
  // registers the slot with its template).
  IIEDefinedType Type = S->FExtendedTypeInfo;
  // An implicit defined type is cloned, so each slot has its own; an explicit type is shared.
  if (Type && Type->Implicit()) Type = Type->Clone();
  FExtendedTypeInfo = nullptr;
  FSlotType = S->FSlotType;
  FExtendedTypeInfo = Type;
  SetSlotDefault(S->FSlotDefault);
  FDefaultDynamic = S->FDefaultDynamic;
  FTag = S->FTag;
  SetName(S->FName);
}

// The clone has no template, so its SetName registers it nowhere.
IFactSlot TFactSlot::Clone() const {
  IFactSlot R = NewRef<TFactSlot>();
  R->AssignFrom(this);
  return R;
}

bool TFactSlot::Equals(const TCloneable* Other) const {
  if (Other == this) return true;
  auto* S = dynamic_cast<const TFactSlot*>(Other);
  if (!S) return false;
  // Defined types match by identity or by Equals; defaults match by identity or by EqualsStar, and
  // two null defaults match.
  if (FName != S->FName || !(FSlotType == S->FSlotType)) return false;
  if (FExtendedTypeInfo != S->FExtendedTypeInfo &&
      !(FExtendedTypeInfo && FExtendedTypeInfo->Equals(S->FExtendedTypeInfo.Get())))
    return false;
  if (FSlotDefault == S->FSlotDefault) return true;
  return FSlotDefault && FSlotDefault->EqualsStar(S->FSlotDefault);
}

std::string TFactSlot::GetToString() const { return PrintSlot(*this); }

// --- TFactTemplate --------------------------------------------------------------------------

TFactTemplate::TFactTemplate(TComponent* Owner)
    : FOwner(Owner), FEngine(dynamic_cast<IFactEngine*>(Owner)) {}

TFactTemplate::TFactTemplate(TComponent* Owner, const std::string& Name) : TFactTemplate(Owner) {
  CheckConstructName(Name);
  FTemplateName = Name;
}

TFactTemplate::TFactTemplate(TComponent* Owner, const IFactTemplate& Template,
                             const std::string& Comment, const std::string& Name)
    : TFactTemplate(Owner) {
  if (Template) CopyFrom(*Template);
  CheckConstructName(Name);
  FTemplateName = Name;
  FComment = Comment;
  // A parent is only kept when it has the same owner as this template.
  FParent = Template && Template->Owner() == FOwner ? Template : IFactTemplate();
}

// Slots can outlive their template, so each is detached here and no longer points back to it.
TFactTemplate::~TFactTemplate() {
  for (IFactSlot& S : FSlots)
    if (S) S->FTemplate = nullptr;
}

void TFactTemplate::SetTemplateName(const TIEName& Value) {
  if (Value == FTemplateName) return;
  CheckConstructName(Value);
  // The engine is told the old and the new name before the stored name changes.
  if (FEngine) FEngine->FactTemplateRenaming(this, FTemplateName, Value);
  FTemplateName = Value;
}

void TFactTemplate::SetParent(const IFactTemplate& Value) {
  // A parent with another owner, or the template itself, leaves no parent.
  FParent = Value && Value->Owner() == FOwner && Value.Get() != this ? Value : IFactTemplate();
}

bool TFactTemplate::IsFuzzy() const {
  // The fuzzy flag is computed on first use and cached until FFuzzyValid is cleared.
  if (!FFuzzyValid) {
    FFuzzy = false;
    for (int I : FOrder)
      if (FSlots[I]->IsFuzzy()) FFuzzy = true;
    FFuzzyValid = true;
  }
  return FFuzzy;
}

TFactSlot* TFactTemplate::FindSlot(const std::string& Name) const {
  auto It = FByName.find(Name);
  // FindSlot returns null for an unknown name; GetSlot throws on one, and ContainsSlot reports it
  // as false.
  return It == FByName.end() ? nullptr : FSlots[It->second].Get();
}

IFactSlot TFactTemplate::GetSlot(const std::string& Name) const {
  TFactSlot* S = FindSlot(Name);
  if (!S) throw EIEException(Format(SInvalidSlotName, {Name}));
  return IFactSlot(S);
}

bool TFactTemplate::ContainsSlot(const std::string& Name, IFactSlot& Slot) const {
  Slot = IFactSlot(FindSlot(Name));
  return static_cast<bool>(Slot);
}

// Slots come back in the order they were added, while GetSlotNames gives them in name order.
std::vector<IFactSlot> TFactTemplate::Slots() const {
  std::vector<IFactSlot> R;
  R.reserve(FOrder.size());
  for (int I : FOrder) R.push_back(FSlots[I]);
  return R;
}

std::vector<std::string> TFactTemplate::GetSlotNames() const {
  std::vector<std::string> R;
  R.reserve(FSorted.size());
  for (int I : FSorted) R.push_back(FSlots[I]->Name());
  return R;
}

IFactSlot TFactTemplate::ContainsType(const TIEDefinedType* DefinedType) const {
  for (int I : FOrder)
    if (FSlots[I]->ExtendedTypeInfo().Get() == DefinedType) return FSlots[I];
  return {};
}

void TFactTemplate::RebuildSorted() {
  FSorted = FOrder;
  // The stable sort keeps names that CompareText calls equal in the order they were added.
  std::stable_sort(FSorted.begin(), FSorted.end(), [this](int A, int B) {
    return CompareText(FSlots[A]->Name(), FSlots[B]->Name()) < 0;
  });
}

void TFactTemplate::UpdateOrdered() {
  // True only when the one and only slot is the default slot; an empty template is not ordered.
  FOrdered = FByName.size() <= 1 && FByName.count(SDefaultSlotName) != 0;
}

void TFactTemplate::NewSlotName(TFactSlot* Slot, const std::string& NewName) {
  InvalidateNames();
  // A different slot already holding the new name is removed first. With slots a at 0 and b at 1,
  // renaming b to a nulls position 0 and leaves b at 1 under the name a.
  auto Existing = FByName.find(NewName);
  if (Existing != FByName.end() && FSlots[Existing->second].Get() != Slot) RemoveSlot(NewName);
  // The slot is registered when its own position points back to it; then only its old name entry
  // is dropped. Otherwise it is appended at a new position.
  if (Slot->FIndex >= 0 && Slot->FIndex < static_cast<int>(FSlots.size()) &&
      FSlots[Slot->FIndex].Get() == Slot) {
    FByName.erase(Slot->FName);
  } else {
    Slot->FIndex = static_cast<int>(FSlots.size());
    FSlots.emplace_back(Slot);
    FOrder.push_back(Slot->FIndex);
    InvalidateTypes();
  }
  FByName[NewName] = Slot->FIndex;
  // Sorting reads the names: put the new one in place first.
  std::string Old = Slot->FName;
  Slot->FName = NewName;
  RebuildSorted();
  Slot->FName = Old;
  UpdateOrdered();
}

void TFactTemplate::NewSlotDefault(TFactSlot*, IIEValue& Default) {
  // A call default is evaluated per fact: keep a copy of its own.
  if (Default && Default->DType() == dtFunCall) Default = Default->Clone();
}

void TFactTemplate::NewSlotType(TFactSlot*, TIETypes) { InvalidateTypes(); }

IFactSlot TFactTemplate::AddSlot(const std::string& Name, const IIEValue& Default) {
  // A list default belongs to AddMultiSlot. For an existing slot only the default is replaced, and
  // that is refused when the slot is a multislot.
  if (!Default) throw EIEException(SBadSlotType);
  if (Default->DType() == dtList)
    throw EIEException(Format(SInvalidSlotDefault, {Default->ToString()}));
  if (Trim(Name).empty()) throw EIEException(Format(SBadSlotName, {Name}));
  if (TFactSlot* S = FindSlot(Name)) {
    if (S->SlotDefault() && S->SlotDefault()->DType() == dtList)
      throw EIEException(SInvalidExistingSlotChange);
    S->SetSlotDefault(Default);
    return IFactSlot(S);
  }
  CheckConstructName(Name);
  // The new slot starts with all single-slot types and gets its default before its name, so it is
  // registered only once that default is in place.
  IFactSlot S = NewRef<TFactSlot>(this);
  S->FSlotType = IESlotTypes;
  S->SetSlotDefault(Default);
  S->SetName(Name);
  UpdateOrdered();
  return S;
}

IFactSlot TFactTemplate::AddMultiSlot(const std::string& Name, const IIEValue& Default) {
  // The mirror of AddSlot: the default must be a list, and an existing single slot cannot become a
  // multislot here.
  if (!Default) throw EIEException(SBadSlotType);
  if (Default->DType() != dtList)
    throw EIEException(Format(SInvalidDefaultMultislotValue,
                              {Default->DType() == dtNone ? std::string() : Default->ToString()}));
  if (Trim(Name).empty()) throw EIEException(Format(SBadSlotName, {Name}));
  if (TFactSlot* S = FindSlot(Name)) {
    if (S->SlotDefault() && S->SlotDefault()->DType() != dtList)
      throw EIEException(SInvalidExistingMultiSlotChange);
    S->SetSlotDefault(Default);
    return IFactSlot(S);
  }
  CheckConstructName(Name);
  IFactSlot S = NewRef<TFactSlot>(this);
  S->FSlotType = IESlotTypes + IEMultiSlotTypes;
  S->SetSlotDefault(Default);
  S->SetName(Name);
  UpdateOrdered();
  return S;
}

IFactSlot TFactTemplate::AddSlot(const IFactSlot& Slot) {
  if (!Slot) throw EIEException(SBadSlotType);
  // The slot passed in is copied and the copy is returned; its SetName inside AssignFrom adds it
  // to this template.
  IFactSlot S = NewRef<TFactSlot>(this);
  S->AssignFrom(Slot.Get());
  UpdateOrdered();
  return S;
}

// The slot object itself is placed in this template, and its name must equal Name. A slot of
// another template is taken out of that template first.
void TFactTemplate::SetSlot(const std::string& Name, const IFactSlot& Slot) {
  if (!Slot || Slot->Name() != Name)
    throw EIEException(Format(SNoIndexNameMatch, {Name, Slot ? Slot->Name() : std::string()}));
  if (FindSlot(Name) == Slot.Get()) return;
  if (Slot->FTemplate && Slot->FTemplate != this) Slot->FTemplate->RemoveSlot(Name);
  auto It = FByName.find(Name);
  // An existing slot of that name is detached, and the new one takes its position, so facts keep
  // reading it at the same index.
  if (It != FByName.end()) {
    FSlots[It->second]->FTemplate = nullptr;
    Slot->FIndex = It->second;
    FSlots[It->second] = Slot;
  } else {
    Slot->FIndex = static_cast<int>(FSlots.size());
    FSlots.push_back(Slot);
    FOrder.push_back(Slot->FIndex);
    FByName[Name] = Slot->FIndex;
  }
  Slot->FTemplate = this;
  InvalidateNames();
  InvalidateTypes();
  RebuildSorted();
  UpdateOrdered();
}

void TFactTemplate::RemoveSlot(const std::string& Name) {
  auto It = FByName.find(Name);
  if (It == FByName.end()) throw EIEException(Format(SInvalidSlotName, {Name}));
  // The position is left empty rather than reused or closed up, so the positions of the other
  // slots stay valid for existing facts.
  int Index = It->second;
  FByName.erase(It);
  FSlots[Index]->FTemplate = nullptr;
  FSlots[Index] = nullptr;
  FOrder.erase(std::find(FOrder.begin(), FOrder.end(), Index));
  InvalidateNames();
  InvalidateTypes();
  RebuildSorted();
  UpdateOrdered();
}

void TFactTemplate::ClearSlots() {
  for (IFactSlot& S : FSlots)
    if (S) S->FTemplate = nullptr;
  FSlots.clear();
  FByName.clear();
  FOrder.clear();
  FSorted.clear();
  InvalidateNames();
  InvalidateTypes();
  UpdateOrdered();
}

void TFactTemplate::AssignSlots(const IFactTemplate& Template) {
  if (!Template || Template.Get() == this) return;
  // The template's slots are gathered before this template's slots are cleared.
  std::vector<IFactSlot> Source = Template->Slots();
  ClearSlots();
  for (const IFactSlot& S : Source) {
    if (FEngine) {
      // Read the slot back in this engine so that its defined type and default belong here.
      IFactSlot Parsed = FEngine->ParseFactSlotText(S->GetToString());
      // If parsing yields no slot, the source slot is copied as it is.
      AddSlot(Parsed ? Parsed : S);
    } else {
      AddSlot(S);
    }
  }
}

IFact TFactTemplate::NewFact() {
  IFact F = NewRef<TFact>(IFactTemplate(this));
  FillFactWithDefaults(*F);
  return F;
}

void TFactTemplate::FillFactWithDefaults(TFact& Fact) {
  if (!Fact.Template()) throw EIEException(SNoTemplate);
  if (Fact.TemplatePtr() != this)
    throw EIEException(
        Format(SFactTemplatesDifferent, {Fact.Template()->TemplateName(), FTemplateName}));
  // Every live slot gets its own copy of its default, or nil when it has none. A dynamic default
  // is resolved in the engine's fact context, so a function call default is evaluated separately
  // for each fact.
  for (int I : FSorted) {
    TFactSlot* S = FSlots[I].Get();
    IIEValue V = S->SlotDefault() ? PrivateCopy(S->SlotDefault()) : FCNil;
    if (S->DefaultDynamic() && FEngine && V) V = V->Resolve(FEngine->FactContext());
    Fact.PutValueAt(I, V);
  }
}

void TFactTemplate::CopyFrom(const TFactTemplate& Source) {
  // Only the slots and the backward chaining flag are copied; name, comment and parent stay as
  // they are.
  if (&Source == this) return;
  ClearSlots();
  FBackwardChaining = Source.FBackwardChaining;
  for (int I : Source.FOrder) AddSlot(Source.FSlots[I]);
  UpdateOrdered();
}

IFactTemplate TFactTemplate::Clone() const { return Clone(FOwner.Get()); }

IFactTemplate TFactTemplate::Clone(TComponent* Owner) const {
  IFactTemplate R = NewRef<TFactTemplate>(Owner);
  R->FTemplateName = FTemplateName;
  R->FComment = FComment;
  R->FBackwardChaining = FBackwardChaining;
  R->FTag = FTag;
  // The parent is kept only for a clone with the same owner. When the clone's engine differs, its
  // slots are read back through their printed text.
  if (Owner == FOwner) R->FParent = FParent;
  if (R->FEngine && R->FEngine != FEngine)
    R->AssignSlots(IFactTemplate(const_cast<TFactTemplate*>(this)));
  else
    for (int I : FOrder) R->AddSlot(FSlots[I]);
  R->UpdateOrdered();
  return R;
}

void TFactTemplate::Assign(TPersistent* Source) {
  if (auto* T = dynamic_cast<TFactTemplate*>(Source)) {
    AssignFrom(T);
    return;
  }
  TCloneable::Assign(Source);
}

void TFactTemplate::AssignFrom(const TCloneable* Source) {
  auto* T = dynamic_cast<const TFactTemplate*>(Source);
  if (!T) RaiseAssignError(Source, this);
  if (T == this) return;
  FTemplateName = T->FTemplateName;
  FComment = T->FComment;
  FTag = T->FTag;
  // The parent is taken only from a template with the same owner; slots from another engine are
  // parsed again in this one.
  FParent = T->FOwner == FOwner ? T->FParent : IFactTemplate();
  if (FEngine && T->FEngine != FEngine) {
    FBackwardChaining = T->FBackwardChaining;
    AssignSlots(IFactTemplate(const_cast<TFactTemplate*>(T)));
  } else {
    CopyFrom(*T);
  }
}

bool TFactTemplate::Equals(const TCloneable* Other) const {
  if (Other == this) return true;
  auto* T = dynamic_cast<const TFactTemplate*>(Other);
  if (!T) return false;
  if (FOrdered != T->FOrdered || FTemplateName != T->FTemplateName) return false;
  // Slots are matched by name, so the order in which they were added does not affect the result.
  for (int I : FOrder) {
    TFactSlot* Mine = FSlots[I].Get();
    TFactSlot* Theirs = T->FindSlot(Mine->Name());
    if (!Theirs || !Mine->Equals(Theirs)) return false;
  }
  return true;
}

int32_t TFactTemplate::GetHashCode() const {
  if (!FHashValid) {
    // The hash covers the template name followed by each slot name in name order, each name ending
    // in NewLineString. For template p with slots b and a, the text is "p", then "a", then "b".
    // The result is cached until FHashValid is cleared.
    std::string T = FTemplateName;
    for (int I : FSorted) T += FSlots[I]->Name() + NewLineString;
    FHash = CalculateHash(T, 1);
    FHashValid = true;
  }
  return FHash;
}

std::string TFactTemplate::GetToString() const { return PrintTemplate(*this); }

}  // namespace norvale
