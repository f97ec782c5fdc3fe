/*
 * The object package gives the rule language functions that create, look up, inspect, change and
 * free host objects and components through their registered classes and published properties.
 * Every function derives from TObjectFunction, whose Call first settles which object table to use:
 * the one the package handed it when it was added, else that of the first object package among the
 * engine's components, else a private one made on demand. The table keeps two records: the objects
 * the language created, which are the only ones free-object may free, and, through a watcher
 * component's free notifications, the addresses already freed. Objects given to the language pass
 * through ObjectValue, which has them watched, and object arguments pass through Checked, which
 * refuses a freed one with an error naming its class.
 */
#include "engine/packages/ObjectPackage.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/ValueVector.h"
#include "engine/packages/PackageSupport.h"
#include "platform/Controls.h"
#include "platform/Format.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

using namespace packages;

// Comment texts that each function's AfterConstruction hands to Describe together with its name,
// synopsis and argument limits.
constexpr const char* SCreateComponentComment =
    "Creates and returns a component based on the first argument's class.  The second argument "
    "is the owner of the component.  The optional third argument specifies the parent of the "
    "component";
constexpr const char* SCreateObjectComment =
    "Creates and returns an object based on the specified class";
constexpr const char* SExecuteActionComment =
    "Executes the specified action.  It returns the boolean value returned by the Execute method";
constexpr const char* SFreeObjectComment = "Frees the object arguments";
constexpr const char* SGetComponentComment =
    "Returns the component specified by the arguments.  If there is only one argument, the "
    "argument is the name of the component that is owned by the inference engine's owner.  If "
    "there are two arguments, the first argument is the component to search for the component "
    "with the same name as the second argument.  If there are no arguments, the inference "
    "engine's owner is returned";
constexpr const char* SGetComponentsComment =
    "Returns the child components of the specified component.  If no is specified, then the "
    "child components of the TInferenceEngine component's owner is returned";
constexpr const char* SGetClassComment =
    "Returns the TClass value for the specified class name.  The class needs to be registered "
    "first with the RegisterClass function";
constexpr const char* SGetPropertyComment =
    "Returns the property value (specified by the second argument) of the TObject specified by "
    "the first argument";
constexpr const char* SGetPropertiesComment =
    "Returns the property list of the specified TObject argument";
constexpr const char* SSetPropertyComment =
    "Sets the property of an object to a value.  The first argument specifies the TObject, the "
    "second argument is the property name, and the third argument is the new value.  Returns "
    "TRUE if the property was set or FALSE if the property doesn't exist";
constexpr const char* SIsClassComment =
    "Returns TRUE if the first TObject argument IS a descendant of the specified TClass second "
    "argument, FALSE otherwise";

// Two alternative forms of the call, joined by | and split onto two lines with CR LF.
constexpr const char* SGetComponentSynopsis =
    " [<component-name>] | \r\n [<TComponent-expression> <component-name>]";

// Error templates filled by Format; the values are given at each throw site in the order of the %s
// places, mostly the object's description or class first and the function's name last.
constexpr const char* SExpectedComponent = "Expected component argument to %s function call";
constexpr const char* SFreedObject = "Freed %s object passed to %s function call";
constexpr const char* SFreeEngineObject =
    "%s cannot be freed by %s: it is the inference engine, one of its owners or one of its "
    "components";
constexpr const char* SFreeForeignObject =
    "%s cannot be freed by %s: it was not made by create-object or create-component";
constexpr const char* SSetEngineProperty =
    "%s cannot be changed by %s: it is the inference engine or one of its components";
constexpr const char* SPropertyOutOfRange =
    "Property %s holds %s, which does not fit in an integer value";

// An object as messages name it: the component's name and class, or the class alone.
std::string Described(const TObject* Obj) {
  auto* C = dynamic_cast<const TComponent*>(Obj);
  // An unnamed component, like any non-component, is named by its class alone; e.g. a component
  // named Button1 of class TButton reads "Button1: TButton".
  if (C && !C->Name().empty()) return C->Name() + ": " + Obj->ClassName();
  return Obj->ClassName();
}

