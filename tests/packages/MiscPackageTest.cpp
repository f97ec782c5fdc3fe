// The miscellaneous package: its catalogue and the listing commands facts, agenda and rules, run
// through knowledge-language text with the console captured.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/packages/MiscPackage.h"
#include "language/LanguageFixture.h"
#include "packages/PackageTestSupport.h"

namespace norvale {
namespace {

class MiscPackageTest : public test::EngineFixture {
 protected:
  // Parses and executes Text with the console emptied first; what the console received.
  std::string Listed(const std::string& Text) {
    Console.clear();
    Engine->Parse(Text);
    return TakeConsole();
  }
  // The fact (Name Value) asserted; its ID.
  int AssertNumber(const std::string& Name, int Value) {
    IIEValue Id =
        Engine->ParseNExecuteFunCall("(assert (" + Name + " " + std::to_string(Value) + "))");
    return Id->DType() == dtFactId ? Id->AsFactId() : -1;
  }
  // The listing of the facts with these IDs, in this order, with its total.
  std::string FactLines(const std::vector<int>& Ids) {
    std::string Text;
    for (int Id : Ids) Text += Engine->GetFactByID(Id)->GetToIDString() + "\r\n";
    return Text + "For a total of " + std::to_string(Ids.size()) + " facts.\r\n";
  }
};

TEST_F(MiscPackageTest, CatalogueInOrder) {
  TMiscPackage* P = test::PackageOf<TMiscPackage>(Engine);
  ASSERT_TRUE(P);
  test::ExpectCatalogue(
      *P,
      {
          {"TAgendaFunction", "agenda", "", 0, 0, "Displays the rule activations on the agenda"},
          {"TShowFactsFunction", "facts",
           " [<start-integer-expression> [<end-integer-expression> [<max-integer-expression>]]]", 0,
           3,
           "Displays the facts in the fact list.  Facts with fact indices less than "
           "<start-integer-expression> or greater than <end-integer-expression> are not "
           "displayed.  <max-integer-expression> controls the maximum number of facts that will "
           "be listed"},
          {"TShowRulesFunction", "rules", "[<logical-name>]", 0, 1,
           "Displays the rules in the rule base.  <logical-name> specifies the optional logical "
           "output device to direct the display to"},
      });
}

// Every function class is registered by name: the package comes back from a stream whole.
TEST_F(MiscPackageTest, ThePackageStreamsOutAndIn) {
  TMiscPackage* P = test::PackageOf<TMiscPackage>(Engine);
  ASSERT_TRUE(P);
  TInferenceEngine* Bare = test::StreamedIntoBareEngine(P);
  std::string Out;
  Bare->OnPrintOut = [&](TObject*, const std::string&, const std::string& Text) { Out += Text; };
  EXPECT_EQ(Bare->ParseNExecuteFunCall("(facts)")->GetToString(), "TRUE");
  EXPECT_EQ(Out, "f-0 (Initial-Fact)\r\nFor a total of 1 facts.\r\n");
  Free(Bare);
}

// Facts f-0 (Initial-Fact) and f-1 .. f-11 (n 1) .. (n 11): identifiers of two digits, so that
// the listing pads them to one width and sorting the lines as text keeps them in numeric order.
TEST_F(MiscPackageTest, FactsListsARangeSortedWithATotal) {
  for (int I = 1; I <= 11; ++I) ASSERT_EQ(AssertNumber("n", I), I);
  // The entries are the facts' ID forms, padded to one width.
  ASSERT_EQ(Engine->GetFactByID(2)->GetToIDString().substr(0, 5), "f-02 ");
  struct {
    const char* Call;
    std::vector<int> Listed;
  } Cases[] = {
      {"(facts)", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"(facts 9)", {9, 10, 11}},  // from start on, no limit
      {"(facts 2 5)", {2, 3, 4, 5}},
      {"(facts 2 5 0)", {2, 3, 4, 5}},  // a max of 0 or less sets no limit
      {"(facts 2 5 -1)", {2, 3, 4, 5}},
      {"(facts 2 5 1)", {2}},
      {"(facts 2 5 3)", {2, 3, 4}},
      {"(facts 2 5 9)", {2, 3, 4, 5}},
      {"(facts 5 2)", {}},
      {"(facts 12)", {}},
      {"(facts -3 0)", {0}},
      {"(facts \"10\" 29.5)", {10, 11}},  // integers as written: texts and floats convert
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Listed(C.Call), FactLines(C.Listed) + "TRUE\r\n") << C.Call;  // the echoed result
  }
}

// The limit counts facts in fact-base order and the lines are sorted afterwards: a fact a host
// moved to the front of the fact base is the one a limit of 1 keeps, and it is listed by its
// identifier among the others.
TEST_F(MiscPackageTest, FactsLimitsInFactBaseOrderThenSorts) {
  ASSERT_EQ(AssertNumber("n", 1), 1);
  ASSERT_EQ(AssertNumber("n", 2), 2);
  IFact Moved = Engine->CreateFactTemplate("m")->NewFact();
  Engine->Facts().Insert(0, Moved);
  ASSERT_EQ(Engine->FactList().front(), Moved);
  ASSERT_EQ(Moved->ID(), 3);
  EXPECT_EQ(Listed("(facts 0 9 1)"), "f-3 (m)\r\nFor a total of 1 facts.\r\nTRUE\r\n");
  EXPECT_EQ(Listed("(facts 0 9 2)"), FactLines({0, 3}) + "TRUE\r\n");
  EXPECT_EQ(Listed("(facts 1)"), FactLines({1, 2, 3}) + "TRUE\r\n");
  EXPECT_EQ(Listed("(facts)"), FactLines({0, 1, 2, 3}) + "TRUE\r\n");
}

// A fact whose string holds a line break is one fact of the listing, not two lines sorted apart.
TEST_F(MiscPackageTest, FactsCountsAFactWithALineBreakOnce) {
  IFact F = Engine->CreateFactTemplate("note")->NewFact();
  F->SetValue(SDefaultSlotName,
              NewList(NewRef<TValueVector>(std::initializer_list<IIEValue>{NewString("b\r\na")})));
  ASSERT_EQ(Engine->Assert(F), 1);
  ASSERT_NE(F->GetToIDString().find("\r\n"), std::string::npos);
  EXPECT_EQ(Listed("(facts)"), FactLines({0, 1}) + "TRUE\r\n");
}

TEST_F(MiscPackageTest, FactsOfAnEmptyFactBase) {
  Engine->ClearFacts();
  EXPECT_EQ(Listed("(facts)"), "For a total of 0 facts.\r\nTRUE\r\n");
}

// The bounds are read as written: what is not an integer there fails, naming the function.
TEST_F(MiscPackageTest, FactsRefusesBoundsThatAreNotIntegers) {
  for (const char* Call : {"(facts abc)", "(facts ?x)", "(facts 1 (+ 1 2))", "(facts 1 2 x)"}) {
    const std::string Message = EvalError(Call);
    EXPECT_NE(Message, "<no exception>") << Call;
    EXPECT_NE(Message.find("integer"), std::string::npos) << Call << ": " << Message;
  }
  EXPECT_EQ(EvalError("(facts 1 2 3 4)"), "Too many arguments for facts");
}

TEST_F(MiscPackageTest, AgendaListsActivationsInFiringOrder) {
  EXPECT_EQ(Listed("(agenda)"), "for a total of 0 activations.\r\n");  // nil is not echoed
  Engine->Parse(
      "(defrule low (declare (salience -5)) (n ?x) =>)"
      "(defrule high (declare (salience 10)) (n ?x) (m) =>)");
  AssertNumber("n", 1);
  AssertNumber("n", 2);
  Engine->Assert(Engine->CreateFactTemplate("m")->NewFact());
  EXPECT_EQ(Listed("(agenda)"),
            "10 high : f-2, f-3 (1.0000)\r\n"
            "10 high : f-1, f-3 (1.0000)\r\n"
            "-5 low : f-2 (1.0000)\r\n"
            "-5 low : f-1 (1.0000)\r\n"
            "for a total of 4 activations.\r\n");
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(agenda)"), FCNil);
  // Without anyone receiving the console the listing is not made, and the result is the same.
  Engine->OnPrintOut = nullptr;
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(agenda)"), FCNil);
}

TEST_F(MiscPackageTest, RulesPrintsEachRuleAndTheTotalOnTheNamedOutput) {
  std::vector<std::pair<std::string, std::string>> Out;
  Engine->OnPrintOut = [&](TObject*, const std::string& Name, const std::string& Text) {
    Out.emplace_back(Name, Text);
  };
  EXPECT_EQ(Eval("(rules)"), "TRUE");
  EXPECT_EQ(Out, (decltype(Out){{"", "For a total of 0 rules.\r\n"}}));

  Engine->Parse("(defrule second (b) => (assert (c)))(defrule first (a) => (assert (b)))");
  const std::string Second = Engine->PrettyPrint(*Engine->Rules().Find("second"));
  const std::string First = Engine->PrettyPrint(*Engine->Rules().Find("first"));
  ASSERT_NE(Second.find("(defrule second"), std::string::npos);
  // In the rule table's order (the order they were defined), each rule ending its line.
  Out.clear();
  EXPECT_EQ(Eval("(rules)"), "TRUE");
  EXPECT_EQ(Out,
            (decltype(Out){
                {"", Second + "\r\n"}, {"", First + "\r\n"}, {"", "For a total of 2 rules.\r\n"}}));
  // The argument is evaluated and its text names the output.
  Out.clear();
  EXPECT_EQ(Eval("(rules (sym-cat re port))"), "TRUE");
  ASSERT_EQ(Out.size(), 3u);
  for (const auto& [Name, Text] : Out) EXPECT_EQ(Name, "report") << Text;
  Out.clear();
  Eval("(rules t)");
  ASSERT_EQ(Out.size(), 3u);
  EXPECT_EQ(Out[2], (std::pair<std::string, std::string>{"t", "For a total of 2 rules.\r\n"}));
}

// Whoever receives the listing may change the rule base while it is printed: the listing is the
// rule base as it was when the command began.
TEST_F(MiscPackageTest, RulesSurvivesTheRuleBaseChangingWhileItPrints) {
  Engine->Parse("(defrule a (x) =>)(defrule b (y) =>)(defrule c (z) =>)");
  int Calls = 0;
  Engine->OnPrintOut = [&](TObject*, const std::string&, const std::string& Text) {
    if (Calls++ == 0) Engine->Rules().Clear();
    Console += Text;
  };
  EXPECT_EQ(Eval("(rules)"), "TRUE");
  EXPECT_EQ(Calls, 4);
  EXPECT_NE(Console.find("For a total of 3 rules.\r\n"), std::string::npos);
  EXPECT_EQ(Engine->Rules().Count(), 0);
}

// A named output with no one to receive it fails as any printing to an unknown name does.
TEST_F(MiscPackageTest, RulesToAnUnknownOutputWithoutAHandlerFails) {
  Engine->OnPrintOut = nullptr;
  EXPECT_EQ(Eval("(rules)"), "TRUE");
  EXPECT_EQ(EvalError("(rules nowhere)"), "Function is unimplemented or unassigned: printout");
}

}  // namespace
}  // namespace norvale
