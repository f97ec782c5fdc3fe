// The object package: objects and components made, found, inspected and freed from the
// knowledge language, over the platform's published properties and class registry.
#include <gtest/gtest.h>

#include <string>

#include "engine/packages/ObjectPackage.h"
#include "language/LanguageFixture.h"
#include "packages/PackageTestSupport.h"
#include "platform/Controls.h"
#include "platform/TypeInfo.h"

namespace norvale {

enum TObjShade { osLight, osMedium, osDark };
NORVALE_ENUM(TObjShade, "osLight", "osMedium", "osDark")
using TObjShades = TSet<TObjShade>;

namespace {

// A component publishing a property of each kind, one member that is not published, and an
// event. Its Link is kept safe by free notification.
class TObjGadget : public TComponent {
 public:
  using TComponent::TComponent;
  int Count() const { return FCount; }
  void SetCount(int V) { FCount = V; }
  std::string Caption() const { return FCaption; }
  void SetCaption(const std::string& V) { FCaption = V; }
  TObjShade Shade() const { return FShade; }
  void SetShade(TObjShade V) { FShade = V; }
  TObjShades Shades() const { return FShades; }
  void SetShades(TObjShades V) { FShades = V; }
  double Ratio() const { return FRatio; }
  void SetRatio(double V) { FRatio = V; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool V) { FEnabled = V; }
  TObjGadget* Link() const { return FLink; }
  void SetLink(TObjGadget* V) {
    if (FLink) RemoveFreeNotification(FLink);
    FLink = V;
    if (FLink) FreeNotification(FLink);
  }
  int64_t Big() const { return FBig; }
  int Hidden = 0;  // not published
  TNotifyEvent OnChange;
  int64_t FBig = 0;

 protected:
  void Notification(TComponent* Component, TOperation Operation) override {
    TComponent::Notification(Component, Operation);
    if (Operation == opRemove && Component == FLink) FLink = nullptr;
  }

 private:
  int FCount = 0;
  std::string FCaption;
  TObjShade FShade = osLight;
  TObjShades FShades;
  double FRatio = 0;
  bool FEnabled = false;
  TObjGadget* FLink = nullptr;
};

class TObjForm : public TComponent {
 public:
  using TComponent::TComponent;
};

// A counted object that counts its instances.
class TObjNote : public TInterfacedPersistent {
 public:
  TObjNote() { ++Alive; }
  ~TObjNote() override { --Alive; }
  std::string Text() const { return FText; }
  void SetText(const std::string& V) { FText = V; }
  static inline int Alive = 0;

 private:
  std::string FText;
};

// The controls a GUI layer would supply.
class TObjPanel : public TWinControl {
 public:
  using TWinControl::TWinControl;
  void Invalidate() override {}
};
class TObjButton : public TControl {
 public:
  using TControl::TControl;
  void Invalidate() override {}
};

const bool Registered = (RegisterClass<TObjGadget, TComponent>("TObjGadget")
                             .Property("Count", &TObjGadget::Count, &TObjGadget::SetCount)
                             .Property("Caption", &TObjGadget::Caption, &TObjGadget::SetCaption)
                             .Property("Shade", &TObjGadget::Shade, &TObjGadget::SetShade)
                             .Property("Shades", &TObjGadget::Shades, &TObjGadget::SetShades)
                             .Property("Ratio", &TObjGadget::Ratio, &TObjGadget::SetRatio)
                             .Property("Enabled", &TObjGadget::Enabled, &TObjGadget::SetEnabled)
                             .Property("Link", &TObjGadget::Link, &TObjGadget::SetLink)
                             .ReadOnly("Big", &TObjGadget::Big)
                             .Event("OnChange", &TObjGadget::OnChange, "TNotifyEvent"),
                         RegisterClass<TObjForm, TComponent>("TObjForm"),
                         RegisterClass<TObjNote, TPersistent>("TObjNote")
                             .Property("Text", &TObjNote::Text, &TObjNote::SetText),
                         RegisterClass<TObjPanel, TWinControl>("TObjPanel"),
                         RegisterClass<TObjButton, TControl>("TObjButton"), true);

// An engine named Engine1 on a form named Form1 that also holds a gadget the host made.
class ObjectPackageTest : public test::LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    Form = NewObject<TObjForm>(nullptr);
    Form->SetName("Form1");
    Form->InsertComponent(Engine);
    Engine->SetName("Engine1");
    HostGadget = NewObject<TObjGadget>(Form);
    HostGadget->SetName("Gadget1");
    Engine->Parse("(defglobal ?*a* = FALSE ?*b* = FALSE ?*c* = FALSE)", true);
  }
  void TearDown() override {
    Form->RemoveComponent(Engine);
    LanguageFixture::TearDown();
    Free(Form);
  }
  // The object held by global ?*Name*.
  TObject* Global(const std::string& Name) {
    return Engine->ParseNExecuteFunCall("(bind ?*" + Name + "* ?*" + Name + "*)")->AsObject();
  }
  // Binds a new gadget owned by the form to ?*Name*.
  TObjGadget* NewGadget(const std::string& Name) {
    Eval("(bind ?*" + Name + "* (create-component (get-class TObjGadget) (get-component)))");
    return dynamic_cast<TObjGadget*>(Global(Name));
  }

