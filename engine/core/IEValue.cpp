/*
 * The engine's runtime value: a tagged union over interned texts, integers, floats, addresses,
 * class infos, borrowed or owned objects, and counted references to lists, facts, function calls,
 * singletons and fuzzy sets. Texts are interned in one process-wide table together with their
 * hash, and every TIEValue is allocated from a block pool. Each setter runs in the same order:
 * Changing refuses permanent values and releases the old payload, the new type and payload are
 * written, then Changed fires the OnChange handler. Variables, function calls and binding objects
 * are resolved through callbacks installed from outside. The constants are permanent values
 * created on first use and never freed.
 */
#include "engine/core/IEValue.h"

#include <cmath>
#include <new>
#include <limits>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "engine/core/BindingInfo.h"
#include "engine/core/BlockPool.h"
#include "engine/core/ValueVector.h"
#include "engine/facts/Fact.h"
#include "engine/functions/FunctionCall.h"

namespace norvale {

namespace {

// Installed by the engine and null until then; while null, Resolve raises SNoContext for variables
// and binding objects.
TContextResolver GContextResolver = nullptr;
// Resolve needs only this callback for function calls, so Context may be null there.
TContextResolver GFunCallResolver = nullptr;
// Decides the class of the sets that Resolve builds from singletons.
TFuzzySetFactory GFuzzySetFactory = nullptr;

// The types whose payload lives in FRef. Each such value holds exactly one reference, taken when
// it is set and given back by ReleasePayload.
bool IsRefType(TIEType T) noexcept {
  return T == dtFunCall || T == dtFact || T == dtList || T == dtSingletons || T == dtFuzzy;
}

// Truncates toward zero and saturates. For example, -2.7 gives -2 and 3e10 gives INT32_MAX. NaN
// fails the range test and is not above 0, so it gives INT32_MIN.
int32_t TruncToInt32(double V) {
  double T = std::trunc(V);
  if (!(T >= std::numeric_limits<int32_t>::min() && T <= std::numeric_limits<int32_t>::max()))
    return T > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(T);
}

// Keeps only the low 32 bits of the address, so on 64-bit targets two addresses that differ only
// above bit 31 hash alike.
int32_t PointerHash(const void* P) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(P)));
}

const TCloneable* AsCloneable(TInterfacedPersistent* P) noexcept {
  return static_cast<TCloneable*>(P);
}

}  // namespace

// These are plain stores without synchronisation, and each call replaces the previous callback.
void SetContextResolver(TContextResolver Resolver) { GContextResolver = Resolver; }
void SetFunCallResolver(TContextResolver Resolver) { GFunCallResolver = Resolver; }
void SetFuzzySetFactory(TFuzzySetFactory Factory) { GFuzzySetFactory = Factory; }

// With a factory installed, its set is returned; otherwise a library TIFuzzySet, whose equality
// compares points rather than the threshold overlap of TIEFuzzySet.
IFuzzySet NewEngineFuzzySet() {
  return GFuzzySetFactory ? GFuzzySetFactory() : NewRef<TIFuzzySet>();
}

const std::string& GetIETypeName(TIEType Type) { return EnumName(Type); }

// --- string hash ----------------------------------------------------------------------------

int32_t CalculateHash(std::string_view Text, int Skip) {
  // A Skip below 1 is treated as 1, so the loop always advances.
  if (Skip < 1) Skip = 1;
  uint32_t H = 0;
  for (size_t I = 0; I < Text.size(); I += static_cast<size_t>(Skip))
    H = H * 31u + static_cast<unsigned char>(Text[I]);
  return static_cast<int32_t>(H);
}

// Texts under 16 bytes hash every byte. Longer ones step by size / 8, so a 40-byte text hashes
// bytes 0, 5, ..., 35, eight in all, and long texts that agree at those bytes collide.
int32_t CalculateHash(std::string_view Text) {
  if (Text.size() < 16) return CalculateHash(Text, 1);
  return CalculateHash(Text, static_cast<int>(Text.size() / 8));
}

// --- shared texts ---------------------------------------------------------------------------

namespace {

// The table of shared texts, by text (the key views the record's own text). It is never freed:
// values may outlive every other static object.
struct TSharedTextTable {
  std::mutex Lock;
  // Each key views the Text inside its own record, so it stays valid until the record is erased,
  // which Drop does before deleting it.
  std::unordered_map<std::string_view, void*> Records;
};

TSharedTextTable& SharedTexts() {
  // A function-local static, so the table is created once, on the first call from any thread.
  static TSharedTextTable* Table = new TSharedTextTable;
  return *Table;
}

}  // namespace

