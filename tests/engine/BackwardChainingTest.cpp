// Backward chaining from the knowledge language: templates marked with do-backward-chaining make
// waiting rules raise need- goal facts, which goal rules answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"

#include "engine/core/IEFuzzy.h"
#include "engine/engine/InferenceEngine.h"
#include "engine/rete/ReteNodes.h"

namespace norvale {
namespace {

using test::MessageOf;

// x chains backwards; r waits for an x with the value of an a; s answers the goal.
constexpr const char* Chain =
    "(deftemplate x (slot val))"
    "(do-backward-chaining x)"
    "(defrule r (a ?v) (x (val ?v)) => (printout t \"r \" ?v crlf))"
    "(defrule s (need-x (val ?n)) => (assert (x (val ?n))))";

class BackwardChainingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine = NewObject<TInferenceEngine>(nullptr);
    Engine->OnPrintOut = [this](TObject*, const std::string&, const std::string& Text) {
      Console += Text;
    };
  }
  void TearDown() override { Free(Engine); }

  void Parse(const std::string& Text) { Engine->Parse(Text, true); }
  std::string ParseError(const std::string& Text) {
    return MessageOf([&] { Parse(Text); });
  }
  // The fact base as printed, without IDs.
  std::vector<std::string> Facts() const {
    std::vector<std::string> R;
    for (const IFact& F : Engine->FactList()) R.push_back(F->GetToString());
    return R;
  }
  // The facts of one template, as printed.
  std::vector<std::string> FactsOf(const std::string& Name) const {
    std::vector<std::string> R;
    for (const IFact& F : Engine->FactList())
      if (F->Template()->TemplateName() == Name) R.push_back(F->GetToString());
    return R;
  }
  std::string TakeConsole() {
    std::string R;
    R.swap(Console);
    return R;
  }

  TInferenceEngine* Engine = nullptr;
  std::string Console;
};

TEST_F(BackwardChainingTest, AWaitingRuleAsksForItsFactAndTheGoalRuleAnswers) {
  Parse(Chain);
  Parse("(assert (a 5))");
  TakeConsole();
  // The goal is asserted as soon as the assertion that raised it is complete.
  EXPECT_EQ(FactsOf("need-x"), (std::vector<std::string>{"(need-x (val 5))"}));
  EXPECT_EQ(Engine->Run(), 2);
  EXPECT_EQ(Facts(), (std::vector<std::string>{"(Initial-Fact)", "(a 5 )", "(need-x (val 5))",
                                               "(x (val 5))"}));
  EXPECT_EQ(Console, "r 5\r\n");
  // Once answered, the goal rule is blocked by its generated negation.
  EXPECT_EQ(Engine->ActivationCount(), 0);
  EXPECT_TRUE(FactsOf("need-need-x").empty());
  EXPECT_FALSE(Engine->FactTemplates().Find("need-need-x"));
}

TEST_F(BackwardChainingTest, AnExistingOrLaterFactMeansNoGoal) {
  Parse(Chain);
  Parse("(assert (x (val 5))) (assert (a 5))");
  EXPECT_TRUE(FactsOf("need-x").empty());
  EXPECT_EQ(Engine->ActivationCount(), 1);
  // A fact that arrives after the goal completes the waiting rule without a second goal.
  Parse("(assert (a 6))");
  EXPECT_EQ(FactsOf("need-x"), (std::vector<std::string>{"(need-x (val 6))"}));
  Engine->Retract(Engine->FactList().back());  // the goal goes: only r can fire
  Parse("(assert (x (val 6)))");
  EXPECT_TRUE(FactsOf("need-x").empty());
  TakeConsole();
  EXPECT_EQ(Engine->Run(), 2);
  EXPECT_EQ(TakeConsole(), "r 6\r\nr 5\r\n");
}

