/*
 * Tests fuzzy handling in the inference engine, first through its C++ interface and then through
 * the knowledge language. One fixture builds an engine with a "temp" template whose "level" slot
 * holds fuzzy sets. Its tests check several things: asserting an equal fact retracts the older one
 * and combines its set into the newer one; correlation weakens a copy of a shared value; lists
 * combine element by element; and the threshold and minimum activation strength are clamped to
 * 0..1. A second fixture parses a household knowledge base with fuzzy terms for temperature and
 * power. Its tests check combining on assertion, the host's inference event, activation
 * thresholds, and weakened conclusions of rule firings.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

#include "engine/core/IEFuzzy.h"
#include "engine/core/ValueVector.h"
#include "engine/engine/InferenceEngine.h"

namespace norvale {
namespace {

class FuzzyAssertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The FactList size checks below count only the facts the tests assert, so the engine is built
    // through test::WithoutInitialFact.
    Engine = test::WithoutInitialFact(NewObject<TInferenceEngine>(nullptr));
    Temp = NewRef<TFactTemplate>(Engine, "temp");
    Temp->AddSlot("room", FCNil);
    // Only "level" is fuzzy, so two readings of one room differ only in a fuzzy slot and count as
    // equal facts to be combined.
    Temp->AddSlot("level", FCNil)->SetSlotType({dtFuzzy});
    Engine->FactTemplates().Add(Temp);
  }
  void TearDown() override {
    Temp = nullptr;
    Free(Engine);
  }
  // Triangle from Peak - 10 to Peak + 10 with its top at Peak; Tri(40) spans 30..50 and is 0.5 at
  // 45.
  static IIEValue Tri(double Peak) {
    IFuzzySet S = NewRef<TIEFuzzySet>();
    S->Triangle(Peak - 10, Peak, Peak + 10);
    return NewRef<TIEValue>(S);
  }
  IFact Reading(const char* Room, const IIEValue& Level) {
    IFact F = Temp->NewFact();
    F->SetValue("room", NewAtom(Room));
    F->SetValue("level", Level);
    return F;
  }
  // The height of the set is the largest Y among its points; starting at 0 makes a set without
  // points report 0.
  static double Peak(const IFact& F) {
    TIFuzzySet* S = F->GetValue("level")->FuzzyPtr();
    double M = 0;
    for (int I = 0; I < S->Count(); ++I) M = std::max(M, S->Y(I));
    return M;
  }
  TInferenceEngine* Engine = nullptr;
  IFactTemplate Temp;
};

TEST_F(FuzzyAssertTest, AnEqualFactIsCombinedAndRetracted) {
  struct Case {
    bool Unconditional;
    double At45, At55;  // membership of the result at 45 and 55
  };
  // Each case starts from ClearFacts, so the old kitchen reading of the previous case cannot take
  // part.
  for (const Case& C : {Case{false, 0.5, 0.5}, Case{true, 0.0, 0.0}}) {
    Engine->ClearFacts();
    IFact Old = Reading("kitchen", Tri(40));
    Engine->Assert(Old);
    int Retracted = 0;
    // Counts only retractions of Old, compared by reference, so any other retraction would leave
    // the count wrong.
    Engine->OnRetraction = [&](TObject*, const IFact& F) { Retracted += F == Old; };
    IFact New = Reading("kitchen", Tri(60));
    // The returned id must be New's: the newer fact survives and carries the combined set, not
    // Old.
    int Id = Engine->Assert(New, C.Unconditional);
    EXPECT_EQ(Retracted, 1);
    ASSERT_EQ(Engine->FactList().size(), 1u);
    EXPECT_EQ(Engine->FactList()[0], New);
    EXPECT_EQ(New->ID(), Id);
    TIFuzzySet* S = New->GetValue("level")->FuzzyPtr();
    // Zadeh union keeps both peaks (membership 0.5 at 45 from the first set); the intersection
    // of two triangles that meet only at 50 is empty there.
    EXPECT_NEAR(S->DegreeOfMembership(45), C.At45, 1e-6) << C.Unconditional;
    EXPECT_NEAR(S->DegreeOfMembership(55), C.At55, 1e-6) << C.Unconditional;
    // The handler captures the loop-local Retracted by reference, so it is cleared before that
    // variable goes out of scope.
    Engine->OnRetraction.Clear();
  }
}

TEST_F(FuzzyAssertTest, CorrelationWeakensNewValuesOnly) {
  // One value object is bound into Source and then Derived; correlation must not reach through it
  // to Source.
  IIEValue Shared = Tri(50);
  IFact Source = Reading("hall", Shared);
  Engine->Assert(Source);
  IFact Derived = Reading("attic", Shared);  // shares the value object with Source
  int Events = 0;
  Engine->OnFuzzyCorrelation = [&](TObject*, const IFact&, float, bool&) { ++Events; };
  Engine->FuzzyCorrelation(Derived, 1.0f);
  EXPECT_EQ(Events, 0);  // strength 1 changes nothing
  // Under the default method the height is cut to the strength, so the peak of 1 becomes 0.6.
  Engine->FuzzyCorrelation(Derived, 0.6f);
  EXPECT_EQ(Events, 1);
  EXPECT_NEAR(Peak(Derived), 0.6, 1e-6);
  EXPECT_NEAR(Peak(Source), 1.0, 1e-6);  // the fact that bound the value is untouched
  EXPECT_NE(Derived->GetValue("level").Get(), Shared.Get());
  // Product scales every membership instead: Tri(50) is 0.5 at 45, times 0.5 gives 0.25, where the
  // minimum would give 0.5.
  Engine->SetFuzzyCorrelationMethod(fcmProduct);
  IFact Other = Reading("cellar", Shared);
  Engine->FuzzyCorrelation(Other, 0.5f);
  EXPECT_NEAR(Other->GetValue("level")->FuzzyPtr()->DegreeOfMembership(45), 0.25, 1e-6);
  Engine->OnFuzzyCorrelation.Clear();
  IFactTemplate Plain = Engine->CreateFactTemplate("plain");
  // A template with no fuzzy slot has nothing to correlate, which is an error rather than a no-op.
  EXPECT_THROW(Engine->FuzzyCorrelation(Plain->NewFact(), 0.5f), EIEException);
}

TEST_F(FuzzyAssertTest, ListsCombineElementByElementAndDifferentLengthsStayApart) {
  IIEValue A = NewList(NewRef<TValueVector>(std::initializer_list<IIEValue>{Tri(10), Tri(30)}));
  IIEValue B = NewList(NewRef<TValueVector>(std::initializer_list<IIEValue>{Tri(20), Tri(40)}));
  // Element 0 becomes Tri(10) union Tri(20) and element 1 Tri(30) union Tri(40), so each keeps the
  // full height at its second peak.
  Engine->FuzzyUnion(A, B, foZadeh);
  EXPECT_NEAR(A->AsList()->Get(0)->FuzzyPtr()->DegreeOfMembership(20), 1.0, 1e-6);
  EXPECT_NEAR(A->AsList()->Get(1)->FuzzyPtr()->DegreeOfMembership(40), 1.0, 1e-6);
  IIEValue C = NewList(NewRef<TValueVector>(std::initializer_list<IIEValue>{Tri(90)}));
  IIEValue Before = A->AsList()->Get(0);
  // C has one element against A's two, so nothing is combined and A's first element stays the same
  // object.
  Engine->FuzzyUnion(A, C, foZadeh);
  EXPECT_EQ(A->AsList()->Get(0).Get(), Before.Get());
}

TEST_F(FuzzyAssertTest, MinActivationStrengthIsClampedAndReachesTheNetwork) {
  // Values outside 0..1 are clamped, and the clamped value is passed on to the network that tests
  // matches.
  Engine->SetMinActivationStrength(1.5f);
  EXPECT_EQ(Engine->MinActivationStrength(), 1.0f);
  EXPECT_EQ(Engine->Network().MinActivationStrength(), 1.0f);
  Engine->SetMinActivationStrength(-0.2f);
  EXPECT_EQ(Engine->Network().MinActivationStrength(), 0.0f);
}

}  // namespace
}  // namespace norvale

namespace norvale {
namespace {

TEST(DefinedTypeTable, FuzzyTypesGetTheThresholdAndTheAutomaticTerms) {
  auto* E = test::WithoutInitialFact(NewObject<TInferenceEngine>(nullptr));
  // Set before the type is added, so the check after Add shows the type takes the engine's current
  // threshold.
  E->SetFuzzyEqualsThreshold(0.25f);
  IIEDefinedType T = NewRef<TIEDefinedType>();
  T->SetName("temperature");
  T->SetRangeLimited(true);
  T->SetMinRange(0);
  T->SetMaxRange(100);
  T->SetBaseTypes({dtFuzzy});
  ASSERT_TRUE(T->FuzzyType());
  // Adding the type binds it to the engine as its reasoner and gives it the automatic terms low,
  // medium and high over its range.
  E->DefinedTypes().Add(T);
  EXPECT_EQ(T->Reasoner(), static_cast<IReasoner*>(E));
  EXPECT_NEAR(T->FuzzyType()->Threshold(), 0.25, 1e-6);
  for (const char* N : {"low", "medium", "high"}) EXPECT_TRUE(T->FuzzyType()->FindTerm(N)) << N;
  // Later changes reach types already in the table, clamped like the engine's own value.
  E->SetFuzzyEqualsThreshold(1.5f);
  EXPECT_EQ(E->FuzzyEqualsThreshold(), 1.0f);
  EXPECT_NEAR(T->FuzzyType()->Threshold(), 1.0, 1e-6);
  E->SetFuzzyEqualsThreshold(-0.2f);
  EXPECT_NEAR(T->FuzzyType()->Threshold(), 0.0, 1e-6);
  // Under dcError a second type with a taken name throws instead of replacing the first.
  E->SetDuplicateConstructs(dcError);
  IIEDefinedType Again = NewRef<TIEDefinedType>();
  Again->SetName("temperature");
  EXPECT_THROW(E->DefinedTypes().Add(Again), EIEException);
  // Removing the type detaches it, so its reasoner goes back to null.
  E->DefinedTypes().Remove("temperature");
  EXPECT_EQ(T->Reasoner(), nullptr);
  // The references are dropped before the engine is freed.
  T = Again = nullptr;
  Free(E);
}

}  // namespace
}  // namespace norvale

namespace norvale {
namespace {

// The sets are named, so the two facts print and hash differently; assertion must still find them
// equal and combine them.
TEST(FuzzyDuplicates, FactsDifferingInNamedFuzzySetsAreStillCombined) {
  auto* E = test::WithoutInitialFact(NewObject<TInferenceEngine>(nullptr));
  IFactTemplate T = NewRef<TFactTemplate>(E, "temp");
  T->AddSlot("room", FCNil);
  T->AddSlot("level", FCNil)->SetSlotType({dtFuzzy});
  E->FactTemplates().Add(T);
  auto Reading = [&](const char* Name, double Peak) {
    IFuzzySet S = NewRef<TIEFuzzySet>();
    S->Triangle(Peak - 10, Peak, Peak + 10);
    S->SetName(Name);  // the sets print differently, so the facts hash differently
    IFact F = T->NewFact();
    F->SetValue("room", NewAtom("kitchen"));
    F->SetValue("level", NewRef<TIEValue>(S));
    return F;
  };
  IFact Low = Reading("low", 40), High = Reading("high", 60);
  ASSERT_NE(Low->GetHashCode(), High->GetHashCode());
  E->Assert(Low);
  E->Assert(High);
  ASSERT_EQ(E->FactList().size(), 1u);
  // The newer fact is the one kept, holding the combined set.
  EXPECT_EQ(E->FactList()[0], High);
  // The references are released before Free, as in the fixture's TearDown.
  Low = High = nullptr;
  T = nullptr;
  Free(E);
}

}  // namespace
}  // namespace norvale

// --- fuzzy reasoning from the knowledge language --------------------------------------------

namespace norvale {
namespace {

// Rooms with a fuzzy temperature, heaters with a fuzzy power; heat turns a heater up as strongly
// as a room is cold.
constexpr const char* Household =
    "(deftype temperature extends (type FUZZY) (range 0 40) (units \"deg C\")"
    "  (values (term cold ((0 1) (10 1) (15 0)))"
    "          (term warm ((15 0) (20 1) (25 0)))))"
    "(deftype power extends (type FUZZY) (range 0 100)"
    "  (values (term weak ((0 1) (50 0))) (term strong ((50 0) (100 1)))))"
    "(deftemplate room (slot name) (slot temp (type temperature)))"
    "(deftemplate heater (slot name) (slot power (type power)))"
    "(defrule heat (room (name ?n) (temp cold)) => (assert (heater (name ?n) (power strong))))";

// Every test starts from the parsed household rules with an empty Console, so it sees only its own
// output.
class FuzzyLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine = NewObject<TInferenceEngine>(nullptr);
    Engine->OnPrintOut = [this](TObject*, const std::string&, const std::string& Text) {
      Console += Text;
    };
    // The setup output is parsed here and then discarded by the clear that follows.
    Engine->Parse(Household, true);
    Console.clear();
  }
  void TearDown() override { Free(Engine); }

  void Parse(const std::string& Text) { Engine->Parse(Text, true); }
  // The facts of a template, newest last.
  std::vector<IFact> FactsOf(const std::string& Name) const {
    std::vector<IFact> R;
    for (const IFact& F : Engine->FactList())
      if (F->Template()->TemplateName() == Name) R.push_back(F);
    return R;
  }
  // Reads the membership at X of the fuzzy value in the given slot.
  static double Membership(const IFact& Fact, const char* Slot, double X) {
    return Fact->GetValue(Slot)->FuzzyPtr()->DegreeOfMembership(X);
  }

  TInferenceEngine* Engine = nullptr;
  std::string Console;
};

TEST_F(FuzzyLanguageTest, AFuzzyFactCombinesWithTheEqualFactBeforeIt) {
  int Inferences = 0;
  Engine->OnFuzzyInference = [&](TObject*, const IFact&, const IFact&, bool&) { ++Inferences; };
  Parse(
      "(watch facts)"
      "(assert (room (name kitchen) (temp cold)))"
      "(assert (room (name hall) (temp warm)))"
      "(assert (room (name kitchen) (temp warm)))");
  // The old kitchen goes before the combined one comes; the hall is another fact.
  EXPECT_EQ(Console,
            "TRUE\r\n"
            " ==> f-1 (room (name kitchen) (temp cold))\r\n<Fact-1>\r\n"
            " ==> f-2 (room (name hall) (temp warm))\r\n<Fact-2>\r\n"
            " <== f-1 (room (name kitchen) (temp cold))\r\n"
            " ==> f-3 (room (name kitchen) (temp warm or cold))\r\n<Fact-3>\r\n");
  // Rooms[1] is the combined kitchen, asserted as f-3 after f-1 was retracted.
  std::vector<IFact> Rooms = FactsOf("room");
  ASSERT_EQ(Rooms.size(), 2u);
  EXPECT_EQ(Rooms[1]->ID(), 3);
  // Min-max inference: the union keeps both shapes.
  EXPECT_NEAR(Membership(Rooms[1], "temp", 5), 1.0, 1e-6);
  EXPECT_NEAR(Membership(Rooms[1], "temp", 20), 1.0, 1e-6);
  EXPECT_NEAR(Membership(Rooms[1], "temp", 30), 0.0, 1e-6);
  // The terms themselves are untouched.
  IIEDefinedType Temperature = Engine->DefinedTypes().Find("temperature");
  // The term cold is still 0 at 20, so the union was built on the fact's own set, not on the term.
  EXPECT_NEAR(Temperature->FuzzyType()->FindTerm("cold")->DegreeOfMembership(20), 0.0, 1e-6);
  // Assertion combines without the host's event; the host's call fires it.
  EXPECT_EQ(Inferences, 0);
}

TEST_F(FuzzyLanguageTest, OnFuzzyInferenceFiresForTheHostsCallAndMayReplaceIt) {
  // Rooms a and b are different facts, so this assertion combines nothing and the host's call is
  // the first union.
  Parse("(assert (room (name a) (temp cold))) (assert (room (name b) (temp warm)))");
  std::vector<IFact> Rooms = FactsOf("room");
  ASSERT_EQ(Rooms.size(), 2u);
  for (bool Replace : {true, false}) {
    int Inferences = 0;
    Engine->OnFuzzyInference = [&](TObject* Sender, const IFact& F1, const IFact& F2, bool& Done) {
      EXPECT_EQ(Sender, Engine);
      EXPECT_EQ(F1, Rooms[0]);
      EXPECT_EQ(F2, Rooms[1]);
      ++Inferences;
      // Done set to true tells the engine the handler did the work, so the engine skips its own
      // union and room a stays cold only.
      Done = Replace;
    };
    Engine->FuzzyInference(Rooms[0], Rooms[1]);
    EXPECT_EQ(Inferences, 1);
    // Done left the first fact as it was; otherwise it holds the union.
    EXPECT_NEAR(Membership(Rooms[0], "temp", 20), Replace ? 0.0 : 1.0, 1e-6) << Replace;
    EXPECT_NEAR(Membership(Rooms[0], "temp", 5), 1.0, 1e-6) << Replace;
  }
}

// (room (temp 13)) is cold to degree 0.4.
TEST_F(FuzzyLanguageTest, MatchesWeakerThanTheMinimumActivationStrengthDoNotActivate) {
  // Cold falls from 1 at 10 to 0 at 15, so 13 is cold to 1 - 3/5 = 0.4; warm is 0 wherever cold is
  // above 0, so the cellar never activates heat.
  struct Case {
    float Minimum;
    int Activations;
  };
  // A minimum of exactly 0.4 still activates, so a match whose strength equals the minimum counts
  // as strong enough.
  for (const Case& C : {Case{0.5f, 0}, Case{0.4f, 1}, Case{0.3f, 1}, Case{0.0f, 1}}) {
    // Reset empties the agenda and the facts, so each minimum is judged on fresh assertions.
    Engine->Reset();
    Engine->SetMinActivationStrength(C.Minimum);
    Parse("(assert (room (name attic) (temp 13))) (assert (room (name cellar) (temp warm)))");
    ASSERT_EQ(Engine->ActivationCount(), C.Activations) << C.Minimum;
    if (C.Activations) {
      EXPECT_NEAR(Engine->Activations()[0]->Strength(), 0.4, 1e-4);
      // The activation text shows the strength with four decimals.
      EXPECT_NE(Engine->Activations()[0]->GetToString().find(" (0.4000)"), std::string::npos)
          << Engine->Activations()[0]->GetToString();
    }
  }
}

TEST_F(FuzzyLanguageTest, AFiringRulesStrengthWeakensTheFuzzyFactItAsserts) {
  struct Case {
    TFuzzyCorrelationMethod Method;
    double At75, At100;  // strong is 0.5 at 75 and 1 at 100
  };
  // The attic fires heat with strength 0.4. Strong is 0.5 at 75 and 1 at 100, so minimum gives 0.4
  // and 0.4, while product gives 0.5 * 0.4 = 0.2 and 1 * 0.4 = 0.4.
  for (const Case& C : {Case{fcmMinimum, 0.4, 0.4}, Case{fcmProduct, 0.2, 0.4}}) {
    Engine->Reset();
    Engine->SetFuzzyCorrelationMethod(C.Method);
    std::vector<float> Strengths;
    Engine->OnFuzzyCorrelation = [&](TObject*, const IFact&, float Strength, bool&) {
      Strengths.push_back(Strength);
    };
    Parse("(assert (room (name attic) (temp 13))) (assert (room (name hall) (temp cold)))");
    // Run fires both activations, asserting one heater for the attic and one for the hall.
    Engine->Run();
    std::vector<IFact> Heaters = FactsOf("heater");
    ASSERT_EQ(Heaters.size(), 2u);
    // The hall matched fully: its heater is strong as the term is, and no correlation ran.
    ASSERT_EQ(Strengths.size(), 1u);
    EXPECT_NEAR(Strengths[0], 0.4, 1e-4);
    // The heaters are picked out by name, since their order in the fact list is not assumed.
    IFact Attic = Heaters[0]->GetValue("name")->AsString() == "attic" ? Heaters[0] : Heaters[1];
    IFact Hall = Heaters[0] == Attic ? Heaters[1] : Heaters[0];
    EXPECT_NEAR(Membership(Attic, "power", 75), C.At75, 1e-4) << C.Method;
    EXPECT_NEAR(Membership(Attic, "power", 100), C.At100, 1e-4) << C.Method;
    EXPECT_NEAR(Membership(Hall, "power", 100), 1.0, 1e-6);
    IIEDefinedType Power = Engine->DefinedTypes().Find("power");
    // The term strong keeps height 1, so correlation weakened a copy, not the term.
    EXPECT_NEAR(Power->FuzzyType()->FindTerm("strong")->DegreeOfMembership(100), 1.0, 1e-6);
    Engine->OnFuzzyCorrelation.Clear();
  }
}

// Two rooms heat one heater: the weakened conclusions of both firings combine into one fact.
TEST_F(FuzzyLanguageTest, ConclusionsOfSeveralFiringsCombine) {
  // The heat rule still fires for each room too, so only heaters named "all" are collected below.
  Parse(
      "(defrule heat-all (room (temp cold)) => (assert (heater (name all) (power strong))))"
      "(assert (room (name attic) (temp 13))) (assert (room (name porch) (temp 12)))");
  // Porch at 12 is cold to 1 - 2/5 = 0.6 and attic to 0.4; each firing asserts an "all" heater
  // weakened by its strength.
  Engine->Run();
  std::vector<IFact> All;
  for (const IFact& F : FactsOf("heater"))
    if (F->GetValue("name")->AsString() == "all") All.push_back(F);
  // The second "all" heater is equal to the first, so it combines into it instead of becoming a
  // second fact.
  ASSERT_EQ(All.size(), 1u);
  // 13 is cold to 0.4, 12 to 0.6: the union of the two weakened sets reaches 0.6.
  EXPECT_NEAR(Membership(All[0], "power", 100), 0.6, 1e-4);
}

}  // namespace
}  // namespace norvale
