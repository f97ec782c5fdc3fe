/*
 * Implements facts: values held in a raw array (FValues, FValueCount) sized by the template's slot
 * capacity, with facts and value arrays drawn from pools. Every new array is first built inside a
 * TValueArray and only then handed over through Release and TakeValues, so an exception while
 * filling it leaves the fact unchanged and frees the partial array. Setting a value can run type
 * checks and conversions. Equality compares only the non-fuzzy slots of one shared template. The
 * hash folds each value's printed text, and facts from another engine are re-created by printing
 * them and parsing that text here.
 */
#include "engine/facts/Fact.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

#include "engine/core/BlockPool.h"
#include "engine/core/ValueVector.h"
#include "engine/language/IEPrinter.h"

namespace norvale {

namespace {
using TFactPool = TBlockPool<TFact, sizeof(TFact)>;
}  // namespace

// Facts come from a block pool sized for TFact, and the sized delete hands the same size back so
// the block returns to that pool.
void* TFact::operator new(std::size_t Size) { return TFactPool::Allocate(Size); }

void TFact::operator delete(void* Block, std::size_t Size) noexcept {
  TFactPool::Release(Block, Size);
}

namespace {

// An array of values from the pool of value arrays (nil values at first), freed with its holder
// unless a fact took it over.
class TValueArray {
 public:
  // The size_t count is tested before any allocation, so a count over UINT32_MAX throws. A zero
  // count leaves FData null, and otherwise every entry starts value-constructed, that is, nil.
  explicit TValueArray(std::size_t Count) : FCount(static_cast<uint32_t>(Count)) {
    if (Count > UINT32_MAX) throw std::length_error("too many slot values");
    if (!FCount) return;
    FData = TValueArrayAllocator().allocate(FCount);
    std::uninitialized_value_construct_n(FData, FCount);
  }
  TValueArray(const TValueArray&) = delete;
  TValueArray& operator=(const TValueArray&) = delete;
  ~TValueArray() { Free(FData, FCount); }

  // Null data is allowed here, so facts without values and released arrays free nothing. Each
  // entry is destroyed before the array goes back to the allocator with the same count it was
  // allocated with.
  static void Free(IIEValue* Data, uint32_t Count) noexcept {
    if (!Data) return;
    std::destroy_n(Data, Count);
    TValueArrayAllocator().deallocate(Data, Count);
  }

  uint32_t Count() const noexcept { return FCount; }
  IIEValue& operator[](std::size_t Index) noexcept { return FData[Index]; }
  // Gives up the array (to a fact).
  IIEValue* Release() noexcept { return std::exchange(FData, nullptr); }