  TObjForm* Form = nullptr;
  TObjGadget* HostGadget = nullptr;
};

TEST_F(ObjectPackageTest, Catalogue) {
  auto* Package = test::PackageOf<TObjectPackage>(Engine);
  ASSERT_NE(Package, nullptr);
  test::ExpectCatalogue(
      *Package,
      {{"TCreateComponentFunction", "create-component",
        " <TComponentClass-expression> <TComponent-expression> [<TWinControl-expression>]", 2, 3,
        "Creates and returns a component based on the first argument's class.  The second "
        "argument is the owner of the component.  The optional third argument specifies the "
        "parent of the component"},
       {"TCreateObjectFunction", "create-object", " <TClass-expression>", 1, 1,
        "Creates and returns an object based on the specified class"},
       {"TExecuteActionFunction", "execute-action", " <TBasicAction-expression>", 1, 1},
       {"TFreeObjectFunction", "free-object", " <TObject-expression>*", 1,
        TIEUserFunction::NoArgumentLimit, "Frees the object arguments"},
       {"TGetComponentFunction", "get-component",
        " [<component-name>] | \r\n [<TComponent-expression> <component-name>]", 0, 2},
       {"TGetComponentsFunction", "get-components", " [<TComponent-expression>]", 0, 1},
       {"TGetPropertyFunction", "get-property", " <TObject-expression> <property-name>", 2, 2},
       {"TGetPropertiesFunction", "get-properties", " <TObject-expression>", 1, 1},
       {"TSetPropertyFunction", "set-property",
        " <TObject-expression> <property-name> <expression>", 3, 3},
       {"TGetClassFunction", "get-class", " <class-name>", 1, 1},
       {"TIsClassFunction", "is-class", " <TObject-expression> <TClass-expression>", 2, 2}});
  // After the string package, before the fuzzy-logic one; absent when Packages leaves it out.
  int String = -1, Object = -1, Fuzzy = -1;
  for (int I = 0; I < Engine->ComponentCount(); ++I) {
    const std::string Class = Engine->Components(I)->ClassName();
    if (Class == "TStringPackage") String = I;
    if (Class == "TObjectPackage") Object = I;
    if (Class == "TFuzzyLogicPackage") Fuzzy = I;
  }
  EXPECT_LT(String, Object);
  EXPECT_LT(Object, Fuzzy);
  Engine->SetPackages(Engine->Packages() - pObject);
  EXPECT_EQ(test::PackageOf<TObjectPackage>(Engine), nullptr);
  EXPECT_NE(EvalError("(get-class TObjGadget)").find("get-class"), std::string::npos);
}