TEST_F(BackwardChainingTest, AnOnlyPatternAsksAfterResetAndPrintsAsWritten) {
  Parse(
      "(deftemplate x (slot val))"
      "(do-backward-chaining x)"
      "(defrule only (x (val ?v)) => (printout t \"only \" ?v crlf))"
      "(defrule s (need-x (val ?n)) => (assert (x (val 1))))");
  TRule* Only = Engine->Rules().Find("only");
  TRule* S = Engine->Rules().Find("s");
  // The engine puts (Initial-Fact) before the pattern and a negation after the goal pattern; the
  // printed rules show what was written.
  ASSERT_EQ(Only->Patterns().Count(), 2);
  EXPECT_EQ(Only->Patterns()[0]->Name(), SInitialFactPattern);
  ASSERT_EQ(S->Patterns().Count(), 2);
  EXPECT_EQ(S->Patterns()[1]->NegatedCount(), 1);
  EXPECT_EQ(
      Only->GetToString(),
      "(defrule only\r\n    (x (val ?v) )\r\n    =>\r\n    (printout t \"only \" ?v crlf)\r\n)");
  EXPECT_EQ(S->GetToString().find("not"), std::string::npos) << S->GetToString();
  EXPECT_EQ(S->GetToString().find("Initial-Fact"), std::string::npos) << S->GetToString();

  Engine->Reset();
  EXPECT_EQ(Facts(), (std::vector<std::string>{"(Initial-Fact)", "(need-x)"}));
  TakeConsole();
  Engine->Run();
  EXPECT_EQ(TakeConsole(), "only 1\r\n");
}

TEST_F(BackwardChainingTest, GoalRulesAndExplicitPatternsAskNothing) {
  Parse(
      "(deftemplate x (slot val))"
      "(do-backward-chaining x)"
      "(defrule quiet (a ?v) (explicit (x (val ?v))) => )"
      // A goal rule that waits for a second goal: goals are never asked for goals.
      "(defrule pair (need-x (val ?n)) (need-x (val ?m&~?n)) => )");
  Parse("(assert (a 5)) (assert (need-x (val 1)))");
  EXPECT_EQ(FactsOf("need-x"), (std::vector<std::string>{"(need-x (val 1))"}));
  EXPECT_FALSE(Engine->FactTemplates().Find("need-need-x"));
  // Not even when the goal template itself is marked: a goal pattern never asks.
  Parse("(do-backward-chaining need-x) (defrule wants (b ?v) (need-x (val ?v)) => )");
  ASSERT_TRUE(Engine->FactTemplates().Find("need-need-x"));
  Parse("(assert (b 7))");
  EXPECT_TRUE(FactsOf("need-need-x").empty());
}

// A negated element wants the fact absent: it asks for nothing, neither while no fact blocks it
// nor when one does. (Asking while blocked would raise goals for facts that exist, and a goal rule
// blocked that way would ask for its own goal again and again while duplicates are allowed.)
TEST_F(BackwardChainingTest, NegatedPatternsAskForNothing) {
  Parse(
      "(deftemplate x (slot val))"
      "(do-backward-chaining x)"
      "(defrule absent (a ?v) (not (x (val ?v))) => )"
      "(defrule none (need-x (val ?n)) (not (x (val ?m))) => )"
      "(set-fact-duplication FALSE)");
  Parse("(assert (a 4)) (assert (x (val 5))) (assert (a 5)) (assert (need-x (val 1)))");
  EXPECT_EQ(FactsOf("need-x"), (std::vector<std::string>{"(need-x (val 1))"}));
}

TEST_F(BackwardChainingTest, TwoPartialMatchesNeedingOneGoalAssertItOnce) {
  Parse(
      "(deftemplate x (slot val))"
      "(do-backward-chaining x)"
      "(defrule r (a ?v ?) (x (val ?v)) => )");
  Parse("(assert (a 5 1)) (assert (a 5 2))");
  EXPECT_EQ(FactsOf("need-x"), (std::vector<std::string>{"(need-x (val 5))"}));
}