 private:
  uint32_t FCount;
  IIEValue* FData = nullptr;
};

// With no default the slot gets FCNil. A constant default is shared, and any other default becomes
// a new TIEValue made from it, so the fact does not hold the template's own default object.
IIEValue DefaultCopy(const TFactSlot& Slot) {
  const IIEValue& D = Slot.SlotDefault();
  if (!D) return FCNil;
  if (IsValueConstant(D)) return D;
  return NewRef<TIEValue>(D);
}

// This is a base-31 polynomial over unsigned bytes. For example "ab" from H = 0 gives 97 * 31 + 98
// = 3105.
inline uint32_t FoldBytes(uint32_t H, std::string_view Text) {
  for (char C : Text) H = H * 31u + static_cast<unsigned char>(C);
  return H;
}

// Integers fold as their decimal text, so -12 folds '-', '1', '2'. Sixteen bytes hold any int32_t,
// which needs at most 11 characters.
inline uint32_t FoldInteger(uint32_t H, int32_t V) {
  char Buf[16];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  return FoldBytes(H, std::string_view(Buf, R.ptr - Buf));
}

}  // namespace

// This folds each value as its printed characters would look. An empty value adds nothing, and
// strings fold with their quotes and a backslash before each backslash or quote. List elements are
// each followed by a space, and a nil element adds only the space.
uint32_t FoldPrintedHash(uint32_t H, const TIEValue& V) {
  switch (V.DType()) {
    case dtNone:
      return H;
    case dtAtom:
    case dtSlot:
    case dtMultiSlot:
      return FoldBytes(H, V.Text());
    case dtString:
      H = H * 31u + '"';
      for (char C : V.Text()) {
        if (C == '\\' || C == '"') H = H * 31u + '\\';
        H = H * 31u + static_cast<unsigned char>(C);
      }
      return H * 31u + '"';
    case dtVariable:
      return FoldBytes(H * 31u + '?', V.Text());
    case dtMultiVariable:
      return FoldBytes(FoldBytes(H, "$?"), V.Text());
    case dtInteger:
      return FoldInteger(H, V.AsInteger());
    case dtFactId:
      return FoldBytes(FoldInteger(FoldBytes(H, "<Fact-"), V.AsFactId()), ">");
    case dtFloat: {
      char Buf[64];
      // Floats fold with four decimals, so 1.5 folds as "1.5000", and floats that differ only past
      // the fourth decimal hash alike. ToString is the fallback when snprintf fails or its text
      // does not fit.
      int N = std::snprintf(Buf, sizeof Buf, "%.4f", V.AsFloat());
      if (N > 0 && N < static_cast<int>(sizeof Buf)) return FoldBytes(H, std::string_view(Buf, N));
      return FoldBytes(H, V.ToString());
    }
    case dtList:
      if (TValueVector* L = V.ListPtr())
        for (const IIEValue& E : L->Values()) {
          if (E) H = FoldPrintedHash(H, *E);
          H = H * 31u + ' ';
        }
      return H;
    default:
      return FoldBytes(H, V.ToString());
  }
}

// Without a template no value array is made. Otherwise the fact gets SlotCapacity nil entries.
TFact::TFact(const IFactTemplate& Template) : FTemplate(Template) {
  MakeLocal();
  if (!FTemplate) return;
  TValueArray Values(FTemplate->SlotCapacity());
  TakeValues(Values.Release(), Values.Count());
}

TFact::TFact(const IFactTemplate& Template, const IFact& Source) : TFact(Template) {
  if (Source) AssignFrom(Source.Get());
}

TFact::~TFact() { TValueArray::Free(FValues, FValueCount); }

// The new array goes in first, and the old one is then freed with its own count.
void TFact::TakeValues(IIEValue* Values, uint32_t Count) noexcept {
  IIEValue* Old = std::exchange(FValues, Values);
  TValueArray::Free(Old, std::exchange(FValueCount, Count));
}

// An index past the end grows the array to Index + 1 entries and moves the old values across.
// Writing index 5 in a 3-entry array gives 6 entries, with the entries not yet written left nil.
IIEValue& TFact::Entry(int Index) {
  if (static_cast<uint32_t>(Index) >= FValueCount) {
    TValueArray Values(static_cast<std::size_t>(Index) + 1);
    for (uint32_t I = 0; I < FValueCount; ++I) Values[I] = std::move(FValues[I]);
    TakeValues(Values.Release(), Values.Count());
  }
  return FValues[Index];
}

// This writes the slot's default into the entry and returns it. When no slot exists at Index it
// returns a static empty value and writes nothing.
const IIEValue& TFact::DefaultValueAt(int Index) {
  static const IIEValue None;
  TFactSlot* S = FTemplate ? FTemplate->SlotAt(Index) : nullptr;
  if (!S) return None;
  IIEValue& E = Entry(Index);
  E = DefaultCopy(*S);
  return E;
}

void TFact::PutValueAt(int Index, const IIEValue& Value) { Entry(Index) = Value; }

IIEValue TFact::GetValue(const std::string& Name) {
  if (!FTemplate) throw EIEException(SNoTemplate);
  TFactSlot* S = FTemplate->FindSlot(Name);
  if (!S) throw EIEException(Format(SInvalidSlotName, {Name}));
  return ValueAt(S->Index());
}

// Unlike GetValue, an unknown slot name here gives false and a nil Value, and only a missing
// template throws.
bool TFact::ContainsKey(const std::string& Name, IIEValue& Value) {
  if (!FTemplate) throw EIEException(SNoTemplate);
  TFactSlot* S = FTemplate->FindSlot(Name);
  if (!S) {
    Value = nullptr;
    return false;
  }
  Value = ValueAt(S->Index());
  return true;
}

// A valid value is returned as it is. An integer going into a slot whose type includes float
// becomes a float, and an atom or string going into a fuzzy slot with a fuzzy type is parsed by
// that type. Anything else, or a conversion that is still invalid, throws with the message for the
// converted value if there is one.
IIEValue TFact::CheckedValue(TFactSlot* Slot, const IIEValue& Value) const {
  if (Slot->IsValid(Value)) return Value;
  // Conversions make new values: the given object may be shared with another fact, a pattern
  // constant or a shared constant.
  IIEValue Converted;
  if (Value->DType() == dtInteger && Slot->SlotType().Contains(dtFloat)) {
    Converted = NewFloat(Value->AsInteger());
  } else if ((Value->DType() == dtAtom || Value->DType() == dtString) && Slot->IsFuzzy() &&
             Slot->ExtendedTypeInfo() && Slot->ExtendedTypeInfo()->FuzzyType()) {
    Converted =
        NewRef<TIEValue>(Slot->ExtendedTypeInfo()->FuzzyType()->ParseExpression(Value->AsString()));
  }
  if (!Converted || !Slot->IsValid(Converted))
    throw EIEException(Slot->GetInvalidValueString(Converted ? Converted : Value));
  return Converted;
}

void TFact::SetValue(const std::string& Name, const IIEValue& Value) {
  if (!FTemplate) throw EIEException(SNoTemplate);
  TFactSlot* S = FTemplate->FindSlot(Name);
  if (!S) throw EIEException(Format(SInvalidSlotName, {Name}));
  SetSlotValue(*S, Value);
}

void TFact::SetSlotValue(TFactSlot& Slot, const IIEValue& Value) {
  // A nil value becomes FCNil before checking. Checks and conversions run only when the template's
  // engine has tcDynamic among its FactTypeChecks.
  IIEValue V = Value ? Value : FCNil;
  IFactEngine* E = FTemplate ? FTemplate->Engine() : nullptr;
  if (E && E->FactTypeChecks().Contains(tcDynamic)) V = CheckedValue(&Slot, V);
  Entry(Slot.Index()) = std::move(V);
}

// Setting the same template does nothing, and a null template clears the values. Otherwise each
// non-nil value moves to the new template's slot of the same name, values whose names are gone are
// dropped, and every slot still nil then receives its default.
void TFact::SetTemplate(const IFactTemplate& Value) {
  if (Value == FTemplate) return;
  if (!Value) {
    ClearValues();
    FTemplate = nullptr;
    return;
  }
  TValueArray Values(Value->SlotCapacity());
  if (FTemplate)
    for (int I = 0; I < static_cast<int>(FValueCount); ++I) {
      TFactSlot* Old = FTemplate->SlotAt(I);
      if (!Old || !FValues[I]) continue;
      if (TFactSlot* New = Value->FindSlot(Old->Name())) Values[New->Index()] = FValues[I];
    }
  FTemplate = Value;
  TakeValues(Values.Release(), Values.Count());
  for (int I : FTemplate->SortedSlots())
    if (!FValues[I]) FValues[I] = DefaultCopy(*FTemplate->SlotAt(I));
}

std::vector<std::string> TFact::GetSlotNames() const {
  return FTemplate ? FTemplate->GetSlotNames() : std::vector<std::string>();
}

// Without a template this gives the non-nil raw entries. With one it gives each sorted slot's
// ValueAt, nil slots included.
std::vector<IIEValue> TFact::GetSlotValues() {
  std::vector<IIEValue> R;
  if (!FTemplate) {
    for (uint32_t I = 0; I < FValueCount; ++I)
      if (FValues[I]) R.push_back(FValues[I]);
    return R;
  }
  for (int I : FTemplate->SortedSlots()) R.push_back(ValueAt(I));
  return R;
}

// Both facts must have a template, and it must be the same one. Constant values are shared, and
// others become new TIEValues.
void TFact::AssignValues(const IFact& Fact) {
  if (!FTemplate || !Fact || !Fact->FTemplate) throw EIEException(SNoTemplate);
  if (Fact->FTemplate != FTemplate)
    throw EIEException(Format(SFactTemplatesDifferent,
                              {FTemplate->TemplateName(), Fact->FTemplate->TemplateName()}));
  if (Fact.Get() == this) return;
  TValueArray Values(Fact->FValueCount);
  for (uint32_t I = 0; I < Values.Count(); ++I)
    if (Fact->FValues[I])
      Values[I] =
          IsValueConstant(Fact->FValues[I]) ? Fact->FValues[I] : NewRef<TIEValue>(Fact->FValues[I]);
  TakeValues(Values.Release(), Values.Count());
}

// This takes the template, ID and tag as well as the values. With ShareLists, a list value that
// has a template slot at its index is shared instead of being re-made.
void TFact::CopyFrom(const TFact& Source, bool ShareLists) {
  if (&Source == this) return;
  FTemplate = Source.FTemplate;
  TValueArray Values(Source.FValueCount);
  for (uint32_t I = 0; I < Values.Count(); ++I) {
    const IIEValue& V = Source.FValues[I];
    if (!V) continue;
    const bool Shared = IsValueConstant(V) || (ShareLists && V->DType() == dtList && V->ListPtr() &&
                                               FTemplate && FTemplate->SlotAt(static_cast<int>(I)));
    Values[I] = Shared ? V : NewRef<TIEValue>(V);
  }
  TakeValues(Values.Release(), Values.Count());
  FID = Source.FID;
  FTag = Source.FTag;
}

void TFact::AssignFrom(const TCloneable* Source) {
  auto* S = dynamic_cast<const TFact*>(Source);
  if (!S) RaiseAssignError(Source, this);
  if (S == this) return;
  IFactEngine* Engine = FTemplate ? FTemplate->Engine() : nullptr;
  // The fact is rebuilt from text only when the two templates differ and belong to different
  // owners. Templates of one owner take the plain copy path.
  if (Engine && S->FTemplate && S->FTemplate != FTemplate &&
      S->FTemplate->Owner() != FTemplate->Owner()) {
    // A fact of another engine: re-create it here against this engine's template of that name.
    IFactTemplate T = Engine->FindFactTemplate(S->FTemplate->TemplateName());
    // When this engine has no template of that name, a copy of the source's template is registered
    // first, so the printed fact can be parsed.
    if (!T) {
      T = NewRef<TFactTemplate>(FTemplate->Owner(), S->FTemplate->TemplateName());
      T->AssignFrom(S->FTemplate.Get());
      Engine->RegisterFactTemplate(T);
    }
    IFact Parsed = Engine->ParseFactText(PrintFact(*S));
    // The parsed fact's template is preferred. When parsing yields nothing, the fact keeps the
    // named template with all its slots nil.
    FTemplate = Parsed && Parsed->FTemplate ? Parsed->FTemplate : T;
    TValueArray Values(Parsed ? Parsed->FValueCount : FTemplate->SlotCapacity());
    for (uint32_t I = 0; Parsed && I < Values.Count(); ++I) Values[I] = Parsed->FValues[I];
    TakeValues(Values.Release(), Values.Count());
    FID = S->FID;
    FTag = S->FTag;
    return;
  }
  CopyFrom(*S);
}

void TFact::Assign(TPersistent* Source) {
  if (auto* F = dynamic_cast<TFact*>(Source)) {
    AssignFrom(F);
    return;
  }
  TCloneable::Assign(Source);
}

// Made without a template: CopyFrom sets it with the values, so no empty value array is made first.
IFact TFact::Clone() const {
  IFact R = NewRef<TFact>();
  R->CopyFrom(*this);
  return R;
}

IFact TFact::CloneSharingLists() const {
  IFact R = NewRef<TFact>();
  R->CopyFrom(*this, true);
  return R;
}

bool TFact::Equals(const TCloneable* Other) const {
  if (Other == this) return true;
  auto* F = dynamic_cast<const TFact*>(Other);
  return F && Equals(*F);
}

// Facts without a template are equal only when they are the same object. Fuzzy slots are skipped,
// so facts that differ only in fuzzy values are equal.
bool TFact::Equals(const TFact& Other) const {
  if (&Other == this) return true;
  if (FTemplate != Other.FTemplate) return false;
  if (!FTemplate) return false;
  auto& Self = const_cast<TFact&>(*this);
  auto& That = const_cast<TFact&>(Other);
  for (int I : FTemplate->SortedSlots()) {
    if (FTemplate->SlotAt(I)->IsFuzzy()) continue;
    const IIEValue& A = Self.ValueAt(I);
    const IIEValue& B = That.ValueAt(I);
    if (!A->Equals(B)) return false;
  }
  return true;
}

// The template's hash times 31, plus the folded values of every sorted slot. A fact without a
// template hashes to 0.
int32_t TFact::GetHashCode() const {
  uint32_t H = 0;
  uint32_t T = 0;
  if (FTemplate) {
    T = static_cast<uint32_t>(FTemplate->GetHashCode());
    auto& Self = const_cast<TFact&>(*this);
    for (int I : FTemplate->SortedSlots()) {
      const IIEValue& V = Self.ValueAt(I);
      if (V) H = FoldPrintedHash(H, *V);
    }
  }
  return static_cast<int32_t>(T * 31u + H);
}

// The fact as the knowledge language reads it back: the one writer of read-back text.
std::string TFact::GetToString() const { return PrintFact(*this); }

// The ID is zero-padded to the digit count of the engine's fact ID counter, so with counter 120,
// ID 7 prints "f-007". Negative IDs stay unpadded.
std::string TFact::GetToIDString() const {
  std::string Id = std::to_string(FID);
  IFactEngine* E = FTemplate ? FTemplate->Engine() : nullptr;
  if (E) {
    size_t Width = std::to_string(E->FactIdCounter()).size();
    if (FID >= 0 && Id.size() < Width) Id.insert(0, Width - Id.size(), '0');
  }
  return "f-" + Id + " " + GetToString();
}

}  // namespace norvale