TSharedText::TSharedText(std::string_view Text) {
  // An empty text takes no record and never touches the table or the lock.
  if (Text.empty()) return;
  TSharedTextTable& Table = SharedTexts();
  std::lock_guard<std::mutex> Guard(Table.Lock);
  auto It = Table.Records.find(Text);
  if (It != Table.Records.end()) {
    FRecord = static_cast<TRecord*>(It->second);
    // Under the lock: a record whose count fell to 0 is dropped only under the lock as well.
    FRecord->Refs.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // The hash is computed once per distinct text; every copy of the value reuses it.
  auto* Record = new TRecord{std::string(Text), CalculateHash(Text), {1}};
  // The key must view Record->Text, not the caller's Text, which may not outlive this call.
  Table.Records.emplace(Record->Text, Record);
  FRecord = Record;
}

void TSharedText::Drop(TRecord* Record) noexcept {
  // Above 1 the count falls without the lock; the step from 1 to 0 is taken under the lock, where
  // no new holder can find the record meanwhile.
  int32_t Refs = Record->Refs.load(std::memory_order_relaxed);
  while (Refs > 1)
    if (Record->Refs.compare_exchange_weak(Refs, Refs - 1, std::memory_order_acq_rel)) return;
  TSharedTextTable& Table = SharedTexts();
  {
    std::lock_guard<std::mutex> Guard(Table.Lock);
    // Another holder may have found the record between the load above and taking the lock; then
    // the count only falls and the record stays.
    if (Record->Refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    Table.Records.erase(Record->Text);
  }
  delete Record;
}

// Readers get the empty text by reference from records that are null, so this string is never
// freed.
const std::string& TSharedText::EmptyText() noexcept {
  static const std::string* Empty = new std::string;
  return *Empty;
}

// --- construction ---------------------------------------------------------------------------

TIEValue::TIEValue(std::string Text, TIEType Type) {
  // Only the text types are accepted here, and FText and the cached FTextHash are always set
  // together.
  if (!IEStringTypes.Contains(Type)) throw EIEException(SInvalidValueType);
  FType = Type;
  FText = TSharedText(Text);
  FTextHash = FText.Hash();
}

TIEValue::TIEValue(int32_t Value, TIEType Type) {
  if (!IEIntegerTypes.Contains(Type)) throw EIEException(SInvalidValueType);
  FType = Type;
  FInteger = Value;
}

// These constructors each take their own reference to the payload. A null interface gives a value
// of that type with FRef null, which the getters and printers treat as empty.
TIEValue::TIEValue(const IValueVector& List) : FType(dtList) {
  FRef = List.Get();
  if (FRef) FRef->AddRef();
}

// Lists are cloned, so the new value never shares a mutable list with Source. A null Source leaves
// FInteger 0 and the default type.
TIEValue::TIEValue(const IIEValue& Source) {
  FInteger = 0;
  if (Source) {
    FType = dtNone;
    CopyPayload(*Source, true);
  }
}

TIEValue::TIEValue(const IFuzzySet& Set) : FType(dtFuzzy) {
  FRef = Set.Get();
  if (FRef) FRef->AddRef();
}

TIEValue::TIEValue(const IFact& Fact) : FType(dtFact) {
  FRef = Fact.Get();
  if (FRef) FRef->AddRef();
}

TIEValue::TIEValue(const IFunCall& Call) : FType(dtFunCall) {
  FRef = Call.Get();
  if (FRef) FRef->AddRef();
}

TIEValue::TIEValue(const ISingletonsVector& Singletons) : FType(dtSingletons) {
  FRef = Singletons.Get();
  if (FRef) FRef->AddRef();
}

const TBindingInfo* TIEValue::BindingInfoPtr() const noexcept {
  // The flag is cached by SetObjectField, which spares a dynamic_cast on every call.
  return FType == dtObject && FBindingInfo ? static_cast<const TBindingInfo*>(FObject) : nullptr;
}

void TIEValue::SetObjectField(TObject* Object) {
  FObject = Object;
  FBindingInfo = Object && dynamic_cast<const TBindingInfo*>(Object);
}

// An owned object is freed together with the value. A component also gets a nexus registered for
// its free notification, so if it is freed elsewhere, the value forgets it instead of freeing it a
// second time.
TIEValue::TIEValue(TObject* Object, bool Owned) : FType(dtObject) {
  SetObjectField(Object);
  if (Owned && Object) {
    FOwned = true;
    if (auto* C = dynamic_cast<TComponent*>(Object)) {
      SetNexus(new TIEValueNexus(this));
      C->FreeNotification(Nexus());
    }
  }
}

// --- the pool -----------------------------------------------------------------------------------

namespace {

using TValuePool = TBlockPool<TIEValue, sizeof(TIEValue)>;

}  // namespace

// Every TIEValue comes from one pool of blocks sized to the class; the sized delete hands the same
// size back.
void* TIEValue::operator new(std::size_t Size) { return TValuePool::Allocate(Size); }

void TIEValue::operator delete(void* Block, std::size_t Size) noexcept {
  TValuePool::Release(Block, Size);
}

TIEValue::~TIEValue() {
  // Most values hold no counted payload and no extras (a number, or a value whose payload went
  // before destruction): nothing to release.
  if (HoldsPayload()) {
    ReleasePayload();
    // Frees a nexus left behind when OwnedComponentFreed cleared an owned component but kept its
    // nexus.
    SetNexus(nullptr);
  }
}

// FExtras is created only when a nexus or a handler is first stored.
void TIEValue::SetNexus(TIEValueNexus* Nexus) {
  if (TIEValueNexus* Old = this->Nexus()) {
    FExtras->Nexus = nullptr;
    // The old nexus is cut off first, so a late notification on it can no longer reach this value.
    Old->FValue = nullptr;
    Free(Old);
  }
  if (Nexus) {
    if (!FExtras) FExtras = std::make_unique<TExtras>();
    FExtras->Nexus = Nexus;
  }
}

void TIEValue::BeforeDestruction() {
  // The handler is dropped before the payload goes, so nothing calls back into a dying value.
  // Permanent values keep their payload.
  if (FExtras) FExtras->OnChange.Clear();
  if (!IsPermanent() && HoldsPayload()) ReleasePayload();
}

bool TIEValue::HoldsPayload() const noexcept {
  // True whenever the destructor has something to give back: extras (a handler or a nexus), an
  // owned object, or a counted reference.
  return FExtras || (FType == dtObject && FOwned) || IsRefType(FType);
}

void TIEValue::ReleasePayload() {
  // The fields are reset before the object is freed or released, so any code run by that free sees
  // this value as dtNone.
  if (FType == dtObject && FOwned) {
    TObject* Obj = FObject;
    SetNexus(nullptr);
    FOwned = false;
    SetObjectField(nullptr);
    FType = dtNone;
    auto* C = dynamic_cast<TComponent*>(Obj);
    // A component that is already destroying, for example one freed by its owner, is not freed
    // again.
    if (!(C && C->Destroying())) Free(Obj);
  } else if (IsRefType(FType)) {
    TInterfacedPersistent* P = FRef;
    FRef = nullptr;
    FType = dtNone;
    if (P) P->Release();
  }
  SetNexus(nullptr);  // left over after the owned component was freed elsewhere
}

// --- typed payload access -------------------------------------------------------------------

TValueVector* TIEValue::ListPtr() const noexcept {
  return FType == dtList ? static_cast<TValueVector*>(FRef) : nullptr;
}
TSingletonsVector* TIEValue::SingletonsPtr() const noexcept {
  return FType == dtSingletons ? static_cast<TSingletonsVector*>(FRef) : nullptr;
}
TFact* TIEValue::FactPtr() const noexcept {
  return FType == dtFact ? static_cast<TFact*>(FRef) : nullptr;
}
TFunctionCall* TIEValue::FunCallPtr() const noexcept {
  return FType == dtFunCall ? static_cast<TFunctionCall*>(FRef) : nullptr;
}
TIFuzzySet* TIEValue::FuzzyPtr() const noexcept {
  return FType == dtFuzzy ? static_cast<TIFuzzySet*>(FRef) : nullptr;
}

// --- getters --------------------------------------------------------------------------------

void TIEValue::RaiseNotType(const char* Word) const {
  // The message carries the wanted kind, the printed value and the type name.
  throw EIEException(Format(SNotCorrectType, {Word, GetToString(), GetIETypeName(FType)}));
}

// Covers the non-text types. An integer is written in decimal, a float through FloatToStr4, and a
// fuzzy value through its set's ToString; any other type raises.
std::string TIEValue::AsStringSlow() const {
  switch (FType) {
    case dtInteger:
      return std::to_string(FInteger);
    case dtFloat:
      return FloatToStr4(FFloat);
    case dtFuzzy:
      return FRef ? FuzzyPtr()->ToString() : std::string();
    default:
      RaiseNotType("string");
  }
}

int32_t TIEValue::AsIntegerSlow() const {
  switch (FType) {
    case dtAtom:
    case dtString: {
      int32_t I;
      // Text is first parsed as an integer, then as a float truncated within the int32 range. So
      // "12.9" gives 12, while "1e12" falls through and raises.
      if (TryStrToInt(FText.Str(), I)) return I;
      double D;
      if (TryStrToFloat(FText.Str(), D) && std::trunc(D) >= std::numeric_limits<int32_t>::min() &&
          std::trunc(D) <= std::numeric_limits<int32_t>::max())
        return static_cast<int32_t>(std::trunc(D));
      break;
    }
    case dtInteger:
    case dtFactId:
    case dtDescriptor:
      return FInteger;
    case dtFloat:
      return TruncToInt32(FFloat);
    case dtExternalAddress:
      return PointerHash(FAddress);
    case dtFuzzy:
      // The defuzzified value is rounded half away from zero, so 2.5 gives 3, and is then
      // saturated like a float.
      if (FRef) return TruncToInt32(std::round(FuzzyPtr()->Defuzzify()));
      break;
    default:
      break;
  }
  RaiseNotType("integer");
}

double TIEValue::AsNumericSlow() const {
  switch (FType) {
    case dtAtom:
    case dtString: {
      // FCNil, the empty atom, reads as 0 by identity, before its text is parsed. Any other empty
      // atom goes to the parser.
      if (this == FCNil.Get()) return 0;
      double D;
      if (TryStrToFloat(FText.Str(), D)) return D;
      break;
    }
    case dtInteger:
    case dtFactId:
    case dtDescriptor:
      return FInteger;
    case dtFloat:
      return FFloat;
    case dtFuzzy:
      if (FRef) return FuzzyPtr()->Defuzzify();
      break;
    default:
      break;
  }
  RaiseNotType("numeric");
}

int32_t TIEValue::AsFactId() const {
  // Any integer type except a descriptor can serve as a fact id; a float is truncated and
  // saturated.
  if (IEIntegerTypes.Contains(FType) && FType != dtDescriptor) return FInteger;
  if (FType == dtFloat) return TruncToInt32(FFloat);
  RaiseNotType("fact id");
}

int32_t TIEValue::AsDescriptor() const {
  if (FType != dtDescriptor) RaiseNotType("descriptor");
  return FInteger;
}

void* TIEValue::AsExternalAddress() const {
  // An object value also answers as an address: its object pointer.
  if (FType == dtObject) return FObject;
  if (FType == dtExternalAddress) return FAddress;
  RaiseNotType("External Address");
}

TObject* TIEValue::AsObject() const {
  if (FType != dtObject) RaiseNotType("object");
  return FObject;
}

const TClassInfo* TIEValue::AsClass() const {
  if (FType != dtClass) RaiseNotType("class");
  return FClass;
}

IFact TIEValue::AsFact() const {
  if (FType != dtFact) RaiseNotType("fact");
  return IFact(FactPtr());
}

IFunCall TIEValue::AsFunCall() const {
  if (FType != dtFunCall) RaiseNotType("function call");
  return IFunCall(FunCallPtr());
}

IValueVector TIEValue::AsList() const {
  if (FType != dtList) RaiseNotType("list");
  return IValueVector(ListPtr());
}

ISingletonsVector TIEValue::AsSingletons() const {
  if (FType != dtSingletons) RaiseNotType("singletons");
  return ISingletonsVector(SingletonsPtr());
}

IFuzzySet TIEValue::AsFuzzy() const {
  if (FType != dtFuzzy) RaiseNotType("fuzzy value");
  return IFuzzySet(FuzzyPtr());
}

// --- setters --------------------------------------------------------------------------------

void TIEValue::CheckNotFrozen() const {
  // A permanent value raises on every setter, Reset and SetTag.
  if (IsPermanent()) throw EIEException(Format(SFrozenConstant, {GetToString()}));
}

// Every setter calls this first. A permanent value raises before anything changes, and the old
// payload is released so the union can take the new one.
void TIEValue::Changing() {
  CheckNotFrozen();
  ReleasePayload();
}

void TIEValue::Changed() {
  // The handler runs only after the new type and payload are in place, and it receives this value
  // as an interface.
  if (FExtras && FExtras->OnChange) FExtras->OnChange(IIEValue(this));
}

void TIEValue::SetText(TIEType Type, const std::string& Value) {
  Changing();
  FType = Type;
  FText = TSharedText(Value);
  FTextHash = FText.Hash();
  Changed();
}

void TIEValue::SetInt(TIEType Type, int32_t Value) {
  Changing();
  FType = Type;
  FText.Clear();
  FInteger = Value;
  Changed();
}

void TIEValue::SetRef(TIEType Type, TInterfacedPersistent* Value) {
  if (Value) Value->AddRef();  // before Changing: Value may be held only by the old payload
  try {
    // If the value is permanent, the reference taken above is given back before the error
    // propagates.
    Changing();
  } catch (...) {
    if (Value) Value->Release();
    throw;
  }
  FType = Type;
  FText.Clear();
  // FRef takes over the reference taken at the start, so the count stays balanced.
  FRef = Value;
  Changed();
}

void TIEValue::SetAsFloat(double Value) {
  Changing();
  FType = dtFloat;
  FText.Clear();
  FFloat = Value;
  Changed();
}

void TIEValue::SetAsList(const IValueVector& Value) { SetRef(dtList, Value.Get()); }
void TIEValue::SetAsFact(const IFact& Value) { SetRef(dtFact, Value.Get()); }
void TIEValue::SetAsFunCall(const IFunCall& Value) { SetRef(dtFunCall, Value.Get()); }
void TIEValue::SetAsSingletons(const ISingletonsVector& Value) {
  SetRef(dtSingletons, Value.Get());
}
void TIEValue::SetAsFuzzy(const IFuzzySet& Value) { SetRef(dtFuzzy, Value.Get()); }

void TIEValue::SetAsObject(TObject* Value) {
  Changing();
  FType = dtObject;
  FText.Clear();
  SetObjectField(Value);
  Changed();
}

// Ownership follows the constructor: the object is freed with the value, and a component also gets
// a nexus.
void TIEValue::SetAsOwnedObject(TObject* Value) {
  Changing();
  FType = dtObject;
  FText.Clear();
  SetObjectField(Value);
  if (Value) {
    FOwned = true;
    if (auto* C = dynamic_cast<TComponent*>(Value)) {
      SetNexus(new TIEValueNexus(this));
      C->FreeNotification(Nexus());
    }
  }
  Changed();
}

void TIEValue::SetAsClass(const TClassInfo* Value) {
  Changing();
  FType = dtClass;
  FText.Clear();
  FClass = Value;
  Changed();
}

void TIEValue::SetAsExternalAddress(void* Value) {
  Changing();
  FType = dtExternalAddress;
  FText.Clear();
  FAddress = Value;
  Changed();
}

// Reset does not call Changed; Assign calls it once, after the copy.
void TIEValue::Reset() {
  Changing();
  FType = dtNone;
  FText.Clear();
  FInteger = 0;
}

void TIEValue::SetOnChange(TIEValueChangeEvent Handler) {
  // SetOnChange ignores permanent values.
  if (IsPermanent()) return;  // constants never change, so their handler would never run
  if (!FExtras) {
    // A null handler on a value without extras allocates nothing; on a value with extras it clears
    // the handler.
    if (!Handler) return;
    FExtras = std::make_unique<TExtras>();
  }
  FExtras->OnChange = std::move(Handler);
}

void TIEValue::SetTag(int32_t Value) {
  // The tag is frozen with the value as well.
  CheckNotFrozen();
  FTag = Value;
}

void TIEValue::OwnedComponentFreed(TComponent* Component) {
  // A notification that arrives after the value moved on to another payload is ignored.
  if (FType != dtObject || FObject != Component) return;
  // The component is already on its way out: forget it without freeing it again. The nexus is
  // freed with the next change of this value.
  FOwned = false;
  SetObjectField(nullptr);
  FType = dtNone;
  FText.Clear();
}

void TIEValueNexus::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  // FValue is null once SetNexus has detached this nexus, so late notifications do nothing.
  if (Operation == opRemove && FValue) FValue->OwnedComponentFreed(Component);
}

// --- copying --------------------------------------------------------------------------------

TObject* TIEValue::DuplicateOwned(TObject* Object) const {
  // The copy is built by the registered factory for the object's dynamic class, with the same
  // owner when it is a component. It then takes the source's state through Assign.
  const TClassInfo* Info = TClassRegistry::Instance().Find(std::type_index(typeid(*Object)));
  auto* Source = dynamic_cast<TPersistent*>(Object);
  if (!Source || !Info || !Info->Factory)
    throw EIEException(Format(SUncloneableValue, {Object->ClassName()}));
  auto* Comp = dynamic_cast<TComponent*>(Object);
  TObject* Copy = Info->Create(Comp ? Comp->Owner() : nullptr);
  try {
    static_cast<TPersistent*>(Copy)->Assign(Source);
  } catch (...) {
    // If Assign fails, a counted copy is released and any other copy is freed, so the failed copy
    // is not kept.
    if (auto* Counted = dynamic_cast<TInterfacedPersistent*>(Copy))
      Counted->Release();
    else
      Free(Copy);
    throw;
  }
  return Copy;
}

// Writes S's payload into a value whose payload is already released. CloneLists chooses between a
// deep copy of the list and a shared reference. The tag is copied as well.
void TIEValue::CopyPayload(const TIEValue& S, bool CloneLists) {
  FTag = S.FTag;
  switch (S.FType) {
    case dtNone:
      FType = dtNone;
      FInteger = 0;
      break;
    case dtAtom:
    case dtString:
    case dtVariable:
    case dtMultiVariable:
    case dtSlot:
    case dtMultiSlot:
      // Text types share the interned record and its cached hash; nothing is rehashed.
      FText = S.FText;
      FTextHash = S.FTextHash;
      FType = S.FType;
      break;
    case dtInteger:
    case dtFactId:
    case dtDescriptor:
      FInteger = S.FInteger;
      FType = S.FType;
      break;
    case dtFloat:
      FFloat = S.FFloat;
      FType = dtFloat;
      break;
    case dtExternalAddress:
      FAddress = S.FAddress;
      FType = dtExternalAddress;
      break;
    case dtClass:
      FClass = S.FClass;
      FType = dtClass;
      break;
    case dtList:
      if (CloneLists && S.FRef) {
        IValueVector Copy = S.ListPtr()->Clone();
        // Detach hands over the clone's only reference, so FRef holds exactly one.
        FRef = Copy.Detach();
      } else {
        FRef = S.FRef;
        if (FRef) FRef->AddRef();
      }
      FType = dtList;
      break;
    case dtFunCall:
    case dtFact:
    case dtSingletons:
    case dtFuzzy:
      FRef = S.FRef;
      if (FRef) FRef->AddRef();
      FType = S.FType;
      break;
    case dtObject:
      // An owned object is duplicated, so each value frees only its own copy; a borrowed object is
      // shared.
      if (S.IsOwningObject()) {
        TObject* Copy = DuplicateOwned(S.FObject);  // raises with this value still dtNone
        FType = dtObject;
        SetObjectField(Copy);
        FOwned = true;
        if (auto* C = dynamic_cast<TComponent*>(Copy)) {
          SetNexus(new TIEValueNexus(this));
          C->FreeNotification(Nexus());
        }
      } else {
        FObject = S.FObject;
        FBindingInfo = S.FBindingInfo;
        FType = dtObject;
      }
      break;
  }
}

void TIEValue::Assign(const IIEValue& Source) {
  // Self-assignment must return early, because Reset would release the payload about to be copied.
  if (Source.Get() == this) return;
  Reset();
  // This interface form clones lists, while the TPersistent form below shares them.
  if (Source) CopyPayload(*Source, true);
  Changed();
}

void TIEValue::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (auto* V = dynamic_cast<TIEValue*>(Source)) {
    Reset();
    CopyPayload(*V, false);
    Changed();
    return;
  }
  // Sources that are not TIEValue go to the base class.
  TCloneable::Assign(Source);
}