// What the goal holds, slot by slot: constants, values the rule knows already, and nil for what
// it does not know yet. Fields of a multislot keep their positions.
TEST_F(BackwardChainingTest, GoalsAreBuiltFromConstantsAndEarlierBindings) {
  struct Case {
    const char* Patterns;
    const char* Fact;
    const char* Goal;
  };
  const Case Cases[] = {
      // (Slots holding their default, nil and the empty list here, are not printed.)
      {"(a ?v) (x (val red))", "(a 5)", "(need-x (val red))"},
      {"(a ?v) (x (val ?v))", "(a 5)", "(need-x (val 5))"},
      {"(a ?v) (x (val ~red))", "(a 5)", "(need-x)"},
      {"(a ?v) (x (val ?w))", "(a 5)", "(need-x)"},
      // The first test that gives a value.
      {"(a ?v) (x (val ?w&red))", "(a 5)", "(need-x (val red))"},
      // One field of the earlier fact, not its whole list.
      {"(a ?v ?w) (x (val ?v))", "(a 5 6)", "(need-x (val 5))"},
      {"(a ?v ?w) (x (val ?w))", "(a 5 6)", "(need-x (val 6))"},
      // Each field from its own test; unknown fields stay nil in their place.
      {"(a ?v) (x (vals ?v ?w))", "(a 5)", "(need-x (vals 5 nil ))"},
      {"(a ?v) (x (vals ?w ?v))", "(a 5)", "(need-x (vals nil 5 ))"},
      {"(a ?v) (x (vals red ?v blue))", "(a 5)", "(need-x (vals red 5 blue ))"},
      {"(a ?v ?w) (x (vals ?w ?v) (val ?v))", "(a 5 6)", "(need-x (val 5) (vals 6 5 ))"},
      // A multifield variable gives its segment.
      {"(a $?v) (x (vals $?v))", "(a 1 2 3)", "(need-x (vals 1 2 3 ))"},
      {"(a ?h $?t) (x (vals 0 $?t ?h))", "(a 1 2 3)", "(need-x (vals 0 2 3 1 ))"},
      {"(a $?v) (x (vals $?v))", "(a)", "(need-x)"},
  };
  for (const Case& C : Cases) {
    Engine->Clear();
    Parse(
        "(deftemplate x (slot val) (multislot vals))"
        "(do-backward-chaining x)");
    Parse(std::string("(defrule r ") + C.Patterns + " => )");
    Parse(std::string("(assert ") + C.Fact + ")");
    EXPECT_EQ(FactsOf("need-x"), (std::vector<std::string>{C.Goal})) << C.Patterns;
  }
}

// A goal asked for twice on a template with fuzzy slots is combined with the first (fuzzy facts
// are never refused as duplicates), which needs fuzzy values in every fuzzy slot.
TEST_F(BackwardChainingTest, GoalsOnFuzzyTemplatesHoldFuzzyValues) {
  Parse(
      "(deftype temperature extends (type FUZZY) (range 0 40)"
      "  (values (term cold ((0 1) (10 1) (15 0))) (term warm ((15 0) (20 1) (25 0)))))"
      "(deftemplate x (slot name) (slot temp (type temperature)))"
      "(do-backward-chaining x)"
      "(defrule any (a ?v ?) (x (name ?v)) => )"
      "(defrule cold (c ?) (x (name c) (temp cold)) => )");
  Parse("(assert (a 5 1)) (assert (a 5 2)) (assert (c 1)) (assert (c 2))");
  std::vector<IFact> Goals;
  for (const IFact& F : Engine->FactList())
    if (F->Template()->TemplateName() == "need-x") Goals.push_back(F);
  ASSERT_EQ(Goals.size(), 2u);
  for (const IFact& G : Goals) ASSERT_EQ(G->GetValue("temp")->DType(), dtFuzzy) << G->ToString();
  TIFuzzySet* Unknown = Goals[0]->GetValue("temp")->FuzzyPtr();
  TIFuzzySet* Cold = Goals[1]->GetValue("temp")->FuzzyPtr();
  EXPECT_EQ(Goals[0]->GetValue("name")->ToString(), "5");
  EXPECT_NEAR(Unknown->DegreeOfMembership(5), 0.0, 1e-6);
  EXPECT_NEAR(Cold->DegreeOfMembership(5), 1.0, 1e-6);
  EXPECT_NEAR(Cold->DegreeOfMembership(20), 0.0, 1e-6);
}

TEST_F(BackwardChainingTest, DefaultsOfTheGoalTemplateFillWhatThePatternLeavesOpen) {
  Parse(
      "(deftemplate x (slot val) (slot size (default 3)) (multislot vals (default 7 8 9)))"
      "(do-backward-chaining x)"
      "(defrule r (a ?v) (x (val ?v) (vals ?v)) => )"
      "(defrule q (b ?v) (x (size ?v)) => )");
  Parse("(assert (a 5)) (assert (b 4))");
  // An untested single-value slot holds nil (nothing is asked of it); an untested multislot keeps
  // its default fields, and a tested one has its tested fields replaced.
  EXPECT_EQ(FactsOf("need-x"),
            (std::vector<std::string>{"(need-x (size nil) (val 5) (vals 5 8 9 ))",
                                      "(need-x (size 4) (vals 7 8 9 ))"}));
  // The template's default is not changed by the goals made from it.
  EXPECT_EQ(Engine->FactTemplates().Find("need-x")->GetToString().find("(default 5"),
            std::string::npos);
}

