/*
 * Implements the run-time type registry: enumeration name lookup, per-class metadata linked to
 * parents by type_index, property access by name, and conversion of property values to and from
 * text. Classes live in one process-wide registry that holds each entry through a unique_ptr, so a
 * TClassInfo pointer stays valid as more classes are added. Property access first resolves an
 * object's registered class (its exact type, else the deepest registered class it derives from),
 * then searches up the parent chain. Sets are written as bracketed, comma-separated enumeration
 * names, and the parser accepts that form back.
 */
#include "platform/TypeInfo.h"

#include <algorithm>
#include <memory>

#include "platform/Format.h"

namespace norvale {

const char* const SInvalidPropertyType = "Invalid property type: %s";

void RaiseInvalidPropertyType(const TPropInfo& Prop) {
  throw EPropertyError(Format(SInvalidPropertyType, {Prop.TypeName}));
}

void DisposeInstance(TObject* Obj) {
  if (auto* P = dynamic_cast<TInterfacedPersistent*>(Obj))
    P->Release();
  else if (auto* O = dynamic_cast<TInterfacedObject*>(Obj))
    O->Release();
  else
    Free(Obj);
}

const std::string& TEnumInfo::NameOf(int Ordinal) const {
  // A function-local static lets an out-of-range ordinal still return a reference.
  static const std::string Empty;
  return Ordinal >= 0 && Ordinal < Count() ? Names[Ordinal] : Empty;
}

int TEnumInfo::OrdinalOf(std::string_view Name) const {
  for (int I = 0; I < Count(); ++I)
    if (SameText(Names[I], Name)) return I;
  return -1;
}

const TClassInfo* TClassInfo::Parent() const {
  // The parent is looked up in the registry on each call, so a parent type not registered ends the
  // chain here.
  if (ParentType == typeid(void)) return nullptr;
  return TClassRegistry::Instance().Find(ParentType);
}

bool TClassInfo::InheritsFrom(const TClassInfo* Other) const {
  // The walk starts at this, so a class inherits from itself; a null Other gives false.
  for (const TClassInfo* C = this; C; C = C->Parent())
    if (C == Other) return true;
  return false;
}

std::vector<const TPropInfo*> TClassInfo::Properties() const {
  // The chain is collected from this class upward, then read in reverse so root properties come
  // first. Example: root A{X,Y} and child B{Y,Z} give [A.X, B.Y, B.Z], with B.Y in A.Y's slot.
  std::vector<const TClassInfo*> Chain;
  for (const TClassInfo* C = this; C; C = C->Parent()) Chain.push_back(C);
  std::vector<const TPropInfo*> R;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    for (const TPropInfo& P : (*It)->OwnProperties) {
      // A redeclared property replaces the inherited one in place.
      auto Same = std::find_if(R.begin(), R.end(),
                               [&](const TPropInfo* Q) { return SameText(Q->Name, P.Name); });
      if (Same != R.end())
        *Same = &P;
      else
        R.push_back(&P);
    }
  return R;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view Name) const {
  // Own properties are searched before the parent's, so the most derived declaration wins, as in
  // Properties.
  for (const TClassInfo* C = this; C; C = C->Parent())
    for (const TPropInfo& P : C->OwnProperties)
      if (SameText(P.Name, Name)) return &P;
  return nullptr;
}

TObject* TClassInfo::Create(TComponent* Owner) const {
  // RegisterClass leaves Factory empty for abstract classes and for classes without a suitable
  // constructor, so both end up here.
  if (!Factory)
    throw EClassNotFound(Format("Cannot create an instance of abstract class %s", {Name}));
  return Factory(Owner);
}

TClassRegistry& TClassRegistry::Instance() {
  static TClassRegistry R;
  return R;
}

TClassInfo& TClassRegistry::Add(TClassInfo Info) {
  // Registering a type again overwrites the stored entry in place, so pointers handed out earlier
  // see the new contents.
  for (auto& C : FClasses)
    if (C->Type == Info.Type) {
      *C = std::move(Info);
      return *C;
    }
  FClasses.push_back(std::make_unique<TClassInfo>(std::move(Info)));
  return *FClasses.back();
}

const TClassInfo* TClassRegistry::Find(std::string_view Name) const {
  for (auto& C : FClasses)
    if (SameText(C->Name, Name)) return C.get();
  return nullptr;
}

const TClassInfo& TClassRegistry::Get(std::string_view Name) const {
  const TClassInfo* C = Find(Name);
  if (!C) throw EClassNotFound(Format("Class %s not found", {Name}));
  return *C;
}

const TClassInfo* TClassRegistry::Find(std::type_index Type) const {
  for (auto& C : FClasses)
    if (C->Type == Type) return C.get();
  return nullptr;
}

const TClassInfo* TClassRegistry::Of(const TObject* Obj) const {
  if (!Obj) return nullptr;
  // typeid on the dereferenced object gives its dynamic type. Example: with TBase (depth 0) and
  // TMid (depth 1) registered, an object of an unregistered subclass of TMid matches both, and
  // TMid wins; on equal depth the earlier registration is kept.
  if (const TClassInfo* Exact = Find(std::type_index(typeid(*Obj)))) return Exact;
  // Not registered itself: the deepest registered class it derives from.
  const TClassInfo* Best = nullptr;
  int BestDepth = -1;
  for (auto& C : FClasses) {
    if (!C->IsInstance || !C->IsInstance(Obj)) continue;
    int Depth = 0;
    for (const TClassInfo* P = C->Parent(); P; P = P->Parent()) ++Depth;
    if (Depth > BestDepth) Best = C.get(), BestDepth = Depth;
  }
  return Best;
}

TObject* TClassRegistry::Create(std::string_view Name, TComponent* Owner) const {
  return Get(Name).Create(Owner);
}

namespace {
const TPropInfo& PropOf(const TObject* Obj, std::string_view Name) {
  const TClassInfo* C = TClassRegistry::Instance().Of(Obj);
  const TPropInfo* P = C ? C->FindProperty(Name) : nullptr;
  // Events sit in the same property list but carry no value, so by-name access treats them as
  // unknown.
  if (!P || P->IsEvent()) throw EPropertyError(Format("Unknown property: %s", {Name}));
  return *P;
}
}  // namespace

TPropValue GetPropValue(const TObject* Obj, std::string_view Name) {
  return PropOf(Obj, Name).Get(Obj);
}

void SetPropValue(TObject* Obj, std::string_view Name, const TPropValue& Value) {
  const TPropInfo& P = PropOf(Obj, Name);
  // Checked first so a read-only property raises a named error instead of calling the empty Set
  // function.
  if (P.ReadOnly()) throw EPropertyError(Format("Property %s is read-only", {Name}));
  P.Set(Obj, Value);
}

std::string PropValueToString(const TPropInfo& Prop, const TPropValue& Value) {
  // An empty value gives empty text whatever the kind.
  if (std::holds_alternative<std::monostate>(Value)) return {};
  switch (Prop.Kind) {
    case tkBool:
      return std::get<bool>(Value) ? "True" : "False";
    case tkEnumeration:
      if (Prop.Enum) return Prop.Enum->NameOf(static_cast<int>(std::get<int64_t>(Value)));
      return std::to_string(std::get<int64_t>(Value));
    case tkSet: {
      uint64_t Bits = static_cast<uint64_t>(std::get<int64_t>(Value));
      std::string R = "[";
      bool First = true;
      for (int I = 0; I < 64; ++I)
        if ((Bits >> I) & 1u) {
          if (!First) R += ",";
          First = false;
          R += Prop.Enum ? Prop.Enum->NameOf(I) : std::to_string(I);
        }
      return R + "]";
    }
    case tkInteger:
      return std::to_string(std::get<int64_t>(Value));
    case tkFloat:
      // Seventeen significant digits are enough for a double to read back unchanged.
      return Format("%.17g", {std::get<double>(Value)});
    case tkString:
      return std::get<std::string>(Value);
    default:
      return {};
  }
}

TPropValue PropValueFromString(const TPropInfo& Prop, std::string_view Text) {
  switch (Prop.Kind) {
    case tkBool:
      if (SameText(Text, "True")) return true;
      if (SameText(Text, "False")) return false;
      break;
    case tkEnumeration:
      if (Prop.Enum) {
        int O = Prop.Enum->OrdinalOf(Text);
        if (O >= 0) return static_cast<int64_t>(O);
      }
      break;
    case tkSet: {
      uint64_t Bits = 0;
      std::string Item;
      // Brackets and commas all act as separators, so "[a, c]" and "a,c" give the same bits, and
      // empty items are skipped, so "[]" gives 0. An unknown name, or any name when there is no
      // enumeration, raises an error; ordinals of 64 or more set no bit.
      auto Flush = [&]() {
        std::string T = Trim(Item);
        Item.clear();
        if (T.empty()) return;
        int O = Prop.Enum ? Prop.Enum->OrdinalOf(T) : -1;
        if (O < 0) throw EPropertyError(Format("Invalid property value: %s", {T}));
        if (O < 64) Bits |= uint64_t{1} << O;
      };
      for (char C : Text) {
        if (C == '[' || C == ']' || C == ',')
          Flush();
        else
          Item += C;
      }
      // Flushes the last item when no separator follows it, as in "a,c".
      Flush();
      return static_cast<int64_t>(Bits);
    }
    case tkInteger: {
      int64_t V;
      if (TryStrToInt64(Text, V)) return V;
      break;
    }
    case tkFloat: {
      double V;
      if (TryStrToFloat(Text, V)) return V;
      break;
    }
    case tkString:
      return std::string(Text);
    default:
      break;
  }
  // Every case that fails to parse breaks out of the switch to reach this error.
  throw EPropertyError(Format("Invalid property value: %s", {Text}));
}

}  // namespace norvale