void TIEValue::AssignFrom(const TCloneable* Source) {
  if (auto* V = dynamic_cast<const TIEValue*>(Source))
    Assign(IIEValue(const_cast<TIEValue*>(V)));
  else
    RaiseAssignError(Source, this);
}

// Goes through the target's own setters, so its frozen check and OnChange handler run. Lists are
// cloned, owned objects are duplicated, and the other references are shared.
void TIEValue::AssignTo(const IIEValue& Target) const {
  if (!Target || Target.Get() == this) return;
  TIEValue& T = *Target;
  switch (FType) {
    case dtNone:
      T.Reset();
      break;
    case dtAtom:
      T.SetAsAtom(FText.Str());
      break;
    case dtString:
      T.SetAsString(FText.Str());
      break;
    case dtVariable:
      T.SetAsVariable(FText.Str());
      break;
    case dtMultiVariable:
      T.SetAsMultiVariable(FText.Str());
      break;
    case dtSlot:
      T.SetAsSlot(FText.Str());
      break;
    case dtMultiSlot:
      T.SetAsMultiSlot(FText.Str());
      break;
    case dtInteger:
      T.SetAsInteger(FInteger);
      break;
    case dtFactId:
      T.SetAsFactId(FInteger);
      break;
    case dtDescriptor:
      T.SetAsDescriptor(FInteger);
      break;
    case dtFloat:
      T.SetAsFloat(FFloat);
      break;
    case dtExternalAddress:
      T.SetAsExternalAddress(FAddress);
      break;
    case dtClass:
      T.SetAsClass(FClass);
      break;
    case dtList:
      T.SetAsList(FRef ? ListPtr()->Clone() : IValueVector());
      break;
    case dtSingletons:
      T.SetAsSingletons(ISingletonsVector(SingletonsPtr()));
      break;
    case dtFuzzy:
      T.SetAsFuzzy(IFuzzySet(FuzzyPtr()));
      break;
    case dtFunCall:
      T.SetAsFunCall(IFunCall(FunCallPtr()));
      break;
    case dtFact:
      T.SetAsFact(IFact(FactPtr()));
      break;
    case dtObject:
      if (IsOwningObject())
        T.SetAsOwnedObject(DuplicateOwned(FObject));
      else
        T.SetAsObject(FObject);
      break;
  }
}

