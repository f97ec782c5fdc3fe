// The math package: the mixed integer/float arithmetic and its 32-bit integer results, division,
// rounding, logarithms, the arithmetic errors, random numbers, and the catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/packages/MathPackage.h"
#include "engine/packages/MathSupport.h"
#include "language/LanguageFixture.h"
#include "packages/PackageTestSupport.h"
#include "platform/Streaming.h"
#include "platform/TypeInfo.h"

namespace norvale {
namespace {

class MathPackageTest : public test::EngineFixture {
 protected:
  // The value of Text as a number (the printed form of an integer).
  int32_t IntegerOf(const std::string& Text) {
    IIEValue V = Engine->ParseNExecuteFunCall(Text);
    EXPECT_EQ(V->DType(), dtInteger) << Text;
    return V->AsInteger();
  }
  // Count draws of Call.
  std::vector<int32_t> Draws(const std::string& Call, int Count) {
    std::vector<int32_t> R;
    for (int I = 0; I < Count; ++I) R.push_back(IntegerOf(Call));
    return R;
  }
};

TEST_F(MathPackageTest, Results) {
  struct {
    const char* Call;
    const char* Result;
  } Cases[] = {
      // An integer answer unless a float took part; no argument gives the neutral element.
      {"(+ 1 2)", "3"},
      {"(+ 1 2.0)", "3.0000"},
      {"(+)", "0"},
      {"(*)", "1"},
      {"(* 2 3.5)", "7.0000"},
      {"(* 4 0.5)", "2.0000"},
      {"(+ \"5\" 1)", "6"},
      // A single argument of - is answered as it is, not negated.
      {"(- 5)", "5"},
      {"(- 5.0)", "5.0000"},
      {"(- 10 1 2)", "7"},
      {"(- 2.5 1)", "1.5000"},
      {"(- 4 1.5)", "2.5000"},
      {"(- 4 1)", "3"},
      // max and min: only an argument that becomes the extreme can make the answer a float, and
      // then it stays one.
      {"(max 2 2.0)", "2"},
      {"(max 2.0 2)", "2.0000"},
      {"(max 1 3.5 2)", "3.5000"},
      {"(max 1.5 3)", "3.0000"},
      {"(max 3 1.5)", "3"},
      {"(min 4 2 3)", "2"},
      {"(min 2 1.5 1)", "1.0000"},
      {"(max -7)", "-7"},
      // / always answers a float; div and mod truncate toward zero.
      {"(/ 1 2)", "0.5000"},
      {"(/ 6)", "6.0000"},
      {"(/ 60 2 3)", "10.0000"},
      {"(div 7 2)", "3"},
      {"(div -7 2)", "-3"},
      {"(div 7.9 2)", "3"},
      {"(div 100 2 5)", "10"},
      {"(div 9)", "9"},
      {"(mod 7 2)", "1"},
      {"(mod -7 2)", "-1"},
      {"(mod 7 -2)", "1"},
      {"(abs -5)", "5"},
      {"(abs 5)", "5"},
      {"(abs -2.5)", "2.5000"},
      // Rounding: ties to even, always a float, zero without a sign.
      {"(round 2.5)", "2.0000"},
      {"(round 3.5)", "4.0000"},
      {"(round -2.5)", "-2.0000"},
      {"(round -3.5)", "-4.0000"},
      {"(round 2.4)", "2.0000"},
      {"(round 2.6)", "3.0000"},
      {"(round -0.4)", "0.0000"},
      {"(round -0.5)", "0.0000"},
      {"(round 7)", "7.0000"},
      {"(integer -2.7)", "-2"},
      {"(integer 2.7)", "2"},
      {"(integer \"12\")", "12"},
      {"(float 3)", "3.0000"},
      {"(** 2 3)", "8.0000"},
      {"(** 4 0.5)", "2.0000"},
      {"(** 2 -1)", "0.5000"},
      {"(** 0 0)", "1.0000"},
      {"(sqrt 16)", "4.0000"},
      {"(exp 0)", "1.0000"},
      {"(exp 1)", "2.7183"},
      {"(exp -1000)", "0.0000"},
      {"(log 1)", "0.0000"},
      {"(log (exp 2))", "2.0000"},
      {"(log10 1000)", "3.0000"},
      {"(PI)", "3.1416"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Eval(C.Call), C.Result) << C.Call;
}

// Integers are 32 bits: an integer answer keeps the low 32 bits of the exact result, far out of
// range too, and the edge cases of division and abs wrap instead of trapping.
TEST_F(MathPackageTest, IntegerResultsWrapAt32Bits) {
  struct {
    const char* Call;
    const char* Result;
  } Cases[] = {
      {"(* 65536 65536)", "0"},
      {"(* 65536 65537)", "65536"},
      {"(+ 2147483647 1)", "-2147483648"},
      {"(- -2147483648 1)", "2147483647"},
      {"(* 65536 -32768)", "-2147483648"},
      {"(* 65536 32768)", "-2147483648"},
      // 10^10 = 2 * 2^32 + 1410065408; the text is read as a number without becoming a float.
      {"(+ \"1e10\")", "1410065408"},
      {"(- \"-1e10\")", "-1410065408"},
      {"(max \"1e15\" 0)", "-1530494976"},
      {"(* 65536 65536 1.0)", "4294967296.0000"},
      {"(abs -2147483648)", "-2147483648"},
      {"(div -2147483648 -1)", "-2147483648"},
      {"(mod -2147483648 -1)", "0"},
      {"(div -2147483648 2)", "-1073741824"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Eval(C.Call), C.Result) << C.Call;
}

TEST_F(MathPackageTest, WrapToInt32KeepsTheLowBits) {
  using packages::WrapToInt32;
  EXPECT_EQ(WrapToInt32(-2.9), -2);
  EXPECT_EQ(WrapToInt32(2147483647.9), 2147483647);
  EXPECT_EQ(WrapToInt32(-2147483648.9), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(WrapToInt32(2147483648.0), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(WrapToInt32(4294967296.0 + 5), 5);
  EXPECT_EQ(WrapToInt32(-4294967296.0 - 5.5), -5);
  EXPECT_EQ(WrapToInt32(std::ldexp(1.0, 80)), 0);
  EXPECT_EQ(WrapToInt32(std::ldexp(1.0, 80) + std::ldexp(3.0, 40)), 0);
  EXPECT_EQ(WrapToInt32(-std::ldexp(1.0, 31) - std::ldexp(1.0, 32)),
            std::numeric_limits<int32_t>::min());
  EXPECT_THROW(WrapToInt32(std::numeric_limits<double>::infinity()), EOverflow);
  EXPECT_THROW(WrapToInt32(-std::numeric_limits<double>::infinity()), EOverflow);
  EXPECT_THROW(WrapToInt32(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
}

TEST_F(MathPackageTest, Failures) {
  struct {
    const char* Call;
    const char* Message;
  } Cases[] = {
      {"(abs \"5\")", "Expected numeric argument to abs function call"},
      {"(abs abc)", "Expected numeric argument to abs function call"},
      // Integer division by zero.
      {"(div 7 0)", "Division by zero"},
      {"(div 7 2 0)", "Division by zero"},
      {"(div 7 0.5)", "Division by zero"},
      {"(mod 7 0)", "Division by zero"},
      {"(random 0)", "Division by zero"},
      {"(random 3 0)", "Division by zero"},
      {"(random -5)", "Invalid range for random: -5"},
      // Float results that are not finite numbers.
      {"(/ 1 0)", "Floating point division by zero"},
      {"(/ -1.5 0.0)", "Floating point division by zero"},
      {"(/ 6 2 0)", "Floating point division by zero"},
      {"(/ 0 0)", "Invalid floating point operation"},
      {"(log 0)", "Floating point division by zero"},
      {"(log10 0)", "Floating point division by zero"},
      {"(** 0 -1)", "Floating point division by zero"},
      {"(sqrt -1)", "Invalid floating point operation"},
      {"(log -1)", "Invalid floating point operation"},
      {"(log10 -1)", "Invalid floating point operation"},
      {"(** -8 0.5)", "Invalid floating point operation"},
      {"(exp 1000)", "Floating point overflow"},
      {"(** 10 400)", "Floating point overflow"},
      {"(* 1e200 1e200)", "Floating point overflow"},
      {"(* 1e200 1e200 0)", "Floating point overflow"},
      {"(+ 1.7e308 1.7e308)", "Floating point overflow"},
      {"(- -1.7e308 1.7e308)", "Floating point overflow"},
      {"(/ 1e300 1e-300)", "Floating point overflow"},
      // Integer arguments far enough out of range overflow the accumulator too.
      {"(* 2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 "
       "2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 "
       "2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 "
       "2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 2147483647 "
       "2147483647 2147483647 2147483647)",
       "Floating point overflow"},
      // Argument counts are checked before anything runs.
      {"(abs)", "Too few arguments for abs"},
      {"(/)", "Too few arguments for /"},
      {"(-)", "Too few arguments for -"},
      {"(max)", "Too few arguments for max"},
      {"(mod 1)", "Too few arguments for mod"},
      {"(mod 1 2 3)", "Too many arguments for mod"},
      {"(** 1 2 3)", "Too many arguments for **"},
      {"(PI 1)", "Too many arguments for PI"},
      {"(random 1 2 3)", "Too many arguments for random"},
      {"(randomize 1 2)", "Too many arguments for randomize"},
      {"(seed)", "Too few arguments for seed"},
  };
  for (const auto& C : Cases) EXPECT_EQ(EvalError(C.Call), C.Message) << C.Call;
  // Arguments that are not numbers fail as the value model reads them.
  for (const char* Call : {"(+ 1 abc)", "(* x)", "(- 1 \"a\")", "(max 1 b)", "(/ 1 c)", "(sqrt d)",
                           "(div 1 e)", "(mod f 2)", "(seed g)"})
    EXPECT_NE(EvalError(Call), "<no exception>") << Call;
}

// The arithmetic errors are classes of their own, all below EMathError and so below Exception,
// which try catches.
TEST_F(MathPackageTest, ArithmeticErrorsAreCaughtByTry) {
  EXPECT_THROW(Eval("(div 7 0)"), EDivByZero);
  EXPECT_THROW(Eval("(mod 7 0)"), EDivByZero);
  EXPECT_THROW(Eval("(/ 1 0)"), EZeroDivide);
  EXPECT_THROW(Eval("(log 0)"), EZeroDivide);
  EXPECT_THROW(Eval("(sqrt -1)"), EInvalidOp);
  EXPECT_THROW(Eval("(exp 1000)"), EOverflow);
  for (const char* Call : {"(div 7 0)", "(/ 1 0)", "(sqrt -1)", "(exp 1000)"})
    EXPECT_THROW(Eval(Call), EMathError) << Call;

  EXPECT_EQ(Eval("(try (div 7 0) catch ?__ERROR)"), "\"Division by zero\"");
  EXPECT_EQ(Eval("(try (+ 1 (sqrt -1)) catch ?__ERROR)"), "\"Invalid floating point operation\"");
  EXPECT_EQ(Eval("(try (/ 1 0) catch ?__ERROR)"), "\"Floating point division by zero\"");
  EXPECT_EQ(Eval("(try (exp 1000) catch ?__ERROR)"), "\"Floating point overflow\"");
  // The error ends the deffunction that met it.
  Engine->Parse("(deffunction ratio (?a ?b) (bind ?r (/ ?a ?b)) (* ?r 100))", true);
  EXPECT_EQ(Eval("(ratio 1 4)"), "25.0000");
  EXPECT_EQ(Eval("(try (ratio 1 0) catch caught)"), "caught");
}

// A host may hand in values that are not finite; they pass through, only results of finite
// numbers are checked.
TEST_F(MathPackageTest, NonFiniteArgumentsPassThrough) {
  const double Inf = std::numeric_limits<double>::infinity();
  Engine->Parse("(deffunction twice (?x) (+ ?x ?x))", true);
  IFunCall Call = Engine->ParseFunCall("(twice 1)");
  Call->SetArgument(0, NewFloat(Inf));
  IIEValue V = Call->Execute(Engine->GlobalContext());
  EXPECT_EQ(V->DType(), dtFloat);
  EXPECT_EQ(V->AsFloat(), Inf);
}

TEST_F(MathPackageTest, PIIsTheSharedConstant) {
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(PI)").Get(), FCPI.Get());
  EXPECT_EQ(Engine->ParseNExecuteFunCall("(PI)").Get(), FCPI.Get());
}

TEST_F(MathPackageTest, RandomRanges) {
  Eval("(seed 7)");
  // Two arguments draw from low..low+high-1, every number of it.
  std::vector<int32_t> D = Draws("(random 5 10)", 1000);
  EXPECT_EQ(*std::min_element(D.begin(), D.end()), 5);
  EXPECT_EQ(*std::max_element(D.begin(), D.end()), 14);
  EXPECT_EQ(std::set<int32_t>(D.begin(), D.end()).size(), 10u);

  D = Draws("(random 3)", 300);
  EXPECT_EQ(std::set<int32_t>(D.begin(), D.end()), (std::set<int32_t>{0, 1, 2}));
  D = Draws("(random 1)", 50);
  EXPECT_EQ(std::set<int32_t>(D.begin(), D.end()), std::set<int32_t>{0});
  D = Draws("(random -3 2)", 100);
  EXPECT_EQ(std::set<int32_t>(D.begin(), D.end()), (std::set<int32_t>{-3, -2}));
  D = Draws("(random)", 2000);
  EXPECT_GE(*std::min_element(D.begin(), D.end()), 0);
  EXPECT_LE(*std::max_element(D.begin(), D.end()), 65535);
  EXPECT_GT(*std::max_element(D.begin(), D.end()), 60000);
  // The sum wraps like every integer result.
  D = Draws("(random 2147483647 2)", 100);
  EXPECT_EQ(std::set<int32_t>(D.begin(), D.end()),
            (std::set<int32_t>{2147483647, std::numeric_limits<int32_t>::min()}));
  // The largest range.
  D = Draws("(random 2147483647)", 100);
  EXPECT_GE(*std::min_element(D.begin(), D.end()), 0);
}

TEST_F(MathPackageTest, ASeedRepeatsTheSequenceInEveryEngine) {
  EXPECT_EQ(Eval("(seed 42)"), "TRUE");
  const std::vector<int32_t> First = Draws("(random 1000000)", 20);
  EXPECT_GT(std::set<int32_t>(First.begin(), First.end()).size(), 15u);
  Eval("(seed 42)");
  EXPECT_EQ(Draws("(random 1000000)", 20), First);
  EXPECT_EQ(Eval("(randomize 42)"), "TRUE");
  EXPECT_EQ(Draws("(random 1000000)", 20), First);
  Eval("(seed 43)");
  EXPECT_NE(Draws("(random 1000000)", 20), First);
  // The seed is the integer reading of the argument.
  Eval("(seed 42.9)");
  EXPECT_EQ(Draws("(random 1000000)", 20), First);

  // One generator for the process: a seed set in one engine decides what another draws.
  Eval("(seed 42)");
  TInferenceEngine* Other = NewObject<TInferenceEngine>(nullptr);
  std::vector<int32_t> Seen;
  for (int I = 0; I < 20; ++I)
    Seen.push_back(Other->ParseNExecuteFunCall("(random 1000000)")->AsInteger());
  Free(Other);
  EXPECT_EQ(Seen, First);

  EXPECT_EQ(Eval("(randomize)"), "TRUE");
}

// Engines on several threads share the generator: every draw takes one step of the sequence, so
// all the draws together are the numbers one thread would have drawn alone. The threads call the
// function directly, to draw as often as they can.
TEST_F(MathPackageTest, ThreadsShareTheGeneratorSafely) {
  constexpr int Threads = 4, PerThread = 50000;
  Eval("(seed 99)");
  std::vector<int32_t> Alone = Draws("(random 65536)", Threads * PerThread);

  Eval("(seed 99)");
  std::vector<std::vector<int32_t>> Drawn(Threads);
  std::vector<std::thread> Workers;
  for (int T = 0; T < Threads; ++T)
    Workers.emplace_back([&Drawn, T] {
      TInferenceEngine* E = NewObject<TInferenceEngine>(nullptr);
      IFunCall Call = E->ParseFunCall("(random 65536)");
      IUserFunction Random = NewRef<TRandomFunction>();
      Drawn[T].reserve(PerThread);
      IIEValue Result;
      for (int I = 0; I < PerThread; ++I) {
        Random->Call(Call, nullptr, Result);
        Drawn[T].push_back(Result->AsInteger());
      }
      Call = nullptr;
      Free(E);
    });
  for (std::thread& W : Workers) W.join();

  std::vector<int32_t> Together;
  for (const auto& D : Drawn) Together.insert(Together.end(), D.begin(), D.end());
  std::sort(Alone.begin(), Alone.end());
  std::sort(Together.begin(), Together.end());
  EXPECT_TRUE(Together == Alone);
}

TEST_F(MathPackageTest, CatalogueInOrder) {
  TMathPackage* P = test::PackageOf<TMathPackage>(Engine);
  ASSERT_TRUE(P);
  constexpr int Any = TIEUserFunction::NoArgumentLimit;
  test::ExpectCatalogue(
      *P,
      {
          {"TAbsFunction", "abs", " <numeric-expression>", 1, 1,
           "Returns the absolute value of the argument"},
          {"TIntegerDivideFunction", "div", " <integer-expression>+", 1, Any,
           "Returns the value of the first argument integer divided (i.e., fractions are dropped) "
           "by "
           "each of the subsequent arguments (arg0 div arg1 div arg2...)"},
          {"TDivideFunction", "/", " <numeric-expression>+", 1, Any,
           "Returns the value of the first argument divided by each of the subsequent arguments "
           "(arg0 / arg1 / arg2...)"},
          {"TExpFunction", "exp", " <numeric-expression>", 1, 1,
           "Returns the value of e raised to the power of <numeric-expression>, where e is the "
           "base "
           "of the natural logarithms"},
          {"TExptFunction", "**", " <numeric-expression> <numeric-expression>", 2, 2,
           "Returns the value of the first argument raised to the power of the second argument"},
          {"TFloatFunction", "float", " <numeric-expression>", 1, 1,
           "Returns the <numeric-argument> converted to type float"},
          {"TIntegerFunction", "integer", " <numeric-expression>", 1, 1,
           "Returns the <numeric-argument> converted to type integer"},
          {"TLogFunction", "log", " <numeric-expression>", 1, 1,
           "Returns the natural log of the <numeric-expression>"},
          {"TLog10Function", "log10", " <numeric-expression>", 1, 1,
           "Returns the log base 10 of the <numeric-expression>"},
          {"TMaxFunction", "max", " <numeric-expression>+", 1, Any,
           "Returns the value of the maximum or largest argument"},
          {"TMinFunction", "min", " <numeric-expression>+", 1, Any,
           "Returns the value of the minimum or smallest argument"},
          {"TMinusFunction", "-", " <numeric-expression>+", 1, Any,
           "Returns the value of the first argument minus each of the subsequent arguments (arg0 - "
           "arg1 - arg2...)"},
          {"TModFunction", "mod", " <integer-expression> <integer-expression>", 2, 2,
           "Returns the value of the first argument MOD the second argument"},
          {"TPiFunction", "PI", "", 0, 0, "Returns the value of PI"},
          {"TPlusFunction", "+", " <numeric-expression>+", 0, Any,
           "Returns a value that is the sum of all the arguments"},
          {"TRandomFunction", "random", " [[<low-integer-expression>] <high-integer-expression>]",
           0, 2,
           "Returns a random number between <from-integer-expression> and "
           "<to-integer-expression>.  If only one argument is specified, a number between 0 and "
           "the "
           "<to-integer-expression> is returned.  If NO arguments are specified, a number between "
           "0 "
           "and 65535 is returned"},
          {"TRandomizeFunction", "randomize", " [<seed-integer-expression> ]", 0, 1,
           "Sets the random number generator seed.  If no argument is given, the seed is set "
           "randomly from the system clock"},
          {"TRoundFunction", "round", " <numeric-expression>", 1, 1,
           "Returns the <numeric-argument> rounded to the nearest integer"},
          {"TSeedFunction", "seed", " <integer-expression>", 1, 1,
           "Sets the random number generator seed to the argument"},
          {"TSqrtFunction", "sqrt", " <numeric-expression>", 1, 1,
           "Returns the square root of the <numeric-expression>"},
          {"TTimesFunction", "*", " <numeric-expression>+", 0, Any,
           "Returns a value that is the product of all the arguments"},
      });
  // The comment goes through the shared pattern.
  const std::string Saved = CommentFormat;
  CommentFormat = "%s (%s)";
  EXPECT_EQ(NewRef<TPiFunction>()->Comment(), "Returns the value of PI (PI)");
  CommentFormat = Saved;
}

// Streamed out and read back into an engine without the package, the functions work there.
TEST_F(MathPackageTest, ThePackageStreamsOutAndIn) {
  TMathPackage* P = test::PackageOf<TMathPackage>(Engine);
  ASSERT_TRUE(P);
  TInferenceEngine* Bare = test::StreamedIntoBareEngine(P);
  EXPECT_EQ(Bare->ParseNExecuteFunCall("(+ 1 (* 2 3) (div 9 2))")->GetToString(), "11");
  EXPECT_EQ(Bare->ParseNExecuteFunCall("(round (/ 5 2))")->GetToString(), "2.0000");
  Free(Bare);
}

// The arithmetic the interpreter leans on, in a loop and in recursion.
TEST_F(MathPackageTest, LoopsAndRecursion) {
  Engine->Parse(
      "(deffunction fib (?n) (if (eq ?n 0) then 0 else (if (eq ?n 1) then 1 else "
      "(+ (fib (- ?n 1)) (fib (- ?n 2))))))"
      "(deffunction gcd (?a ?b) (if (eq ?b 0) then ?a else (gcd ?b (mod ?a ?b))))"
      "(deffunction fact (?n) (if (eq ?n 0) then 1 else (* ?n (fact (- ?n 1)))))",
      true);
  EXPECT_EQ(Eval("(fib 15)"), "610");
  EXPECT_EQ(Eval("(gcd 1071 462)"), "21");
  EXPECT_EQ(Eval("(fact 12)"), "479001600");
  // 13! = 6227020800 keeps its low 32 bits.
  EXPECT_EQ(Eval("(fact 13)"), "1932053504");
  EXPECT_EQ(Eval("(* 13.0 (fact 12))"), "6227020800.0000");
}

}  // namespace
}  // namespace norvale
