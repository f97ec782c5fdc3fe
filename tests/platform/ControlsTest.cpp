// The stand-ins of the visual framework (controls in windowed parents, actions) and the parts of
// the type information that the object package leans on: class properties that check the
// object's class, disposing of registry-made instances, the invalid-property-type error.
#include <gtest/gtest.h>

#include <string>

#include "platform/Controls.h"
#include "platform/TypeInfo.h"

namespace norvale {
namespace {

class TBox : public TWinControl {
 public:
  using TWinControl::TWinControl;
  void Invalidate() override {}
};

class TLabel : public TControl {
 public:
  using TControl::TControl;
  void Invalidate() override {}
};

// A holder of a box: a class property.
class THolder : public TComponent {
 public:
  using TComponent::TComponent;
  TBox* Box() const { return FBox; }
  void SetBox(TBox* V) { FBox = V; }

 private:
  TBox* FBox = nullptr;
};

// Counts its instances: counted objects made by the registry.
class TTally : public TInterfacedPersistent {
 public:
  TTally() { ++Alive; }
  ~TTally() override { --Alive; }
  static inline int Alive = 0;
};

class TPlainPart : public TPersistent {
 public:
  TPlainPart() { ++Alive; }
  ~TPlainPart() override { --Alive; }
  static inline int Alive = 0;
};

const bool Registered =
    (RegisterClass<TBox, TWinControl>("TBox"), RegisterClass<TLabel, TControl>("TLabel"),
     RegisterClass<THolder, TComponent>("THolder").Property("Box", &THolder::Box, &THolder::SetBox),
     RegisterClass<TTally, TPersistent>("TTally"),
     RegisterClass<TPlainPart, TPersistent>("TPlainPart"), true);

TEST(Controls, FrameworkClassesAreAbstractUntilAToolkitDerives) {
  auto& Registry = TClassRegistry::Instance();
  for (const char* Name : {"TControl", "TWinControl"}) {
    const TClassInfo* Info = Registry.Find(Name);
    ASSERT_NE(Info, nullptr) << Name;
    EXPECT_FALSE(Info->Factory) << Name;
    EXPECT_TRUE(Info->IsComponent) << Name;
  }
  EXPECT_TRUE(Registry.Get("TBox").InheritsFrom(Registry.Find("TControl")));
  EXPECT_FALSE(Registry.Get("TBasicAction").InheritsFrom(Registry.Find("TControl")));
  const TClassInfo& Control = Registry.Get("TControl");
  EXPECT_NE(Control.FindProperty("Caption"), nullptr);
  EXPECT_EQ(Control.FindProperty("Visible")->Kind, tkBool);
  EXPECT_TRUE(Registry.Get("TBasicAction").FindProperty("OnExecute")->IsEvent());
}

TEST(Controls, ParentLinksFollowMovesAndFrees) {
  TComponent* Owner = NewObject<TComponent>(nullptr);
  TBox* Outer = NewObject<TBox>(Owner);
  TBox* Inner = NewObject<TBox>(Owner);
  TLabel* Label = NewObject<TLabel>(Owner);
  Inner->SetParent(Outer);
  Label->SetParent(Inner);
  EXPECT_EQ(Outer->ControlCount(), 1);
  EXPECT_EQ(Inner->Controls(0), Label);
  EXPECT_THROW(Inner->Controls(1), EListError);
  // No cycles: a box cannot go into itself or into a box inside it.
  EXPECT_THROW(Outer->SetParent(Inner), EComponentError);
  EXPECT_THROW(Outer->SetParent(Outer), EComponentError);
  EXPECT_EQ(Outer->Parent(), nullptr);

  Label->SetParent(Outer);
  EXPECT_EQ(Inner->ControlCount(), 0);
  EXPECT_EQ(Outer->ControlCount(), 2);
  // A freed child leaves its parent; a freed parent leaves its children without one (their
  // owner still frees them).
  Free(Inner);
  EXPECT_EQ(Outer->ControlCount(), 1);
  Free(Outer);
  EXPECT_EQ(Label->Parent(), nullptr);
  EXPECT_EQ(Owner->ComponentCount(), 1);
  Free(Owner);
}

TEST(Controls, ActionsReportWhetherTheyWereHandled) {
  TBasicAction* Action = NewObject<TBasicAction>(nullptr);
  EXPECT_FALSE(Action->Execute());
  TObject* Sender = nullptr;
  Action->OnExecute = [&](TObject* S) { Sender = S; };
  EXPECT_TRUE(Action->Execute());
  EXPECT_EQ(Sender, Action);
  Free(Action);
}

TEST(TypeInformation, ClassPropertiesKnowTheirClass) {
  const TPropInfo* Box = TClassRegistry::Instance().Get("THolder").FindProperty("Box");
  ASSERT_NE(Box, nullptr);
  ASSERT_TRUE(Box->AcceptsObject);
  TComponent* Owner = NewObject<TComponent>(nullptr);
  TBox* B = NewObject<TBox>(Owner);
  TLabel* L = NewObject<TLabel>(Owner);
  EXPECT_TRUE(Box->AcceptsObject(B));
  EXPECT_TRUE(Box->AcceptsObject(nullptr));
  EXPECT_FALSE(Box->AcceptsObject(L));
  EXPECT_FALSE(Box->AcceptsObject(Owner));
  EXPECT_FALSE(TClassRegistry::Instance().Get("TControl").FindProperty("Caption")->AcceptsObject);
  Free(Owner);
}

TEST(TypeInformation, DisposeInstanceEndsWhatTheRegistryMade) {
  auto& Registry = TClassRegistry::Instance();
  TObject* Tally = Registry.Create("TTally");
  TObject* Plain = Registry.Create("TPlainPart");
  EXPECT_EQ(TTally::Alive, 1);
  EXPECT_EQ(TPlainPart::Alive, 1);
  DisposeInstance(Tally);  // gives up the one reference it came with
  DisposeInstance(Plain);
  DisposeInstance(nullptr);
  EXPECT_EQ(TTally::Alive, 0);
  EXPECT_EQ(TPlainPart::Alive, 0);

  // A counted instance held elsewhere lives on.
  TObject* Held = Registry.Create("TTally");
  Ref<TTally> Keep(dynamic_cast<TTally*>(Held));
  DisposeInstance(Held);
  EXPECT_EQ(TTally::Alive, 1);
  Keep = nullptr;
  EXPECT_EQ(TTally::Alive, 0);
}

TEST(TypeInformation, InvalidPropertyTypeNamesTheType) {
  TPropInfo P;
  P.Name = "Origin";
  P.TypeName = "TPoint";
  try {
    RaiseInvalidPropertyType(P);
    FAIL();
  } catch (const EPropertyError& E) {
    EXPECT_EQ(E.Message(), "Invalid property type: TPoint");
  }
}

}  // namespace
}  // namespace norvale