void TIEValue::AssignTo(TPersistent* Dest) {
  if (auto* V = dynamic_cast<TIEValue*>(Dest))
    AssignTo(IIEValue(V));
  else
    TCloneable::AssignTo(Dest);
}

IIEValue TIEValue::Clone() const {
  IIEValue R = NewRef<TIEValue>();
  // This goes through the TPersistent form of Assign, so the clone shares the list of a list
  // value. Its handler and permanence start fresh.
  R->Assign(static_cast<TPersistent*>(const_cast<TIEValue*>(this)));
  return R;
}

// --- comparison -----------------------------------------------------------------------------

bool TIEValue::Equals(const TCloneable* Other) const {
  auto* V = dynamic_cast<const TIEValue*>(Other);
  return V && Equals(V);
}

bool TIEValue::Equals(const TIEValue* Value) const {
  if (Value == this) return true;
  if (!Value) return false;
  const TIEType T = FType;
  // Values of different types are unequal (integer 1 against float 1.0 gives false) unless either
  // side is fuzzy, which hands the test to the set.
  if (Value->FType == T || T == dtFuzzy) {
    switch (T) {
      case dtNone:
        return true;
      case dtInteger:
      case dtFactId:
      case dtDescriptor:
        return Value->FInteger == FInteger;
      case dtFloat:
        return Value->FFloat == FFloat;
      case dtFunCall:
      case dtFact:
      case dtList:
      case dtSingletons:
        if (!FRef || !Value->FRef) return FRef == Value->FRef;
        return AsCloneable(FRef)->Equals(AsCloneable(Value->FRef));
      case dtObject:
        return FObject == Value->FObject;
      case dtExternalAddress:
        return FAddress == Value->FAddress;
      case dtClass:
        // Two distinct class values are never equal, even with the same FClass; only the same
        // object is, through the identity test above.
        return false;
      case dtFuzzy:
        if (!FRef) return Value->FType == dtFuzzy && !Value->FRef;
        // The set gets the whole other value, so a number can match a fuzzy value by membership.
        return FuzzyPtr()->Equals(Value);
      default:
        return FText == Value->FText;  // the text types
    }
  }
  // With a fuzzy value on the right only, the test is turned around so the set decides.
  if (Value->FType == dtFuzzy) return Value->Equals(this);
  return false;
}

