// The comparisons of the standard package: by type and value (eq, neq, member), by value (eq*)
// and numeric (=, <>, >, >=, <, <=); which arguments they compare and how far they evaluate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/packages/StandardPackage.h"
#include "language/LanguageFixture.h"

namespace norvale {
namespace {

constexpr int Any = TIEUserFunction::NoArgumentLimit;

class ComparisonFunctionsTest : public test::EngineFixture {};

TEST_F(ComparisonFunctionsTest, Results) {
  struct {
    const char* Call;
    const char* Result;
  } Cases[] = {
      // eq compares type and value, eq* value only.
      {"(eq 1 1.0)", "FALSE"},
      {"(eq* 1 1.0)", "TRUE"},
      {"(eq a \"a\")", "FALSE"},
      {"(eq* a \"a\")", "TRUE"},
      {"(eq a a a)", "TRUE"},
      {"(eq a a b)", "FALSE"},
      {"(eq x)", "TRUE"},
      {"(eq* x)", "TRUE"},
      {"(eq (create$ a b) (create$ a b))", "TRUE"},
      {"(eq (create$ a b) (create$ b a))", "FALSE"},
      {"(neq a b c)", "TRUE"},
      {"(neq a b a)", "FALSE"},
      {"(neq 1 1.0)", "TRUE"},
      {"(neq x)", "TRUE"},
      // = and <> compare every argument with the first, as numbers.
      {"(= 1 1.0)", "TRUE"},
      {"(= 1 1.0 \"1\" 1)", "TRUE"},
      {"(= 1 1 2)", "FALSE"},
      {"(= 0 nil)", "TRUE"},
      {"(= 1)", "TRUE"},
      {"(<> 1 2 3)", "TRUE"},
      {"(<> 1 2 1)", "FALSE"},
      {"(<> 1 2 2)", "TRUE"},
      {"(<> 1 1.0)", "FALSE"},
      {"(<> 1)", "TRUE"},
      // The orderings compare neighbours.
      {"(> 3 2 1)", "TRUE"},
      {"(> 3 1 2)", "FALSE"},
      {"(> 2 2)", "FALSE"},
      {"(> 2.5 2)", "TRUE"},
      {"(>= 2 2 1)", "TRUE"},
      {"(>= 3 1 2)", "FALSE"},
      {"(< 1 3 2)", "FALSE"},
      {"(< 1 2 3)", "TRUE"},
      {"(< -1 \"0\" 0.5)", "TRUE"},
      {"(<= 1 1 2)", "TRUE"},
      {"(<= 1 3 2)", "FALSE"},
      {"(<= 2 1)", "FALSE"},
      // member counts among the arguments after the first, from 0.
      {"(member b a b c)", "1"},
      {"(member a a)", "0"},
      {"(member z a b)", "FALSE"},
      {"(member c a c c)", "1"},
      {"(member 1 1.0 \"1\" 1)", "2"},
      {"(member (create$ a) a (create$ a))", "1"},
  };
  for (const auto& C : Cases) {
    std::string Got;
    try {
      Got = Eval(C.Call);
    } catch (const Exception& E) {
      Got = "raised " + E.Message();
    }
    EXPECT_EQ(Got, C.Result) << C.Call;
  }
}

TEST_F(ComparisonFunctionsTest, Failures) {
  struct {
    const char* Call;
    const char* Message;
  } Cases[] = {
      {"(> 1)", "Too few arguments for >"},
      {"(>= 1)", "Too few arguments for >="},
      {"(< 1)", "Too few arguments for <"},
      {"(<= 1)", "Too few arguments for <="},
      {"(member a)", "Too few arguments for member"},
      {"(=)", "Too few arguments for ="},
      {"(<>)", "Too few arguments for <>"},
      {"(eq)", "Too few arguments for eq"},
      {"(neq)", "Too few arguments for neq"},
      {"(< 1 a)", "Not a numeric type.  Value (a) is a dtAtom type"},
      {"(= x 1)", "Not a numeric type.  Value (x) is a dtAtom type"},
      {"(> 2 (create$ 1))", "Not a numeric type.  Value (1 ) is a dtList type"},
  };
  for (const auto& C : Cases) EXPECT_EQ(EvalError(C.Call), C.Message) << C.Call;
}

// Each comparison stops at the first argument that decides: what follows is neither evaluated
// nor read as a number.
TEST_F(ComparisonFunctionsTest, EvaluationStopsAtTheFirstDecidingArgument) {
  struct {
    const char* Call;
    const char* Result;
    const char* Stored;
  } Cases[] = {
      {"(eq a b (store k x))", "FALSE", "nil"},  {"(eq a a (store k a))", "TRUE", "a"},
      {"(eq* 1 2 (store k x))", "FALSE", "nil"}, {"(neq a a (store k x))", "FALSE", "nil"},
      {"(member a a (store k x))", "0", "nil"},  {"(= 1 2 (store k x))", "FALSE", "nil"},
      {"(<> 1 1 (store k x))", "FALSE", "nil"},  {"(> 3 1 2 (store k x))", "FALSE", "nil"},
      {"(> 3 2 (store k 1))", "TRUE", "1"},      {"(< 2 1 not-a-number)", "FALSE", "nil"},
      {"(>= 1 2 not-a-number)", "FALSE", "nil"}, {"(<= 2 1 not-a-number)", "FALSE", "nil"},
  };
  for (const auto& C : Cases) {
    Eval("(clear-storage)");
    EXPECT_EQ(Eval(C.Call), C.Result) << C.Call;
    IIEValue Stored = Engine->ParseNExecuteFunCall("(fetch k)");
    EXPECT_EQ(Stored->Equals(FCNil) ? "nil" : Stored->GetToString(), C.Stored) << C.Call;
  }
}

// The comparisons work where rules use them: in tests of the left-hand side.
TEST_F(ComparisonFunctionsTest, InRuleTests) {
  Engine->Parse(
      "(deftemplate reading (slot v))"
      "(defrule in-range (reading (v ?v)) (test (<= 10 ?v 20)) (test (<> ?v 15)) =>"
      "  (store last ?v))"
      "(assert (reading (v 5)))"
      "(assert (reading (v 15)))"
      "(assert (reading (v 12.5)))"
      "(assert (reading (v 25)))",
      true);
  EXPECT_EQ(Eval("(run)"), "1");
  EXPECT_EQ(Eval("(fetch last)"), "12.5000");
}

// The comparisons and the pairs of numbers the join tests below try.
const char* const JoinOps[] = {"=", "<>", ">", ">=", "<", "<="};
const char* const JoinPairs[][2] = {{"1", "2"},   {"2", "1"},     {"2", "2"},   {"2", "2.0"},
                                    {"2.5", "2"}, {"-3", "-3.5"}, {"1e10", "7"}};

// Pattern tests decide plain numbers without calling the function once the call has run: each
// comparison of a join must agree with the call itself, integers and floats mixed, and anything
// else still goes through the call with its error. A first fact (b warm 0) runs each test once.
TEST_F(ComparisonFunctionsTest, JoinTestsAgreeWithTheCalls) {
  const auto& Ops = JoinOps;
  const auto& Pairs = JoinPairs;
  auto Load = [&](const std::string& Op, const std::string& X) {
    Eval("(clear)");
    Eval("(clear-storage)");
    Engine->Parse("(defrule r (a ?x) (b ?tag ?y&:(" + Op + " ?y ?x)) =>" +
                      "  (if (eq ?tag real) then (store hit TRUE)))" + "(assert (a " + X +
                      "))(assert (b warm 0))",
                  true);
  };
  for (const char* Op : Ops)
    for (const auto& P : Pairs) {
      SCOPED_TRACE(std::string(Op) + " " + P[0] + " " + P[1]);
      Load(Op, P[1]);
      Eval(std::string("(assert (b real ") + P[0] + "))");
      Eval("(run)");
      const std::string Expected = Eval(std::string("(") + Op + " " + P[0] + " " + P[1] + ")");
      IIEValue Hit = Engine->ParseNExecuteFunCall("(fetch hit)");
      EXPECT_EQ(Hit->Equals(FCTrue) ? "TRUE" : "FALSE", Expected);
    }
  Load(">", "1");
  EXPECT_EQ(EvalError("(assert (b real \"two\"))"),
            "Not a numeric type.  Value (\"two\") is a dtString type");
}

// The same when the partial match comes last: (b real ...) is asserted first, and the partial
// match of (a ...) is tested against the facts in the join's memory, where what the partial match
// gives is read once for all of them. A first pair, (b warm 0) and a fact (a 0) that is retracted
// again, runs each test once.
TEST_F(ComparisonFunctionsTest, JoinTestsAgreeWithTheCallsWhenThePartialMatchComesLast) {
  auto Load = [&](const std::string& Op) {
    Eval("(clear)");
    Eval("(clear-storage)");
    Engine->Parse("(defrule r (a ?x) (b ?tag ?y&:(" + Op + " ?y ?x)) =>" +
                      "  (if (eq ?tag real) then (store hit TRUE)))" +
                      "(assert (b warm 0))(retract (assert (a 0)))",
                  true);
  };
  for (const char* Op : JoinOps)
    for (const auto& P : JoinPairs) {
      SCOPED_TRACE(std::string(Op) + " " + P[0] + " " + P[1]);
      Load(Op);
      Eval(std::string("(assert (b real ") + P[0] + "))");
      Eval(std::string("(assert (a ") + P[1] + "))");
      Eval("(run)");
      const std::string Expected = Eval(std::string("(") + Op + " " + P[0] + " " + P[1] + ")");
      IIEValue Hit = Engine->ParseNExecuteFunCall("(fetch hit)");
      EXPECT_EQ(Hit->Equals(FCTrue) ? "TRUE" : "FALSE", Expected);
    }
  Load(">");
  Eval("(assert (b real \"two\"))");
  EXPECT_EQ(EvalError("(assert (a 1))"), "Not a numeric type.  Value (\"two\") is a dtString type");
}

// The same with facts of templates, where the fact's operand is a whole slot, in both orders of the
// operands.
TEST_F(ComparisonFunctionsTest, JoinTestsOnWholeSlotsAgreeWithTheCallsInEitherOrder) {
  for (bool SlotFirst : {true, false})
    for (const char* Op : JoinOps)
      for (const auto& P : JoinPairs) {
        SCOPED_TRACE(std::string(SlotFirst ? "slot first " : "slot second ") + Op + " " + P[0] +
                     " " + P[1]);
        Eval("(clear)");
        Eval("(clear-storage)");
        Engine->Parse(std::string("(deftemplate a (slot x))(deftemplate b (slot tag) (slot y))") +
                          "(defrule r (a (x ?x)) (b (tag ?tag) (y ?y&:(" + Op +
                          (SlotFirst ? " ?y ?x" : " ?x ?y") + "))) =>" +
                          "  (if (eq ?tag real) then (store hit TRUE)))" +
                          "(assert (b (tag warm) (y 0)))(retract (assert (a (x 0))))",
                      true);
        Eval(std::string("(assert (b (tag real) (y ") + P[0] + ")))");
        Eval(std::string("(assert (a (x ") + P[1] + ")))");
        Eval("(run)");
        const std::string Expected = Eval(std::string("(") + Op + " " + (SlotFirst ? P[0] : P[1]) +
                                          " " + (SlotFirst ? P[1] : P[0]) + ")");
        IIEValue Hit = Engine->ParseNExecuteFunCall("(fetch hit)");
        EXPECT_EQ(Hit->Equals(FCTrue) ? "TRUE" : "FALSE", Expected);
      }
}

// A negated element counts the facts whose slot passes the comparison, with the plain and the
// inverted (~:) constraint and the slot on either side: the partial match is free exactly when
// the call says the fact does not block it, and leaving that fact frees it in every case.
TEST_F(ComparisonFunctionsTest, NegatedJoinsCountTheFactsTheCallsWouldBlockWith) {
  for (bool Inverted : {false, true})
    for (bool SlotFirst : {true, false})
      for (const char* Op : JoinOps)
        for (const auto& P : JoinPairs) {
          SCOPED_TRACE(std::string(Inverted ? "~:" : ":") +
                       (SlotFirst ? " slot first " : " slot second ") + Op + " " + P[0] + " " +
                       P[1]);
          Eval("(clear)");
          Eval("(clear-storage)");
          Engine->Parse(std::string("(deftemplate a (slot x))(deftemplate b (slot y))") +
                            "(defrule r (a (x ?x)) (not (b (y ?y&" + (Inverted ? "~:(" : ":(") +
                            Op + (SlotFirst ? " ?y ?x" : " ?x ?y") + ")))) => (store hit TRUE))",
                        true);
          auto Retract = [&](const std::string& Fact) {  // "<Fact-N>"
            Eval("(retract " + Fact.substr(6, Fact.size() - 7) + ")");
          };
          // The first partial match runs the call once, so later ones go without it.
          const std::string Warm = Eval("(assert (b (y 0)))");
          Eval("(retract (assert (a (x 0))))");
          Retract(Warm);
          const std::string Blocker = Eval(std::string("(assert (b (y ") + P[0] + ")))");
          Eval(std::string("(assert (a (x ") + P[1] + ")))");
          Eval("(run)");
          const bool Holds = Eval(std::string("(") + Op + " " + (SlotFirst ? P[0] : P[1]) + " " +
                                  (SlotFirst ? P[1] : P[0]) + ")") == "TRUE";
          auto Hit = [&] { return Engine->ParseNExecuteFunCall("(fetch hit)")->Equals(FCTrue); };
          EXPECT_EQ(Hit(), Holds == Inverted);
          Retract(Blocker);
          Eval("(run)");
          EXPECT_TRUE(Hit());
        }
}

// Many partial matches meet the same blocking facts one after the other, while blockers come and
// go in between: every partial match is free exactly when no fact holds a greater integer (or a
// greater number of another kind).
TEST_F(ComparisonFunctionsTest, NegatedJoinsCountTheBlockersAsTheyComeAndGo) {
  Engine->Parse(
      "(deftemplate a (slot x))(deftemplate b (slot y))"
      "(defrule r (a (x ?x)) (not (b (y ?y&:(> ?y ?x)))) =>)",
      true);
  std::vector<std::string> Blockers;
  for (const char* Y : {"3", "7", "5.5", "1", "7"})  // the second 7 is the same fact again
    Blockers.push_back(Eval(std::string("(assert (b (y ") + Y + ")))"));
  for (int X = 0; X <= 9; ++X) Eval("(assert (a (x " + std::to_string(X) + ")))");
  EXPECT_EQ(Engine->ActivationCount(), 3);  // x = 7 .. 9
  auto Retract = [&](const std::string& Fact) {
    Eval("(retract " + Fact.substr(6, Fact.size() - 7) + ")");
  };
  Retract(Blockers[1]);                     // 7 goes: now 5.5 is the greatest
  EXPECT_EQ(Engine->ActivationCount(), 4);  // x = 6 .. 9
  Eval("(assert (b (y 8)))");
  for (int X = 10; X <= 12; ++X) Eval("(assert (a (x " + std::to_string(X) + ")))");
  EXPECT_EQ(Engine->ActivationCount(), 5);  // x = 8 .. 12
  Retract(Blockers[2]);
  Eval("(assert (a (x 6)))");  // the same fact: nothing new
  EXPECT_EQ(Engine->ActivationCount(), 5);
}

// A comparison a host derives from a built-in one is called for every pair a join tests: only the
// built-in classes themselves answer without a call.
class TCountedGt : public TGtFunction {
 public:
  int Calls = 0;
  void AfterConstruction() override {
    TGtFunction::AfterConstruction();
    SetFunctionName("counted>");
  }

