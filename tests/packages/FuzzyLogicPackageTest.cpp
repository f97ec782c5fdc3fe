// The fuzzy-logic package: the settings, the shapes, defuzzification, inspection, the universe
// functions, unions and intersections, fuzzy assertion, create-fuzzy-value, the text plot, the
// function families and the catalogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/IEFuzzy.h"
#include "engine/packages/FuzzyLogicPackage.h"
#include "language/LanguageFixture.h"
#include "packages/PackageTestSupport.h"
#include "platform/TypeInfo.h"

namespace norvale {
namespace {

class FuzzyLogicPackageTest : public test::EngineFixture {
 protected:
  // A fuzzy type temp over 0 .. 100 C with the terms cold and hot (and, automatically, low,
  // medium and high), a template with a fuzzy slot, one with a fuzzy multislot, a plain one.
  void Define() {
    Engine->Parse(
        "(deftype temp extends (type FUZZY) (range 0 100) (units C)"
        "  (values (term cold ((0 1) (50 0))) (term hot ((50 0) (100 1)))))"
        "(deftemplate reading (slot room) (slot level (type temp)))"
        "(deftemplate readings (slot room) (multislot levels (type temp)))"
        "(deftemplate plain (slot a))",
        true);
    TakeConsole();
  }
  // The set of the fuzzy value Text evaluates to.
  IFuzzySet SetOf(const std::string& Text) {
    IIEValue V = Engine->ParseNExecuteFunCall(Text);
    return V->AsFuzzy();
  }
  // The result of Text printed, or the message of what it raises.
  std::string Outcome(const std::string& Text) {
    try {
      return Eval(Text);
    } catch (const Exception& E) {
      return E.Message();
    }
  }
  struct TCase {
    const char* Call;
    const char* Result;
  };
  void ExpectOutcomes(std::initializer_list<TCase> Cases) {
    for (const TCase& C : Cases) EXPECT_EQ(Outcome(C.Call), C.Result) << C.Call;
  }
};

// --- settings --------------------------------------------------------------------------------

TEST_F(FuzzyLogicPackageTest, SettingsAnswerThePreviousValueAndAreClamped) {
  Define();
  ExpectOutcomes({
      // The threshold is clamped to 0 .. 1; the setter answers the value before the change.
      {"(set-fuzzy-threshold 1.5)", "0.0100"},
      {"(get-fuzzy-threshold)", "1.0000"},
      {"(set-fuzzy-threshold -0.2)", "1.0000"},
      {"(get-fuzzy-threshold)", "0.0000"},
      {"(set-fuzzy-threshold 0.5)", "0.0000"},
      {"(set-activation-threshold 2)", "0.0000"},
      {"(get-activation-threshold)", "1.0000"},
      {"(set-activation-threshold 0.25)", "1.0000"},
      // Only the atom TRUE turns the automatic terms on.
      {"(set-fuzzy-auto-terms yes)", "TRUE"},
      {"(get-fuzzy-auto-terms)", "FALSE"},
      {"(set-fuzzy-auto-terms \"TRUE\")", "FALSE"},
      {"(get-fuzzy-auto-terms)", "FALSE"},
      {"(set-fuzzy-auto-terms TRUE)", "FALSE"},
      {"(get-fuzzy-auto-terms)", "TRUE"},
      {"(set-fuzzy-correlation product)", "minimum"},
      {"(get-fuzzy-correlation)", "product"},
      {"(set-fuzzy-inference bounded-sum)", "min-max"},
      {"(get-fuzzy-inference)", "bounded-sum"},
  });
  // The threshold reaches the variables of the defined types, the activation threshold the
  // network.
  EXPECT_DOUBLE_EQ(Engine->DefinedTypes().Find("temp")->FuzzyType()->Threshold(), 0.5);
  EXPECT_EQ(Engine->Network().MinActivationStrength(), 0.25f);
}

TEST_F(FuzzyLogicPackageTest, ARefusedSettingChangesNothing) {
  Eval("(set-fuzzy-correlation product)");
  Eval("(set-fuzzy-inference sum)");
  Eval("(set-fuzzy-threshold 0.3)");
  Eval("(set-activation-threshold 0.4)");
  ExpectOutcomes({
      {"(set-fuzzy-correlation foo)",
       "Invalid Fuzzy Correlation specified (foo), expected minimum, product"},
      {"(set-fuzzy-correlation 5)",
       "Invalid Fuzzy Correlation specified (5), expected minimum, product"},
      {"(set-fuzzy-inference maximum)",
       "Invalid Fuzzy Inference specified (maximum), expected minmax, sum, mean, product, "
       "boundedsum"},
      {"(set-fuzzy-threshold warm)", "Not a numeric type.  Value (warm) is a dtAtom type"},
      {"(set-activation-threshold \"x\")", "Not a numeric type.  Value (\"x\") is a dtString type"},
      {"(set-fuzzy-threshold)", "Too few arguments for set-fuzzy-threshold"},
      {"(get-fuzzy-threshold 1)", "Too many arguments for get-fuzzy-threshold"},
  });
  EXPECT_EQ(Engine->FuzzyCorrelationMethod(), fcmProduct);
  EXPECT_EQ(Engine->FuzzyInferenceMethod(), fimSum);
  EXPECT_FLOAT_EQ(Engine->FuzzyEqualsThreshold(), 0.3f);
  EXPECT_FLOAT_EQ(Engine->MinActivationStrength(), 0.4f);
}

// --- shapes ----------------------------------------------------------------------------------

TEST_F(FuzzyLogicPackageTest, ShapesAreNamedByTheirCallAndHaveNoVariable) {
  struct {
    const char* Call;
    int Count;
    double First, Middle, Last;  // x of the first, middle and last point
    double PeakX;                // where the membership is 1
  } Cases[] = {
      {"(s 10 20)", 7, 10, 15, 20, 20},  {"(z 10 20)", 7, 10, 15, 20, 10},
      {"(pi 50 10)", 7, 40, 50, 60, 50}, {"(pi 40 50 70)", 7, 40, 50, 70, 50},
      {"(tri 0 5 10)", 3, 0, 5, 10, 5},  {"(beta 10 20)", 7, -10, 10, 30, 10},
  };
  for (const auto& C : Cases) {
    IFuzzySet S = SetOf(C.Call);
    EXPECT_EQ(S->Name(), C.Call);
    EXPECT_EQ(S->Variable(), nullptr) << C.Call;
    ASSERT_EQ(S->Count(), C.Count) << C.Call;
    EXPECT_DOUBLE_EQ(S->X(0), C.First) << C.Call;
    EXPECT_DOUBLE_EQ(S->X(C.Count / 2), C.Middle) << C.Call;
    EXPECT_DOUBLE_EQ(S->X(C.Count - 1), C.Last) << C.Call;
    EXPECT_DOUBLE_EQ(S->DegreeOfMembership(C.PeakX), 1.0) << C.Call;
    // The value prints as the set's name, which reads back as the same shape.
    EXPECT_EQ(Eval(C.Call), C.Call);
  }
  // The middle of an S curve is where it crosses 0.5.
  EXPECT_DOUBLE_EQ(SetOf("(s 10 20)")->DegreeOfMembership(15), 0.5);
  EXPECT_DOUBLE_EQ(SetOf("(z 10 20)")->DegreeOfMembership(15), 0.5);
  // beta: the inflection defaults to (centre + range) / 2; a weight is taken when given.
  EXPECT_DOUBLE_EQ(SetOf("(beta 10 20)")->Inflection(), 15);
  EXPECT_DOUBLE_EQ(SetOf("(beta 10 20 5)")->Inflection(), 5);
  EXPECT_DOUBLE_EQ(SetOf("(beta 10 20 5 2)")->Weight(), 2);
  // Arguments are evaluated; the name is the call as written.
  EXPECT_EQ(SetOf("(tri (- 5 5) 5 (+ 5 5))")->Name(), "(tri (- 5 5) 5 (+ 5 5))");
  EXPECT_DOUBLE_EQ(SetOf("(tri (- 5 5) 5 (+ 5 5))")->X(2), 10);
  ExpectOutcomes({
      {"(tri a 5 10)", "Not a numeric type.  Value (a) is a dtAtom type"},
      {"(s 20 10)", "Fuzzy shape s needs ordered bounds: 20.0000, 15.0000, 10.0000"},
      {"(tri 0 5)", "Too few arguments for tri"},
      {"(pi 1 2 3 4)", "Too many arguments for pi"},
      {"(beta 1 2 3 4 5)", "Too many arguments for beta"},
  });
}

// Finite numbers whose curve lies beyond the doubles raise the math package's overflow, not a
// set of NaN points; a set reaching to the ends of the doubles still defuzzifies.
TEST_F(FuzzyLogicPackageTest, NumbersBeyondTheDoublesRaiseOverflow) {
  ExpectOutcomes({
      {"(s -1e308 1e308)", "Floating point overflow"},
      {"(z -1e308 1e308)", "Floating point overflow"},
      {"(pi 1e308 1e308)", "Floating point overflow"},
      {"(beta 1e308 1e308)", "Floating point overflow"},
      {"(plot-fuzzy-value t \"*\" -1e308 1e308 (tri -1e308 0 1e308))", "Floating point overflow"},
      {"(moment-defuzzify (tri -1e308 0 1e308))", "0.0000"},
      {"(maximum-defuzzify (tri -1e308 0 1e308))", "0.0000"},
  });
  EXPECT_NEAR(
      Engine->ParseNExecuteFunCall("(moment-defuzzify (tri 1e308 1.5e308 1.7e308))")->AsNumeric(),
      1.4e308, 1e294);
  EXPECT_DOUBLE_EQ(SetOf("(tri -1e308 0 1e308)")->DegreeOfMembership(-5e307), 0.5);
}

// --- defuzzification and inspection ----------------------------------------------------------

TEST_F(FuzzyLogicPackageTest, DefuzzificationAndInspection) {
  Define();
  Engine->Parse("(defglobal ?*t* = (tri 0 5 10))", true);
  ExpectOutcomes({
      {"(moment-defuzzify (tri 0 5 10))", "5.0000"},
      {"(moment-defuzzify (tri 0 0 30))", "10.0000"},
      {"(maximum-defuzzify (s 10 20))", "20.0000"},
      {"(get-compatibility-index (tri 0 5 10))", "1.0000"},
      // A set nobody defuzzified is undecidable; one with area is not, once defuzzified.
      {"(is-undecidable ?*t*)", "TRUE"},
      {"(moment-defuzzify ?*t*)", "5.0000"},
      {"(is-undecidable ?*t*)", "FALSE"},
      {"(get-fs (tri 0 5 10))", "((0.0000 0.0000) (5.0000 1.0000) (10.0000 0.0000) )"},
      {"(get-fs-length (s 10 20))", "7"},
      {"(get-fs-x (s 10 20) 3)", "15.0000"},
      {"(get-fs-y (s 10 20) 3)", "0.5000"},
      {"(get-fs-value (tri 0 5 10) 2.5)", "0.5000"},
      {"(get-fs-value (tri 0 5 10) 50)", "0.0000"},
      {"(moment-defuzzify 5.5)", "Not a fuzzy value type.  Value (5.5000) is a dtFloat type"},
      {"(get-fs-length hot)", "Not a fuzzy value type.  Value (hot) is a dtAtom type"},
      {"(get-fs)", "Too few arguments for get-fs"},
  });
  // The result of get-fs is a singletons value printed by the engine.
  IIEValue Points = Engine->ParseNExecuteFunCall("(get-fs (tri 0 5 10))");
  EXPECT_EQ(Points->DType(), dtSingletons);
}

// A fact or fact ID stands for its first fuzzy slot: a list gives its first element, a number
// the set the fuzzy expressions make of it.
TEST_F(FuzzyLogicPackageTest, FactsStandForTheirFirstFuzzySlot) {
  Define();
  ASSERT_EQ(Eval("(assert (reading (room a) (level hot)))"), "<Fact-1>");
  ASSERT_EQ(Eval("(assert (readings (room b) (levels cold hot)))"), "<Fact-2>");
  ASSERT_EQ(Eval("(assert (reading (room c) (level 20)))"), "<Fact-3>");
  ASSERT_EQ(Eval("(assert (plain (a 1)))"), "<Fact-4>");
  ExpectOutcomes({
      {"(get-fs 1)", "((50.0000 0.0000) (100.0000 1.0000) )"},
      {"(get-fs 2)", "((0.0000 1.0000) (50.0000 0.0000) )"},
      {"(get-fs-variable 1)", "temp"},
      {"(get-fs-variable 2)", "temp"},
      {"(maximum-defuzzify 3)", "20.0000"},
      {"(get-fs-length 1)", "2"},
      {"(get-fs 4)", "Fact is not a fuzzy fact"},
      {"(get-fs 99)", "No Such Fact with ID=99 exists"},
  });
  // A fact given as a fact value rather than its ID.
  Engine->Parse("(defrule look ?f <- (reading (room a)) => (printout t (get-fs-x ?f 1) crlf))",
                true);
  TakeConsole();
  Engine->Run();
  EXPECT_EQ(TakeConsole(), "100.0000\r\n");
}

// Reading a point past the end, or the set of an empty fuzzy list, is a defined error instead of
// a read outside the points.
TEST_F(FuzzyLogicPackageTest, PointsOutsideTheSetAreRefused) {
  Define();
  ASSERT_EQ(Eval("(assert (readings (room a) (levels)))"), "<Fact-1>");
  ExpectOutcomes({
      {"(get-fs-x (tri 0 5 10) 3)",
       "Point index 3 out of range for get-fs-x: the fuzzy set has 3 points"},
      {"(get-fs-y (tri 0 5 10) -1)",
       "Point index -1 out of range for get-fs-y: the fuzzy set has 3 points"},
      {"(get-fs-y (tri 0 5 10) 2147483647)",
       "Point index 2147483647 out of range for get-fs-y: the fuzzy set has 3 points"},
      {"(get-fs-x (tri 0 5 10) 2)", "10.0000"},
      {"(get-fs 1)", "Fuzzy slot levels of fact (readings (room a)) holds no fuzzy value"},
      {"(get-fs-x 1 0)", "Fuzzy slot levels of fact (readings (room a)) holds no fuzzy value"},
      {"(moment-defuzzify 1)",
       "Fuzzy slot levels of fact (readings (room a)) holds no fuzzy value"},
  });
}

// --- the universe of discourse -----------------------------------------------------------------

TEST_F(FuzzyLogicPackageTest, UniverseOfDiscourse) {
  Define();
  Engine->Parse("(deftype level extends (type INTEGER) (range 0 9))", true);
  ASSERT_EQ(Eval("(assert (reading (room a) (level hot)))"), "<Fact-1>");
  ExpectOutcomes({
      {"(get-u temp)", "\"0.0000 - 100.0000 C\""},
      {"(get-u \"temp\")", "\"0.0000 - 100.0000 C\""},
      {"(get-u-from temp)", "0.0000"},
      {"(get-u-to temp)", "100.0000"},
      {"(get-u-units temp)", "\"C\""},
      // A fact, a fact ID, or a fuzzy value of the type.
      {"(get-u 1)", "\"0.0000 - 100.0000 C\""},
      {"(get-u-to (create-fuzzy-value temp very hot))", "100.0000"},
      {"(get-u nosuch)", "type name unknown or invalid: nosuch"},
      {"(get-u level)", "Defined type level is not a fuzzy type"},
      {"(get-u 2.5)",
       "Invalid argument type for deffunction: \"dtFloat\".  Expected Atom, String, Fuzzy"},
      {"(get-u 7)", "No Such Fact with ID=7 exists"},
  });
}

// The shapes are made without a variable: asking for one is answered (nil) or refused, never
// read through a missing variable.
TEST_F(FuzzyLogicPackageTest, SetsWithoutAVariableHaveNoUniverse) {
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(get-fs-variable (s 10 20))").Get(), FCNil.Get());
  ExpectOutcomes({
      {"(get-u (s 10 20))", "Fuzzy value (s 10 20) has no fuzzy variable"},
      {"(get-u-from (tri 0 5 10))", "Fuzzy value (tri 0 5 10) has no fuzzy variable"},
      {"(get-u-to (z 1 2))", "Fuzzy value (z 1 2) has no fuzzy variable"},
      {"(get-u-units (pi 5 1))", "Fuzzy value (pi 5 1) has no fuzzy variable"},
  });
  // Stored in a fuzzy slot, the set takes the slot's variable.
  Define();
  ASSERT_EQ(Eval("(assert (reading (room a) (level (tri 0 5 10))))"), "<Fact-1>");
  EXPECT_EQ(Eval("(get-fs-variable 1)"), "temp");
  EXPECT_EQ(Eval("(get-u 1)"), "\"0.0000 - 100.0000 C\"");
}

// --- unions and intersections ------------------------------------------------------------------

TEST_F(FuzzyLogicPackageTest, UnionsAndIntersections) {
  Define();
  ASSERT_EQ(Eval("(assert (reading (room a) (level (tri 5 10 15))))"), "<Fact-1>");
  struct {
    const char* Call;
    double At5, At7_5, At10;  // membership of the result at 5, 7.5 and 10
  } Cases[] = {
      {"(fuzzy-union (tri 0 5 10) (tri 5 10 15))", 1, 0.5, 1},
      {"(fuzzy-intersection (tri 0 5 10) (tri 5 10 15))", 0, 0.5, 0},
      {"(fuzzy-union (tri 0 5 10) 1)", 1, 0.5, 1},
      {"(fuzzy-union-x product (tri 0 5 10) (tri 5 10 15))", 1, 0.75, 1},
      {"(fuzzy-intersection-x product (tri 0 5 10) (tri 5 10 15))", 0, 0.25, 0},
      {"(fuzzy-union-x mean (tri 0 5 10) (tri 5 10 15) (tri 0 5 10))", 0.75, 0.5, 0.25},
      {"(fuzzy-intersection-x \"bounded-sum\" (tri 0 5 10) (tri 5 10 15))", 0, 0, 0},
  };
  for (const auto& C : Cases) {
    IFuzzySet S = SetOf(C.Call);
    EXPECT_NEAR(S->DegreeOfMembership(5), C.At5, 1e-9) << C.Call;
    EXPECT_NEAR(S->DegreeOfMembership(7.5), C.At7_5, 1e-9) << C.Call;
    EXPECT_NEAR(S->DegreeOfMembership(10), C.At10, 1e-9) << C.Call;
  }
  ExpectOutcomes({
      {"(fuzzy-union-x foo (tri 0 5 10) (tri 5 10 15))",
       "Invalid Fuzzy operation specified (foo) for fuzzy-union-x, expected zadeh, mean, "
       "mean-sqr, mean-sqrt, product, bounded-sum, or sum"},
      {"(fuzzy-intersection-x 3 (tri 0 5 10) (tri 5 10 15))",
       "Invalid Fuzzy operation specified (3) for fuzzy-intersection-x, expected zadeh, mean, "
       "mean-sqr, mean-sqrt, product, bounded-sum, or sum"},
      {"(fuzzy-union (tri 0 5 10))", "Too few arguments for fuzzy-union"},
      {"(fuzzy-union-x zadeh (tri 0 5 10))", "Too few arguments for fuzzy-union-x"},
      {"(fuzzy-union (tri 0 5 10) cold)", "Not a fuzzy value type.  Value (cold) is a dtAtom type"},
  });
}

// --- fuzzy assertion ---------------------------------------------------------------------------

TEST_F(FuzzyLogicPackageTest, FuzzyAssertCombinesWithTheChosenMethod) {
  Define();
  ASSERT_EQ(Eval("(fuzzy-assert min-max (reading (room a) (level (tri 0 5 10))))"), "<Fact-1>");
  // sum adds the memberships of the equal fact already there; the old fact goes.
  ASSERT_EQ(Eval("(fuzzy-assert sum (reading (room a) (level (tri 0 5 10))))"), "<Fact-2>");
  EXPECT_EQ(Engine->FactCount(), 2);  // (Initial-Fact) and the combined fact
  EXPECT_NEAR(Engine->GetFactByID(2)->GetValue("level")->FuzzyPtr()->DegreeOfMembership(5), 2,
              1e-9);
  // The method is for the one call.
  EXPECT_EQ(Eval("(get-fuzzy-inference)"), "min-max");
  // Unconditionally, without a method: min-max and the intersection.
  ASSERT_EQ(Eval("(fuzzy-assert-unconditional (reading (room a) (level (tri 5 10 15))))"),
            "<Fact-3>");
  EXPECT_NEAR(Engine->GetFactByID(3)->GetValue("level")->FuzzyPtr()->DegreeOfMembership(7.5), 0.5,
              1e-9);
  EXPECT_NEAR(Engine->GetFactByID(3)->GetValue("level")->FuzzyPtr()->DegreeOfMembership(10), 0,
              1e-9);
  // With a method the unconditional form reads it as such.
  ASSERT_EQ(Eval("(fuzzy-assert-unconditional product (reading (room b) (level hot)))"),
            "<Fact-4>");
  // A fact that is not fuzzy is asserted normally: a duplicate gives FALSE.
  EXPECT_EQ(Eval("(fuzzy-assert mean (plain (a 1)) (plain (a 2)))"), "<Fact-6>");
  EXPECT_EQ(Eval("(fuzzy-assert mean (plain (a 1)))"), "FALSE");
  EXPECT_EQ(Eval("(fuzzy-assert-unconditional mean)"), "FALSE");
  ExpectOutcomes({
      {"(fuzzy-assert (plain (a 3)) (plain (a 4)))",
       "Invalid Fuzzy Inference specified ((plain (a 3))), expected minmax, sum, mean, product, "
       "boundedsum"},
      {"(fuzzy-assert foo (plain (a 3)))",
       "Invalid Fuzzy Inference specified (foo), expected minmax, sum, mean, product, "
       "boundedsum"},
      {"(fuzzy-assert-unconditional foo (plain (a 3)))",
       "Invalid Fuzzy Inference specified (foo), expected minmax, sum, mean, product, "
       "boundedsum"},
      {"(fuzzy-assert min-max)", "Too few arguments for fuzzy-assert"},
  });
  EXPECT_FALSE(Engine->FindEqualFact(*Engine->ParseFactText("(plain (a 3))")) >= 0);
}

// --- create-fuzzy-value ------------------------------------------------------------------------

TEST_F(FuzzyLogicPackageTest, CreateFuzzyValueEvaluatesAnExpressionForAVariable) {
  Define();
  IFuzzySet VeryHot = SetOf("(create-fuzzy-value temp very hot)");
  EXPECT_EQ(VeryHot->Name(), "very hot");
  EXPECT_NEAR(VeryHot->DegreeOfMembership(75), 0.25, 1e-3);
  // The variable of a fuzzy value serves as well; a number makes a singleton of the variable.
  IFuzzySet Twenty = SetOf("(create-fuzzy-value (create-fuzzy-value temp hot) 20)");
  EXPECT_EQ(Twenty->Variable(), Engine->DefinedTypes().Find("temp")->FuzzyType().Get());
  EXPECT_EQ(Eval("(create-fuzzy-value temp cold hot)"), "cold hot ");
  ExpectOutcomes({
      {"(create-fuzzy-value nosuch hot)", "type name unknown or invalid: nosuch"},
      {"(create-fuzzy-value temp lukewarm)", "Invalid item in fuzzy expression: lukewarm"},
      {"(create-fuzzy-value 5 hot)", "fuzzy variable is not defined"},
      {"(create-fuzzy-value temp)", "Too few arguments for create-fuzzy-value"},
  });
}

// --- plot-fuzzy-value --------------------------------------------------------------------------

// The plot of one set, line by line as printed (each line ends with CR LF): the set alone, and
// as the one term of a variable.
TEST_F(FuzzyLogicPackageTest, AOneTermPlotHasTheFixedLayout) {
  const std::string Grid =
      "\r\n"
      "1.00                         *                        \r\n"
      "0.95                        * *                       \r\n"
      "0.90                      **   **                     \r\n"
      "0.85                     *       *                    \r\n"
      "0.80                    *         *                   \r\n"
      "0.75                   *           *                  \r\n"
      "0.70                 **             **                \r\n"
      "0.65                *                 *               \r\n"
      "0.60               *                   *              \r\n"
      "0.55              *                     *             \r\n"
      "0.50            **                       **           \r\n"
      "0.45           *                           *          \r\n"
      "0.40          *                             *         \r\n"
      "0.35         *                               *        \r\n"
      "0.30       **                                 **      \r\n"
      "0.25      *                                     *     \r\n"
      "0.20     *                                       *    \r\n"
      "0.15    *                                         *   \r\n"
      "0.10  **                                           ** \r\n"
      "0.05 *                                               *\r\n"
      "0.00*                                                 \r\n"
      "    |----|----|----|----|----|----|----|----|----|----|\r\n"
      "   0.00      2.00      4.00      6.00      8.00     10.00\r\n"
      "\r\n";
  EXPECT_EQ(Eval("(plot-fuzzy-value t \"*\" 0 10 (tri 0 5 10))"), "TRUE");
  EXPECT_EQ(TakeConsole(), "Fuzzy Values: (tri 0 5 10)(*)\r\n" + Grid);

  Engine->SetFuzzyAutoTerms(false);
  Engine->Parse("(deftype dial extends (type FUZZY) (range 0 10) (values (term mid (tri 0 5 10))))",
                true);
  TakeConsole();
  EXPECT_EQ(Eval("(plot-fuzzy-value t \"*\" nil nil dial)"), "TRUE");
  EXPECT_EQ(TakeConsole(), "Fuzzy Variable: dial\r\nFuzzy Values: mid(*)\r\n" + Grid +
                               "Universe of Discourse: From 0.00 to 10.00\r\n");
}

TEST_F(FuzzyLogicPackageTest, PlotsOfAVariableAndOfSeveralValues) {
  Engine->Parse("(deftype pct extends (type FUZZY) (range 0 100) (units \"%\"))", true);
  TakeConsole();
  // Variable mode: every term, the last character for the terms after the given ones, the
  // universe as the limits when none are given (nil) and as the bounds of given ones.
  Eval("(plot-fuzzy-value t \"*+\" nil 500 pct)");
  std::string Out = TakeConsole();
  EXPECT_EQ(Out.substr(0, Out.find("\r\n\r\n")),
            "Fuzzy Variable: pct\r\nFuzzy Values: low(*) medium(+) high(+)");
  EXPECT_NE(Out.find("\r\n   0.00     20.00     40.00     60.00     80.00    100.00\r\n\r\n"
                     "Universe of Discourse: From 0.00 to 100.00\r\n"),
            std::string::npos);
  // Value mode with terms of one variable: the variable is shown, and the limits are kept
  // within its universe.
  Eval(
      "(plot-fuzzy-value t \"ab\" -10 50 (create-fuzzy-value pct low) "
      "(create-fuzzy-value pct high))");
  Out = TakeConsole();
  EXPECT_EQ(Out.substr(0, Out.find("\r\n\r\n")),
            "Fuzzy Variable: pct\r\nFuzzy Values: low(a) high(b)");
  EXPECT_NE(Out.find("\r\n   0.00     10.00     20.00     30.00     40.00     50.00\r\n"),
            std::string::npos);
  // At x = 0 (the first column) low is 1 and high is 0.
  EXPECT_NE(Out.find("\r\n1.00a"), std::string::npos);
  EXPECT_NE(Out.find("\r\n0.00b"), std::string::npos);
  ExpectOutcomes({
      {"(plot-fuzzy-value t \"*\" 5 5 (tri 0 5 10))",
       "Invalid low and high limits specified: 5.0000 to 5.0000"},
      {"(plot-fuzzy-value t \"*\" 7 3 pct)",
       "Invalid low and high limits specified: 7.0000 to 3.0000"},
      {"(plot-fuzzy-value t \"*\" nil nil (tri 0 5 10) (create-fuzzy-value pct low))",
       "Fuzzy variables are different, (tri 0 5 10) is a term from nil and low is a term from pct"},
      {"(plot-fuzzy-value t \"*\" nil nil nosuch)", "type name unknown or invalid: nosuch"},
      {"(plot-fuzzy-value t \"*\" 0 10)", "Too few arguments for plot-fuzzy-value"},
  });
}

// An empty plot-character string raises instead of taking a character that is not there; a term
// above 1 in variable mode is drawn in the top row, not past it.
TEST_F(FuzzyLogicPackageTest, PlotCharactersAndRowsStayInBounds) {
  Engine->SetFuzzyAutoTerms(false);
  Engine->Parse(
      "(deftype gain extends (type FUZZY) (range 0 10)"
      "  (values (term big ((0 0) (5 2) (10 2)))))",
      true);
  TakeConsole();
  ExpectOutcomes({
      {"(plot-fuzzy-value t \"\" 0 10 (tri 0 5 10))", SNoPlotCharacters},
      {"(plot-fuzzy-value t \"\" nil nil gain)", SNoPlotCharacters},
  });
  EXPECT_EQ(TakeConsole(), "");
  EXPECT_EQ(Eval("(plot-fuzzy-value t \"#\" nil nil gain)"), "TRUE");
  const std::string Out = TakeConsole();
  // big rises as 0.4 x: from column 14 (x = 2.6, membership 1.04) on it is drawn in the top row.
  EXPECT_NE(Out.find("\r\n1.00" + std::string(13, ' ') + std::string(37, '#') + "\r\n"),
            std::string::npos);
  EXPECT_NE(Out.find("\r\n0.95" + std::string(12, ' ') + "#" + std::string(37, ' ') + "\r\n"),
            std::string::npos);
  EXPECT_NE(Out.find("\r\n0.00#" + std::string(49, ' ') + "\r\n"), std::string::npos);
}

// --- the families and the catalogue ------------------------------------------------------------

TEST_F(FuzzyLogicPackageTest, TheNameSelectsTheBehaviour) {
  auto F = NewRef<TCreateFuzzyShapeFunction>();
  EXPECT_EQ(F->FunctionName(), "s");
  EXPECT_EQ(F->FunctionType(), fsGrowthShape);
  F->SetFunctionName("beta");
  EXPECT_EQ(F->FunctionType(), fsBetaShape);
  EXPECT_EQ(F->MinArgumentCount(), 2);
  EXPECT_EQ(F->MaxArgumentCount(), 4);
  EXPECT_EQ(F->ArgumentString(),
            " <center-numeric-expression> <range-numeric-expression> [ "
            "<inflection-numeric-expression> [ <weight-numeric-expression> ]]");
  // Another name keeps the behaviour; the type is a published property.
  F->SetFunctionName("bell");
  EXPECT_EQ(F->FunctionType(), fsBetaShape);
  EXPECT_EQ(std::get<int64_t>(GetPropValue(F.Get(), "FunctionType")), fsBetaShape);
  SetPropValue(F.Get(), "FunctionType", int64_t{fsTriangleShape});
  EXPECT_EQ(F->MinArgumentCount(), 3);
  EXPECT_EQ(F->MaxArgumentCount(), 3);
  // Registered under its name, it behaves as its type says.
  F->AddReasoner(Engine);
  EXPECT_EQ(SetOf("(bell 1 2 3)")->Count(), 3);

  // A copy by Assign takes the name and with it the behaviour.
  auto G = NewRef<TGetFuzzyFunction>("get-fs-y");
  auto H = NewRef<TGetFuzzyFunction>();
  H->Assign(G.Get());
  EXPECT_EQ(H->FunctionType(), gffGetFsY);
  EXPECT_EQ(H->MinArgumentCount(), 2);
}

TEST_F(FuzzyLogicPackageTest, CatalogueInOrder) {
  TFuzzyLogicPackage* P = test::PackageOf<TFuzzyLogicPackage>(Engine);
  ASSERT_TRUE(P);
  const char* Fuzzy = " <fact-id-expression> | <fact-expression> | <fuzzy-value-expression> ";
  const char* Fs = " <fact-expression> | <fact-id-expression> | <fuzzy-value-expression>";
  const char* FsAt =
      " <fact-expression> | <fact-id-expression> | <fuzzy-value-expression> <integer-expression> ";
  const char* U = " <fuzzy-type-expression> | <fuzzy-fact-expression> | <fuzzy-fact-id-expression>";
  const char* Pair = " <numeric-expression> <numeric-expression> ";
  const int Any = TIEUserFunction::NoArgumentLimit;
  const std::vector<test::TCatalogueRow> Rows = {
      {"TCreateFuzzySetFunction", "create-fuzzy-value",
       " <fuzzy-variable-expression> <fuzzy-set-expression>", 2, Any,
       "Returns a fuzzy value created for the specified fuzzy variable"},
      {"TFuzzyAssertFunction", "fuzzy-assert", " <fuzzy-inference-expression> <fact-expression>*",
       2, Any},
      {"TFuzzyAssertFunction", "fuzzy-assert-unconditional",
       " [<fuzzy-inference-expression>] <fact-expression>*", 1, Any,
       "Asserts or adds each fuzzy fact argument to the fact list using the specified fuzzy "
       "*intersection* inference type.  Unlike the regular assert functions, this function "
       "asserts the fact unconditionally, which means the asserted fact is combined with any fact "
       "on the fact list using an intersection inference type, as opposed to a union inference "
       "type (default).  Five inference methods are available: min-max, sum, mean, product, and "
       "bounded-sum.  The fact index of the last fact added is returned.  If a fact is not fuzzy, "
       "it isasserted normally."},
      {"TFuzzyOperationFunction", "fuzzy-union",
       " <fuzzy-value-expression> <fuzzy-value-expression>+", 2, Any},
      {"TFuzzyOperationFunction", "fuzzy-union-x",
       " <fuzzy-union-type-expression> <fuzzy-value-expression> <fuzzy-value-expression>+", 3, Any},
      {"TFuzzyOperationFunction", "fuzzy-intersection",
       " <fuzzy-value-expression> <fuzzy-value-expression>+", 2, Any},
      {"TFuzzyOperationFunction", "fuzzy-intersection-x",
       " <fuzzy-intersection-type-expression> <fuzzy-value-expression> "
       "<fuzzy-value-expression>+",
       3, Any},
      {"TGetFuzzyFunction", "get-fs", Fs, 1, 1},
      {"TGetFuzzyFunction", "get-fs-length", Fs, 1, 1},
      {"TGetFuzzyFunction", "get-fs-x", FsAt, 2, 2},
      {"TGetFuzzyFunction", "get-fs-y", FsAt, 2, 2},
      {"TGetFuzzyFunction", "get-fs-variable", Fs, 1, 1},
      {"TGetFuzzyFunction", "get-fs-value",
       " <fact-expression> | <fact-id-expression> | <fuzzy-value-expression> "
       "<numeric-expression> ",
       2, 2},
      {"TRWActivationThresholdFunction", "get-activation-threshold", " ", 0, 0},
      {"TRWActivationThresholdFunction", "set-activation-threshold", " <numeric-expression> ", 1,
       1},
      {"TRWFuzzyAutoTerms", "get-fuzzy-auto-terms", " ", 0, 0},
      {"TRWFuzzyAutoTerms", "set-fuzzy-auto-terms", " <boolean-expression> ", 1, 1},
      {"TRWFuzzyCorrelationFunction", "get-fuzzy-correlation", " ", 0, 0},
      {"TRWFuzzyCorrelationFunction", "set-fuzzy-correlation", " <correlation-expression> ", 1, 1},
      {"TRWFuzzyInferenceFunction", "get-fuzzy-inference", " ", 0, 0},
      {"TRWFuzzyInferenceFunction", "set-fuzzy-inference", " <fuzzy-inference-expression> ", 1, 1},
      {"TRWFuzzyThresholdFunction", "get-fuzzy-threshold", " ", 0, 0,
       "Returns the Fuzzy Equals Threshold value as a floating point number between 0 and 1.  The "
       "Fuzzy Equals Threshold value controls the alpha cutoff for whether two fuzzy sets equal.  "
       "If the maximum of the minimum values is above this threshold, the fuzzy sets equal.  The "
       "default threshold is 0."},
      {"TRWFuzzyThresholdFunction", "set-fuzzy-threshold", " <numeric-expression> ", 1, 1},
      {"TUniverseOfDiscourseFunction", "get-u", U, 1, 1},
      {"TUniverseOfDiscourseFunction", "get-u-from", U, 1, 1},
      {"TUniverseOfDiscourseFunction", "get-u-to", U, 1, 1},
      {"TUniverseOfDiscourseFunction", "get-u-units", U, 1, 1,
       "Returns the units as a string for the universe of discourse for the fuzzy fact or fuzzy "
       "type"},
      {"TDefuzzifyFunction", "moment-defuzzify", Fuzzy, 1, 1},
      {"TDefuzzifyFunction", "maximum-defuzzify", Fuzzy, 1, 1},
      {"TDefuzzifyFunction", "is-undecidable", Fuzzy, 1, 1},
      {"TDefuzzifyFunction", "get-compatibility-index", Fuzzy, 1, 1},
      {"TCreateFuzzyShapeFunction", "s", Pair, 2, 2,
       "Returns a fuzzy value using a growth curve function, i.e., the probability increases from "
       "0 to 1 between the arguments"},
      {"TCreateFuzzyShapeFunction", "z", Pair, 2, 2},
      {"TCreateFuzzyShapeFunction", "pi",
       " [ <center-numeric-expression> <range-numeric-expression> ] |  [ "
       "<left-numeric-expression> <center-numeric-expression> <right-numeric-expression> ]",
       2, 3},
      {"TCreateFuzzyShapeFunction", "tri",
       " <left-numeric-expression> <center-numeric-expression> <right-numeric-expression> ", 3, 3},
      {"TCreateFuzzyShapeFunction", "beta",
       " <center-numeric-expression> <range-numeric-expression> [ "
       "<inflection-numeric-expression> [ <weight-numeric-expression> ]]",
       2, 4},
      {"TPlotFuzzySetFunction", "plot-fuzzy-value",
       " <io-stream-identifier-string-expression> <plot-chars-string-expression> "
       "<low-limit-numeric-expression> <high-limit-numeric-expression> "
       "<fuzzy-variable-name-expression>|<fuzzy-value-expression>|<fact-id-expression>|<fact-"
       "expression>+",
       5, Any, "Plots Fuzzy values or entire Fuzzy Variable using printout/text statements"},
  };
  // As ExpectCatalogue, except that a class serving several names is made by name with its
  // first name (the first row of the class).
  ASSERT_EQ(P->Functions().Count(), static_cast<int>(Rows.size()));
  for (size_t I = 0; I < Rows.size(); ++I) {
    const test::TCatalogueRow& Row = Rows[I];
    const IUserFunction& F = P->Functions()[static_cast<int>(I)];
    EXPECT_EQ(F->ClassName(), Row.Class) << Row.Name;
    EXPECT_EQ(F->FunctionName(), Row.Name) << Row.Class;
    EXPECT_EQ(F->ArgumentString(), Row.Synopsis) << Row.Name;
    EXPECT_EQ(F->MinArgumentCount(), Row.Min) << Row.Name;
    EXPECT_EQ(F->MaxArgumentCount(), Row.Max) << Row.Name;
    if (Row.Comment) {
      EXPECT_EQ(F->Comment(), Row.Comment) << Row.Name;
    }
    size_t First = 0;
    while (std::string(Rows[First].Class) != Row.Class) ++First;
    auto Made = IUserFunction::Adopt(
        dynamic_cast<TIEUserFunction*>(TClassRegistry::Instance().Create(Row.Class)));
    ASSERT_TRUE(Made) << Row.Class;
    EXPECT_EQ(Made->FunctionName(), Rows[First].Name);
  }
}

TEST_F(FuzzyLogicPackageTest, StreamedPackageBehavesByItsNames) {
  TFuzzyLogicPackage* P = test::PackageOf<TFuzzyLogicPackage>(Engine);
  ASSERT_TRUE(P);
  TInferenceEngine* Bare = test::StreamedIntoBareEngine(P);
  EXPECT_EQ(Bare->ParseNExecuteFunCall("(get-fs-y (z 10 20) 6)")->GetToString(), "0.0000");
  EXPECT_EQ(Bare->ParseNExecuteFunCall("(maximum-defuzzify (tri 1 2 3))")->GetToString(), "2.0000");
  EXPECT_EQ(Bare->ParseNExecuteFunCall("(set-fuzzy-inference sum)")->GetToString(), "min-max");
  Free(Bare);
}

}  // namespace
}  // namespace norvale