// A looser equality that converts the other side. Integer 3 equals the string "3.7" because it
// parses as 3.7 and truncates to 3, float 3.0 equals integer 3, and atom 5 equals integer 5
// through "5". A text that cannot be converted raises.
bool TIEValue::EqualsStar(const TIEValue* Value) const {
  if (Value == this) return true;
  if (!Value) return false;
  // A function call is never loosely equal to a value of another type.
  if (FType == dtFunCall && Value->FType != dtFunCall) return false;
  if (FType != dtFuzzy && Value->FType == dtFuzzy) return Value->EqualsStar(this);
  switch (FType) {
    case dtNone:
      return true;
    case dtInteger:
    case dtFactId:
    case dtDescriptor:
      return Value->AsInteger() == FInteger;
    case dtFloat:
      return Value->AsFloat() == FFloat;
    case dtFunCall:
    case dtFact:
    case dtList:
    case dtSingletons:
    case dtFuzzy:
    case dtObject:
    case dtExternalAddress:
    case dtClass:
      return Equals(Value);
    default:
      return Value->AsString() == FText.Str();
  }
}

// Whole floats hash like the equal integers: 3.0 and 3 both give 3. A fuzzy value hashes its
// printed form.
int32_t TIEValue::GetHashCode() const {
  switch (FType) {
    case dtNone:
      return 0;
    case dtInteger:
    case dtFactId:
    case dtDescriptor:
      return FInteger;
    case dtFloat:
      return TruncToInt32(FFloat);
    case dtExternalAddress:
      return PointerHash(FAddress);
    case dtFunCall:
    case dtFact:
    case dtList:
    case dtSingletons:
      return FRef ? AsCloneable(FRef)->GetHashCode() : 0;
    case dtFuzzy:
      return FRef ? CalculateHash(FuzzyPtr()->ToString()) : 0;
    case dtObject:
      return PointerHash(FObject);
    case dtClass:
      return PointerHash(FClass);
    default:
      return FText.Hash();
  }
}

