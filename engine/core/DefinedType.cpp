/*
 * Implements a defined type: a constraint object that limits which primitive types a value may
 * have, can list allowed atoms, strings, integers and floats, can bound numbers to a range and
 * lists to an element count, and, for a fuzzy base type, keeps a fuzzy variable in step with its
 * range and units. Each setter here returns early on an unchanged value, stores the new state,
 * then calls Change, which fires OnChange; nested BeginUpdate/EndUpdate brackets fire it once more
 * at the outermost end. Allowed values live in ordered vectors mirrored by a lazily built hash
 * index (FIndex, valid while FIndexed is set); every edit other than AddConstraint clears FIndexed
 * so the next lookup rebuilds it. IsValid and InvalidReason run the same checks in the same order:
 * list cardinality, fuzzy membership, base type, allowed values, range. The property names are
 * registered at static initialisation for streaming.
 */
#include "engine/core/DefinedType.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/IEHelpers.h"
#include "engine/core/IEFuzzy.h"
#include "engine/core/ValueVector.h"
#include "engine/facts/Fact.h"
#include "engine/functions/Reasoner.h"
#include "engine/language/IEPrinter.h"
#include "fuzzy/FuzzyNames.h"

namespace norvale {

namespace {

// Equals treats range bounds and allowed floats within this distance as equal, so 1.00005 matches
// 1.0 but 1.0002 does not.
constexpr double kTolerance = 0.0001;

// A type or kind name without its two-letter prefix: "Float" for dtFloat, "Atom" for vcAtom.
std::string TypeWord(TIEType Type) { return GetIETypeName(Type).substr(2); }
std::string KindWord(TValueConstraint Kind) { return EnumName(Kind).substr(2); }

// True only for a number with no fraction that fits in int32: 3.0 passes, 3.5 and 3e10 fail, and
// NaN fails because trunc(NaN) never compares equal.
bool IsWholeInt32(double Value) {
  return std::trunc(Value) == Value && Value >= std::numeric_limits<int32_t>::min() &&
         Value <= std::numeric_limits<int32_t>::max();
}

// Saturates instead of casting an out-of-range double, which would be undefined behaviour: 3e9
// gives 2147483647, -5e9 gives the minimum. The negated comparison also sends NaN to the minimum,
// since every comparison with NaN is false.
int32_t ClampToInt32(double Value) {
  if (!(Value >= std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (Value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(Value);
}

}  // namespace

// --- construction and properties ------------------------------------------------------------

TIEDefinedType::TIEDefinedType(IReasoner* Reasoner) : FReasoner(Reasoner) {}

TIEDefinedType::~TIEDefinedType() = default;

// Fires regardless of FUpdateCount, so setters called inside an update bracket still notify.
void TIEDefinedType::Change() { OnChange(this); }

// An EndUpdate without a matching BeginUpdate is ignored, so the count never goes negative; only
// the step down to zero notifies.
void TIEDefinedType::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) Change();
}

// The reasoner is held weakly; only a reasoner that also implements IFuzzyParser is handed to the
// variable, otherwise its parser is left as it is.
void TIEDefinedType::BindParser() {
  if (!FFuzzyType) return;
  if (auto* P = dynamic_cast<IFuzzyParser*>(FReasoner.Get())) FFuzzyType->SetParser(P);
}

void TIEDefinedType::SetReasoner(IReasoner* Value) {
  if (Value == FReasoner) return;
  FReasoner = Value;
  // Unlike BindParser, this passes the cast result even when it is null, so switching to a
  // reasoner that is not a parser detaches the variable's parser.
  if (FFuzzyType) FFuzzyType->SetParser(dynamic_cast<IFuzzyParser*>(Value));
  Change();
}

void TIEDefinedType::SetBaseTypes(TIETypes Value) {
  if (Value == FBaseTypes) return;
  // Checked before anything is stored, so a rejected set such as {dtFuzzy, dtInteger} leaves the
  // type unchanged.
  if (Value.Contains(dtFuzzy) && !(Value - dtFuzzy).Empty()) RaiseIE(SCannotMixFuzzy);
  // Types outside IESlotTypesWithFuzzy are dropped silently; the fuzzy test below runs on the
  // filtered set.
  FBaseTypes = Value * IESlotTypesWithFuzzy;
  const bool Fuzzy = FBaseTypes == TIETypes{dtFuzzy};
  if (Fuzzy && !FFuzzyType) {
    // SetFuzzyType then copies the variable's From, To and units back into the type, so when the
    // range is not limited the bounds become the fresh variable's defaults.
    IFuzzyVariable Variable = NewRef<TIEFuzzyVariable>(FName);
    if (FRangeLimited) Variable->SetUniverse(FMinRange, FMaxRange);
    Variable->SetUnits(FUnits);
    SetFuzzyType(Variable);
  } else if (!Fuzzy && FFuzzyType) {
    SetFuzzyType(nullptr);
  }
  // SetFuzzyType has already called Change on the fuzzy paths, so those paths notify twice.
  Change();
}

void TIEDefinedType::SetName(const std::string& Value) {
  if (Value == FName) return;
  FName = Value;
  Change();
}

void TIEDefinedType::SetComment(const std::string& Value) {
  if (Value == FComment) return;
  FComment = Value;
  Change();
}

void TIEDefinedType::SetUnits(const std::string& Value) {
  if (Value == FUnits) return;
  FUnits = Value;
  if (FFuzzyType) FFuzzyType->SetUnits(Value);
  Change();
}

void TIEDefinedType::SetMinRange(double Value) {
  if (Value == FMinRange) return;
  FMinRange = Value;
  // Keeps MinRange <= MaxRange by pulling the other bound along: with range [0, 3], setting the
  // minimum to 5 gives [5, 5].
  if (Value > FMaxRange) FMaxRange = Value;
  if (FFuzzyType) FFuzzyType->SetFrom(Value);
  Change();
}

void TIEDefinedType::SetMaxRange(double Value) {
  if (Value == FMaxRange) return;
  FMaxRange = Value;
  if (Value < FMinRange) FMinRange = Value;
  if (FFuzzyType) FFuzzyType->SetTo(Value);
  Change();
}

void TIEDefinedType::SetRangeLimited(bool Value) {
  if (Value == FRangeLimited) return;
  FRangeLimited = Value;
  Change();
}

void TIEDefinedType::SetMinCardinality(int32_t Value) {
  // The clamp comes before the comparison, so setting -3 on a type already at 0 counts as no
  // change and does not notify.
  Value = std::max(Value, 0);
  if (Value == FMinCardinality) return;
  FMinCardinality = Value;
  // Raising the minimum past the maximum lifts it: min 10 with max 4 gives 10..10.
  if (Value > FMaxCardinality) FMaxCardinality = Value;
  Change();
}

void TIEDefinedType::SetMaxCardinality(int32_t Value) {
  Value = std::max(Value, 0);
  if (Value == FMaxCardinality) return;
  FMaxCardinality = Value;
  if (Value < FMinCardinality) FMinCardinality = Value;
  Change();
}

void TIEDefinedType::SetCardinalityLimited(bool Value) {
  if (Value == FCardinalityLimited) return;
  FCardinalityLimited = Value;
  Change();
}

// Rebuilds the hash sets from the vectors whenever FIndexed is clear; the members are mutable so
// const lookups can rebuild. Texts are stored in lower case, so lookups ignore case.
const TIEDefinedType::TAllowedIndex& TIEDefinedType::Index() const {
  if (FIndexed) return FIndex;
  FIndex = TAllowedIndex();
  for (const std::string& A : FAtoms) FIndex.Atoms.insert(LowerCase(A));
  for (const std::string& S : FStrings) FIndex.Strings.insert(LowerCase(S));
  FIndex.Integers.insert(FIntegers.begin(), FIntegers.end());
  FIndex.Floats.insert(FFloats.begin(), FFloats.end());
  FIndexed = true;
  return FIndex;
}

void TIEDefinedType::SetConstraints(TValueConstraints Value) {
  if (Value == FConstraints) return;
  // Cleared before the lists are emptied so the next lookup cannot read stale keys of a removed
  // kind.
  FIndexed = false;
  if (!Value.Contains(vcAtom)) FAtoms.clear();
  if (!Value.Contains(vcString)) FStrings.clear();
  if (!Value.Contains(vcInteger)) FIntegers.clear();
  if (!Value.Contains(vcFloat)) FFloats.clear();
  FConstraints = Value;
  Change();
}

void TIEDefinedType::SetFuzzyType(const IFuzzyVariable& Value) {
  // Clearing the variable (null) leaves BaseTypes, range and units as they were.
  if (Value == FFuzzyType) return;
  // The outgoing variable is detached from the parser before it is released.
  if (FFuzzyType) FFuzzyType->SetParser(nullptr);
  FFuzzyType = Value;
  if (FFuzzyType) {
    BindParser();
    // The variable wins: base types, range and units are overwritten from it.
    FBaseTypes = TIETypes{dtFuzzy};
    FMinRange = FFuzzyType->From();
    FMaxRange = FFuzzyType->To();
    FUnits = FFuzzyType->Units();
  }
  Change();
}

void TIEDefinedType::SetAncestor(const IIEDefinedType& Value) {
  if (Value == FAncestor) return;
  // The chain is acyclic (every link was checked here), but a visited list keeps a corrupted one
  // from looping forever.
  std::vector<const TIEDefinedType*> Seen;
  // Walks up from the proposed ancestor. For example, with A extending B, B.SetAncestor(A) visits
  // A, then A's ancestor B, which is this, and raises before anything is stored.
  for (const TIEDefinedType* T = Value.Get(); T; T = T->FAncestor.Get()) {
    if (T == this) RaiseIE(STypeInheritanceLoop, {FName});
    if (std::find(Seen.begin(), Seen.end(), T) != Seen.end()) break;
    Seen.push_back(T);
  }
  FAncestor = Value;
  // Only a non-null ancestor clears Implicit; setting null leaves the flag untouched.
  if (FAncestor) FImplicit = false;
  Change();
}

// --- allowed values -------------------------------------------------------------------------

void TIEDefinedType::CheckConstraint(TValueConstraint Kind) const {
  if (!FConstraints.Contains(Kind)) RaiseIE(SNoSuchConstraint, {FName, KindWord(Kind)});
}

// Picks which list a value is checked against. With only {vcFloat} active, integer 3 maps to
// vcFloat; with only {vcInteger} active, float 3.0 maps to vcInteger but 3.5 stays vcFloat. When
// both kinds or neither are active, each number keeps its own kind.
bool TIEDefinedType::TryValueConstraint(const TIEValue& Value, TValueConstraint& Kind) const {
  switch (Value.DType()) {
    case dtAtom:
      Kind = vcAtom;
      return true;
    case dtString:
      Kind = vcString;
      return true;
    case dtInteger:
      Kind =
          !FConstraints.Contains(vcInteger) && FConstraints.Contains(vcFloat) ? vcFloat : vcInteger;
      return true;
    case dtFloat:
      Kind = !FConstraints.Contains(vcFloat) && FConstraints.Contains(vcInteger) &&
                     IsWholeInt32(Value.AsFloat())
                 ? vcInteger
                 : vcFloat;
      return true;
    default:
      return false;
  }
}

TValueConstraint TIEDefinedType::GetValueConstraint(const IIEValue& Value) const {
  TValueConstraint Kind;
  if (!Value || !TryValueConstraint(*Value, Kind))
    RaiseIE(SInvalidConstraint, {FName, Value ? TypeWord(Value->DType()) : TypeWord(dtNone)});
  return Kind;
}

namespace {

// Case-insensitive, matching the lower-cased index so removal finds what lookup finds.
auto FindText(std::vector<std::string>& List, const std::string& Text) {
  return std::find_if(List.begin(), List.end(),
                      [&Text](const std::string& S) { return SameText(S, Text); });
}

template <class T>
auto FindValue(std::vector<T>& List, T Value) {
  return std::find(List.begin(), List.end(), Value);
}

}  // namespace

// A float such as 3.0 may arrive as vcInteger and an integer as vcFloat (see TryValueConstraint);
// AsInteger or AsNumeric converts it to the list's type.
void TIEDefinedType::AddConstraint(const IIEValue& Value) {
  const TValueConstraint Kind = GetValueConstraint(Value);
  if (!FConstraints.Contains(Kind)) RaiseIE(SInvalidConstraint, {FName, TypeWord(Value->DType())});
  bool Added = false;
  // Brings the index up to date first, because the hash insert decides duplicates: adding "Red"
  // after "red" is rejected and the list keeps the first spelling. Vector and index are updated
  // together, so FIndexed stays set.
  Index();
  switch (Kind) {
    case vcAtom:
    case vcString: {
      std::vector<std::string>& List = Kind == vcAtom ? FAtoms : FStrings;
      auto& Keys = Kind == vcAtom ? FIndex.Atoms : FIndex.Strings;
      if ((Added = Keys.insert(LowerCase(Value->Text())).second)) List.push_back(Value->Text());
      break;
    }
    case vcInteger: {
      const int32_t I = Value->AsInteger();
      if ((Added = FIndex.Integers.insert(I).second)) FIntegers.push_back(I);
      break;
    }
    case vcFloat: {
      const double F = Value->AsNumeric();
      if ((Added = FIndex.Floats.insert(F).second)) FFloats.push_back(F);
      break;
    }
  }
  if (Added) Change();
}

void TIEDefinedType::RemoveConstraint(const IIEValue& Value) {
  TValueConstraint Kind;
  // Null values, unsupported types and inactive kinds are ignored silently rather than raised.
  if (!Value || !TryValueConstraint(*Value, Kind) || !FConstraints.Contains(Kind)) return;
  bool Removed = false;
  // Only the first match is erased; the index is rebuilt on the next lookup rather than patched.
  FIndexed = false;
  auto Erase = [&Removed](auto& List, auto It) {
    if (It == List.end()) return;
    List.erase(It);
    Removed = true;
  };
  switch (Kind) {
    case vcAtom:
      Erase(FAtoms, FindText(FAtoms, Value->Text()));
      break;
    case vcString:
      Erase(FStrings, FindText(FStrings, Value->Text()));
      break;
    case vcInteger:
      Erase(FIntegers, FindValue(FIntegers, Value->AsInteger()));
      break;
    case vcFloat:
      Erase(FFloats, FindValue(FFloats, Value->AsNumeric()));
      break;
  }
  if (Removed) Change();
}

namespace {

// Raises for a negative index as well as one at or past the end.
void CheckIndex(int Index, size_t Count) {
  if (Index < 0 || static_cast<size_t>(Index) >= Count) RaiseListIndexError(Index);
}

template <class T>
void DeleteAt(std::vector<T>& List, int Index) {
  // The index is checked before erasing, so Change below only fires once an entry has really gone.
  CheckIndex(Index, List.size());
  List.erase(List.begin() + Index);
}

}  // namespace

void TIEDefinedType::DeleteConstraint(int Index, TValueConstraint Kind) {
  CheckConstraint(Kind);
  FIndexed = false;
  switch (Kind) {
    case vcAtom:
      DeleteAt(FAtoms, Index);
      break;
    case vcString:
      DeleteAt(FStrings, Index);
      break;
    case vcInteger:
      DeleteAt(FIntegers, Index);
      break;
    case vcFloat:
      DeleteAt(FFloats, Index);
      break;
  }
  Change();
}

void TIEDefinedType::ClearConstraints() {
  ClearConstraints({vcAtom, vcString, vcInteger, vcFloat});
}

// Works on the kinds that are both requested and active, and goes through SetConstraints, so those
// kinds also leave Constraints: with {Atom, Integer} active, clearing {Integer, Float} leaves
// {Atom}.
void TIEDefinedType::ClearConstraints(TValueConstraints Kinds) {
  const TValueConstraints Active = Kinds * FConstraints;
  if (Active.Empty()) return;
  SetConstraints(FConstraints - Active);
}

// The kind is checked before the index, so an inactive kind reports "does not have" even when the
// index is also out of range.
const std::string& TIEDefinedType::GetConstraintAtom(int Index) const {
  CheckConstraint(vcAtom);
  CheckIndex(Index, FAtoms.size());
  return FAtoms[Index];
}

const std::string& TIEDefinedType::GetConstraintString(int Index) const {
  CheckConstraint(vcString);
  CheckIndex(Index, FStrings.size());
  return FStrings[Index];
}

int32_t TIEDefinedType::GetConstraintInteger(int Index) const {
  CheckConstraint(vcInteger);
  CheckIndex(Index, FIntegers.size());
  return FIntegers[Index];
}

double TIEDefinedType::GetConstraintFloat(int Index) const {
  CheckConstraint(vcFloat);
  CheckIndex(Index, FFloats.size());
  return FFloats[Index];
}

// The lists are emptied whenever their kind leaves Constraints, so their sizes are the counts.
int TIEDefinedType::GetConstraintAtomsCount() const noexcept {
  return static_cast<int>(FAtoms.size());
}
int TIEDefinedType::GetConstraintStringsCount() const noexcept {
  return static_cast<int>(FStrings.size());
}
int TIEDefinedType::GetConstraintIntegersCount() const noexcept {
  return static_cast<int>(FIntegers.size());
}
int TIEDefinedType::GetConstraintFloatsCount() const noexcept {
  return static_cast<int>(FFloats.size());
}

bool TIEDefinedType::IsConstraint(const IIEValue& Value, TValueConstraint& Kind) const {
  // Kind is only written when TryValueConstraint succeeds, so it is unset on a false from a null
  // or unsupported value.
  if (!Value || !TryValueConstraint(*Value, Kind) || !FConstraints.Contains(Kind)) return false;
  const TAllowedIndex& Keys = Index();
  switch (Kind) {
    case vcAtom:
      return Keys.Atoms.count(LowerCase(Value->Text())) > 0;
    case vcString:
      return Keys.Strings.count(LowerCase(Value->Text())) > 0;
    case vcInteger:
      return Keys.Integers.count(Value->AsInteger()) > 0;
    case vcFloat:
      return Keys.Floats.count(Value->AsNumeric()) > 0;
  }
  return false;
}

// --- checking -------------------------------------------------------------------------------

// Values of a kind without allowed values pass, except that a number whose own kind is not
// listed is held to the other number list: a whole float to the integers (IsConstraint), and a
// fraction, which no integer list holds, fails.
bool TIEDefinedType::PassesAllowed(const IIEValue& Value) const {
  // Expects a non-null value; IsValid and GetInvalidValueString test for null first.
  TValueConstraint Kind;
  if (!TryValueConstraint(*Value, Kind)) return true;
  if (FConstraints.Contains(Kind)) return IsConstraint(Value, Kind);
  // With only integers listed, 2.5 maps to vcFloat, which is inactive, so it fails; the string
  // "abc" passes because its kind has no list.
  return !(Kind == vcFloat && FConstraints.Contains(vcInteger));
}

// Lists are judged by their element count and then each element recursively, with the same
// cardinality limits applied to nested lists. Null elements are skipped.
bool TIEDefinedType::IsValid(const IIEValue& Value) const {
  if (!Value) return false;
  const TIEValue& V = *Value;
  const TIEType T = V.DType();
  if (T == dtList) {
    const TValueVector* List = V.ListPtr();
    // A list value with no vector counts as empty, so a minimum cardinality above zero rejects it.
    const int N = List ? List->Count() : 0;
    if (FCardinalityLimited && (N < FMinCardinality || N > FMaxCardinality)) return false;
    for (int I = 0; I < N; ++I) {
      if (List->Get(I) && !IsValid(List->Get(I))) return false;
    }
    return true;
  }
  // A fuzzy type accepts a fuzzy set only when it belongs to this type's variable; the other
  // listed value kinds pass without any allowed-value or range check.
  if (FBaseTypes.Contains(dtFuzzy)) {
    switch (T) {
      case dtFuzzy: {
        // A set belongs to the variable it was made for, or to an equal copy of it (the variable
        // of a type that was copied from this one).
        const TIFuzzySet* S = V.FuzzyPtr();
        const TIFuzzyVariable* Own = S ? S->Variable() : nullptr;
        return Own && FFuzzyType && (Own == FFuzzyType.Get() || FFuzzyType->Equals(*Own));
      }
      case dtAtom:
      case dtString:
      case dtInteger:
      case dtFloat:
      case dtVariable:
      case dtMultiVariable:
      case dtFunCall:
      case dtSingletons:
        return true;
      default:
        return false;
    }
  }
  // Range applies only to integers and floats; for example, with range [0, 10], 11 fails while an
  // atom is never range-checked.
  if (!(FBaseTypes + IEAlwaysValidTypes).Contains(T)) return false;
  if (!PassesAllowed(Value)) return false;
  if (FRangeLimited && (T == dtInteger || T == dtFloat)) {
    const double X = V.AsNumeric();
    if (X < FMinRange || X > FMaxRange) return false;
  }
  return true;
}

// Follows IsValid's order for a single value but returns the first failure's message; Value must
// be non-null.
std::string TIEDefinedType::InvalidReason(const IIEValue& Value) const {
  const TIEType T = Value->DType();
  // Fuzzy types give a single generic message rather than a specific reason.
  if (FBaseTypes.Contains(dtFuzzy)) return IsValid(Value) ? std::string() : SInvalidFuzzyValue;
  if (!(FBaseTypes + IEAlwaysValidTypes).Contains(T))
    return Format(SNotCorrectType,
                  {IETypeNames(FBaseTypes, ", "), GetValueToString(Value), GetIETypeName(T)});
  if (!PassesAllowed(Value)) return SNotAllowedValue;
  if (FRangeLimited && (T == dtInteger || T == dtFloat)) {
    const double X = Value->AsNumeric();
    if (X < FMinRange || X > FMaxRange) return Format(SOutOfRangeError, {FMinRange, FMaxRange});
  }
  return {};
}

// Returns the first failing element's message, which names that element rather than the whole
// list; a null element returns "" and so is skipped, as IsValid skips it.
std::string TIEDefinedType::GetInvalidValueString(const IIEValue& Value) const {
  if (!Value) return {};
  if (Value->DType() == dtList) {
    const TValueVector* List = Value->ListPtr();
    const int N = List ? List->Count() : 0;
    if (FCardinalityLimited && (N < FMinCardinality || N > FMaxCardinality))
      return Format(SInvalidValue,
                    {GetValueToString(Value),
                     Format(SListCardinalityError, {FMinCardinality, FMaxCardinality})});
    for (int I = 0; I < N; ++I) {
      std::string Message = GetInvalidValueString(List->Get(I));
      if (!Message.empty()) return Message;
    }
    return {};
  }
  std::string Reason = InvalidReason(Value);
  if (Reason.empty()) return Reason;
  return Format(SInvalidValue, {GetValueToString(Value), Reason});
}

// The first base type in this fixed order decides the default: atom, string, integer, float,
// object, external address, fuzzy, fact id, fact, descriptor, class. The bounds count as set only
// when they differ from the unbounded sentinels.
IIEValue TIEDefinedType::SingleDefault() {
  const bool LowerSet = FMinRange != UnboundedMinRange;
  const bool UpperSet = FMaxRange != UnboundedMaxRange;
  if (FBaseTypes.Contains(dtAtom))
    return NewAtom(FConstraints.Contains(vcAtom) && !FAtoms.empty() ? FAtoms.front() : "");
  if (FBaseTypes.Contains(dtString))
    return NewString(FConstraints.Contains(vcString) && !FStrings.empty() ? FStrings.front() : "");
  if (FBaseTypes.Contains(dtInteger)) {
    // The allowed-value lists are empty whenever their kind is inactive, so a non-empty list means
    // the kind is active.
    if (!FIntegers.empty()) return NewInteger(FIntegers.front());
    // The integers nearest to the bound that lie inside the range.
    if (FRangeLimited && LowerSet) return NewInteger(ClampToInt32(std::ceil(FMinRange)));
    if (FRangeLimited && UpperSet) return NewInteger(ClampToInt32(std::floor(FMaxRange)));
    return NewInteger(0);
  }
  if (FBaseTypes.Contains(dtFloat)) {
    if (!FFloats.empty()) return NewFloat(FFloats.front());
    if (FRangeLimited && LowerSet) return NewFloat(FMinRange);
    if (FRangeLimited && UpperSet) return NewFloat(FMaxRange);
    return NewFloat(0.0);
  }
  if (FBaseTypes.Contains(dtObject)) return NewRef<TIEValue>(static_cast<TObject*>(nullptr), false);
  if (FBaseTypes.Contains(dtExternalAddress)) return NewRef<TIEValue>(static_cast<void*>(nullptr));
  if (FBaseTypes.Contains(dtFuzzy)) {
    // Without a variable no fuzzy set can be made.
    if (!FFuzzyType) return FCNil;
    // Reuses the variable's empty-named term or creates and registers one, which changes the
    // variable; this is why the method is not const.
    IFuzzySet Empty = FFuzzyType->FindTerm(SEmptyFuzzy);
    if (!Empty) {
      Empty = FFuzzyType->CreateSet(SEmptyFuzzy);
      Empty->SetParser(FFuzzyType->Parser());
      FFuzzyType->AddTerm(Empty);
    }
    return NewRef<TIEValue>(Empty);
  }
  if (FBaseTypes.Contains(dtFactId)) return NewFactId(0);
  if (FBaseTypes.Contains(dtFact)) return NewRef<TIEValue>(IFact());
  if (FBaseTypes.Contains(dtDescriptor)) return NewRef<TIEValue>(0, dtDescriptor);
  if (FBaseTypes.Contains(dtClass))
    return NewRef<TIEValue>(static_cast<const TClassInfo*>(nullptr));
  return NewRef<TIEValue>();
}

IIEValue TIEDefinedType::CreateValidDefault(bool AsMultiSlot) {
  if (!AsMultiSlot) return SingleDefault();
  IValueVector List = NewRef<TValueVector>();
  // A multislot gets MinCardinality separate single defaults only when cardinality is limited;
  // otherwise it gets an empty list.
  if (FCardinalityLimited && FMinCardinality > 0) {
    List->Reserve(FMinCardinality);
    for (int32_t I = 0; I < FMinCardinality; ++I) List->Add(SingleDefault());
  }
  return NewList(List);
}

// --- copying and comparison -----------------------------------------------------------------

IIEDefinedType TIEDefinedType::NewInstance() const {
  return NewRef<TIEDefinedType>(FReasoner.Get());
}

// The copy keeps this type's reasoner, then takes everything else through CopyFrom.
IIEDefinedType TIEDefinedType::Clone() const {
  IIEDefinedType R = NewInstance();
  R->CopyFrom(*this);
  return R;
}

// Another defined type is deep-copied; any other source goes to the base class.
void TIEDefinedType::AssignFrom(const TCloneable* Source) {
  if (auto* T = dynamic_cast<const TIEDefinedType*>(Source))
    CopyFrom(*T);
  else
    TCloneable::AssignFrom(Source);
}

void TIEDefinedType::Assign(TPersistent* Source) {
  if (auto* T = dynamic_cast<TIEDefinedType*>(Source))
    CopyFrom(*T);
  else
    TCloneable::Assign(Source);
}

void TIEDefinedType::CopyFrom(const TIEDefinedType& Source) {
  if (&Source == this) return;
  // A copy cut short by an error ends its update bracket without the closing OnChange.
  struct TBracket {
    int& Count;
    bool Finished = false;
    ~TBracket() {
      if (!Finished && Count > 0) --Count;
    }
  } Bracket{FUpdateCount};
  BeginUpdate();
  // The only step that can fail, so it comes first.
  SetAncestor(Source.FReasoner == FReasoner ? Source.FAncestor : nullptr);
  // Fields are assigned directly, bypassing the setters' clamping, checks and notifications.
  FBaseTypes = Source.FBaseTypes;
  FName = Source.FName;
  FComment = Source.FComment;
  FMinRange = Source.FMinRange;
  FMaxRange = Source.FMaxRange;
  FRangeLimited = Source.FRangeLimited;
  FMinCardinality = Source.FMinCardinality;
  FMaxCardinality = Source.FMaxCardinality;
  FCardinalityLimited = Source.FCardinalityLimited;
  FImplicit = Source.FImplicit;
  IFuzzyVariable Variable;
  if (Source.FFuzzyType) {
    // Always an engine variable, so the copy's terms are engine sets.
    Variable = NewRef<TIEFuzzyVariable>();
    Variable->Assign(Source.FFuzzyType.Get());
  }
  // This resets the range and units from the copied variable (or, with none, detaches ours and
  // keeps the copied BaseTypes); the units are copied again below and pushed into the variable.
  SetFuzzyType(Variable);
  FTag = Source.FTag;
  FUnits = Source.FUnits;
  if (FFuzzyType) FFuzzyType->SetUnits(FUnits);
  FConstraints = Source.FConstraints;
  FAtoms = Source.FAtoms;
  FStrings = Source.FStrings;
  FIntegers = Source.FIntegers;
  FFloats = Source.FFloats;
  // The lists were replaced, so the index must be rebuilt.
  FIndexed = false;
  // Set before EndUpdate so the guard does not decrement the count a second time.
  Bracket.Finished = true;
  EndUpdate();
}

bool TIEDefinedType::Equals(const TCloneable* Other) const {
  auto* T = dynamic_cast<const TIEDefinedType*>(Other);
  if (!T) return false;
  if (T == this) return true;
  if (FName != T->FName || FBaseTypes != T->FBaseTypes) return false;
  // Fuzzy types compare only name, base types and variable; range, cardinality and allowed values
  // are ignored.
  if (FFuzzyType || T->FFuzzyType)
    return FFuzzyType && T->FFuzzyType && FFuzzyType->Equals(*T->FFuzzyType);
  auto Near = [](double A, double B) { return std::abs(A - B) <= kTolerance; };
  // Allowed values compare in order and texts case-sensitively, so the same set listed in a
  // different order is unequal. The four-iterator equal also requires equal float counts.
  return Near(FMinRange, T->FMinRange) && Near(FMaxRange, T->FMaxRange) &&
         FMinCardinality == T->FMinCardinality && FMaxCardinality == T->FMaxCardinality &&
         FConstraints == T->FConstraints && FRangeLimited == T->FRangeLimited &&
         FCardinalityLimited == T->FCardinalityLimited && FAtoms == T->FAtoms &&
         FStrings == T->FStrings && FIntegers == T->FIntegers &&
         std::equal(FFloats.begin(), FFloats.end(), T->FFloats.begin(), T->FFloats.end(), Near);
}

// --- text -----------------------------------------------------------------------------------

std::string TIEDefinedType::GetValueToString(const IIEValue& Value) const {
  return Value ? Value->GetToString() : std::string();
}

std::string TIEDefinedType::GetToString() const {
  IReasoner* R = FReasoner.Get();
  // The reasoner is weak; once it is gone the type prints itself.
  return R ? R->PrettyPrint(*this) : DefinedTypePrettyPrint(*this);
}

// --- published properties -------------------------------------------------------------------

namespace {
// The comma expression makes the registration a side effect of initialising this constant, so it
// runs at static initialisation without any explicit call.
const bool Registered =
    (RegisterClass<TIEDefinedType, TPersistent>("TIEDefinedType")
         .Property("BaseTypes", &TIEDefinedType::BaseTypes, &TIEDefinedType::SetBaseTypes)
         .Property("Name", &TIEDefinedType::Name, &TIEDefinedType::SetName)
         .Property("MaxRange", &TIEDefinedType::MaxRange, &TIEDefinedType::SetMaxRange)
         .Property("MinRange", &TIEDefinedType::MinRange, &TIEDefinedType::SetMinRange)
         .Property("MaxCardinality", &TIEDefinedType::MaxCardinality,
                   &TIEDefinedType::SetMaxCardinality)
         .Property("MinCardinality", &TIEDefinedType::MinCardinality,
                   &TIEDefinedType::SetMinCardinality)
         .Property("Constraints", &TIEDefinedType::Constraints, &TIEDefinedType::SetConstraints)
         .Property("Tag", &TIEDefinedType::Tag, &TIEDefinedType::SetTag)
         .Property("RangeLimited", &TIEDefinedType::RangeLimited, &TIEDefinedType::SetRangeLimited)
         .Property("CardinalityLimited", &TIEDefinedType::CardinalityLimited,
                   &TIEDefinedType::SetCardinalityLimited)
         .Property("Comment", &TIEDefinedType::Comment, &TIEDefinedType::SetComment)
         .Property("Units", &TIEDefinedType::Units, &TIEDefinedType::SetUnits)
         .Property("Implicit", &TIEDefinedType::Implicit, &TIEDefinedType::SetImplicit)
         .Event("OnChange", &TIEDefinedType::OnChange, "TNotifyEvent"),
     true);
}  // namespace

}  // namespace norvale