// Obj cast to T; anything else raises the framework's invalid-cast error (nil passes as nil).
template <class T>
T* CastTo(TObject* Obj) {
  // Nil is passed through, so each caller decides what an absent object means, e.g. execute-action
  // answers FALSE.
  if (!Obj) return nullptr;
  auto* R = dynamic_cast<T*>(Obj);
  if (!R) throw EInvalidCast();
  return R;
}

// Whether Info describes a class derived from T (T registered).
template <class T>
bool ClassInherits(const TClassInfo& Info) {
  // When T itself has not been registered, no class counts as derived from it.
  const TClassInfo* Base = TClassRegistry::Instance().Find(std::type_index(typeid(T)));
  return Base && Info.InheritsFrom(Base);
}

// The engine's owner: the container that get-component and get-components search by default.
TComponent* EngineOwner(TIEContext* Context) { return EngineOf(Context).Owner(); }

// Whether Obj is the engine or one of the components it owns (at any depth).
bool PartOfEngine(const TObject* Obj, const TInferenceEngine& Engine) {
  // A non-component gives a null start, so the loop never runs and the answer is false; otherwise
  // it climbs the ownership chain up to the top.
  auto* Comp = dynamic_cast<const TComponent*>(Obj);
  for (const TComponent* C = Comp; C; C = C->Owner())
    if (C == &Engine) return true;
  return false;
}

// Whether the engine must outlive Obj's free: the engine itself, one of its owners or one of
// the components it owns.
bool BelongsToEngine(const TObject* Obj, const TInferenceEngine& Engine) {
  // Climbs from the engine's owner upward; an owner frees what it owns, the engine included.
  for (const TComponent* C = Engine.Owner(); C; C = C->Owner())
    if (C == Obj) return true;
  return PartOfEngine(Obj, Engine);
}

// A property value read as the kind promises; anything else is the framework's error.
template <class V>
V Read(const TPropInfo& Prop, const TObject* Obj) {
  // TPropValue is a variant; when it holds another alternative than V, e.g. a double read from an
  // integer property, get_if gives null and "Invalid property value: <name>" is raised.
  TPropValue Value = Prop.Get(Obj);
  if (auto* R = std::get_if<V>(&Value)) return *R;
  throw EPropertyError(Format("Invalid property value: %s", {Prop.Name}));
}

}  // namespace

// --- the table ------------------------------------------------------------------------------

// The component that the watched components tell of their end.
class TObjectTable::TWatcher : public TComponent {
 public:
  // Made without an owner, so only the table's destructor frees it.
  explicit TWatcher(TObjectTable* Table) : TComponent(nullptr), FTable(Table) {}
  TObjectTable* FTable;

 protected:
  // Base handling first; then each removal of a watched component records it as gone, with its
  // class name read while the object still exists. FTable is null once the table is being
  // destroyed, so late notices reach no table.
  void Notification(TComponent* Component, TOperation Operation) override {
    TComponent::Notification(Component, Operation);
    if (Operation == opRemove && FTable && Component)
      FTable->Gone(Component, Component->ClassName());
  }
};

// The watcher is made together with the table and lives exactly as long as it.
TObjectTable::TObjectTable() : FWatcher(new TWatcher(this)) {}

TObjectTable::~TObjectTable() {
  // Cleared before the free, so any notification the watcher gets while it is being freed leaves
  // the half-destroyed table alone.
  FWatcher->FTable = nullptr;
  Free(FWatcher);
}

// Only components can be watched; one already being destroyed is not registered. Plain objects are
// noted as gone only when FreeMember frees them.
void TObjectTable::Watch(TObject* Obj) {
  auto* C = dynamic_cast<TComponent*>(Obj);
  if (C && !C->Destroying()) FWatcher->FreeNotification(C);
}

// A new object may reuse a freed address, so its gone record is dropped before it joins the
// members; only members may be freed by free-object.
void TObjectTable::AddCreated(TObject* Obj) {
  if (!Obj) return;
  ForgetGoneObject(Obj);
  FMembers.insert(Obj);
  Watch(Obj);
}