// Only the backslash and the double quote are escaped, so a"b becomes "a\"b".
std::string QuoteString(std::string_view Text) {
  std::string R;
  R.reserve(Text.size() + 2);
  R += '"';
  for (char C : Text) {
    if (C == '\\')
      R += "\\\\";
    else if (C == '"')
      R += "\\\"";
    else
      R += C;
  }
  R += '"';
  return R;
}

std::string TIEValue::GetToString() const {
  switch (FType) {
    case dtNone:
      return {};
    case dtAtom:
    case dtSlot:
    case dtMultiSlot:
      return FText.Str();
    case dtString:
      return QuoteString(FText.Str());
    case dtInteger:
      return std::to_string(FInteger);
    case dtVariable:
      return "?" + FText.Str();
    case dtMultiVariable:
      return "$?" + FText.Str();
    case dtFactId:
      // Fact ids print as <Fact-n>, and variables with their ? or $? prefix, so the printed forms
      // read back as source.
      return "<Fact-" + std::to_string(FInteger) + ">";
    case dtFloat:
      return FloatToStr4(FFloat);
    case dtFunCall:
    case dtFact:
    case dtList:
    case dtSingletons:
      return FRef ? AsCloneable(FRef)->GetToString() : std::string();
    case dtDescriptor:
      return "<UNKNOWN>";
    case dtObject:
      if (!FObject) return {};
      // An object the language freed is named without touching its memory.
      if (std::optional<std::string> Gone = GoneObjectClass(FObject))
        return "<Freed Object: " + *Gone + ">";
      if (FBindingInfo)
        return "<" + FObject->ClassName() + ": " +
               static_cast<const TBindingInfo*>(FObject)->ToString() + ">";
      return "<Object: " + FObject->ClassName() + ">";
    case dtClass:
      return FClass ? FClass->Name : std::string();
    case dtExternalAddress:
      return "<External-Address: " + std::to_string(reinterpret_cast<uintptr_t>(FAddress)) + ">";
    case dtFuzzy:
      return FRef ? FuzzyPtr()->ToString() : std::string();
  }
  return {};
}