TEST_F(ObjectPackageTest, ArgumentCounts) {
  for (const char* Call : {"(free-object)", "(create-object)", "(create-component x)",
                           "(is-class x)", "(set-property a b)", "(get-property x)"})
    EXPECT_EQ(EvalError(Call).find("Too few arguments for "), 0u) << Call;
  for (const char* Call : {"(get-component a b c)", "(get-components a b)", "(get-class a b)",
                           "(create-component a b c d)", "(execute-action a b)"})
    EXPECT_EQ(EvalError(Call).find("Too many arguments for "), 0u) << Call;
}

TEST_F(ObjectPackageTest, GetComponentFindsTheOwnerAndItsComponents) {
  EXPECT_EQ(Eval("(get-component)"), "<Object: TObjForm>");
  EXPECT_EQ(Eval("(get-property (get-component Gadget1) Count)"), "0");
  EXPECT_EQ(Eval("(get-component nosuch)"), "FALSE");
  EXPECT_EQ(Eval("(is-class (get-component (get-component) \"gadget1\") (get-class TObjGadget))"),
            "TRUE");
  EXPECT_EQ(Eval("(get-components)"), "<Object: TInferenceEngine> <Object: TObjGadget> ");
  EXPECT_EQ(Eval("(length$ (get-components (get-component Gadget1)))"), "0");
  // Not a component, or no container at all.
  Eval("(bind ?*a* (create-object (get-class TObjNote)))");
  EXPECT_EQ(EvalError("(get-components ?*a*)"), "Invalid class typecast");
  EXPECT_EQ(EvalError("(get-component ?*a* x)"), "Invalid class typecast");
  EXPECT_EQ(EvalError("(get-component 1 x)"), "Not a object type.  Value (1) is a dtInteger type");
  Eval("(free-object ?*a*)");

  // An engine without an owner.
  TInferenceEngine* Lone = NewObject<TInferenceEngine>(nullptr);
  auto Error = [&](const std::string& Text) {
    try {
      Lone->ParseNExecuteFunCall(Text);
    } catch (const Exception& E) {
      return E.Message();
    }
    return std::string("<no exception>");
  };
  EXPECT_EQ(Lone->ParseNExecuteFunCall("(get-component)")->GetToString(), "FALSE");
  EXPECT_EQ(Error("(get-component x)"),
            "Expected component argument to get-component function call");
  EXPECT_EQ(Error("(get-components)"),
            "Expected component argument to get-components function call");
  Free(Lone);
}

TEST_F(ObjectPackageTest, GetPropertyReadsEachKind) {
  HostGadget->SetCount(-7);
  HostGadget->SetCaption("a \"b\"");
  HostGadget->SetShade(osDark);
  HostGadget->SetShades({osLight, osDark});
  HostGadget->SetRatio(2.5);
  HostGadget->SetEnabled(true);
  HostGadget->Hidden = 3;
  Eval("(bind ?*a* (get-component Gadget1))");
  struct {
    const char* Property;
    const char* Printed;
  } Cases[] = {
      {"Count", "-7"},
      {"count", "-7"},  // names are found without regard to case
      {"Caption", "\"a \\\"b\\\"\""},
      {"Shade", "osDark"},
      {"Shades", "\"[osLight,osDark]\""},
      {"Ratio", "2.5000"},
      {"Enabled", "TRUE"},
      {"Link", ""},  // an object value holding no object
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Eval(std::string("(get-property ?*a* ") + C.Property + ")"), C.Printed) << C.Property;
  // A property that is not published reads the nil value.
  for (const char* Call : {"(get-property ?*a* Hidden)", "(get-property ?*a* Nosuch)"})
    EXPECT_EQ(Engine->ParseNExecuteFunCall(Call), FCNil) << Call;
  EXPECT_EQ(Eval("(get-type (get-property ?*a* Shade))"), "dtAtom");
  // A value holding no object, and an object without published properties, read FALSE.
  EXPECT_EQ(Eval("(get-property (get-property ?*a* Link) Count)"), "FALSE");
  EXPECT_EQ(Eval("(get-properties (get-property ?*a* Link))"), "FALSE");
  Eval("(bind ?*b* (create-object (get-class TObjNote)))");
  EXPECT_EQ(Eval("(get-property ?*b* Text)"), "\"\"");
  Eval("(free-object ?*b*)");
  // Events cannot be read; a 64-bit value that an integer cannot hold is refused, not cut.
  EXPECT_EQ(EvalError("(get-property ?*a* OnChange)"), "Invalid property type: TNotifyEvent");
  HostGadget->FBig = int64_t{1} << 40;
  EXPECT_EQ(EvalError("(get-property ?*a* Big)"),
            "Property Big holds 1099511627776, which does not fit in an integer value");
  HostGadget->FBig = -5;
  EXPECT_EQ(Eval("(get-property ?*a* Big)"), "-5");
  EXPECT_EQ(EvalError("(get-property 5 Count)"),
            "Not a object type.  Value (5) is a dtInteger type");
}