// Like AddCreated without membership: an object the language merely reached, such as a found
// component or a property's value, is watched but cannot be freed by free-object.
void TObjectTable::Seen(TObject* Obj) {
  if (!Obj) return;
  ForgetGoneObject(Obj);
  Watch(Obj);
}

// The class name recorded when Obj's address was noted gone, or nothing when the address is not
// noted or has been reused since.
std::optional<std::string> TObjectTable::FreedClassName(const TObject* Obj) const {
  return GoneObjectClass(Obj);
}

// Noted for the whole process: values elsewhere (other engines, the host) may still name it.
void TObjectTable::Gone(TObject* Obj, std::string ClassName) {
  // Membership ends first, so a later FreeMember of the same address does nothing.
  FMembers.erase(Obj);
  NoteGoneObject(Obj, std::move(ClassName));
}

void TObjectTable::FreeMember(TObject* Obj) {
  // Non-members, nil included, are ignored; this is what lets free-object name one object twice,
  // or an owner and what it owns.
  if (!Obj || !IsMember(Obj)) return;
  if (auto* C = dynamic_cast<TComponent*>(Obj)) {
    Free(C);  // the watcher hears of it and records it as gone
    return;
  }
  // A plain object has no watcher, so it is noted as gone here, before disposal, while its class
  // name can still be read.
  Gone(Obj, Obj->ClassName());
  DisposeInstance(Obj);
}

// --- the package ----------------------------------------------------------------------------

TObjectPackage::TObjectPackage(TComponent* Owner)
    : TUserPackage(Owner), FTable(NewRef<TObjectTable>()) {}

TObjectPackage::~TObjectPackage() = default;

void TObjectPackage::FunctionNotification(const IUserFunction& Function, TListNotification Action) {
  // Each object function added to this package takes the package's table, so all of them share one
  // record of created and freed objects.
  if (Action == lnAdded)
    if (auto* F = dynamic_cast<TObjectFunction*>(Function.Get())) F->ShareTable(FTable);
  TUserPackage::FunctionNotification(Function, Action);
}

void TObjectPackage::CreateFunctions() {
  TUserPackage::CreateFunctions();
  TUserFunctionList& F = Functions();
  F.Add(NewRef<TCreateComponentFunction>());
  F.Add(NewRef<TCreateObjectFunction>());
  F.Add(NewRef<TExecuteActionFunction>());
  F.Add(NewRef<TFreeObjectFunction>());
  F.Add(NewRef<TGetComponentFunction>());
  F.Add(NewRef<TGetComponentsFunction>());
  F.Add(NewRef<TGetPropertyFunction>());
  F.Add(NewRef<TGetPropertiesFunction>());
  F.Add(NewRef<TSetPropertyFunction>());
  F.Add(NewRef<TGetClassFunction>());
  F.Add(NewRef<TIsClassFunction>());
}

// --- the functions' base --------------------------------------------------------------------

TObjectTable& TObjectFunction::Table() {
  // Made on first use by a function that found no object package to share with; it keeps that
  // private record from then on.
  if (!FTable) FTable = NewRef<TObjectTable>();
  return *FTable;
}

void TObjectFunction::ShareTable(const IObjectTable& Value) {
  // Only the first table sticks: a function that already has one keeps it.
  if (!FTable) FTable = Value;
}

void TObjectFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Once a table is set the search is skipped; without a context or engine, Table() later falls
  // back on a private one.
  if (FTable || !Context || !Context->Engine()) return;
  TInferenceEngine* Engine = Context->Engine();
  // The first object package found among the engine's components lends its table, so a function
  // not added through a package still shares its records.
  for (int I = 0; I < Engine->ComponentCount(); ++I)
    if (auto* Package = dynamic_cast<TObjectPackage*>(Engine->Components(I))) {
      FTable = Package->SharedTable();
      return;
    }
}