// --- resolving ------------------------------------------------------------------------------

IIEValue TIEValue::Resolve(TObject* Context) const {
  switch (FType) {
    case dtVariable:
    case dtMultiVariable:
      if (!Context || !GContextResolver)
        throw EIEException(Format(SNoContext, {GetIETypeName(FType)}));
      return GContextResolver(*this, Context);
    case dtFunCall:
      if (!GFunCallResolver) throw EIEException(Format(SNoContext, {GetIETypeName(FType)}));
      return GFunCallResolver(*this, Context);
    case dtObject:
      if (FBindingInfo) {
        if (!Context || !GContextResolver)
          throw EIEException(Format(SNoContext, {GetIETypeName(FType)}));
        return GContextResolver(*this, Context);
      }
      break;
    case dtSingletons: {
      const TSingletonsVector* S = SingletonsPtr();
      if (!S) break;
      IFuzzySet Set = NewEngineFuzzySet();
      // The set takes the singletons' parser only when it is an IFuzzyParser.
      if (auto* P = dynamic_cast<IFuzzyParser*>(S->Parser())) Set->SetParser(P);
      Set->BeginUpdate();
      try {
        for (int I = 0; I < S->Count(); ++I) {
          // Each coordinate is resolved in Context, so points may be variables or calls; a
          // non-numeric result raises.
          double X = S->XValues(I)->Resolve(Context)->AsNumeric();
          double Y = S->YValues(I)->Resolve(Context)->AsNumeric();
          Set->AddPoint(X, Y);
        }
      } catch (...) {
        // EndUpdate runs on both paths, so a failed build never leaves the set mid-update.
        Set->EndUpdate();
        throw;
      }
      Set->EndUpdate();
      // The set is named by the text of its points.
      Set->SetName(Set->ValuesText());
      return NewRef<TIEValue>(Set);
    }
    default:
      break;
  }
  return IIEValue(const_cast<TIEValue*>(this));
}