TEST_F(ObjectPackageTest, GetPropertiesListsNoEvents) {
  EXPECT_EQ(Eval("(get-properties (get-component Gadget1))"),
            "Count Caption Shade Shades Ratio Enabled Link Big ");
  EXPECT_EQ(Eval("(get-type (nth$ 1 (get-properties (get-component Gadget1))))"), "dtAtom");
  EXPECT_EQ(Eval("(length$ (get-properties (get-component)))"), "0");
}

TEST_F(ObjectPackageTest, SetPropertyWritesEachKind) {
  Eval("(bind ?*a* (get-component Gadget1))");
  TObjGadget* Other = NewGadget("b");
  for (const char* Call :
       {"(set-property ?*a* Count 42)", "(set-property ?*a* Caption \"OK\")",
        "(set-property ?*a* Shade osMedium)", "(set-property ?*a* Shades \"[osDark,osMedium]\")",
        "(set-property ?*a* Ratio 0.25)", "(set-property ?*a* Enabled TRUE)",
        "(set-property ?*a* Link ?*b*)"})
    EXPECT_EQ(Eval(Call), "TRUE") << Call;
  EXPECT_EQ(HostGadget->Count(), 42);
  EXPECT_EQ(HostGadget->Caption(), "OK");
  EXPECT_EQ(HostGadget->Shade(), osMedium);
  EXPECT_EQ(HostGadget->Shades(), (TObjShades{osMedium, osDark}));
  EXPECT_EQ(HostGadget->Ratio(), 0.25);
  EXPECT_TRUE(HostGadget->Enabled());
  EXPECT_EQ(HostGadget->Link(), Other);
  EXPECT_EQ(Eval("(eq (get-property ?*a* Link) ?*b*)"), "TRUE");

  // An event answers TRUE and keeps its handler.
  int Changes = 0;
  HostGadget->OnChange = [&](TObject*) { ++Changes; };
  EXPECT_EQ(Eval("(set-property ?*a* OnChange 5)"), "TRUE");
  ASSERT_TRUE(HostGadget->OnChange);
  HostGadget->OnChange(HostGadget);
  EXPECT_EQ(Changes, 1);

  // The value is evaluated only for a property that exists.
  EXPECT_EQ(Eval("(set-property ?*a* Nosuch (fail \"evaluated\"))"), "FALSE");
  EXPECT_EQ(EvalError("(set-property ?*a* Count (fail \"evaluated\"))"), "evaluated");
  EXPECT_EQ(Eval("(set-property (get-property ?*b* Link) Count (fail \"evaluated\"))"), "FALSE");

  // Values the property cannot take are refused and leave it as it was.
  EXPECT_EQ(EvalError("(set-property ?*a* Shade osPurple)"), "Invalid property value: osPurple");
  EXPECT_EQ(EvalError("(set-property ?*a* Shades \"[osPurple]\")"),
            "Invalid property value: osPurple");
  EXPECT_EQ(EvalError("(set-property ?*a* Link (get-component))"), "Invalid class typecast");
  EXPECT_EQ(EvalError("(set-property ?*a* Big 1)"), "Property Big is read-only");
  EXPECT_EQ(HostGadget->Shade(), osMedium);
  EXPECT_EQ(HostGadget->Link(), Other);

  // The engine's own settings (its file confinement, its packages) are out of the language's
  // reach; its owner's are not.
  Engine->SetFileRoot("/srv/kb");
  EXPECT_EQ(EvalError("(set-property (get-component Engine1) FileRoot \"\")"),
            "Engine1: TInferenceEngine cannot be changed by set-property: it is the inference "
            "engine or one of its components");
  const int Index =
      test::PackageOf<TObjectPackage>(Engine)->ComponentIndex();  // nth$ counts from 0
  EXPECT_EQ(EvalError("(set-property (nth$ " + std::to_string(Index) +
                      " (get-components (get-component Engine1))) Reset TRUE)"),
            "TObjectPackage cannot be changed by set-property: it is the inference engine or one "
            "of its components");
  EXPECT_EQ(Engine->FileRoot(), "/srv/kb");
  EXPECT_EQ(Eval("(get-property (get-component Engine1) FileRoot)"), "\"/srv/kb\"");
  EXPECT_EQ(Eval("(set-property (get-component Engine1) OnPrintOut nil)"), "TRUE");
  EXPECT_TRUE(Engine->OnPrintOut);
}