TObject* TObjectFunction::Checked(TObject* Obj) {
  // Nil passes; an address noted as freed raises "Freed <class> object passed to <function>
  // function call" before the object is used.
  if (!Obj) return nullptr;
  if (std::optional<std::string> Name = Table().FreedClassName(Obj))
    throw EIEException(Format(SFreedObject, {*Name, FunctionName()}));
  return Obj;
}

TObject* TObjectFunction::ObjectArgument(const IFunCall& FunCall, int Index, TIEContext* Context) {
  // Evaluates argument Index as an object and refuses a freed one.
  return Checked(Argument(FunCall, Index, Context)->AsObject());
}

IIEValue TObjectFunction::ObjectValue(TObject* Obj) {
  // Every object handed to the language passes here, so that its later free is noticed.
  Table().Seen(Obj);
  return NewRef<TIEValue>(Obj, false);
}

// --- create-component, create-object --------------------------------------------------------

void TCreateComponentFunction::AfterConstruction() {
  TObjectFunction::AfterConstruction();
  // Two or three arguments: class, owner and optional parent.
  Describe(*this, "create-component", SCreateComponentComment,
           " <TComponentClass-expression> <TComponent-expression> [<TWinControl-expression>]", 2,
           3);
}

void TCreateComponentFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                    IIEValue& Result) {
  TObjectFunction::Call(FunCall, Context, Result);
  // Everything is checked before the component exists, so a refused call leaves nothing behind.
  TComponent* Owner = CastTo<TComponent>(ObjectArgument(FunCall, 1, Context));
  // The class must be a registered component class; anything else raises the invalid-cast error.
  const TClassInfo* Class = Argument(FunCall, 0, Context)->AsClass();
  if (!Class || !Class->IsComponent) throw EInvalidCast();
  TWinControl* Parent = nullptr;
  // A parent must be a windowed control and the class must derive from TControl; both are checked
  // before anything is created.
  if (FunCall->GetArgumentCount() > 2) {
    Parent = CastTo<TWinControl>(ObjectArgument(FunCall, 2, Context));
    if (!ClassInherits<TControl>(*Class)) throw EInvalidCast();
  }
  // Made with the given owner, which from then on frees it along with itself.
  TObject* Made = Class->Create(Owner);
  auto* Component = dynamic_cast<TComponent*>(Made);
  // If the instance turns out to be no component, it is disposed of before the error, leaving
  // nothing behind.
  if (!Component) {
    DisposeInstance(Made);
    throw EInvalidCast();
  }
  if (FunCall->GetArgumentCount() > 2) {
    // When SetParent raises, the new component is freed and the error passes on, so a refused
    // parent leaves no half-made component.
    try {
      CastTo<TControl>(Component)->SetParent(Parent);
    } catch (...) {
      Free(Component);
      throw;
    }
  }
  // Recorded as a member only once fully built, which lets free-object free it later.
  Table().AddCreated(Component);
  Result = ObjectValue(Component);
}

void TCreateObjectFunction::AfterConstruction() {
  TObjectFunction::AfterConstruction();
  Describe(*this, "create-object", SCreateObjectComment, " <TClass-expression>", 1, 1);
}

void TCreateObjectFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TObjectFunction::Call(FunCall, Context, Result);
  const TClassInfo* Class = Argument(FunCall, 0, Context)->AsClass();
  if (!Class) throw EInvalidCast();
  // Made with no owner; recording it as created is what lets free-object free it.
  TObject* Made = Class->Create(nullptr);
  Table().AddCreated(Made);
  Result = ObjectValue(Made);
}

// --- execute-action, free-object ------------------------------------------------------------

void TExecuteActionFunction::AfterConstruction() {
  TObjectFunction::AfterConstruction();
  Describe(*this, "execute-action", SExecuteActionComment, " <TBasicAction-expression>", 1, 1);
}

void TExecuteActionFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TObjectFunction::Call(FunCall, Context, Result);
  TBasicAction* Action = CastTo<TBasicAction>(ObjectArgument(FunCall, 0, Context));
  // A nil action passes the cast and gives FALSE without anything being executed.
  Result = BoolValue(Action && Action->Execute());
}

