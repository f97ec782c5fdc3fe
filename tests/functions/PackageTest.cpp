/*
 * Tests how a package of user functions is registered in inference engines: it is attached by
 * ownership, by its Engine property or by its reasoner list, and its functions move, leave, come
 * back, reset, are shared by Assign, stream by class name and survive engines freed in any order.
 * A two-function package is defined, and its classes are registered so the reader can recreate
 * them by name. Each test starts from an engine stripped of its built-in packages and calls
 * through a helper that returns a result or an exception message as text, so every expectation is
 * a string comparison.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine/InferenceEngine.h"
#include "engine/functions/FunctionCall.h"
#include "engine/functions/IEPackages.h"
#include "engine/packages/StandardPackage.h"
#include "engine/rete/IEContext.h"
#include "platform/Streaming.h"
#include "platform/TypeInfo.h"

namespace norvale {
namespace {

// --- a small package -------------------------------------------------------------------------

// (twice x): 2x.
class TTwiceFunction : public TIEUserFunction {
 public:
  // The base runs first, then the name and a limit of exactly one argument are set. The streaming
  // test raises the maximum to 3 and then sees four arguments refused with "Too many arguments for
  // twice".
  void AfterConstruction() override {
    TIEUserFunction::AfterConstruction();
    SetFunctionName("twice");
    SetMinArgumentCount(1);
    SetMaxArgumentCount(1);
  }

 protected:
  // The argument is resolved in the context before it is read as an integer, so a variable or a
  // nested call is evaluated first; (twice 4) gives 8.
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override {
    TIEUserFunction::Call(FunCall, Context, Result);
    Result = NewInteger(2 * FunCall->GetArgument(0)->Resolve(Context)->AsInteger());
  }
};

// (answer): 42.
class TAnswerFunction : public TIEUserFunction {
 public:
  // No argument limits are set here, and the stream written for this class shows 2147483647 as its
  // maximum and 0 as its minimum.
  void AfterConstruction() override {
    TIEUserFunction::AfterConstruction();
    SetFunctionName("answer");
    SetComment("The answer");
  }

 protected:
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override {
    TIEUserFunction::Call(FunCall, Context, Result);
    Result = NewInteger(42);
  }
};

class TTestPackage : public TUserPackage {
 public:
  using TUserPackage::TUserPackage;

 protected:
  // Functions are added in this order, so index 0 is twice and index 1 is answer; the tests rely
  // on that indexing, and Reset rebuilds the list through this method.
  void CreateFunctions() override {
    TUserPackage::CreateFunctions();
    Functions().Add(NewRef<TTwiceFunction>());
    Functions().Add(NewRef<TAnswerFunction>());
  }
};

// The class registrations run during static initialization through the comma operator, so a stream
// can name these classes before any test runs; an unregistered name is refused with "Class ... not
// found".
const bool Registered = (RegisterClass<TTwiceFunction, TIEUserFunction>("TTwiceFunction"),
                         RegisterClass<TAnswerFunction, TIEUserFunction>("TAnswerFunction"),
                         RegisterClass<TTestPackage, TUserPackage>("TTestPackage"), true);

// An engine without built-in packages, so that only the test package's functions are there.
TInferenceEngine* NewBareEngine() {
  TInferenceEngine* E = NewObject<TInferenceEngine>(nullptr);
  // With an empty package set the engine holds no user functions, as the engine-packages test
  // checks with a count of 0, so only the test package's functions can answer.
  E->SetPackages({});
  return E;
}

// The printed result of one call in E, or the message of what it raises.
std::string Call(TInferenceEngine* E, const std::string& Text) {
  try {
    IIEValue V = E->ParseNExecuteFunCall(Text);
    return V ? V->GetToString() : "<none>";
  } catch (const Exception& X) {
    // Engine errors come back as their message, so a missing function compares equal to NoAnswer.
    return X.Message();
  }
}

const std::string NoAnswer = "Function is unimplemented or unassigned: answer";

// --- registration ----------------------------------------------------------------------------

TEST(Package, OwnedByAnEngineItsFunctionsAreCallableAtOnce) {
  // The engine owns this package, and that alone registers its functions in the engine
  // immediately.
  TInferenceEngine* E = NewBareEngine();
  TTestPackage* P = NewObject<TTestPackage>(E);
  EXPECT_EQ(Call(E, "(answer)"), "42");
  EXPECT_EQ(Call(E, "(twice 4)"), "8");
  // The owner is counted as the one reasoner, while Engine() stays null: ownership and the Engine
  // property are separate links.
  EXPECT_EQ(P->Reasoners().Count(), 1);
  EXPECT_EQ(P->Engine(), nullptr);
  // Names are joined with a CRLF after each one, in creation order.
  EXPECT_EQ(P->Functions().GetToString(), "twice\r\nanswer\r\n");
  EXPECT_EQ(P->IndexOf("answer"), 1);
  // Lookup is case-sensitive: "Answer" is not found and gives -1.
  EXPECT_EQ(P->IndexOf("Answer"), -1);
  Free(E);
}

TEST(Package, SettingTheEngineMovesTheFunctions) {
  TInferenceEngine* E1 = NewBareEngine();
  TInferenceEngine* E2 = NewBareEngine();
  TTestPackage* P = NewObject<TTestPackage>(nullptr);
  EXPECT_EQ(P->Reasoners().Count(), 0);

  // Setting the engine registers every function there; E2 is not affected.
  P->SetEngine(E1);
  EXPECT_EQ(Call(E1, "(answer)"), "42");
  EXPECT_EQ(Call(E2, "(answer)"), NoAnswer);
  // The published property does the same.
  SetPropValue(P, "Engine", static_cast<TObject*>(E2));
  EXPECT_EQ(P->Engine(), E2);
  EXPECT_EQ(Call(E1, "(answer)"), NoAnswer);
  EXPECT_EQ(Call(E2, "(answer)"), "42");
  EXPECT_EQ(P->Reasoners().Count(), 1);
  // Clearing the engine empties the reasoner list and unregisters the functions.
  P->SetEngine(nullptr);
  EXPECT_EQ(Call(E2, "(answer)"), NoAnswer);
  EXPECT_EQ(P->Reasoners().Count(), 0);

  // At design time the engine is only stored.
  P->SetDesigning(true);
  // While designing, the engine pointer is stored, but nothing is registered and no reasoner is
  // added.
  P->SetEngine(E1);
  EXPECT_EQ(Call(E1, "(answer)"), NoAnswer);
  EXPECT_EQ(P->Reasoners().Count(), 0);
  // Freeing the engine clears it.
  Free(E1);
  EXPECT_EQ(P->Engine(), nullptr);
  Free(P);
  Free(E2);
}

TEST(Package, RemovingAFunctionUnregistersItFromEveryEngine) {
  TInferenceEngine* E1 = NewBareEngine();
  TInferenceEngine* E2 = NewBareEngine();
  TTestPackage* P = NewObject<TTestPackage>(E1);
  // E2 is added directly as a second reasoner, with no Engine link, and receives both functions.
  P->Reasoners().Add(E2);
  IUserFunction Answer = P->Functions()[1];
  // Removing a function from the list unregisters it from each reasoner, leaving its reasoner
  // count at 0.
  P->Functions().Remove(Answer);
  for (TInferenceEngine* E : {E1, E2}) {
    EXPECT_EQ(Call(E, "(answer)"), NoAnswer);
    EXPECT_EQ(Call(E, "(twice 1)"), "2");
  }
  EXPECT_EQ(Answer->GetReasonerCount(), 0);
  // Inserting registers it again in both engines; the order becomes answer, twice, so index 1 now
  // holds twice.
  P->Functions().Insert(0, Answer);
  for (TInferenceEngine* E : {E1, E2}) EXPECT_EQ(Call(E, "(answer)"), "42");
  // Extracting hands the function back, unregistered.
  IUserFunction Twice = P->Functions().Extract(P->Functions()[1]);
  EXPECT_EQ(Twice->FunctionName(), "twice");
  EXPECT_EQ(Call(E2, "(twice 1)"), "Function is unimplemented or unassigned: twice");
  // Removing an engine takes every function out of it.
  P->Reasoners().Remove(E2);
  EXPECT_EQ(Call(E2, "(answer)"), NoAnswer);
  EXPECT_EQ(Call(E1, "(answer)"), "42");
  Free(E1);
  Free(E2);
}

TEST(Package, AnAdditionNeverRegistersTwice) {
  TInferenceEngine* E = NewBareEngine();
  std::vector<std::string> Added;
  // Counts registrations: each function added to the engine appends its name once.
  E->OnAddUserFunction = [&](TObject*, const IUserFunction& F) {
    Added.push_back(F->FunctionName());
  };
  TTestPackage* P = NewObject<TTestPackage>(nullptr);
  P->Reasoners().Add(E);
  EXPECT_EQ(Added, (std::vector<std::string>{"twice", "answer"}));
  // Adding a reasoner already present returns its existing index, 0, and triggers no registration.
  EXPECT_EQ(P->Reasoners().Add(E), 0);
  // Adding a function already in the list returns its index, 1, without adding a duplicate.
  EXPECT_EQ(P->Functions().Add(P->Functions()[1]), 1);
  P->SetEngine(E);  // the same engine as the one reasoner
  // Asking the function itself to join an engine it already serves leaves its reasoner count at 1.
  P->Functions()[0]->AddReasoner(E);
  EXPECT_EQ(Added.size(), 2u);
  EXPECT_EQ(P->Reasoners().Count(), 1);
  EXPECT_EQ(P->Functions().Count(), 2);
  EXPECT_EQ(P->Functions()[0]->GetReasonerCount(), 1);
  Free(P);
  Free(E);
}

TEST(Package, ResetRecreatesTheFunctionsWithTheirNames) {
  TInferenceEngine* E = NewBareEngine();
  TTestPackage* P = NewObject<TTestPackage>(E);
  int Created = 0;
  P->OnCreateFunctions = [&](TObject* Sender) {
    EXPECT_EQ(Sender, P);
    ++Created;
  };
  // Renaming re-registers the function under the new name and removes the old one.
  P->Functions()[1]->SetFunctionName("reply");
  EXPECT_EQ(Call(E, "(reply)"), "42");
  EXPECT_EQ(Call(E, "(answer)"), NoAnswer);
  IUserFunction Old = P->Functions()[1];

  // Reset acts as a write-only trigger: false is ignored and the function objects stay the same.
  SetPropValue(P, "Reset", false);  // writing false does nothing
  EXPECT_EQ(P->Functions()[1], Old);
  // Writing true recreates the functions through CreateFunctions, fires OnCreateFunctions once and
  // reads back as false.
  SetPropValue(P, "Reset", true);
  EXPECT_EQ(Created, 1);
  EXPECT_FALSE(P->Reset());
  EXPECT_EQ(P->Functions().GetToString(), "twice\r\nanswer\r\n");
  // The new answer is a fresh object under its created name; the renamed one has left every
  // engine.
  EXPECT_NE(P->Functions()[1], Old);
  EXPECT_EQ(Old->GetReasonerCount(), 0);
  EXPECT_EQ(Call(E, "(answer)"), "42");
  EXPECT_EQ(Call(E, "(reply)"), "Function is unimplemented or unassigned: reply");
  Free(E);
}

TEST(Package, AssignSharesTheSourcesFunctions) {
  TInferenceEngine* E1 = NewBareEngine();
  TInferenceEngine* E2 = NewBareEngine();
  TTestPackage* From = NewObject<TTestPackage>(E1);
  TUserPackage* To = NewObject<TUserPackage>(E2);
  EXPECT_EQ(To->Functions().Count(), 0);
  // Assign shares the source's function objects rather than cloning them, so they are the same
  // pointers and are now registered in E2 as well.
  To->Assign(From);
  ASSERT_EQ(To->Functions().Count(), 2);
  EXPECT_EQ(To->Functions()[1], From->Functions()[1]);
  EXPECT_EQ(Call(E2, "(answer)"), "42");
  // One function serving both engines counts two reasoners.
  EXPECT_EQ(From->Functions()[1]->GetReasonerCount(), 2);
  // Assigning from an object that is not a package raises EConvertError.
  EXPECT_THROW(To->Assign(E1), EConvertError);
  Free(E1);
  // Freeing E1 and its package does not unregister the shared function from E2, which To still
  // holds.
  EXPECT_EQ(Call(E2, "(answer)"), "42");
  Free(E2);
}

// --- streaming -------------------------------------------------------------------------------

std::string Written(TComponent* C) {
  // Writes the component's published properties as text, the form that the expected strings below
  // compare against.
  std::ostringstream Out;
  TWriter(Out).WriteComponent(C);
  return Out.str();
}

void ReadInto(TComponent* C, const std::string& Text) {
  std::istringstream In(Text);
  // Reads into an existing component, so its properties, including the function list, are replaced
  // by the text's.
  TReader(In).ReadComponent(C);
}

TEST(Package, StreamingRestoresClassesNamesAndComments) {
  TInferenceEngine* E1 = NewBareEngine();
  TTestPackage* P = NewObject<TTestPackage>(E1);
  P->Functions()[1]->SetFunctionName("reply");
  P->Functions()[1]->SetComment("said \"42\"\r\nalways");
  P->Functions()[0]->SetMaxArgumentCount(3);
  // A deffunction's statements are not in its data: it is not stored.
  P->Functions().Add(E1->ParseFunction("(deffunction three () 3)"));
  const std::string Text = Written(P);
  // Each function is written as five items: class name, function name, escaped comment, maximum
  // argument count and minimum argument count. twice has "" with 3 and 1; answer has 2147483647
  // and 0.
  EXPECT_EQ(Text,
            "object TTestPackage\n"
            "  PackageFunctions = (\n"
            "    \"TTwiceFunction\"\n"
            "    \"twice\"\n"
            "    \"\"\n"
            "    3\n"
            "    1\n"
            "    \"TAnswerFunction\"\n"
            "    \"reply\"\n"
            "    \"said \\\"42\\\"\\r\\nalways\"\n"
            "    2147483647\n"
            "    0\n"
            "  )\n"
            "end\n");

  TInferenceEngine* E2 = NewBareEngine();
  TTestPackage* Back = NewObject<TTestPackage>(E2);
  IUserFunction Before = Back->Functions()[0];
  // Reading discards what Back had and creates new objects of the named classes, so Before is no
  // longer in the list.
  ReadInto(Back, Text);
  ASSERT_EQ(Back->Functions().Count(), 2);
  EXPECT_NE(Back->Functions()[0], Before);
  EXPECT_EQ(Back->Functions()[0]->ClassName(), "TTwiceFunction");
  EXPECT_EQ(Back->Functions()[1]->ClassName(), "TAnswerFunction");
  EXPECT_EQ(Back->Functions()[1]->Comment(), "said \"42\"\r\nalways");
  EXPECT_EQ(Back->Functions()[0]->MaxArgumentCount(), 3);
  // Writing what was read gives the same text, so the format round-trips.
  EXPECT_EQ(Written(Back), Text);
  // What the package had before is gone from its engine; what it read is there.
  EXPECT_EQ(Call(E2, "(reply)"), "42");
  EXPECT_EQ(Call(E2, "(answer)"), NoAnswer);
  // The read maximum of 3 is enforced: four arguments are refused.
  EXPECT_EQ(Call(E2, "(twice 1 2 3 4)"), "Too many arguments for twice");
  Free(E1);
  Free(E2);
}

TEST(Package, StreamingRefusesWhatIsNoFunctionClass) {
  struct {
    const char* Item;
    const char* Message;
  } Cases[] = {
      {"\"TNoSuchFunction\"", "Class TNoSuchFunction not found"},
      {"\"TTestPackage\"", "Class TTestPackage is not a function class"},
      {"\"TAnswerFunction\"\n    \"answer\"", "Unexpected end of stream reading function data"},
  };
  // Each case injects one malformed item into an otherwise valid stream and expects the exact
  // error message: an unknown class, a registered class that is not a function, and data cut short
  // after the function name.
  for (const auto& C : Cases) {
    TTestPackage* P = NewObject<TTestPackage>(nullptr);
    std::string Message = "<no exception>";
    try {
      ReadInto(P, std::string("object TTestPackage\n  PackageFunctions = (\n    ") + C.Item +
                      "\n  )\nend\n");
    } catch (const Exception& E) {
      Message = E.Message();
    }
    EXPECT_EQ(Message, C.Message) << C.Item;
    Free(P);
  }
}

// Every function class of the standard package is registered and comes back by its name.
TEST(Package, TheStandardPackageStreamsOutAndIn) {
  TInferenceEngine* E = NewObject<TInferenceEngine>(nullptr);
  TStandardPackage* P = nullptr;
  // The built-in standard package is found among the engine's owned components; the loop stops at
  // the first match.
  for (int I = 0; I < E->ComponentCount() && !P; ++I)
    P = dynamic_cast<TStandardPackage*>(E->Components(I));
  ASSERT_TRUE(P);
  TStandardPackage* Back = NewObject<TStandardPackage>(nullptr);
  // Emptied before reading, so that the comparison by index below sees only what came from the
  // stream.
  Back->Functions().Clear();
  ReadInto(Back, Written(P));
  ASSERT_EQ(Back->Functions().Count(), P->Functions().Count());
  for (int I = 0; I < P->Functions().Count(); ++I) {
    const IUserFunction& F = P->Functions()[I];
    const IUserFunction& G = Back->Functions()[I];
    EXPECT_EQ(G->ClassName(), F->ClassName());
    EXPECT_EQ(G->FunctionName(), F->FunctionName());
    EXPECT_EQ(G->Comment(), F->Comment());
    // The argument description must survive the round trip too; the function name in the failure
    // message identifies which function lost it.
    EXPECT_EQ(G->ArgumentString(), F->ArgumentString()) << F->FunctionName();
  }
  Free(Back);
  Free(E);
}

// --- the engine's packages -------------------------------------------------------------------

TEST(Package, TheEnginesPackagesFollowPackages) {
  TInferenceEngine* E = NewObject<TInferenceEngine>(nullptr);
  int Added = 0;
  // Counts how often the engine rebuilds its default packages: once for each SetPackages call that
  // changes the set.
  E->OnAddDefaultPackages = [&](TObject*) { ++Added; };
  EXPECT_EQ(Call(E, "(eq a a)"), "TRUE");
  EXPECT_EQ(Call(E, "(and TRUE (not FALSE))"), "TRUE");
  const std::string Names = E->UserFunctions().GetNamesToString();
  // A package of the application owned by the engine goes as well.
  NewObject<TTestPackage>(E);
  const TFunctionPackages All = E->Packages();
  // Removing only the standard package takes away eq, while str-length, from another package,
  // still answers.
  E->SetPackages(All - pStandard);
  EXPECT_EQ(Added, 1);
  EXPECT_EQ(Call(E, "(eq a a)"), "Function is unimplemented or unassigned: eq");
  EXPECT_EQ(Call(E, "(str-length \"ab\")"), "2");
  E->SetPackages({});
  EXPECT_EQ(Added, 2);
  // An empty set leaves no user functions at all, including those of the owned test package.
  EXPECT_EQ(E->UserFunctions().Count(), 0);
  E->SetPackages(All);
  EXPECT_EQ(Added, 3);
  // Restoring the full set brings back exactly the original names.
  EXPECT_EQ(E->UserFunctions().GetNamesToString(), Names);
  E->SetPackages(E->Packages());  // unchanged: nothing happens
  EXPECT_EQ(Added, 3);
  // A rule's tests call the package's functions.
  E->Parse("(defrule r (a ?x&:(neq ?x 1)) => (assert (b ?x)))(assert (a 1) (a 2))", true);
  // The test expression with neq rejects (a 1), so only (a 2) fires and Run reports 1 rule firing.
  EXPECT_EQ(E->Run(), 1);
  Free(E);
}

// Engines and packages freed in every order: nothing reaches a freed engine or a freed table
// (the sanitizer build checks).
TEST(Package, EnginesAndPackagesGoInAnyOrder) {
  struct TCase {
    const char* Name;
    std::function<void()> Body;
  };
  const TCase Cases[] = {
      {"engine owning its packages",
       [] {
         TInferenceEngine* E = NewObject<TInferenceEngine>(nullptr);
         TTestPackage* P = NewObject<TTestPackage>(E);
         IUserFunction Answer = P->Functions()[1];
         // Freeing the owner frees its package, and every function is unregistered before the
         // engine goes.
         Free(E);
         EXPECT_EQ(Answer->GetReasonerCount(), 0);
       }},
      {"outside package, engine first",
       [] {
         TInferenceEngine* E = NewBareEngine();
         TTestPackage* P = NewObject<TTestPackage>(nullptr);
         P->SetEngine(E);
         IUserFunction Answer = P->Functions()[1];
         Free(E);
         EXPECT_EQ(P->Engine(), nullptr);
         EXPECT_EQ(P->Reasoners().Count(), 0);
         EXPECT_EQ(Answer->GetReasonerCount(), 0);
         Free(P);
       }},
      {"outside package, package first",
       [] {
         TInferenceEngine* E = NewBareEngine();
         TTestPackage* P = NewObject<TTestPackage>(nullptr);
         P->SetEngine(E);
         Free(P);
         // Freeing a package first removes its functions from the engine it served.
         EXPECT_EQ(Call(E, "(answer)"), NoAnswer);
         EXPECT_EQ(E->UserFunctions().Count(), 0);
         Free(E);
       }},
      {"two engines sharing a package, the package's engine first",
       [] {
         TInferenceEngine* E1 = NewBareEngine();
         TInferenceEngine* E2 = NewBareEngine();
         TTestPackage* P = NewObject<TTestPackage>(nullptr);
         P->SetEngine(E1);
         P->Reasoners().Add(E2);
         Free(E1);
         // E2 still answers after E1 goes, since it remains in the reasoner list; the count drops
         // to that one.
         EXPECT_EQ(Call(E2, "(answer)"), "42");
         EXPECT_EQ(P->Reasoners().Count(), 1);
         Free(P);
         EXPECT_EQ(Call(E2, "(answer)"), NoAnswer);
         Free(E2);
       }},
      {"two engines sharing a package, the other engine first",
       [] {
         TInferenceEngine* E1 = NewBareEngine();
         TInferenceEngine* E2 = NewBareEngine();
         TTestPackage* P = NewObject<TTestPackage>(nullptr);
         P->SetEngine(E1);
         P->Reasoners().Add(E2);
         Free(E2);
         EXPECT_EQ(P->Engine(), E1);
         Free(E1);
         Free(P);
       }},
      {"a package owned by one engine and serving another",
       [] {
         TInferenceEngine* E1 = NewBareEngine();
         TInferenceEngine* E2 = NewBareEngine();
         TTestPackage* P = NewObject<TTestPackage>(E1);
         P->SetEngine(E2);
         // E1 owns P, so freeing E1 frees P, which unregisters the functions from E2, the engine
         // it served.
         Free(E1);  // frees the package
         EXPECT_EQ(Call(E2, "(answer)"), NoAnswer);
         Free(E2);
       }},
      {"the same, the served engine first",
       [] {
         TInferenceEngine* E1 = NewBareEngine();
         TInferenceEngine* E2 = NewBareEngine();
         TTestPackage* P = NewObject<TTestPackage>(E1);
         P->SetEngine(E2);
         Free(E2);
         // Freeing the served engine leaves the owner's registration intact.
         EXPECT_EQ(Call(E1, "(answer)"), "42");
         Free(E1);
       }},
      {"engines deleted without Free, after their tables",
       [] {
         TInferenceEngine* E1 = NewObject<TInferenceEngine>(nullptr);
         TInferenceEngine* E2 = NewBareEngine();
         // E1 keeps its own answer: the package's one is not in its table, only E1 in its list.
         NewObject<TTestPackage>(E1);
         // With dcIgnore a second answer is not registered: E1 keeps the one from its owned
         // package, yet E1 is still in P's reasoner list.
         E1->SetDuplicateConstructs(dcIgnore);
         TTestPackage* P = NewObject<TTestPackage>(nullptr);
         P->SetEngine(E1);
         P->Reasoners().Add(E2);
         IUserFunction Answer = P->Functions()[1];
         EXPECT_NE(E1->GetUserFunction("answer"), Answer);
         // Plain delete is used instead of Free: P must still learn of each engine's destruction,
         // dropping Engine and then each reasoner in turn.
         delete E1;
         EXPECT_EQ(P->Engine(), nullptr);
         // Only E2 remains registered after E1 is deleted, so the count is 1.
         EXPECT_EQ(Answer->GetReasonerCount(), 1);
         delete E2;
         EXPECT_EQ(P->Reasoners().Count(), 0);
         EXPECT_EQ(Answer->GetReasonerCount(), 0);
         Free(P);
       }},
      {"an engine owned by another component",
       [] {
         TComponent* Form = NewObject<TComponent>(nullptr);
         TInferenceEngine* E = NewObject<TInferenceEngine>(Form);
         TTestPackage* P = NewObject<TTestPackage>(nullptr);
         P->SetEngine(E);
         // Freeing the engine through its owning component still clears the package's pointer.
         Free(Form);
         EXPECT_EQ(P->Engine(), nullptr);
         Free(P);
       }},
  };
  for (const TCase& C : Cases) {
    // Labels any failure with the case's name, since every case runs within this one test.
    SCOPED_TRACE(C.Name);
    C.Body();
  }
}

}  // namespace
}  // namespace norvale