TEST_F(ObjectPackageTest, ClassesAndMembership) {
  Eval("(bind ?*a* (create-component (get-class TObjPanel) (get-component)))");
  EXPECT_EQ(Eval("(get-class tobjpanel)"), "TObjPanel");
  EXPECT_EQ(Eval("(get-type (get-class TObjPanel))"), "dtClass");
  struct {
    const char* Call;
    const char* Result;
  } Cases[] = {
      {"(is-class ?*a* (get-class TObjPanel))", "TRUE"},
      {"(is-class ?*a* (get-class TWinControl))", "TRUE"},  // a descendant
      {"(is-class ?*a* (get-class TControl))", "TRUE"},
      {"(is-class ?*a* (get-class TObjButton))", "FALSE"},
      {"(is-class (get-component) (get-class TObjForm))", "TRUE"},
      {"(is-class (get-component) (get-class TBasicAction))", "FALSE"},
      {"(is-class (get-property (get-component Gadget1) Link) (get-class TObjForm))", "FALSE"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Eval(C.Call), C.Result) << C.Call;
  EXPECT_EQ(EvalError("(get-class TNoSuchClass)"), "Class TNoSuchClass not found");
  EXPECT_EQ(EvalError("(is-class ?*a* TObjPanel)"),
            "Not a class type.  Value (TObjPanel) is a dtAtom type");
}

TEST_F(ObjectPackageTest, CreateComponentWithOwnerAndParent) {
  TObjGadget* G = NewGadget("a");
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->Owner(), Form);
  EXPECT_EQ(Eval("(create-component (get-class TObjGadget) ?*a*)"), "<Object: TObjGadget>");
  EXPECT_EQ(G->ComponentCount(), 1);

  // A control goes into its windowed parent.
  Eval("(bind ?*b* (create-component (get-class TObjPanel) (get-component)))");
  Eval("(bind ?*c* (create-component (get-class TObjButton) ?*b* ?*b*))");
  auto* Panel = dynamic_cast<TObjPanel*>(Global("b"));
  ASSERT_NE(Panel, nullptr);
  ASSERT_EQ(Panel->ControlCount(), 1);
  EXPECT_EQ(Panel->Controls(0), Global("c"));
  EXPECT_EQ(Panel->Controls(0)->Owner(), Panel);

  // Refused before anything is made: a parent that is no windowed control, a new component that
  // is no control, an owner that is no component, a class that is no component class, and the
  // abstract framework classes.
  const int Before = Form->ComponentCount();
  EXPECT_EQ(EvalError("(create-component (get-class TObjButton) (get-component) ?*a*)"),
            "Invalid class typecast");
  EXPECT_EQ(EvalError("(create-component (get-class TObjGadget) (get-component) ?*b*)"),
            "Invalid class typecast");
  EXPECT_EQ(EvalError("(create-component (get-class TObjNote) (get-component))"),
            "Invalid class typecast");
  EXPECT_EQ(EvalError("(create-component (get-class TWinControl) (get-component))"),
            "Cannot create an instance of abstract class TWinControl");
  EXPECT_EQ(EvalError("(create-object (get-class TControl))"),
            "Cannot create an instance of abstract class TControl");
  EXPECT_EQ(Form->ComponentCount(), Before);
  const int Notes = TObjNote::Alive;
  Eval("(bind ?*c* (create-object (get-class TObjNote)))");
  EXPECT_EQ(EvalError("(create-component (get-class TObjGadget) ?*c*)"), "Invalid class typecast");
  Eval("(free-object ?*c*)");
  EXPECT_EQ(TObjNote::Alive, Notes);
}

