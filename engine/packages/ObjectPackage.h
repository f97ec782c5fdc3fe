// The object package: knowledge-language access to the host's objects through the platform's
// run-time type information (create-object, create-component, free-object, get-component,
// get-components, get-property, get-properties, set-property, get-class, is-class,
// execute-action).
//
// Objects travel as dtObject values that do not own their object, classes as dtClass values.
// free-object frees only what create-object and create-component made, each once, and never the
// engine, its owners or its components. The functions of one package share a table of those
// objects (TObjectTable), which also remembers objects that are gone: a value that still points
// to one is refused with an error instead of being followed.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/functions/IEPackages.h"
#include "platform/Ref.h"

namespace norvale {

class TObjectTable;
using IObjectTable = Ref<TObjectTable>;

class TObjectPackage : public TUserPackage {
 public:
  explicit TObjectPackage(TComponent* Owner);
  ~TObjectPackage() override;

  // The table the package's functions share.
  TObjectTable& Table() const noexcept { return *FTable; }
  const IObjectTable& SharedTable() const noexcept { return FTable; }

  // A function of the package added to it shares the package's table.
  void FunctionNotification(const IUserFunction& Function, TListNotification Action) override;

 protected:
  // The inherited step, then one instance of each function class, in catalogue order.
  void CreateFunctions() override;

 private:
  IObjectTable FTable;
};

// The objects that the language made (the members); the objects known to be gone are noted for
// the whole process (NoteGoneObject), so that values naming them elsewhere print safely too.
// Components are watched through free notification, so a component freed by its owner or by the
// host is known to be gone as well; every component the package hands out is watched the same way.
// The table belongs to one package (and so, for the built-in package, to one engine, whose thread
// is the only one that uses it). Members are not freed with the table: a component goes with its
// owner, and an object made by create-object lives until free-object frees it.
class TObjectTable : public TInterfacedObject {
 public:
  TObjectTable();
  ~TObjectTable() override;

  // Made by create-object or create-component: a member from now on (a component is watched).
  void AddCreated(TObject* Obj);
  // Handed out to the language: no longer counted as gone (its address may have been reused),
  // and watched when it is a component.
  void Seen(TObject* Obj);
  bool IsMember(const TObject* Obj) const { return FMembers.count(Obj) != 0; }
  // The class name an object had when it went; none when it is not known to be gone (a new
  // object made at the address of a gone one takes the address back).
  std::optional<std::string> FreedClassName(const TObject* Obj) const;
  // Frees a member: a component through its own free (free notification tells whoever refers to
  // it), a counted object by giving up the reference it came with, any other object directly.
  void FreeMember(TObject* Obj);
  int MemberCount() const noexcept { return static_cast<int>(FMembers.size()); }

 private:
  class TWatcher;
  friend class TWatcher;
  void Gone(TObject* Obj, std::string ClassName);
  void Watch(TObject* Obj);

  TWatcher* FWatcher;
  std::unordered_set<const TObject*> FMembers;
};

// The base of the package's functions: the table it works with. That is the table of the object
// package it was added to; a function used outside one takes the table of its engine's object
// package when it is first called, or else makes one of its own.
class TObjectFunction : public TIEUserFunction {
 public:
  TObjectTable& Table();
  // Keeps the table it has; takes Value when it has none yet.
  void ShareTable(const IObjectTable& Value);

 protected:
  // The inherited call, then the table found as above when the function has none yet.
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override;

  // Argument Index as an object: nil for a value holding none; an object known to be gone
  // raises "Freed %s object passed to %s function call".
  TObject* ObjectArgument(const IFunCall& FunCall, int Index, TIEContext* Context);
  // Obj checked against the table as above (nil passes).
  TObject* Checked(TObject* Obj);
  // An object value for Obj, which the table then counts as seen.
  IIEValue ObjectValue(TObject* Obj);

 private:
  IObjectTable FTable;
};

#define NORVALE_OBJECT_FUNCTION(Class)                                                  \
  class Class : public TObjectFunction {                                                \
   public:                                                                              \
    void AfterConstruction() override;                                                  \
                                                                                        \
   protected:                                                                           \
    void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override; \
  };

// (create-component <class> <owner> [<parent>]): a new component of the class with the owner.
NORVALE_OBJECT_FUNCTION(TCreateComponentFunction)
// (create-object <class>): a new instance of the class.
NORVALE_OBJECT_FUNCTION(TCreateObjectFunction)
// (execute-action <action>): what the action's Execute answers.
NORVALE_OBJECT_FUNCTION(TExecuteActionFunction)
// (free-object <object>*): frees objects that create-object and create-component made.
NORVALE_OBJECT_FUNCTION(TFreeObjectFunction)
// (get-component [[<container>] <name>]): the engine's owner, or a component found by name.
NORVALE_OBJECT_FUNCTION(TGetComponentFunction)
// (get-components [<container>]): the components a component owns.
NORVALE_OBJECT_FUNCTION(TGetComponentsFunction)
// (get-property <object> <name>): a published property's value.
NORVALE_OBJECT_FUNCTION(TGetPropertyFunction)
// (get-properties <object>): the names of the published properties that are not events.
NORVALE_OBJECT_FUNCTION(TGetPropertiesFunction)
// (set-property <object> <name> <value>): writes a published property.
NORVALE_OBJECT_FUNCTION(TSetPropertyFunction)
// (get-class <name>): the registered class of that name.
NORVALE_OBJECT_FUNCTION(TGetClassFunction)
// (is-class <object> <class>): whether the object is of the class or a descendant.
NORVALE_OBJECT_FUNCTION(TIsClassFunction)

#undef NORVALE_OBJECT_FUNCTION

}  // namespace norvale
