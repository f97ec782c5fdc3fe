// Handles a host keeps after the engine that made them is freed: facts, templates, calls, types
// and functions read their engine as gone and say so where they need one.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine/FactSet.h"
#include "engine/engine/InferenceEngine.h"
#include "engine/facts/Fact.h"
#include "engine/facts/FactTemplate.h"
#include "engine/functions/FunctionCall.h"
#include "TestFunction.h"

namespace norvale {
namespace {

TInferenceEngine* NewEngine() { return NewObject<TInferenceEngine>(nullptr); }

TEST(EngineLifetime, AFactKeptAfterItsEngineIsFreedStillTakesValuesAndPrints) {
  TInferenceEngine* E = NewEngine();
  E->Parse("(deftemplate t (slot a (type INTEGER)) (multislot m))");
  IFact F = E->ParseFactText("(t (a 1) (m x y))");
  IFact Asserted = E->ParseFactText("(t (a 2))");
  E->Assert(Asserted);
  IFactTemplate T = F->Template();
  Free(E);

  EXPECT_EQ(T->Engine(), nullptr);
  EXPECT_EQ(T->Owner(), nullptr);
  // Without an engine there are no dynamic checks to run; the value goes in as given.
  F->SetValue("a", NewInteger(5));
  EXPECT_EQ(F->GetValue("a")->AsInteger(), 5);
  EXPECT_NE(F->GetToString().find("(a 5)"), std::string::npos) << F->GetToString();
  EXPECT_NE(Asserted->GetToIDString().find("f-1 (t (a 2)"), std::string::npos);
  IFact Copy = F->Clone();
  EXPECT_TRUE(Copy->Equals(F.Get()));
  EXPECT_EQ(T->NewFact()->GetValue("a")->AsInteger(), 0);
  EXPECT_NE(T->GetToString().find("deftemplate t"), std::string::npos);
  // A template without an engine is renamed without telling anyone.
  T->SetTemplateName("u");
  EXPECT_EQ(T->TemplateName(), "u");
}

TEST(EngineLifetime, ACallExecutedAfterItsEngineIsFreedRaisesAClearError) {
  TInferenceEngine* E = NewEngine();
  E->Parse("(deffunction same (?x) (eq ?x 1))");
  IFunCall Builtin = E->ParseFunCall("(eq 1 1)");
  IFunCall User = E->ParseFunCall("(same 4)");
  EXPECT_EQ(Builtin->Execute(nullptr), FCTrue);
  Free(E);

  EXPECT_EQ(Builtin->Reasoner(), nullptr);
  for (const IFunCall& C : {Builtin, User}) {
    try {
      C->Execute(nullptr);
      ADD_FAILURE() << C->GetToString() << " ran without an engine";
    } catch (const EIEException& Ex) {
      EXPECT_EQ(std::string(Ex.what()),
                "The inference engine of " + C->GetToString() + " has been freed");
    }
  }
  EXPECT_EQ(User->GetToString(), "(same 4)");
}

// A fact set keeps the fact objects of its own engine; a fact of another engine's template it
// keeps as text, so that engine may go and the set still lists, prints and resets.
TEST(EngineLifetime, AFactOfAFreedEnginesTemplateIsHandledByAnother) {
  TInferenceEngine* A = NewEngine();
  TInferenceEngine* B = NewEngine();
  for (TInferenceEngine* E : {A, B}) E->Parse("(deftemplate p (slot x))");
  IFact Foreign = B->ParseFactText("(p (x 1))");
  A->Parse("(deffacts s (p (x 0)))");
  A->FactSets().Items(0)->AddFact(Foreign);
  Free(B);

  EXPECT_NE(A->PrettyPrint(*Foreign).find("(p (x 1))"), std::string::npos);
  EXPECT_NE(A->GetExpertSystem().find("(p (x 1))"), std::string::npos);
  try {
    A->Assert(Foreign);
    ADD_FAILURE() << "a fact of a freed engine's template was asserted";
  } catch (const EIEException& Ex) {
    EXPECT_EQ(std::string(Ex.what()), "Fact template p is not a template of this inference engine");
  }
  A->Reset();
  EXPECT_EQ(A->FactCount(), 3);
  EXPECT_EQ(A->FactSets().Items(0)->GetFact(1)->Template(), A->FactTemplates().Find("p"));
  Free(A);
}

TEST(EngineLifetime, TypesAndFuzzyValuesKeptAfterTheirEngineIsFreedWorkAlone) {
  TInferenceEngine* E = NewEngine();
  E->Parse("(deftype small extends (type INTEGER) (range 0 9))");
  E->Parse(R"((deftype temp extends (type FUZZY) (range 0 100)
                 (values (term cold ((0 1) (50 0))) (term hot ((50 0) (100 1))))))");
  IIEDefinedType Small = E->DefinedTypes().Find("small");
  IIEDefinedType Temp = E->DefinedTypes().Find("temp");
  ASSERT_TRUE(Small && Temp);
  IFuzzyVariable Variable = Temp->FuzzyType();
  IFuzzySet Cold = Variable->FindTerm("cold");
  ASSERT_TRUE(Cold);
  Free(E);

  EXPECT_EQ(Small->Reasoner(), nullptr);
  EXPECT_NE(Small->GetToString().find("small"), std::string::npos);
  EXPECT_TRUE(Small->IsValid(NewInteger(3)));
  EXPECT_FALSE(Small->IsValid(NewInteger(30)));
  EXPECT_EQ(Variable->Parser(), nullptr);
  EXPECT_EQ(Cold->Parser(), nullptr);
  EXPECT_FALSE(Variable->ToString().empty());
  EXPECT_FALSE(Cold->ToString().empty());
  EXPECT_THROW(Variable->ParseExpression("cold"), Exception);
}

// A function registered with engines forgets each as it goes, whichever way it was registered.
TEST(EngineLifetime, AFunctionKeptAfterItsEnginesAreFreedRegistersWithOthers) {
  TInferenceEngine* E = NewEngine();
  E->Parse("(deffunction f (?x) ?x)");
  IUserFunction Deffunction = E->GetUserFunction("f");
  IUserFunction Host = NewRef<test::TLambdaFunction>(
      "g", [](const std::vector<IIEValue>& Args, TIEContext*) { return Args.at(0); });
  Host->AddReasoner(E);
  ASSERT_TRUE(Deffunction);
  Free(E);

  for (const IUserFunction& F : {Deffunction, Host}) {
    EXPECT_EQ(F->GetReasonerCount(), 0) << F->FunctionName();
    F->SetFunctionName(F->FunctionName() + "2");
  }
  TInferenceEngine* Other = NewEngine();
  Host->AddReasoner(Other);
  EXPECT_EQ(Other->ParseNExecuteFunCall("(g2 7)")->AsInteger(), 7);
  Free(Other);
  EXPECT_EQ(Host->GetReasonerCount(), 0);
}

}  // namespace
}  // namespace norvale