void TFreeObjectFunction::AfterConstruction() {
  TObjectFunction::AfterConstruction();
  // Any sets no upper limit on the argument count.
  Describe(*this, "free-object", SFreeObjectComment, " <TObject-expression>*", 1, Any);
}

void TFreeObjectFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TObjectFunction::Call(FunCall, Context, Result);
  // Every argument is checked first: a refused one frees nothing.
  const TInferenceEngine& Engine = EngineOf(Context);
  std::vector<TObject*> Objects;
  for (int I = 0; I < FunCall->GetArgumentCount(); ++I) {
    TObject* Obj = ObjectArgument(FunCall, I, Context);
    // Nil arguments are skipped, both here and in the freeing.
    if (!Obj) continue;
    // The engine check comes before the membership check, so an object that would fail both gets
    // the engine message.
    if (BelongsToEngine(Obj, Engine))
      throw EIEException(Format(SFreeEngineObject, {Described(Obj), FunctionName()}));
    if (!Table().IsMember(Obj))
      throw EIEException(Format(SFreeForeignObject, {Described(Obj), FunctionName()}));
    Objects.push_back(Obj);
  }
  // In order, each once: one named twice, or freed with an earlier one (a component with its
  // owner), is no member any more when its turn comes.
  for (TObject* Obj : Objects) Table().FreeMember(Obj);
  // TRUE also when every argument was nil.
  Result = FCTrue;
}

// --- get-component, get-components ---------------------------------------------------------

void TGetComponentFunction::AfterConstruction() {
  TObjectFunction::AfterConstruction();
  Describe(*this, "get-component", SGetComponentComment, SGetComponentSynopsis, 0, 2);
}

void TGetComponentFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TObjectFunction::Call(FunCall, Context, Result);
  const int Count = FunCall->GetArgumentCount();
  TComponent* Found = nullptr;
  // No arguments: the engine's owner itself, or FALSE when the engine has no owner.
  if (Count == 0) {
    Found = EngineOwner(Context);
  } else {
    // With one argument it is the name, looked up in the engine's owner; with two, the first is
    // the container; the name is always the last argument.
    TComponent* Container =
        Count == 2 ? CastTo<TComponent>(ObjectArgument(FunCall, 0, Context)) : EngineOwner(Context);
    // A nil container, such as a nil argument or an engine without owner, raises "Expected
    // component argument to get-component function call".
    if (!Container) throw EIEException(Format(SExpectedComponent, {FunctionName()}));
    Found = Container->FindComponent(Argument(FunCall, Count - 1, Context)->AsString());
  }
  // A name that no component carries gives FALSE.
  Result = Found ? ObjectValue(Found) : FCFalse;
}

void TGetComponentsFunction::AfterConstruction() {
  TObjectFunction::AfterConstruction();
  Describe(*this, "get-components", SGetComponentsComment, " [<TComponent-expression>]", 0, 1);
}

void TGetComponentsFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TObjectFunction::Call(FunCall, Context, Result);
  TComponent* Container = FunCall->GetArgumentCount() > 0
                              ? CastTo<TComponent>(ObjectArgument(FunCall, 0, Context))
                              : EngineOwner(Context);
  // The same error as get-component when the argument is nil or the engine has no owner.
  if (!Container) throw EIEException(Format(SExpectedComponent, {FunctionName()}));
  IValueVector List = NewRef<TValueVector>();
  // The children in the container's order, each registered for watching through ObjectValue.
  for (int I = 0; I < Container->ComponentCount(); ++I)
    List->Add(ObjectValue(Container->Components(I)));
  Result = NewList(List);
}

// --- get-property, get-properties, set-property ---------------------------------------------

void TGetPropertyFunction::AfterConstruction() {
  TObjectFunction::AfterConstruction();
  Describe(*this, "get-property", SGetPropertyComment, " <TObject-expression> <property-name>", 2,
           2);
}

void TGetPropertyFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TObjectFunction::Call(FunCall, Context, Result);
  TObject* Obj = ObjectArgument(FunCall, 0, Context);
  const TClassInfo* Class = TClassRegistry::Instance().Of(Obj);
  // No registered class gives FALSE; a registered class without the named property gives nil.
  if (!Class) {
    Result = FCFalse;
    return;
  }
  const std::string Name = Argument(FunCall, 1, Context)->AsString();
  const TPropInfo* Prop = Class->FindProperty(Name);
  if (!Prop) {
    Result = FCNil;
    return;
  }
  switch (Prop->Kind) {
    case tkInteger: {
      // Integer properties are read 64 bits wide but must fit 32; e.g. 3000000000 raises "Property
      // <name> holds 3000000000, which does not fit in an integer value".
      const int64_t V = Read<int64_t>(*Prop, Obj);
      if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max())
        throw EIEException(Format(SPropertyOutOfRange, {Prop->Name, std::to_string(V)}));
      Result = NewInteger(static_cast<int32_t>(V));
      break;
    }
    case tkBool:
      Result = BoolValue(Read<bool>(*Prop, Obj));
      break;
    // Characters and strings come back as strings, enumerations as atoms of their value names,
    // sets as their set text.
    case tkChar:
    case tkString:
      Result = NewString(PropValueToString(*Prop, Prop->Get(Obj)));
      break;
    case tkEnumeration:
      Result = NewAtom(PropValueToString(*Prop, Prop->Get(Obj)));
      break;
    case tkFloat:
      Result = NewFloat(Read<double>(*Prop, Obj));
      break;
    case tkSet:
      Result = NewString(PropValueToString(*Prop, Prop->Get(Obj)));
      break;
    // A property holding no object gives the nil object value; any held object is registered for
    // watching.
    case tkClass: {
      TPropValue V = Prop->Get(Obj);
      auto* Ptr = std::get_if<TObject*>(&V);
      Result = ObjectValue(Ptr ? *Ptr : nullptr);
      break;
    }
    default:
      // Any other kind, such as an event, raises the invalid-property-type error.
      RaiseInvalidPropertyType(*Prop);
  }
}

void TGetPropertiesFunction::AfterConstruction() {
  TObjectFunction::AfterConstruction();
  Describe(*this, "get-properties", SGetPropertiesComment, " <TObject-expression>", 1, 1);
}

void TGetPropertiesFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TObjectFunction::Call(FunCall, Context, Result);
  TObject* Obj = ObjectArgument(FunCall, 0, Context);
  const TClassInfo* Class = TClassRegistry::Instance().Of(Obj);
  if (!Class) {
    Result = FCFalse;
    return;
  }
  IValueVector List = NewRef<TValueVector>();
  for (const TPropInfo* Prop : Class->Properties())
    if (Prop->Kind != tkMethod && Prop->Kind != tkUnknown) List->Add(NewAtom(Prop->Name));
  Result = NewList(List);
}

void TSetPropertyFunction::AfterConstruction() {
  TObjectFunction::AfterConstruction();
  Describe(*this, "set-property", SSetPropertyComment,
           " <TObject-expression> <property-name> <expression>", 3, 3);
}

void TSetPropertyFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TObjectFunction::Call(FunCall, Context, Result);
  TObject* Obj = ObjectArgument(FunCall, 0, Context);
  const TClassInfo* Class = TClassRegistry::Instance().Of(Obj);
  // No class or no such property gives FALSE before the value argument is evaluated, so its side
  // effects only happen for a property that exists.
  const TPropInfo* Prop =
      Class ? Class->FindProperty(Argument(FunCall, 1, Context)->AsString()) : nullptr;
  if (!Prop) {
    Result = FCFalse;
    return;
  }
  // The value is evaluated only now that the property is known.
  IIEValue Value = Argument(FunCall, 2, Context);
  // The value has been evaluated all the same; the call reports TRUE although the handler is left
  // unchanged.
  if (Prop->Kind == tkMethod) {  // an event keeps its handler
    Result = FCTrue;
    return;
  }
  // The engine's settings are not the language's to change behind its back: its file root
  // confines the file functions, and its package set frees the functions being run.
  if (PartOfEngine(Obj, EngineOf(Context)))
    throw EIEException(Format(SSetEngineProperty, {Described(Obj), FunctionName()}));
  // Read-only properties raise the framework's property error instead of answering FALSE.
  if (Prop->ReadOnly()) throw EPropertyError(Format("Property %s is read-only", {Prop->Name}));
  switch (Prop->Kind) {
    case tkInteger:
      // The language's integer is widened to the 64-bit form that property values carry.
      Prop->Set(Obj, int64_t{Value->AsInteger()});
      break;
    case tkFloat:
      Prop->Set(Obj, Value->AsFloat());
      break;
    case tkClass: {
      // An object value is refused when freed, then checked against the property's own filter when
      // it has one.
      TObject* Target = Checked(Value->AsObject());
      if (Prop->AcceptsObject && !Prop->AcceptsObject(Target)) throw EInvalidCast();
      Prop->Set(Obj, Target);
      break;
    }
    // These kinds are parsed from the value's text by the property's own conversion, the reverse
    // of what get-property returns.
    case tkBool:
    case tkChar:
    case tkEnumeration:
    case tkString:
    case tkSet:
      Prop->Set(Obj, PropValueFromString(*Prop, Value->AsString()));
      break;
    default:
      RaiseInvalidPropertyType(*Prop);
  }
  Result = FCTrue;
}

// --- get-class, is-class --------------------------------------------------------------------

void TGetClassFunction::AfterConstruction() {
  TObjectFunction::AfterConstruction();
  Describe(*this, "get-class", SGetClassComment, " <class-name>", 1, 1);
}

void TGetClassFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TObjectFunction::Call(FunCall, Context, Result);
  // The class is looked up by name in the registry, so only registered classes can be named.
  const TClassInfo& Class =
      TClassRegistry::Instance().Get(Argument(FunCall, 0, Context)->AsString());
  // The value holds the registry's class record by address.
  Result = NewRef<TIEValue>(&Class);
}

void TIsClassFunction::AfterConstruction() {
  TObjectFunction::AfterConstruction();
  Describe(*this, "is-class", SIsClassComment, " <TObject-expression> <TClass-expression>", 2, 2);
}

void TIsClassFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TObjectFunction::Call(FunCall, Context, Result);
  TObject* Obj = ObjectArgument(FunCall, 0, Context);
  const TClassInfo* Class = Argument(FunCall, 1, Context)->AsClass();
  // FALSE for a nil object, a nil class, or a class that has no instance test.
  Result = BoolValue(Obj && Class && Class->IsInstance && Class->IsInstance(Obj));
}

namespace {
// Registers the package and every function class during static initialisation so they can be
// created by class name; the comma expression runs each registration in order and stores true.
const bool Registered =
    (RegisterClass<TObjectPackage, TUserPackage>("TObjectPackage"),
     RegisterClass<TCreateComponentFunction, TIEUserFunction>("TCreateComponentFunction"),
     RegisterClass<TCreateObjectFunction, TIEUserFunction>("TCreateObjectFunction"),
     RegisterClass<TExecuteActionFunction, TIEUserFunction>("TExecuteActionFunction"),
     RegisterClass<TFreeObjectFunction, TIEUserFunction>("TFreeObjectFunction"),
     RegisterClass<TGetComponentFunction, TIEUserFunction>("TGetComponentFunction"),
     RegisterClass<TGetComponentsFunction, TIEUserFunction>("TGetComponentsFunction"),
     RegisterClass<TGetPropertyFunction, TIEUserFunction>("TGetPropertyFunction"),
     RegisterClass<TGetPropertiesFunction, TIEUserFunction>("TGetPropertiesFunction"),
     RegisterClass<TSetPropertyFunction, TIEUserFunction>("TSetPropertyFunction"),
     RegisterClass<TGetClassFunction, TIEUserFunction>("TGetClassFunction"),
     RegisterClass<TIsClassFunction, TIEUserFunction>("TIsClassFunction"), true);
}  // namespace

}  // namespace norvale