// --- constants and short hands --------------------------------------------------------------

struct TIEConstants {
  IIEValue True, False, EmptyString, Nil, NilList, Catch, Finally, Except, Else, Do, EOF_, Then, PI,
      Zero;
  // Freezes the value before the constant is stored.
  static IIEValue Make(IIEValue V) {
    V->MakePermanent();
    return V;
  }
  TIEConstants()
      : True(Make(NewRef<TIEValue>(std::string("TRUE"), dtAtom))),
        False(Make(NewRef<TIEValue>(std::string("FALSE"), dtAtom))),
        EmptyString(Make(NewRef<TIEValue>(std::string(), dtAtom))),
        Nil(Make(NewRef<TIEValue>(std::string(), dtAtom))),
        NilList(Make(NewRef<TIEValue>(NewRef<TValueVector>()))),
        Catch(Make(NewRef<TIEValue>(std::string("catch"), dtAtom))),
        Finally(Make(NewRef<TIEValue>(std::string("finally"), dtAtom))),
        Except(Make(NewRef<TIEValue>(std::string("except"), dtAtom))),
        Else(Make(NewRef<TIEValue>(std::string("else"), dtAtom))),
        Do(Make(NewRef<TIEValue>(std::string("do"), dtAtom))),
        EOF_(Make(NewRef<TIEValue>(std::string("EOF"), dtAtom))),
        Then(Make(NewRef<TIEValue>(std::string("then"), dtAtom))),
        PI(Make(NewRef<TIEValue>(3.141592653589793))),
        Zero(Make(NewRef<TIEValue>(0.0))) {
    // The empty list of FCNilList is shared by every reader: it must not change either.
    NilList->ListPtr()->MakePermanent();
  }
};

namespace {
// Created on first use and never freed: the constants outlive every engine.
TIEConstants& Constants() {
  static TIEConstants* C = new TIEConstants();
  return *C;
}
}  // namespace

// These bind to members of the table that is never freed, so the references stay valid through
// program exit.
const IIEValue& FCTrue = Constants().True;
const IIEValue& FCFalse = Constants().False;
const IIEValue& FCEmptyString = Constants().EmptyString;
const IIEValue& FCNil = Constants().Nil;
const IIEValue& FCNilList = Constants().NilList;
const IIEValue& FCCatch = Constants().Catch;
const IIEValue& FCFinally = Constants().Finally;
const IIEValue& FCExcept = Constants().Except;
const IIEValue& FCElse = Constants().Else;
const IIEValue& FCDo = Constants().Do;
const IIEValue& FCEOF = Constants().EOF_;
const IIEValue& FCThen = Constants().Then;
const IIEValue& FCPI = Constants().PI;
const IIEValue& FCZero = Constants().Zero;

bool IsValueConstant(const TIEValue* V) noexcept {
  // Permanence is tested first as a cheap filter; a permanent value that is not one of these
  // fourteen objects gives false.
  if (!V || !V->IsPermanent()) return false;
  const TIEConstants& C = Constants();
  return V == C.True.Get() || V == C.False.Get() || V == C.EmptyString.Get() || V == C.Nil.Get() ||
         V == C.NilList.Get() || V == C.Catch.Get() || V == C.Finally.Get() ||
         V == C.Except.Get() || V == C.Else.Get() || V == C.Do.Get() || V == C.EOF_.Get() ||
         V == C.Then.Get() || V == C.PI.Get() || V == C.Zero.Get();
}

// These helpers always return fresh, changeable values, unlike the constants above.
IIEValue NewAtom(const std::string& Text) { return NewRef<TIEValue>(Text, dtAtom); }
IIEValue NewString(const std::string& Text) { return NewRef<TIEValue>(Text, dtString); }
IIEValue NewVariable(const std::string& Name) { return NewRef<TIEValue>(Name, dtVariable); }
IIEValue NewMultiVariable(const std::string& Name) {
  return NewRef<TIEValue>(Name, dtMultiVariable);
}
IIEValue NewInteger(int32_t Value) { return NewRef<TIEValue>(Value, dtInteger); }
IIEValue NewFloat(double Value) { return NewRef<TIEValue>(Value); }
IIEValue NewFactId(int32_t Id) { return NewRef<TIEValue>(Id, dtFactId); }
IIEValue NewList(const IValueVector& List) { return NewRef<TIEValue>(List); }
// A new empty list on each call; FCNilList is the single frozen one.
IIEValue NewList() { return NewRef<TIEValue>(NewRef<TValueVector>()); }

}  // namespace norvale