 protected:
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override {
    ++Calls;
    TGtFunction::Call(FunCall, Context, Result);
  }
};

TEST_F(ComparisonFunctionsTest, DerivedComparisonsAreCalledForEveryPair) {
  auto Counted = NewRef<TCountedGt>();
  Engine->AddUserFunction(Counted);
  Engine->Parse("(defrule r (a ?x) (b ?y&:(counted> ?y ?x)) =>)", true);
  Eval("(assert (a 4))");
  for (int I = 0; I < 10; ++I) Eval("(assert (b " + std::to_string(I) + "))");
  EXPECT_EQ(Counted->Calls, 10);
  EXPECT_EQ(Engine->ActivationCount(), 5);
}

// The same when the partial match comes last and meets the facts in the join's memory.
TEST_F(ComparisonFunctionsTest, DerivedComparisonsAreCalledForEveryFactAPartialMatchMeets) {
  auto Counted = NewRef<TCountedGt>();
  Engine->AddUserFunction(Counted);
  Engine->Parse("(defrule r (a ?x) (b ?y&:(counted> ?y ?x)) =>)", true);
  for (int I = 0; I < 10; ++I) Eval("(assert (b " + std::to_string(I) + "))");
  Eval("(assert (a 4))");
  EXPECT_EQ(Counted->Calls, 10);
  EXPECT_EQ(Engine->ActivationCount(), 5);
}

TEST_F(ComparisonFunctionsTest, Metadata) {
  const char* Numbers = " <numeric-expression> <numeric-expression>+";
  struct {
    const char* Name;
    const char* Synopsis;
    int Min;
    int Max;
  } Cases[] = {
      {"eq", " <expression> <expression>+", 1, Any},
      {"eq*", " <expression> <expression>+", 1, Any},
      {"neq", " <expression> <expression>*", 1, Any},
      {"=", Numbers, 1, Any},
      {"<>", " <numeric-expression> <numeric-expression>*", 1, Any},
      {">", Numbers, 2, Any},
      {">=", Numbers, 2, Any},
      {"<", Numbers, 2, Any},
      {"<=", Numbers, 2, Any},
      {"member", " <to-find-expression> <expression>+", 2, Any},
  };
  for (const auto& C : Cases) {
    IUserFunction F = Engine->GetUserFunction(C.Name);
    ASSERT_TRUE(F) << C.Name;
    EXPECT_EQ(F->ArgumentString(), C.Synopsis) << C.Name;
    EXPECT_EQ(F->MinArgumentCount(), C.Min) << C.Name;
    EXPECT_EQ(F->MaxArgumentCount(), C.Max) << C.Name;
  }
  EXPECT_EQ(Engine->GetUserFunction("<>")->Comment(),
            "Returns TRUE if the numeric first argument equals none of the following numeric "
            "arguments");
}

}  // namespace
}  // namespace norvale

