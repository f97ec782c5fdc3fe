// The trigonometry package: the functions and their branches, the angle units, the distances, the
// arithmetic errors outside the domains, the argument counts, and the catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/packages/BusinessPackage.h"
#include "engine/packages/FuzzyLogicPackage.h"
#include "engine/packages/StringPackage.h"
#include "engine/packages/TrigonometryPackage.h"
#include "language/LanguageFixture.h"
#include "packages/PackageTestSupport.h"

namespace norvale {
namespace {

// The literal carries more digits than a double keeps, so Pi is the double nearest pi, and
// expected values below such as Pi + Pi / 3 are built from it in double arithmetic.
constexpr double Pi = 3.14159265358979323846;

// An empty subclass of the language fixture, so this package's tests get their own suite name.
class TrigonometryPackageTest : public test::LanguageFixture {};

// Each case is compared as printed text, so only four decimals are checked: (deg-rad 180) prints
// 3.1416 although its value is the double nearest pi. The exact values are checked in
// ExactAndPreciseValues.
TEST_F(TrigonometryPackageTest, Results) {
  // Call is the source text handed to Eval, and Result is the text it must print. Every expected
  // result has four decimals, integers included, as a float answer prints.
  struct {
    const char* Call;
    const char* Result;
  } Cases[] = {
      // The angle units.
      {"(deg-grad 90)", "100.0000"},
      {"(grad-deg 100)", "90.0000"},
      {"(rad-deg (PI))", "180.0000"},
      {"(deg-rad 180)", "3.1416"},
      {"(grad-rad 200)", "3.1416"},
      {"(rad-grad (PI))", "200.0000"},
      {"(cycle-rad 1)", "6.2832"},
      {"(rad-cycle (PI))", "0.5000"},
      {"(deg-rad -90)", "-1.5708"},
      // acot runs through (0, pi), continuous at 0.
      {"(acot 0)", "1.5708"},
      {"(acot 1)", "0.7854"},
      {"(acot -1)", "2.3562"},
      // acsc and asec add pi to the principal value of a negative argument's absolute value.
      {"(asec -2)", "4.1888"},
      {"(asec 2)", "1.0472"},
      {"(asec 1)", "0.0000"},
      {"(asec -1)", "3.1416"},
      {"(acsc -2)", "3.6652"},
      {"(acsc 2)", "0.5236"},
      {"(acsc 1)", "1.5708"},
      {"(acsc -1)", "4.7124"},
      // atan2 takes X, then Y.
      {"(atan2 0 1)", "1.5708"},
      {"(atan2 0 -1)", "-1.5708"},
      {"(atan2 1 0)", "0.0000"},
      {"(atan2 -1 0)", "3.1416"},
      {"(atan2 1 1)", "0.7854"},
      {"(atan2 -1 -1)", "-2.3562"},
      {"(atan2 2 1)", "0.4636"},
      {"(acos 1)", "0.0000"},
      {"(acos -1)", "3.1416"},
      {"(asin 1)", "1.5708"},
      {"(asin -0.5)", "-0.5236"},
      {"(atan 1)", "0.7854"},
      {"(acosh 1)", "0.0000"},
      {"(acosh 2)", "1.3170"},
      {"(asinh 1)", "0.8814"},
      {"(atanh 0.5)", "0.5493"},
      {"(acoth 2)", "0.5493"},
      {"(acoth -2)", "-0.5493"},
      {"(acsch 1)", "0.8814"},
      {"(acsch -1)", "-0.8814"},
      {"(asech 0.5)", "1.3170"},
      {"(asech 1)", "0.0000"},
      {"(cos 0)", "1.0000"},
      {"(sin (/ (PI) 2))", "1.0000"},
      {"(tan (/ (PI) 4))", "1.0000"},
      {"(cot (/ (PI) 4))", "1.0000"},
      {"(sec (PI))", "-1.0000"},
      {"(csc (/ (PI) 2))", "1.0000"},
      {"(csc (/ (PI) -6))", "-2.0000"},
      {"(cosh 0)", "1.0000"},
      {"(sinh 1)", "1.1752"},
      {"(tanh 1)", "0.7616"},
      {"(coth 1)", "1.3130"},
      {"(sech 0)", "1.0000"},
      {"(csch 1)", "0.8509"},
      // Reciprocals of a hyperbolic function too large for a double are 0, as the true values
      // round.
      {"(csch 1000)", "0.0000"},
      {"(sech -1000)", "0.0000"},
      {"(coth 1000)", "1.0000"},
      {"(hypotenuse 3 4)", "5.0000"},
      {"(hypotenuse -3 0)", "3.0000"},
      // Integers and texts of numbers are read as numbers; every answer is a float.
      {"(sin 0)", "0.0000"},
      {"(cos \"0\")", "1.0000"},
      {"(deg-grad 9)", "10.0000"},
  };
  // The streamed call names a failing case, and EXPECT_EQ lets the loop go on. As a worked case,
  // acsc 2 is pi/6, so (acsc -2) is 3.1416 + 0.5236 = 3.6652. (acot -1) lands at 3pi/4 = 2.3562
  // rather than -pi/4, because acot stays in (0, pi).
  for (const auto& C : Cases) EXPECT_EQ(Eval(C.Call), C.Result) << C.Call;
}

// EXPECT_EQ here demands the exact double, while EXPECT_DOUBLE_EQ allows four units in the last
// place for the rounding of sums such as Pi + Pi / 3.
TEST_F(TrigonometryPackageTest, ExactAndPreciseValues) {
  // Converted with extended-precision factors, the round numbers come out exact.
  EXPECT_EQ(ValueOf("(deg-grad 90)"), 100.0);
  EXPECT_EQ(ValueOf("(grad-deg 100)"), 90.0);
  // (PI) is not pi itself but the nearest double, so an exact 180 means the conversion's rounding
  // lands back on the round number.
  EXPECT_EQ(ValueOf("(rad-deg (PI))"), 180.0);
  EXPECT_EQ(ValueOf("(rad-grad (PI))"), 200.0);
  // asec 2 is pi/3, and a negative argument adds pi, so the expected value is 4pi/3, about
  // 4.18879.
  EXPECT_DOUBLE_EQ(ValueOf("(asec -2)"), Pi + Pi / 3);
  // Likewise acsc 2 is pi/6, and acsc -2 is 7pi/6, about 3.66519.
  EXPECT_DOUBLE_EQ(ValueOf("(acsc -2)"), Pi + Pi / 6);
  // With X first, (atan2 0 1) is the point X = 0, Y = 1, on the positive Y axis, at pi/2.
  EXPECT_DOUBLE_EQ(ValueOf("(atan2 0 1)"), Pi / 2);
  // Far from the origin the reciprocal forms keep their precision and range: acoth of a large
  // number is about its reciprocal, acsch and asech of a tiny one are about ln(2 / x).
  EXPECT_NEAR(ValueOf("(acoth 1e10)") / 1e-10, 1.0, 1e-12);
  // acoth is odd: acoth(-x) is -acoth(x), so the ratio to -1e-10 is again 1.
  EXPECT_NEAR(ValueOf("(acoth -1e10)") / -1e-10, 1.0, 1e-12);
  // For x = 1e-200, acsch x is asinh(1/x) = ln(1/x + sqrt(1/x^2 + 1)). Here 1/x^2 would be 1e400,
  // beyond any double, yet the answer must be ln(2e200) = ln 2 + 200 ln 10, about 461.21.
  EXPECT_NEAR(ValueOf("(acsch 1e-200)"), std::log(2e200), 1e-12);
  // acsch is odd, so the negative argument gives the negated logarithm.
  EXPECT_NEAR(ValueOf("(acsch -1e-200)"), -std::log(2e200), 1e-12);
  // asech x is acosh(1/x), which for tiny x is also about ln(2/x), the same 461.21.
  EXPECT_NEAR(ValueOf("(asech 1e-200)"), std::log(2e200), 1e-12);
  // Each square would be 1e400, past the largest double of about 1.8e308, yet the result must be
  // 1e200 times sqrt 2 to within 1e-15 relative.
  EXPECT_NEAR(ValueOf("(hypotenuse 1e200 1e200)") / 1e200, std::sqrt(2.0), 1e-15);
  // The square 1e-400 is below the smallest double, about 4.9e-324, and would come out 0. The
  // exact 1e-200 shows the scale survives.
  EXPECT_EQ(ValueOf("(hypotenuse 1e-200 0)"), 1e-200);
}

TEST_F(TrigonometryPackageTest, Distances) {
  struct {
    const char* Call;
    const char* Result;
  } Cases[] = {
      {"(distance (create$ 0 0) (create$ 3 4))", "5.0000"},
      {"(distance-sqr (create$ 0 0) (create$ 3 4))", "25.0000"},
      {"(distance-manhattan (create$ 0 0) (create$ 3 4))", "7.0000"},
      {"(distance-manhattan (create$ 1 -2 3) (create$ -1 2 -3))", "12.0000"},
      {"(distance (create$ 1.5) (create$ -1.5))", "3.0000"},
      {"(distance (create$) (create$))", "0.0000"},
      {"(distance-sqr (create$) (create$))", "0.0000"},
      {"(distance-manhattan (create$) (create$))", "0.0000"},
  };
  // Each point is a multifield built by create$, and two empty points are at distance 0 for all
  // three functions. (1 -2 3) and (-1 2 -3) differ by 2, 4 and 6, so the Manhattan sum is 12.
  for (const auto& C : Cases) EXPECT_EQ(Eval(C.Call), C.Result) << C.Call;

  // The same four error checks run for each distance function.
  for (const char* Name : {"distance", "distance-sqr", "distance-manhattan"}) {
    // Call holds only the opening parenthesis and the name; each check appends the two arguments
    // and the closing parenthesis.
    const std::string Call = std::string("(") + Name;
    // A point with 2 coordinates against one with 3.
    EXPECT_EQ(EvalError(Call + " (create$ 0 0) (create$ 1 2 3))"),
              "Invalid multifield arguments, the two multifields must be of the same length")
        << Name;
    // Even an empty point must match: 0 coordinates against 1 is an error, not a distance over the
    // shorter length.
    EXPECT_EQ(EvalError(Call + " (create$) (create$ 1))"),
              "Invalid multifield arguments, the two multifields must be of the same length")
        << Name;
    // A point that is not a multifield, a coordinate that is not a number.
    EXPECT_NE(EvalError(Call + " 1 2)"), "<no exception>") << Name;
    EXPECT_NE(EvalError(Call + " (create$ a) (create$ 1))"), "<no exception>") << Name;
  }

  // The sums run in extended precision: in doubles 1e16 + 1 + 1 + 1 + 1 stays 1e16, and the
  // square of 2e200 is no double.
  EXPECT_EQ(ValueOf("(distance-manhattan (create$ 1e16 1 1 1 1) (create$ 0 0 0 0 0))"), 1e16 + 4);
  // The difference is 2e200, and its square 4e400 is no double; the square root brings the
  // extended sum back to 2e200.
  EXPECT_NEAR(ValueOf("(distance (create$ 1e200) (create$ -1e200))") / 2e200, 1.0, 1e-15);
  // Only the result is rounded to a double: a sum beyond the doubles overflows.
  EXPECT_EQ(EvalError("(distance-sqr (create$ 1e200) (create$ -1e200))"),
            "Floating point overflow");
}

// csc is 1 / sin(x), whose sine is exactly 0 at 0: a division by zero, not the reciprocal of the
// cosine of an inexact pi/2 (about 1.6e16).
TEST_F(TrigonometryPackageTest, CscOfZeroDividesByZero) {
  // At 0 the sine is exactly 0.0, so 1 / sin(0) divides by zero, which Eval raises as EZeroDivide.
  EXPECT_THROW(Eval("(csc 0)"), EZeroDivide);
  // The float literal 0.0 takes the same path, and EvalError gives the error's message.
  EXPECT_EQ(EvalError("(csc 0.0)"), "Floating point division by zero");
  // The results must match 1 / std::sin to four units in the last place, so csc is taken from the
  // sine itself.
  EXPECT_DOUBLE_EQ(ValueOf("(csc 1)"), 1 / std::sin(1.0));
  EXPECT_DOUBLE_EQ(ValueOf("(csc -2.5)"), 1 / std::sin(-2.5));
}

// Outside its domain a function raises the arithmetic error of its result: no NaN and no
// infinity is ever answered.
TEST_F(TrigonometryPackageTest, DomainErrorsRaise) {
  // The three messages stand for three kinds of failure: no real result, an infinite result at a
  // pole, and a finite result beyond the doubles.
  constexpr const char* Invalid = "Invalid floating point operation";
  constexpr const char* Pole = "Floating point division by zero";
  constexpr const char* Overflow = "Floating point overflow";
  // Poles are the boundary points where the function grows without bound, such as atanh at 1 and
  // -1 or acsc at 0. Points past the boundary, such as atanh 2 or acoth 0.5, have no real value
  // and are invalid.
  struct {
    const char* Call;
    const char* Message;
  } Cases[] = {
      {"(acos 2)", Invalid},
      {"(acos -1.0001)", Invalid},
      {"(asin 1.5)", Invalid},
      {"(acosh 0.5)", Invalid},
      {"(atanh 1)", Pole},
      {"(atanh -1)", Pole},
      {"(atanh 2)", Invalid},
      {"(acoth 1)", Pole},
      {"(acoth -1)", Pole},
      {"(acoth 0.5)", Invalid},
      {"(acoth 0)", Invalid},
      {"(acsc 0)", Pole},
      {"(acsc 0.5)", Invalid},
      {"(asec 0)", Pole},
      {"(asec -0.5)", Invalid},
      {"(acsch 0)", Pole},
      {"(asech 0)", Pole},
      {"(asech 2)", Invalid},
      {"(asech -0.5)", Invalid},
      {"(atan2 0 0)", Invalid},
      {"(atan2 0.0 -0.0)", Invalid},
      {"(cot 0)", Pole},
      {"(coth 0)", Pole},
      {"(csc 0)", Pole},
      {"(csch 0)", Pole},
      {"(cosh 1000)", Overflow},
      {"(sinh -1000)", Overflow},
      {"(deg-grad 1.7e308)", Overflow},
      {"(rad-deg 1e307)", Overflow},
      {"(rad-grad -1e307)", Overflow},
      {"(cycle-rad 1e308)", Overflow},
      {"(hypotenuse 1.7e308 1.7e308)", Overflow},
  };
  // Worked overflows: cosh 1000 is about e^1000 / 2, near 1e434. deg-grad of 1.7e308 is 1.7e308 *
  // 10/9, about 1.89e308. rad-deg of 1e307 is about 5.7e308, and hypotenuse of 1.7e308 twice is
  // about 2.4e308. Each exceeds the largest double, about 1.8e308.
  for (const auto& C : Cases) EXPECT_EQ(EvalError(C.Call), C.Message) << C.Call;

  // They are the math package's errors, caught by try.
  EXPECT_THROW(Eval("(acos 2)"), EInvalidOp);
  EXPECT_THROW(Eval("(atanh 1)"), EZeroDivide);
  EXPECT_THROW(Eval("(coth 0)"), EZeroDivide);
  EXPECT_THROW(Eval("(atan2 0 0)"), EInvalidOp);
  EXPECT_THROW(Eval("(cosh 1000)"), EOverflow);
  // Inside try the error is caught, ?__ERROR holds its message, and the answer prints as a quoted
  // string.
  EXPECT_EQ(Eval("(try (acos 2) catch ?__ERROR)"), "\"Invalid floating point operation\"");
}

// Every function of the catalogue checks its argument count before it evaluates anything.
TEST_F(TrigonometryPackageTest, ArgumentCounts) {
  TTrigonometryPackage* P = test::PackageOf<TTrigonometryPackage>(Engine);
  ASSERT_TRUE(P);
  // The loop is driven by the package's own Functions list, so every function it holds is checked.
  for (int I = 0; I < P->Functions().Count(); ++I) {
    const IUserFunction& F = P->Functions()[I];
    const std::string Name = F->FunctionName();
    std::string Few = "(" + Name, Many = "(" + Name;
    // Few gets one argument fewer than the minimum: none for a one-argument function, giving
    // "(acos)", and one for atan2, giving "(atan2 (fail))".
    for (int A = 0; A < F->MinArgumentCount() - 1; ++A) Few += " (fail)";
    // Many gets one argument more than the maximum: two for acos, three for atan2.
    for (int A = 0; A <= F->MaxArgumentCount(); ++A) Many += " (fail)";
    // Every argument is the same call (fail), so the count message must come out ahead of whatever
    // evaluating an argument would give.
    EXPECT_EQ(EvalError(Few + ")"), "Too few arguments for " + Name);
    EXPECT_EQ(EvalError(Many + ")"), "Too many arguments for " + Name);
  }
}

// The engine makes the package after the string package and before the business and fuzzy-logic
// packages, and only when its Packages ask for it.
TEST_F(TrigonometryPackageTest, TheEngineMakesThePackageInItsPlace) {
  // Each index stays -1 if no component of that kind is found.
  int String = -1, Trigonometry = -1, Business = -1, Fuzzy = -1;
  for (int I = 0; I < Engine->ComponentCount(); ++I) {
    TComponent* C = Engine->Components(I);
    // A dynamic_cast to an unrelated class gives null, so each check sets only its own index.
    if (dynamic_cast<TStringPackage*>(C)) String = I;
    if (dynamic_cast<TTrigonometryPackage*>(C)) Trigonometry = I;
    if (dynamic_cast<TBusinessPackage*>(C)) Business = I;
    if (dynamic_cast<TFuzzyLogicPackage*>(C)) Fuzzy = I;
  }
  // Only the string package's presence is asserted. A missing later package fails a comparison
  // below, since -1 is not greater than any index found.
  ASSERT_GE(String, 0);
  EXPECT_GT(Trigonometry, String);
  EXPECT_GT(Business, Trigonometry);
  EXPECT_GT(Fuzzy, Business);

  // Taking pTrigonometry out of the set and setting it removes the package from the engine.
  Engine->SetPackages(Engine->Packages() - pTrigonometry);
  EXPECT_FALSE(test::PackageOf<TTrigonometryPackage>(Engine));
  // Only the trigonometry package goes; the business package, made after it, stays.
  EXPECT_TRUE(test::PackageOf<TBusinessPackage>(Engine));
  // Without the package, cos is unknown and evaluating it fails.
  EXPECT_NE(EvalError("(cos 0)"), "<no exception>");
  // Adding the flag back makes the package again, and cos answers once more.
  Engine->SetPackages(Engine->Packages() + pTrigonometry);
  EXPECT_EQ(Eval("(cos 0)"), "1.0000");
}

TEST_F(TrigonometryPackageTest, ThePackageStreamsOutAndIn) {
  TTrigonometryPackage* P = test::PackageOf<TTrigonometryPackage>(Engine);
  ASSERT_TRUE(P);
  // Bare is another engine holding the package after its round trip. acsc -2 checks a result from
  // the negative branch, 3.6652, there.
  TInferenceEngine* Bare = test::StreamedIntoBareEngine(P);
  EXPECT_EQ(Bare->ParseNExecuteFunCall("(acsc -2)")->GetToString(), "3.6652");
  // The test owns Bare and frees it.
  Free(Bare);
}

TEST_F(TrigonometryPackageTest, CatalogueInOrder) {
  TTrigonometryPackage* P = test::PackageOf<TTrigonometryPackage>(Engine);
  ASSERT_TRUE(P);
  // The argument-syntax texts the entries share: one number, an X and Y pair, or two multifields.
  constexpr const char* N = " <numeric-expression>";
  constexpr const char* XY = " <numeric-expression-X> <numeric-expression-Y>";
  constexpr const char* M = " <multifield-expression-1> <multifield-expression-2>";
  // Each entry gives the function's class name, the name used in the language, its syntax, two
  // argument counts and its description. The entries must come in exactly this order, which is not
  // alphabetical: distance-sqr comes before distance-manhattan.
  test::ExpectCatalogue(
      *P,
      {
          {"TACosFunction", "acos", N, 1, 1,
           "Returns the inverse cosine of <numeric-expression>.  The expression must be between "
           "-1 and 1.  The return value will be in the range [0..Pi], in radians"},
          {"TACosHFunction", "acosh", N, 1, 1,
           "Returns the inverse hyperbolic cosine of <numeric-expression>.  The value of "
           "<numeric-expression> must be greater than or equal to 1"},
          {"TACotFunction", "acot", N, 1, 1,
           "Returns the inverse cotangent of <numeric-expression>"},
          {"TACotHFunction", "acoth", N, 1, 1,
           "Returns the inverse hyperbolic cotangent of <numeric-expression>"},
          {"TACscFunction", "acsc", N, 1, 1,
           "Returns the inverse cosecant of <numeric-expression>"},
          {"TACscHFunction", "acsch", N, 1, 1,
           "Returns the inverse hyperbolic cosecant of <numeric-expression>"},
          {"TASecFunction", "asec", N, 1, 1, "Returns the inverse secant of <numeric-expression>"},
          {"TASecHFunction", "asech", N, 1, 1,
           "Returns the inverse hyperbolic secant of <numeric-expression>"},
          {"TASinFunction", "asin", N, 1, 1,
           "Returns the inverse sine of <numeric-expression>.  The expression must be between -1 "
           "and 1.  The return value will be in the range [-Pi/2..Pi/2], in radians"},
          {"TASinHFunction", "asinh", N, 1, 1,
           "Returns the inverse hyperbolic sine of <numeric-expression>"},
          {"TATanFunction", "atan", N, 1, 1, "Returns the arctangent of <numeric-expression>"},
          {"TATan2Function", "atan2", XY, 2, 2,
           "Returns the arctangent angle and quadrant of a given number.  ArcTan2 calculates "
           "ArcTan(<numeric-expression-Y>/<numeric-expression-X>), and returns an angle in the "
           "correct quadrant.  The value of <numeric-expression-X> can't be 0.  The return value "
           "will fall in the range from -Pi to Pi radians."},
          {"TATanHFunction", "atanh", N, 1, 1,
           "Returns the inverse hyperbolic tangent of <numeric-expression>.  The value of "
           "<numeric-expression> must be between -1 and 1 (inclusive)."},
          {"TCosFunction", "cos", N, 1, 1,
           "Returns the cosine of the angle represented by the <numeric-expression>, in radians"},
          {"TCosHFunction", "cosh", N, 1, 1,
           "Returns the hyperbolic cosine of the angle represented by the <numeric-expression>"},
          {"TCotFunction", "cot", N, 1, 1,
           "Returns the cotangent of the angle represented by <numeric-expression>.  The "
           "cotangent is calculated using the formula cotan = 1 / Tan(<numeric-expression>).  "
           "Note that <numeric-expression> should not be 0"},
          {"TCotHFunction", "coth", N, 1, 1,
           "Returns the hyperbolic cotangent of <numeric-expression>"},
          {"TCscFunction", "csc", N, 1, 1, "Returns the cosecant of <numeric-expression>"},
          {"TCscHFunction", "csch", N, 1, 1,
           "Returns the hyperbolic cosecant of <numeric-expression>"},
          {"TCycleRadFunction", "cycle-rad", N, 1, 1,
           "Returns an angle measurement converted from cycles to radians, where radians = 2pi * "
           "cycles"},
          {"TDegGradFunction", "deg-grad", N, 1, 1,
           "Returns an angle measurement converted from degrees to grads, where degrees = grads * "
           "(9/10)"},
          {"TDegRadFunction", "deg-rad", N, 1, 1,
           "Returns an angle measurement converted from degrees to radians, where radians = "
           "degrees * (pi/180)"},
          {"TDistanceFunction", "distance", M, 2, 2,
           "Returns the distance between 2 points (Sqrt( Sqr(X2-X1) + Sqr(Y2-Y1) + ... ))  The "
           "two points are represented by the two multifield expressions"},
          {"TDistanceSqrFunction", "distance-sqr", M, 2, 2,
           "Returns the distance squared between 2 points ( Sqr(X2-X1) + Sqr(Y2-Y1) + ... )  The "
           "two points are represented by the two multifield expressions.  Note that this is "
           "faster than the regular distance function because it avoids the expensive square "
           "root; yet it is still useful for comparing distances"},
          {"TDistanceManhattanFunction", "distance-manhattan", M, 2, 2,
           "Returns the manhattan (city block) distance between 2 points (abs(x2-x1) + "
           "abs(y2-y1) + ...).  The two points are represented by the two multifield "
           "expressions"},
          {"TGradDegFunction", "grad-deg", N, 1, 1,
           "Returns an angle measurement converted from grads to degrees, where degrees = grads * "
           "(9/10)"},
          {"TGradRadFunction", "grad-rad", N, 1, 1,
           "Returns an angle measurement converted from grads to radians, where radians = grads * "
           "(pi/200)"},
          {"THypotenuseFunction", "hypotenuse", XY, 2, 2,
           "Returns the length of the hypotenuse of a triangle.  Specify the lengths of the sides "
           "adjacent to the right angle in <numeric-expression-X> and <numeric-expression-Y>.  "
           "Uses the formula hypotenuse = Sqrt(<numeric-expression-X>**2 + "
           "<numeric-expression-Y>**2)"},
          {"TRadCycleFunction", "rad-cycle", N, 1, 1,
           "Returns an angle measurement converted from radians to cycles, where radians = 2pi * "
           "cycles"},
          {"TRadDegFunction", "rad-deg", N, 1, 1,
           "Returns an angle measurement converted from radians to degrees, where radians = "
           "degrees * (pi/180)"},
          {"TRadGradFunction", "rad-grad", N, 1, 1,
           "Returns an angle measurement converted from radians to grads, where radians = grads * "
           "(pi/200)"},
          {"TSecFunction", "sec", N, 1, 1, "Returns the secant of <numeric-expression>"},
          {"TSecHFunction", "sech", N, 1, 1,
           "Returns the hyperbolic secant of <numeric-expression>"},
          {"TSinFunction", "sin", N, 1, 1,
           "Returns the sine of the angle represented by the <numeric-expression>, in radians"},
          {"TSinHFunction", "sinh", N, 1, 1,
           "Returns the hyperbolic sine of the angle represented by the <numeric-expression>"},
          {"TTanFunction", "tan", N, 1, 1,
           "Returns the tangent of <numeric-expression>, where tan = sin/cos"},
          {"TTanHFunction", "tanh", N, 1, 1,
           "Returns the hyperbolic tangent of <numeric-expression>"},
      });
}

}  // namespace
}  // namespace norvale
