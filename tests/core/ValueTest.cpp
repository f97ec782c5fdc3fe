/*
 * Unit tests for the engine's tagged value: enumeration ordinals, four-decimal formatting, typed
 * constructors, getter conversions and their error texts, strict and loose equality, hashing and
 * join-key hashes, shared text across threads, printed forms, change notification, copying of
 * lists and owned components, frozen shared constants, and resolving without a context. Most tests
 * build values with the New* helpers and compare them against fixed strings or numbers. MessageOf
 * captures the text of a raised exception. The owned-component tests share the static counter
 * TOwnedPart::Freed, so each one resets it before counting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

#include "engine/core/BindingInfo.h"
#include "engine/core/IEValue.h"
#include "engine/core/ValueVector.h"

namespace norvale {
namespace {

using test::MessageOf;

// Wraps the given values in a new ref-counted value vector, so list values can be written inline
// in the case tables.
IValueVector ListOf(std::initializer_list<IIEValue> Items) { return NewRef<TValueVector>(Items); }

// Pins ordinals and type names so that reordering an enumeration fails here; dtMultiSlot at 18 is
// consistent with the type count of 19.
TEST(Vocabulary, EnumerationOrdinalsFollowTheDeclaredOrder) {
  EXPECT_EQ(dtMultiSlot, 18);
  EXPECT_EQ(dtFuzzy, 15);
  EXPECT_EQ(GetIETypeName(dtExternalAddress), "dtExternalAddress");
  EXPECT_EQ(taUpdate, 3);
  EXPECT_EQ(cwStatistics, 4);
  EXPECT_EQ(vaIEReset, 10);
  EXPECT_EQ(vvRules, 3);
  EXPECT_EQ(doPrintSetup, 5);
  EXPECT_EQ(vcFloat, 3);
  // The set {cwFact, cwRule} gives bits 1 and 2 (0b110), so cwFact sits at ordinal 1 and cwRule at
  // ordinal 2.
  EXPECT_EQ((TConstructWatches{cwFact, cwRule}).Bits(), 0b110u);
  EXPECT_EQ(TEnumTraits<TIEType>::Info().Count(), 19);
  // Only the fuzzy-aware slot type set accepts dtFuzzy.
  EXPECT_TRUE(IESlotTypesWithFuzzy.Contains(dtFuzzy));
  EXPECT_FALSE(IESlotTypes.Contains(dtFuzzy));
}

TEST(Vocabulary, FourDecimalPlaceholder) {
  // Integer arguments fill the four-decimal placeholders, so 0 and 10 print as 0.0000 and 10.0000.
  EXPECT_EQ(Format(SOutOfRangeError, {0, 10}), "Range must be between 0.0000 and 10.0000");
  EXPECT_EQ(Format("%.4f", {0}), "0.0000");
}

TEST(Value, ConstructorsCheckTheirType) {
  // A string given with dtInteger and an int given with dtFloat are both rejected. An int is
  // accepted for dtDescriptor, and the default constructor gives dtNone.
  EXPECT_EQ(MessageOf([] { TIEValue V(std::string("x"), dtInteger); }), "Value and type mismatch");
  EXPECT_EQ(MessageOf([] { TIEValue V(3, dtFloat); }), "Value and type mismatch");
  EXPECT_EQ(NewRef<TIEValue>()->DType(), dtNone);
  EXPECT_EQ(NewRef<TIEValue>(7, dtDescriptor)->DType(), dtDescriptor);
}

TEST(Value, GetterConversions) {
  // Numeric text converts through a number and truncates toward zero: "2.9" gives 2, "-2.9" gives
  // -2, and the float -3.7 gives -3.
  EXPECT_EQ(NewAtom("12")->AsInteger(), 12);
  EXPECT_EQ(NewString("2.9")->AsInteger(), 2);
  EXPECT_EQ(NewAtom("-2.9")->AsInteger(), -2);
  EXPECT_EQ(NewFloat(-3.7)->AsInteger(), -3);
  EXPECT_EQ(NewFloat(5.9)->AsFactId(), 5);
  EXPECT_EQ(NewInteger(4)->AsNumeric(), 4.0);
  EXPECT_EQ(NewString("1e2")->AsNumeric(), 100.0);
  // Floats print with four decimals, so 3.14159 rounds to 3.1416.
  EXPECT_EQ(NewFloat(3.14159)->AsString(), "3.1416");
  EXPECT_EQ(NewInteger(-8)->AsString(), "-8");
  EXPECT_EQ(NewRef<TIEValue>(3, dtFactId)->AsInteger(), 3);

  // Pairs a call that must throw with its exact message. Each message quotes the value's printed
  // form and type name, so a string shows its quotes and a float shows four decimals.
  struct Failure {
    std::function<void()> Call;
    const char* Message;
  };
  const Failure Failures[] = {
      {[] { NewAtom("abc")->AsInteger(); }, "Not a integer type.  Value (abc) is a dtAtom type"},
      {[] { NewAtom("")->AsNumeric(); }, "Not a numeric type.  Value () is a dtAtom type"},
      {[] { NewString("x")->AsNumeric(); },
       "Not a numeric type.  Value (\"x\") is a dtString type"},
      {[] { NewInteger(1)->AsList(); }, "Not a list type.  Value (1) is a dtInteger type"},
      {[] { NewAtom("a")->AsFactId(); }, "Not a fact id type.  Value (a) is a dtAtom type"},
      {[] { NewInteger(1)->AsDescriptor(); },
       "Not a descriptor type.  Value (1) is a dtInteger type"},
      {[] { NewRef<TIEValue>()->AsString(); }, "Not a string type.  Value () is a dtNone type"},
      {[] { NewFloat(1)->AsObject(); }, "Not a object type.  Value (1.0000) is a dtFloat type"},
      {[] { NewAtom("a")->AsFuzzy(); }, "Not a fuzzy value type.  Value (a) is a dtAtom type"},
      {[] { NewAtom("a")->AsExternalAddress(); },
       "Not a External Address type.  Value (a) is a dtAtom type"},
  };
  for (const Failure& F : Failures) EXPECT_EQ(MessageOf(F.Call), F.Message);
  // The shared nil atom reads as 0; any other empty atom does not.
  EXPECT_EQ(FCNil->AsNumeric(), 0.0);
}

// Equals needs the same type and the same value. EqualsStar converts across types: an atom matches
// a string by text, and the integer 3 loosely matches "3", "3.7" and 3.2. Neither is
// case-insensitive, neither allows float tolerance (0.1+0.2 against 0.3 fails both), lists must
// match in order, and two class references do not compare equal.
TEST(Value, EqualsComparesTypeAndValueEqualsStarValueOnly) {
  struct Case {
    IIEValue A, B;
    bool Equals, EqualsStar;
  };
  const Case Cases[] = {
      {NewAtom("abc"), NewString("abc"), false, true},
      {NewString("abc"), NewAtom("abc"), false, true},
      {NewInteger(1), NewFloat(1.0), false, true},
      {NewFloat(1.0), NewInteger(1), false, true},
      {NewInteger(3), NewAtom("3"), false, true},
      {NewInteger(3), NewString("3.7"), false, true},
      {NewInteger(3), NewFloat(3.2), false, true},
      {NewFloat(3.0), NewInteger(3), false, true},
      {NewAtom("abc"), NewAtom("ABC"), false, false},
      {NewAtom("x"), NewRef<TIEValue>(std::string("x"), dtVariable), false, true},
      {NewFloat(0.1 + 0.2), NewFloat(0.3), false, false},
      {NewRef<TIEValue>(), NewRef<TIEValue>(), true, true},
      {NewList(ListOf({NewAtom("a"), NewInteger(1)})),
       NewList(ListOf({NewAtom("a"), NewInteger(1)})), true, true},
      {NewList(ListOf({NewAtom("a"), NewAtom("b")})), NewList(ListOf({NewAtom("b"), NewAtom("a")})),
       false, false},
      {NewRef<TIEValue>(7, dtFactId), NewInteger(7), false, true},
      {NewRef<TIEValue>(TClassRegistry::Instance().Find("TBindingInfo")),
       NewRef<TIEValue>(TClassRegistry::Instance().Find("TBindingInfo")), false, false},
  };
  for (const Case& C : Cases) {
    // Prints both values on failure so the failing row can be identified.
    EXPECT_EQ(C.A->Equals(C.B), C.Equals) << C.A->ToString() << " / " << C.B->ToString();
    EXPECT_EQ(C.A->EqualsStar(C.B), C.EqualsStar) << C.A->ToString() << " / " << C.B->ToString();
  }
  // A value equals itself, and comparing against a null reference returns false instead of
  // raising.
  IIEValue V = NewAtom("same");
  EXPECT_TRUE(V->Equals(V));
  EXPECT_FALSE(V->Equals(IIEValue()));
  // A failing conversion raises the getter's error.
  EXPECT_THROW(NewInteger(3)->EqualsStar(NewAtom("abc")), EIEException);
}

TEST(Value, EqualValuesHashAlike) {
  // A numeric hash is the value truncated to an integer (1.0 gives 1, -2.7 gives -2), so loosely
  // equal numbers hash alike.
  EXPECT_EQ(NewInteger(1)->GetHashCode(), 1);
  EXPECT_EQ(NewFloat(1.0)->GetHashCode(), 1);
  EXPECT_EQ(NewFloat(-2.7)->GetHashCode(), -2);
  EXPECT_EQ(NewRef<TIEValue>()->GetHashCode(), 0);
  // An atom and a string with the same text share the plain text hash.
  EXPECT_EQ(NewAtom("abc")->GetHashCode(), NewString("abc")->GetHashCode());
  EXPECT_EQ(NewAtom("abc")->GetHashCode(), CalculateHash("abc"));
  IIEValue L1 = NewList(ListOf({NewAtom("a"), NewAtom("b")}));
  IIEValue L2 = NewList(ListOf({NewAtom("b"), NewAtom("a")}));
  // A list hash ignores element order: [a b] and [b a] hash alike, and the empty list hashes to 0.
  EXPECT_EQ(L1->GetHashCode(), L2->GetHashCode());
  EXPECT_EQ(NewList()->GetHashCode(), 0);
  // The hash a join key takes is GetHashCode's, however the value got its content.
  IIEValue Set = NewInteger(5);
  // Set turns from an integer into an atom, and Changed passes through string and then integer.
  // KeyHash must follow GetHashCode after each setter.
  Set->SetAsAtom("abc");
  IIEValue Changed = NewAtom("abc");
  Changed->SetAsString("xyz");
  Changed->SetAsInteger(-7);
  for (const IIEValue& V : {NewAtom("abc"), NewString("abc"), NewAtom("abc")->Clone(), Set, Changed,
                            NewInteger(-7), NewFloat(2.5), NewRef<TIEValue>(), L1})
    EXPECT_EQ(V->KeyHash(), V->GetHashCode()) << V->ToString();
  // After SetAsAtom, the key hash is the text's hash, no longer the hash of the integer 5.
  EXPECT_EQ(Set->KeyHash(), CalculateHash("abc"));
}

// Values with equal texts share the text: changing one value must leave the others' text as it
// was, and values made, copied and dropped on several threads at once must keep their texts whole
// (each thread keeps reaching the moment where a text's last holder lets go while another thread
// makes a value with that text).
TEST(Value, SharedTextsOutliveTheirOtherHoldersAcrossThreads) {
  // Clone shares the text, so SetAsAtom on A must give A a new text and leave B's untouched.
  IIEValue A = NewAtom("shared");
  IIEValue B = A->Clone();
  A->SetAsAtom("other");
  EXPECT_EQ(B->Text(), "shared");
  EXPECT_TRUE(A->Equals(NewAtom("other")));
  EXPECT_FALSE(A->Equals(B));
  // Dropping A leaves B as the only holder of "shared", and its text must stay intact.
  A = nullptr;
  EXPECT_TRUE(B->Equals(NewAtom("shared")));
  // Two empty atoms compare equal, and an empty string prints as a pair of quotes.
  EXPECT_TRUE(NewAtom("")->Equals(NewAtom("")));
  EXPECT_EQ(NewString("")->ToString(), "\"\"");

  // Counts every mismatch any worker sees; it is atomic because four threads increment it.
  std::atomic<int> Wrong{0};
  std::vector<std::thread> Workers;
  for (int W = 0; W < 4; ++W)
    Workers.emplace_back([&Wrong, W] {
      for (int I = 0; I < 20000; ++I) {
        // Cycles through 61 texts with a stride of 7, offset by the worker number (worker 1 starts
        // at t1), so threads keep creating and dropping values with the same texts at the same
        // time.
        const std::string Text = "t" + std::to_string((I * 7 + W) % 61);
        IIEValue V = NewAtom(Text);
        IIEValue Copy = V->Clone();
        // Leaves Copy as the sole holder, which is the moment this test targets.
        V = nullptr;
        // A damaged text shows up as a different text, a failed equality or a different hash.
        if (Copy->Text() != Text || !Copy->Equals(NewAtom(Text)) ||
            Copy->GetHashCode() != CalculateHash(Text))
          ++Wrong;
      }
    });
  for (std::thread& T : Workers) T.join();
  EXPECT_EQ(Wrong.load(), 0);
}

TEST(StringHash, SamplesLongTexts) {
  // 15 bytes: every byte. 16 bytes: positions 1, 3, 5, ..., 15 (k = 2).
  std::string Fifteen = "abcdefghijklmno";
  std::string Sixteen = "abcdefghijklmnop";
  // Reference fold: h = h*31 + byte over every Step-th byte from index 0. It uses unsigned 32-bit
  // arithmetic so overflow wraps, then reads the result as signed.
  auto Fold = [](const std::string& S, size_t Step) {
    uint32_t H = 0;
    for (size_t I = 0; I < S.size(); I += Step) H = H * 31 + static_cast<unsigned char>(S[I]);
    return static_cast<int32_t>(H);
  };
  EXPECT_EQ(CalculateHash(Fifteen), Fold(Fifteen, 1));
  EXPECT_EQ(CalculateHash(Sixteen), Fold(Sixteen, 2));
  // The sampled bytes of the 16-byte text are a, c, e, g, i, k, m, o, so a full hash of "acegikmo"
  // gives the same value.
  EXPECT_EQ(CalculateHash(Sixteen), CalculateHash("acegikmo", 1));
  EXPECT_EQ(CalculateHash(""), 0);
  // A step of 0 behaves like step 1; step 2 over "abcdef" reads a, c, e.
  EXPECT_EQ(CalculateHash("abc", 0), CalculateHash("abc", 1));
  EXPECT_EQ(CalculateHash("abcdef", 2), CalculateHash("ace", 1));
}

TEST(Value, PrintedForms) {
  // A binding-info object whose printed form is checked through a non-owning object value.
  TBindingInfo Info(1, "colour", 2);
  struct Case {
    IIEValue V;
    const char* Printed;
  };
  // Strings print quoted, with the quote and backslash escaped. A descriptor of 1 prints
  // <UNKNOWN>. Each list element is followed by a space, so a nested list adds its own trailing
  // space and gives "a  b ".
  const Case Cases[] = {
      {NewRef<TIEValue>(), ""},
      {NewAtom("abc"), "abc"},
      {NewString("a\"b\\c"), "\"a\\\"b\\\\c\""},
      {NewString(""), "\"\""},
      {NewInteger(-42), "-42"},
      {NewFloat(2), "2.0000"},
      {NewFloat(3.14159), "3.1416"},
      {NewRef<TIEValue>(7, dtFactId), "<Fact-7>"},
      {NewRef<TIEValue>(1, dtDescriptor), "<UNKNOWN>"},
      {NewVariable("x"), "?x"},
      {NewMultiVariable("x"), "$?x"},
      {NewRef<TIEValue>(std::string("colour"), dtSlot), "colour"},
      {NewList(ListOf({NewAtom("a"), NewAtom("b")})), "a b "},
      {NewList(ListOf({NewList(ListOf({NewAtom("a")})), NewAtom("b")})), "a  b "},
      {NewList(), ""},
      {NewRef<TIEValue>(static_cast<TObject*>(nullptr), false), ""},
      {NewRef<TIEValue>(static_cast<TObject*>(&Info), false),
       "<TBindingInfo: FactIdx=1 SlotIdx=colour SubIdx=2>"},
      {NewRef<TIEValue>(reinterpret_cast<void*>(uintptr_t{1234})), "<External-Address: 1234>"},
      {NewRef<TIEValue>(TClassRegistry::Instance().Find("TBindingInfo")), "TBindingInfo"},
      {FCTrue, "TRUE"},
      {FCPI, "3.1416"},
  };
  for (const Case& C : Cases) EXPECT_EQ(C.V->ToString(), C.Printed);
  // A component with no dedicated form prints its class name. The value does not own it (the
  // second argument is false), so the test frees it explicitly.
  TComponent* C = NewObject<TComponent>(nullptr);
  EXPECT_EQ(NewRef<TIEValue>(static_cast<TObject*>(C), false)->ToString(), "<Object: TComponent>");
  Free(C);
}

TEST(Value, SettersFireOnChangeResetDoesNot) {
  IIEValue V = NewAtom("a");
  int Calls = 0;
  TIEValue* Sender = nullptr;
  // Counts calls and records the sender the handler receives.
  V->SetOnChange([&](const IIEValue& S) {
    ++Calls;
    Sender = S.Get();
  });
  V->SetAsInteger(5);
  V->SetAsList(NewRef<TValueVector>());
  // Two setters gave two notifications, and the sender was the value itself.
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(Sender, V.Get());
  // Reset clears the value to dtNone without notifying.
  V->Reset();
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(V->DType(), dtNone);
}

// Assign deep-copies a list, making a new vector and new element values, and also copies the tag;
// Clone shares the same vector instead.
TEST(Value, AssignClonesListsCloneSharesThem) {
  IValueVector List = ListOf({NewAtom("a"), NewInteger(2)});
  IIEValue Source = NewList(List);
  Source->SetTag(9);

  IIEValue Copy = NewRef<TIEValue>();
  Copy->Assign(Source);
  EXPECT_NE(Copy->AsList().Get(), List.Get());
  EXPECT_TRUE(Copy->AsList()->Equals(List.Get()));
  EXPECT_NE(Copy->AsList()->Get(0).Get(), List->Get(0).Get());
  EXPECT_EQ(Copy->Tag(), 9);
  // Changing the copy's element leaves the source's element at 2, which shows the elements were
  // copied.
  Copy->AsList()->Get(1)->SetAsInteger(3);
  EXPECT_EQ(List->Get(1)->AsInteger(), 2);

  IIEValue Shared = Source->Clone();
  EXPECT_EQ(Shared->AsList().Get(), List.Get());

  IIEValue Constructed = NewRef<TIEValue>(Source);  // the copying constructor assigns
  EXPECT_NE(Constructed->AsList().Get(), List.Get());

  IIEValue Target = NewAtom("x");
  // AssignTo replaces the target's type with a list and deep-copies it the same way.
  Source->AssignTo(Target);
  EXPECT_EQ(Target->DType(), dtList);
  EXPECT_NE(Target->AsList().Get(), List.Get());
}

TEST(Value, AssignFromUnrelatedClassRaisesTheAssignmentError) {
  IIEValue V = NewAtom("a");
  TBindingInfo Info;
  // Assigning from a persistent class the value cannot take raises EConvertError.
  EXPECT_THROW(V->Assign(static_cast<TPersistent*>(&Info)), EConvertError);
}

// A registered component that counts its destructions in a shared static and copies Data from
// another TOwnedPart in Assign.
class TOwnedPart : public TComponent {
 public:
  explicit TOwnedPart(TComponent* Owner) : TComponent(Owner) {}
  ~TOwnedPart() override { ++Freed; }
  // Handles only another TOwnedPart; any other source is passed to the base class.
  void Assign(TPersistent* Source) override {
    if (auto* P = dynamic_cast<TOwnedPart*>(Source)) {
      Data = P->Data;
      return;
    }
    TComponent::Assign(Source);
  }
  std::string Data;
  static int Freed;
};
int TOwnedPart::Freed = 0;
// Registers the class under the name TOwnedPart with TComponent as its parent during static
// initialization, before any test runs.
const bool OwnedPartRegistered = (RegisterClass<TOwnedPart, TComponent>("TOwnedPart"), true);

// When an owned part is freed from outside, the value notices and turns into dtNone, so releasing
// the value later frees nothing a second time.
TEST(Value, OwnedComponentFreedElsewhereTurnsTheValueIntoNone) {
  TOwnedPart::Freed = 0;
  auto* Part = NewObject<TOwnedPart>(nullptr);
  IIEValue V = NewRef<TIEValue>(static_cast<TObject*>(Part), true);
  EXPECT_TRUE(V->IsOwningObject());
  Free(Part);
  EXPECT_EQ(V->DType(), dtNone);
  EXPECT_EQ(TOwnedPart::Freed, 1);
  V = nullptr;  // nothing freed twice
  EXPECT_EQ(TOwnedPart::Freed, 1);
}

TEST(Value, FreeingTheValueFreesTheOwnedComponent) {
  TOwnedPart::Freed = 0;
  {
    // Leaving this block releases the owning value, which frees its part.
    IIEValue V = NewRef<TIEValue>();
    V->SetAsOwnedObject(NewObject<TOwnedPart>(nullptr));
  }
  EXPECT_EQ(TOwnedPart::Freed, 1);
  // Changing the value frees it too.
  IIEValue V = NewRef<TIEValue>();
  V->SetAsOwnedObject(NewObject<TOwnedPart>(nullptr));
  // Replacing the content through a setter also frees the owned part.
  V->SetAsInteger(1);
  EXPECT_EQ(TOwnedPart::Freed, 2);
}

// Cloning an owning value creates a new TOwnedPart with the same Data and owner, and the clone
// owns it. Each value then frees only its own part, bringing the count to 1 and then 2.
TEST(Value, CopyingAnOwnedComponentMakesANewOneWithTheSameOwner) {
  TOwnedPart::Freed = 0;
  TComponent* Owner = NewObject<TComponent>(nullptr);
  auto* Part = NewObject<TOwnedPart>(Owner);
  Part->Data = "payload";
  IIEValue V = NewRef<TIEValue>(static_cast<TObject*>(Part), true);
  IIEValue Copy = V->Clone();
  auto* CopyPart = dynamic_cast<TOwnedPart*>(Copy->AsObject());
  ASSERT_NE(CopyPart, nullptr);
  EXPECT_NE(CopyPart, Part);
  EXPECT_EQ(CopyPart->Data, "payload");
  EXPECT_EQ(CopyPart->Owner(), Owner);
  EXPECT_TRUE(Copy->IsOwningObject());
  Copy = nullptr;
  EXPECT_EQ(TOwnedPart::Freed, 1);
  V = nullptr;
  EXPECT_EQ(TOwnedPart::Freed, 2);
  // The owner is freed last, after both parts are gone.
  Free(Owner);
}

// An owned object whose class has no way to be copied cannot be cloned. Assign raises with the
// class name and leaves the target as dtNone, and Clone raises too.
TEST(Value, PlainOwnedObjectCannotBeCloned) {
  struct TPlain : TObject {};
  IIEValue V = NewRef<TIEValue>(new TPlain, true);
  IIEValue Target = NewAtom("x");
  EXPECT_EQ(MessageOf([&] { Target->Assign(V); }),
            "Uncloneable value.  Value owned an object of TPlain class type");
  EXPECT_EQ(Target->DType(), dtNone);
  EXPECT_THROW(V->Clone(), EIEException);
}

// Each shared constant rejects setters, Reset, Assign and SetTag, and its printed form is
// unchanged afterwards.
TEST(Value, SharedConstantsAreFrozen) {
  const IIEValue* Constants[] = {&FCTrue,  &FCFalse,   &FCEmptyString, &FCNil,  &FCNilList,
                                 &FCCatch, &FCFinally, &FCExcept,      &FCElse, &FCDo,
                                 &FCEOF,   &FCThen,    &FCPI,          &FCZero};
  for (const IIEValue* C : Constants) {
    EXPECT_TRUE(IsValueConstant(*C));
    std::string Before = (*C)->ToString();
    EXPECT_THROW((*C)->SetAsAtom("changed"), EIEException);
    EXPECT_THROW((*C)->Reset(), EIEException);
    EXPECT_THROW((*C)->Assign(NewInteger(1)), EIEException);
    EXPECT_THROW((*C)->SetTag(3), EIEException);
    EXPECT_EQ((*C)->ToString(), Before);
  }
  // The nil list's vector is frozen as well: Add raises and the count stays at 0.
  EXPECT_THROW(FCNilList->AsList()->Add(NewAtom("x")), EIEException);
  EXPECT_EQ(FCNilList->AsList()->Count(), 0);
  // Copies are ordinary values.
  IIEValue Copy = FCTrue->Clone();
  EXPECT_FALSE(IsValueConstant(Copy));
  Copy->SetAsAtom("other");
  EXPECT_EQ(FCTrue->AsString(), "TRUE");
  EXPECT_FALSE(IsValueConstant(NewAtom("TRUE")));
  // FCNil and FCEmptyString are separate objects, which matters because only the nil atom reads as
  // 0 numerically.
  EXPECT_NE(FCNil.Get(), FCEmptyString.Get());
}

// Resolving a variable or an object value with no context raises an error naming the type, while
// an atom resolves to itself.
TEST(Value, ResolveWithoutContext) {
  EXPECT_EQ(MessageOf([] { NewVariable("x")->Resolve(nullptr); }),
            "No context found when trying to resolve a dtVariable value");
  TBindingInfo Info(0, "a", -1);
  IIEValue Ref = NewRef<TIEValue>(static_cast<TObject*>(&Info), false);
  EXPECT_EQ(MessageOf([&] { Ref->Resolve(nullptr); }),
            "No context found when trying to resolve a dtObject value");
  IIEValue Atom = NewAtom("a");
  EXPECT_EQ(Atom->Resolve(nullptr).Get(), Atom.Get());
}

}  // namespace
}  // namespace norvale