TEST_F(ObjectPackageTest, ExecuteAction) {
  Eval("(bind ?*a* (create-component (get-class TBasicAction) (get-component)))");
  EXPECT_EQ(Eval("(execute-action ?*a*)"), "FALSE");  // nothing handles it
  int Runs = 0;
  dynamic_cast<TBasicAction*>(Global("a"))->OnExecute = [&](TObject*) { ++Runs; };
  EXPECT_EQ(Eval("(execute-action ?*a*)"), "TRUE");
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(Eval("(execute-action (get-property (get-component Gadget1) Link))"), "FALSE");
  EXPECT_EQ(EvalError("(execute-action (get-component))"), "Invalid class typecast");
}

// free-object frees only what the language made, each object once, and never the engine, its
// owners or its components; a value left pointing at a freed object is refused, not followed.
TEST_F(ObjectPackageTest, FreeObjectFreesMembersOnceAndNothingElse) {
  const int Notes = TObjNote::Alive;
  Eval("(bind ?*a* (create-object (get-class TObjNote)))");
  EXPECT_EQ(TObjNote::Alive, Notes + 1);
  EXPECT_EQ(Eval("(set-property ?*a* Text \"kept\")"), "TRUE");
  EXPECT_EQ(Eval("(free-object ?*a* ?*a*)"), "TRUE");  // named twice, freed once
  EXPECT_EQ(TObjNote::Alive, Notes);
  for (const char* Call :
       {"(free-object ?*a*)", "(get-property ?*a* Text)", "(set-property ?*a* Text \"x\")",
        "(get-properties ?*a*)", "(is-class ?*a* (get-class TObjNote))", "(execute-action ?*a*)",
        "(get-components ?*a*)"}) {
    const std::string Error = EvalError(Call);
    EXPECT_EQ(Error.find("Freed TObjNote object passed to "), 0u) << Call << ": " << Error;
  }
  // Printed, compared or passed on, the value names the gone object without reading it.
  EXPECT_EQ(Eval("(create$ ?*a*)"), "<Freed Object: TObjNote> ");
  EXPECT_NE(EvalError("(str-cat ?*a*)").find("(<Freed Object: TObjNote>)"), std::string::npos);
  EXPECT_EQ(Eval("(eq ?*a* ?*a*)"), "TRUE");
  // A new object (at the same address or not) is itself.
  Eval("(bind ?*n* (create-object (get-class TObjNote)))");
  EXPECT_EQ(Eval("(create$ ?*n*)"), "<Object: TObjNote> ");
  EXPECT_EQ(Eval("(free-object ?*n*)"), "TRUE");

  // The engine, its owner and its components stay, and so does what the host made.
  struct {
    const char* Call;
    const char* Error;
  } Refused[] = {
      {"(free-object (get-component Engine1))",
       "Engine1: TInferenceEngine cannot be freed by free-object: it is the inference engine, one "
       "of its owners or one of its components"},
      {"(free-object (get-component))",
       "Form1: TObjForm cannot be freed by free-object: it is the inference engine, one of its "
       "owners or one of its components"},
      {"(free-object (get-component Gadget1))",
       "Gadget1: TObjGadget cannot be freed by free-object: it was not made by create-object or "
       "create-component"},
  };
  for (const auto& R : Refused) EXPECT_EQ(EvalError(R.Call), R.Error) << R.Call;
  for (int I = 0; I < 3; ++I) {  // whatever the engine owns
    const std::string Error = EvalError("(free-object (nth$ " + std::to_string(I) +
                                        " (get-components (get-component Engine1))))");
    EXPECT_NE(Error.find("cannot be freed by free-object: it is the inference engine"),
              std::string::npos)
        << Error;
  }
  // A component the language made for the engine is the engine's all the same; and a refused
  // argument stops the whole call before anything is freed.
  Eval("(bind ?*b* (create-component (get-class TObjGadget) (get-component Engine1)))");
  Eval("(bind ?*c* (create-component (get-class TObjGadget) (get-component)))");
  EXPECT_NE(EvalError("(free-object ?*c* ?*b*)").find("one of its components"), std::string::npos);
  EXPECT_EQ(Eval("(get-property ?*c* Count)"), "0");
  EXPECT_EQ(Eval("(+ 1 2)"), "3");

  // A member freed with its owner is gone too; whoever linked to it hears of it.
  NewGadget("a");
  Eval("(bind ?*b* (create-component (get-class TObjGadget) ?*a*))");
  HostGadget->SetLink(dynamic_cast<TObjGadget*>(Global("b")));
  EXPECT_EQ(Eval("(free-object ?*a* ?*b*)"), "TRUE");
  EXPECT_EQ(HostGadget->Link(), nullptr);
  EXPECT_EQ(EvalError("(get-property ?*b* Count)"),
            "Freed TObjGadget object passed to get-property function call");

  // A component the host frees is known to be gone as well once the package has handed it out.
  TObjGadget* Host2 = NewObject<TObjGadget>(Form);
  Host2->SetName("Gadget2");
  Eval("(bind ?*a* (get-component Gadget2))");
  Free(Host2);
  EXPECT_EQ(EvalError("(get-property ?*a* Count)"),
            "Freed TObjGadget object passed to get-property function call");
  Eval("(free-object ?*c*)");
}