TEST_F(BackwardChainingTest, FunctionCallsInBackchainedPatternsAreRefused) {
  Parse(
      "(deftemplate x (slot val))"
      "(do-backward-chaining x)");
  for (const char* Rule :
       {"(defrule f (a ?v) (x (val ?w&:(> ?w ?v))) => )",
        "(defrule f (a ?v) (x (val =(+ ?v 1))) => )", "(defrule f (x (val ?w&:(> ?w 1))) => )"}) {
    EXPECT_EQ(ParseError(Rule), "Cannot use Function calls in backchained patterns: x") << Rule;
    EXPECT_FALSE(Engine->Rules().Find("f")) << Rule;
  }
  // The same constraints on a template that does not chain backwards are fine.
  Parse("(deftemplate y (slot val)) (defrule f (a ?v) (y (val ?w&:(> ?w ?v))) => )");
  EXPECT_TRUE(Engine->Rules().Find("f"));
}

TEST_F(BackwardChainingTest, OnlyBackwardChainingPatternsAreGivenToAJoin) {
  Parse("(deftemplate y (slot val)) (defrule r (a ?v) (y (val ?v)) => )");
  TRule* R = Engine->Rules().Find("r");
  TJoinNode* Join = nullptr;
  for (TReteNode* N : *Engine->Network().GetRuleNodesList(R))
    if (auto* J = dynamic_cast<TJoinNode*>(N)) Join = J;
  ASSERT_TRUE(Join);
  EXPECT_EQ(Join->Pattern(), nullptr);
  EXPECT_EQ(MessageOf([&] { Join->SetPattern(R->Patterns()[1], R); }),
            "Invalid backward chaining pattern added to the node");
  EXPECT_EQ(Join->Pattern(), nullptr);
}

// Rules that share the asking join: the join goes on asking for whichever of them remains.
TEST_F(BackwardChainingTest, ASharedJoinAsksWhileAnyOfItsRulesRemains) {
  Parse(Chain);
  Parse("(defrule r2 (a ?v) (x (val ?v)) => (printout t \"r2 \" ?v crlf))");
  // r is replaced (its patterns and the rule object go); r2 keeps the shared join.
  Parse("(defrule r (b) => )");
  Parse("(assert (a 5))");
  EXPECT_EQ(FactsOf("need-x"), (std::vector<std::string>{"(need-x (val 5))"}));
  TakeConsole();
  Engine->Run();
  EXPECT_EQ(TakeConsole(), "r2 5\r\n");
  // A recompiled rule shares the join again and asks as before.
  Parse("(defrule r (a ?v) (x (val ?v)) => )");
  Engine->Rules().Find("r2")->SetSalienceInteger(5);
  Engine->Rules().Remove("r2");
  Parse("(assert (a 6))");
  EXPECT_EQ(FactsOf("need-x"), (std::vector<std::string>{"(need-x (val 5))", "(need-x (val 6))"}));
}

TEST_F(BackwardChainingTest, ARuleDefinedAfterItsFactsAsksAtOnce) {
  Parse(
      "(deftemplate x (slot val))"
      "(do-backward-chaining x)"
      "(assert (a 5))"
      "(defrule r (a ?v) (x (val ?v)) => )");
  EXPECT_EQ(FactsOf("need-x"), (std::vector<std::string>{"(need-x (val 5))"}));
}

TEST_F(BackwardChainingTest, AGoalTemplateWithoutThePatternsSlotsFails) {
  // Marked through the API: no goal template, so the implied one has no slot val.
  Parse("(deftemplate x (slot val))");
  Engine->FactTemplates().Find("x")->SetBackwardChaining(true);
  Parse("(defrule r (a ?v) (x (val ?v)) => )");
  EXPECT_EQ(ParseError("(assert (a 5))"), "No such slot name: \"val\"");
}

}  // namespace
}  // namespace norvale