namespace norvale {
namespace {

// A constraint with alternatives (?y&a|b) tests each fact with a disjunction of eq calls, which
// the pattern answers without calling the built-in functions: it must agree with the calls for
// every kind of value, with an alternative read from another slot of the same fact, and with
// alternatives that are not plain equalities.
TEST_F(ComparisonFunctionsTest, AlternativesInAPatternAgreeWithTheCalls) {
  struct TCase {
    const char* Constraint;
    const char* Disjunction;  // the same as a call, with ?y and ?x for the slots
  };
  const TCase Cases[] = {
      {"a|\"a\"|1|2.5", "(or (eq a ?y) (eq \"a\" ?y) (eq 1 ?y) (eq 2.5 ?y))"},
      {"?x|b", "(or (eq ?x ?y) (eq b ?y))"},
      {"~a|b", "(or (neq a ?y) (eq b ?y))"},
      {"c|b&~a", "(or (eq c ?y) (and (eq b ?y) (neq a ?y)))"},
  };
  const char* const Values[] = {"a", "\"a\"", "A", "1", "1.0", "2.5", "2", "b", "c", "nil"};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Constraint);
    Eval("(clear)");
    Engine->Parse(std::string("(deftemplate b (slot x) (slot y))") + "(defrule r (b (x ?x) (y ?y&" +
                      C.Constraint + ")) =>)",
                  true);
    int Expected = 0;
    for (const char* X : {"b", "1"})
      for (const char* V : Values) {
        Eval(std::string("(assert (b (x ") + X + ") (y " + V + ")))");
        Engine->ParseNExecuteFunCall(std::string("(bind ?x ") + X + ")");
        Engine->ParseNExecuteFunCall(std::string("(bind ?y ") + V + ")");
        if (Eval(C.Disjunction) == "TRUE") ++Expected;
      }
    EXPECT_EQ(Engine->ActivationCount(), Expected);
  }
}

// A host's own eq, even one derived from the built-in class, is called for every fact.
class TCountedEq : public TEqFunction {
 public:
  int Calls = 0;

 protected:
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override {
    ++Calls;
    TEqFunction::Call(FunCall, Context, Result);
  }
};

TEST_F(ComparisonFunctionsTest, AHostsOwnEqIsCalledForAlternatives) {
  auto Counted = NewRef<TCountedEq>();
  Engine->AddUserFunction(Counted);
  Engine->Parse("(deftemplate b (slot y))(defrule r (b (y ?y&a|b)) =>)", true);
  for (const char* V : {"a", "b", "c", "d"}) Eval(std::string("(assert (b (y ") + V + ")))");
  EXPECT_EQ(Counted->Calls, 7);  // a: 1, b: 2, c and d: 2 each
  EXPECT_EQ(Engine->ActivationCount(), 2);
}

}  // namespace
}  // namespace norvale