// The functions of a package share one table, also after the package is read back from a
// stream; a function used outside the package joins its engine's object package.
TEST_F(ObjectPackageTest, FunctionsShareTheirPackagesTable) {
  const int Notes = TObjNote::Alive;
  TInferenceEngine* Bare = test::StreamedIntoBareEngine(test::PackageOf<TObjectPackage>(Engine));
  EXPECT_EQ(Bare->ParseNExecuteFunCall("(free-object (create-object (get-class TObjNote)))"),
            FCTrue);
  EXPECT_EQ(TObjNote::Alive, Notes);
  Free(Bare);

  auto Free2 = IUserFunction::Adopt(
      dynamic_cast<TIEUserFunction*>(TClassRegistry::Instance().Create("TFreeObjectFunction")));
  Free2->SetFunctionName("free-object-2");
  Free2->AddReasoner(Engine);
  Eval("(bind ?*a* (create-object (get-class TObjNote)))");
  EXPECT_EQ(Eval("(free-object-2 ?*a*)"), "TRUE");
  EXPECT_EQ(TObjNote::Alive, Notes);
  EXPECT_EQ(EvalError("(free-object ?*a*)"),
            "Freed TObjNote object passed to free-object function call");
  Free2->DeleteReasoner(Engine);
}

}  // namespace
}  // namespace norvale
