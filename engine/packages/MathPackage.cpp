/*
 * Implements the math package's functions and the package that lists them. Each function class
 * sets its name, description, synopsis and argument bounds through Describe in AfterConstruction,
 * and does its work in Call after running the inherited Call. The mixed arithmetic (+, *, -, max,
 * min) goes through Fold or Extreme. These read every argument as a double and let MixedResult
 * pick a float or a wrapped 32-bit integer answer. The float functions pass their results through
 * CheckFinite from MathSupport.h. random, randomize and seed share one locked generator for the
 * whole process, and a static initializer at the end registers the package and every function
 * class by name.
 */
#include "engine/packages/MathPackage.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <random>

#include "engine/functions/FunctionCall.h"
#include "engine/packages/MathSupport.h"
#include "engine/packages/PackageSupport.h"
#include "platform/Format.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

using namespace packages;

// Each S...Comment string is the description its function hands to Describe in AfterConstruction.
constexpr const char* SAbsComment = "Returns the absolute value of the argument";
constexpr const char* SIntegerDivideComment =
    "Returns the value of the first argument integer divided (i.e., fractions are dropped) by "
    "each of the subsequent arguments (arg0 div arg1 div arg2...)";
constexpr const char* SDivideComment =
    "Returns the value of the first argument divided by each of the subsequent arguments (arg0 / "
    "arg1 / arg2...)";
constexpr const char* SExpComment =
    "Returns the value of e raised to the power of <numeric-expression>, where e is the base of "
    "the natural logarithms";
constexpr const char* SExptComment =
    "Returns the value of the first argument raised to the power of the second argument";
constexpr const char* SFloatComment = "Returns the <numeric-argument> converted to type float";
constexpr const char* SIntegerComment = "Returns the <numeric-argument> converted to type integer";
constexpr const char* SLogComment = "Returns the natural log of the <numeric-expression>";
constexpr const char* SLog10Comment = "Returns the log base 10 of the <numeric-expression>";
constexpr const char* SMaxComment = "Returns the value of the maximum or largest argument";
constexpr const char* SMinComment = "Returns the value of the minimum or smallest argument";
constexpr const char* SMinusComment =
    "Returns the value of the first argument minus each of the subsequent arguments (arg0 - arg1 "
    "- arg2...)";
constexpr const char* SModComment =
    "Returns the value of the first argument MOD the second argument";
constexpr const char* SPiComment = "Returns the value of PI";
constexpr const char* SPlusComment = "Returns a value that is the sum of all the arguments";
constexpr const char* SRandomComment =
    "Returns a random number between <from-integer-expression> and <to-integer-expression>.  If "
    "only one argument is specified, a number between 0 and the <to-integer-expression> is "
    "returned.  If NO arguments are specified, a number between 0 and 65535 is returned";
constexpr const char* SRandomizeComment =
    "Sets the random number generator seed.  If no argument is given, the seed is set randomly "
    "from the system clock";
constexpr const char* SRoundComment =
    "Returns the <numeric-argument> rounded to the nearest integer";
constexpr const char* SSeedComment = "Sets the random number generator seed to the argument";
constexpr const char* SSqrtComment = "Returns the square root of the <numeric-expression>";
constexpr const char* STimesComment = "Returns a value that is the product of all the arguments";

// The synopsis for one numeric argument and, with the trailing +, for a list of them; every
// function of either shape shares it.
constexpr const char* SNumericSynopsis = " <numeric-expression>";
constexpr const char* SNumericsSynopsis = " <numeric-expression>+";

// Format templates: the first takes the calling function's name, the second the rejected range of
// random.
constexpr const char* SExpectedNumericArgument = "Expected numeric argument to %s function call";
constexpr const char* SInvalidRandomRange = "Invalid range for random: %d";

// --- reading arguments -------------------------------------------------------------------------

double NumericArgument(const IFunCall& FunCall, int Index, TIEContext* Context) {
  // Resolves argument Index in Context and reads it through NumericOf, so an integer goes straight
  // to double and any other type goes through AsNumeric.
  return NumericOf(*FunCall->GetArgument(Index)->Resolve(Context));
}

int32_t IntegerArgument(const IFunCall& FunCall, int Index, TIEContext* Context) {
  // The resolved argument is read with AsInteger; no type check happens here, so the conversion is
  // whatever AsInteger does.
  return FunCall->GetArgument(Index)->Resolve(Context)->AsInteger();
}

// --- the mixed arithmetic ----------------------------------------------------------------------

// The answer of the mixed arithmetic: the accumulator as a float once a float took part, else its
// low 32 bits as an integer.
IIEValue MixedResult(double Accumulator, bool IsFloat) {
  // For example, 2147483647 + 1 with integers leaves the accumulator at 2147483648.0, which
  // WrapToInt32 turns into -2147483648; the same sum with 1.0 answers the float 2147483648.0.
  return IsFloat ? NewFloat(Accumulator) : NewInteger(WrapToInt32(Accumulator));
}

// +, * and -: the arguments From.. combined into Accumulator in turn; each float argument makes
// the answer a float. A combination of finite numbers that overflows raises EOverflow.
template <class TCombine>
IIEValue Fold(const IFunCall& FunCall, TIEContext* Context, double Accumulator, bool IsFloat,
              int From, TCombine Combine) {
  const auto& Arguments = FunCall->Arguments();
  // + and * start at 0 with their identities (0 and 1) as accumulator, and - starts at 1 with the
  // first argument already folded in. With no argument past From the loop is skipped and the seed
  // is the answer, so (+) gives integer 0 and (*) integer 1.
  for (size_t I = static_cast<size_t>(From); I < Arguments.size(); ++I) {
    const IIEValue V = Arguments[I]->Resolve(Context);
    const double X = NumericOf(*V);
    // Once true, IsFloat stays true, so (+ 1 2.0 3) answers the float 6.0 even though the last
    // argument is an integer.
    IsFloat = IsFloat || V->DType() == dtFloat;
    // CheckFinite raises only when the previous accumulator and X are both finite and the
    // combination is not. 1e308 * 10 raises EOverflow, while an argument that is already infinite
    // passes through and keeps later steps from raising.
    Accumulator = CheckFinite(Combine(Accumulator, X), Accumulator, X);
  }
  return MixedResult(Accumulator, IsFloat);
}

// max and min: the running extreme is replaced by an argument that is strictly Better; a float
// that becomes the extreme makes the answer a float for good.
template <class TBetter>
IIEValue Extreme(const IFunCall& FunCall, TIEContext* Context, TBetter Better) {
  const auto& Arguments = FunCall->Arguments();
  // Arguments[0] is read without a size check; max and min rely on being described with at least
  // one argument.
  IIEValue V = Arguments[0]->Resolve(Context);
  double Accumulator = NumericOf(*V);
  bool IsFloat = V->DType() == dtFloat;
  for (size_t I = 1; I < Arguments.size(); ++I) {
    V = Arguments[I]->Resolve(Context);
    const double X = NumericOf(*V);
    // The comparison is strict, so on a tie the earlier argument stays: (max 2 2.0) answers
    // integer 2 and (max 2.0 2) float 2.0. A NaN compares false both ways, so it never replaces
    // the extreme, and a NaN first argument stays.
    if (Better(X, Accumulator)) {
      Accumulator = X;
      // The first argument counts as the starting extreme, so (max 1.5 3) has 3 as its extreme but
      // answers the float 3.0.
      IsFloat = IsFloat || V->DType() == dtFloat;
    }
  }
  return MixedResult(Accumulator, IsFloat);
}

// --- rounding ----------------------------------------------------------------------------------

// X rounded to the nearest integer, a tie to the even neighbour, whatever the rounding mode of
// the thread. Zero comes out positive.
double RoundHalfEven(double X) {
  // Traced: 2.5 has floor 2 and fraction 0.5, and 2 is even, so 2; 3.5 gives 4; -2.5 has floor -3
  // and fraction 0.5, and -3 is odd, so -2. An infinity gives a NaN fraction, both tests fail, and
  // it comes back unchanged.
  const double Floor = std::floor(X);
  const double Fraction = X - Floor;  // exact
  double R = Floor;
  if (Fraction > 0.5 || (Fraction == 0.5 && std::fmod(Floor, 2.0) != 0)) R = Floor + 1;
  // Adding 0.0 turns -0.0 (from an argument of -0.0, whose floor is itself) into +0.0.
  return R + 0.0;
}

// --- random numbers ----------------------------------------------------------------------------

// The process-wide generator. Engines on different threads draw from it, so every use is locked.
class TRandomGenerator {
 public:
  // The int32 seed is reinterpreted as unsigned, so -1 seeds as 4294967295. Reseeding with a given
  // value restarts the same sequence of draws.
  void Seed(int32_t Value) {
    std::lock_guard<std::mutex> Lock(FLock);
    FEngine.seed(static_cast<uint32_t>(Value));
  }

  // A number from 0..Range-1, each as likely as the others (Range > 0).
  uint32_t Below(uint32_t Range) {
    // Draws under Threshold would favour the small results: 2^32 mod Range of them are dropped.
    const uint32_t Threshold = (0u - Range) % Range;
    // The lock is taken only after Threshold is computed, because that step reads no shared state.
    // Each draw is rejected with probability under one half, since Threshold < Range.
    std::lock_guard<std::mutex> Lock(FLock);
    for (;;) {
      const auto R = static_cast<uint32_t>(FEngine());
      // For Range 3, 2^32 mod 3 is 1, so only the draw 0 is thrown away. For Range 65536 the
      // threshold is 0 and no draw is ever rejected.
      if (R >= Threshold) return R % Range;
    }
  }

 private:
  // Guards FEngine in both Seed and Below.
  std::mutex FLock;
  // Default-constructed, so until seed or randomize runs, every process draws the same sequence.
  std::mt19937 FEngine;
};

TRandomGenerator& Generator() {
  // A function-local static: built on first use, with thread-safe initialization, and one instance
  // for the whole process.
  static TRandomGenerator G;
  return G;
}

// A number from 0..Range-1. The range 0 divides by zero; a negative range holds no number.
int32_t RandomBelow(int32_t Range) {
  // Checks run before the unsigned cast: random 0 raises EDivByZero, and random -5 raises an
  // EIEException whose message carries -5.
  if (Range == 0) throw EDivByZero();
  if (Range < 0) throw EIEException(Format(SInvalidRandomRange, {Range}));
  // Range is at most 2^31-1 here, so the drawn value fits back into int32.
  return static_cast<int32_t>(Generator().Below(static_cast<uint32_t>(Range)));
}

int32_t ClockSeed() {
  // XORs the wall-clock and steady-clock tick counts, then folds the high 32 bits into the low 32,
  // so every bit of the 64-bit count affects the seed.
  const auto Ticks =
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count() ^
                            std::chrono::steady_clock::now().time_since_epoch().count());
  return static_cast<int32_t>(static_cast<uint32_t>(Ticks ^ (Ticks >> 32)));
}

}  // namespace

// --- the package -------------------------------------------------------------------------------

namespace {

template <class T>
void AddFunction(TUserFunctionList& Functions) {
  // Adds one fresh instance of T, made by NewRef, to the list.
  Functions.Add(NewRef<T>());
}

}  // namespace

void TMathPackage::CreateFunctions() {
  TUserPackage::CreateFunctions();
  TUserFunctionList& F = Functions();
  AddFunction<TAbsFunction>(F);
  AddFunction<TIntegerDivideFunction>(F);
  AddFunction<TDivideFunction>(F);
  AddFunction<TExpFunction>(F);
  AddFunction<TExptFunction>(F);
  AddFunction<TFloatFunction>(F);
  AddFunction<TIntegerFunction>(F);
  AddFunction<TLogFunction>(F);
  AddFunction<TLog10Function>(F);
  AddFunction<TMaxFunction>(F);
  AddFunction<TMinFunction>(F);
  AddFunction<TMinusFunction>(F);
  AddFunction<TModFunction>(F);
  AddFunction<TPiFunction>(F);
  AddFunction<TPlusFunction>(F);
  AddFunction<TRandomFunction>(F);
  AddFunction<TRandomizeFunction>(F);
  AddFunction<TRoundFunction>(F);
  AddFunction<TSeedFunction>(F);
  AddFunction<TSqrtFunction>(F);
  AddFunction<TTimesFunction>(F);
}

// --- abs, div, / ---------------------------------------------------------------------------------

void TAbsFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // The last two numbers of Describe are the least and the most argument counts (PI 0, 0; random
  // 0, 2), with Any meaning no upper bound.
  Describe(*this, "abs", SAbsComment, SNumericSynopsis, 1, 1);
}

void TAbsFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  // Every Call in the package runs the inherited Call first, with the same arguments, before
  // computing Result.
  TIEUserFunction::Call(FunCall, Context, Result);
  const IIEValue V = Argument(FunCall, 0, Context);
  switch (V->DType()) {
    case dtInteger:
      // IntegerAbs wraps the minimum, so abs of -2147483648 answers -2147483648.
      Result = NewInteger(IntegerAbs(V->AsInteger()));
      break;
    case dtFloat:
      Result = NewFloat(std::fabs(V->AsFloat()));
      break;
    default:
      // abs accepts only integers and floats, and its answer keeps the argument's type.
      throw EIEException(Format(SExpectedNumericArgument, {FunctionName()}));
  }
}

void TIntegerDivideFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "div", SIntegerDivideComment, " <integer-expression>+", 1, Any);
}

void TIntegerDivideFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  int32_t Quotient = IntegerArgument(FunCall, 0, Context);
  // Divides left to right, truncating toward zero: (div 7 2) gives 3, (div -7 2) gives -3, (div
  // 100 3 2) gives 33 then 16. Arguments are resolved one at a time, so none after a zero divisor
  // is resolved before EDivByZero. A single argument is answered unchanged.
  for (int I = 1, N = FunCall->GetArgumentCount(); I < N; ++I)
    Quotient = IntegerDivide(Quotient, IntegerArgument(FunCall, I, Context));
  Result = NewInteger(Quotient);
}

void TDivideFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "/", SDivideComment, SNumericsSynopsis, 1, Any);
}

void TDivideFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // / always answers a float: (/ 6 3) gives 2.0. Divide raises EZeroDivide for x / 0 and
  // EInvalidOp for 0 / 0.
  double Quotient = NumericArgument(FunCall, 0, Context);
  for (int I = 1, N = FunCall->GetArgumentCount(); I < N; ++I)
    Quotient = Divide(Quotient, NumericArgument(FunCall, I, Context));
  Result = NewFloat(Quotient);
}

// --- exp, **, float, integer, log, log10 ---------------------------------------------------------

void TExpFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "exp", SExpComment, SNumericSynopsis, 1, 1);
}

void TExpFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const double X = NumericArgument(FunCall, 0, Context);
  // exp(1000) is infinite from a finite operand and raises EOverflow; exp(-1000) underflows to
  // 0.0, which is finite and passes.
  Result = NewFloat(CheckFinite(std::exp(X), X));
}

void TExptFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "**", SExptComment, " <numeric-expression> <numeric-expression>", 2, 2);
}

void TExptFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const double Base = NumericArgument(FunCall, 0, Context);
  // 10 ** 400 overflows, and since the base is not 0 it raises EOverflow. The answer is a float
  // even for integer operands: (** 2 3) gives 8.0.
  const double Exponent = NumericArgument(FunCall, 1, Context);
  // Zero to a negative power is a division by zero; a negative base to a fraction has no real
  // value (EInvalidOp).
  Result = NewFloat(
      CheckFinite(std::pow(Base, Exponent), Base, Exponent, Base == 0 ? irPole : irOverflow));
}

void TFloatFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "float", SFloatComment, SNumericSynopsis, 1, 1);
}

void TFloatFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Integer 3 becomes the float 3.0.
  Result = NewFloat(NumericArgument(FunCall, 0, Context));
}

void TIntegerFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "integer", SIntegerComment, SNumericSynopsis, 1, 1);
}

void TIntegerFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The conversion of a non-integer argument follows AsInteger's rules.
  Result = NewInteger(IntegerArgument(FunCall, 0, Context));
}

void TLogFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "log", SLogComment, SNumericSynopsis, 1, 1);
}

// The logarithm of zero is a pole (EZeroDivide), of a negative number a NaN (EInvalidOp).
void TLogFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const double X = NumericArgument(FunCall, 0, Context);
  Result = NewFloat(CheckFinite(std::log(X), X, irPole));
}

void TLog10Function::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "log10", SLog10Comment, SNumericSynopsis, 1, 1);
}

void TLog10Function::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const double X = NumericArgument(FunCall, 0, Context);
  // log10 1000 gives 3.0. As with log, 0 raises EZeroDivide through irPole and a negative argument
  // raises EInvalidOp.
  Result = NewFloat(CheckFinite(std::log10(X), X, irPole));
}

// --- max, min, -, mod ----------------------------------------------------------------------------

void TMaxFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "max", SMaxComment, SNumericsSynopsis, 1, Any);
}

void TMaxFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // (max 3 7.5 2) answers the float 7.5.
  Result = Extreme(FunCall, Context, [](double X, double Max) { return X > Max; });
}

void TMinFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "min", SMinComment, SNumericsSynopsis, 1, Any);
}

void TMinFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // (min 4 -1 2) answers the integer -1.
  Result = Extreme(FunCall, Context, [](double X, double Min) { return X < Min; });
}

void TMinusFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "-", SMinusComment, SNumericsSynopsis, 1, Any);
}

// A single argument is answered as it is, not negated.
void TMinusFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const IIEValue First = Argument(FunCall, 0, Context);
  // The first argument seeds both the accumulator and the float flag, and Fold subtracts from
  // index 1 on: (- 10 3 2.5) answers the float 4.5.
  Result = Fold(FunCall, Context, NumericOf(*First), First->DType() == dtFloat, 1,
                [](double A, double X) { return A - X; });
}

void TModFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "mod", SModComment, " <integer-expression> <integer-expression>", 2, 2);
}

void TModFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Reading the dividend into a local resolves the first argument before the second. Within one
  // call expression that order would be unspecified.
  const int32_t Dividend = IntegerArgument(FunCall, 0, Context);
  // The remainder takes the dividend's sign: (mod -7 3) gives -1, (mod 7 -3) gives 1. A divisor of
  // -1 answers 0 without computing A % B.
  Result = NewInteger(IntegerModulo(Dividend, IntegerArgument(FunCall, 1, Context)));
}

// --- PI, +, random, randomize --------------------------------------------------------------------

void TPiFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "PI", SPiComment, "", 0, 0);
}

void TPiFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Answers the shared FCPI value rather than building a new float on each call.
  Result = FCPI;
}

void TPlusFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "+", SPlusComment, SNumericsSynopsis, 0, Any);
}

void TPlusFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Sums wrap like every integer answer: (+ 2147483647 1) gives -2147483648.
  Result = Fold(FunCall, Context, 0, false, 0, [](double A, double X) { return A + X; });
}

void TRandomFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "random", SRandomComment,
           " [[<low-integer-expression>] <high-integer-expression>]", 0, 2);
}

// No argument draws from 0..65535, one argument n from 0..n-1, two arguments low and high from
// low..low+high-1 (the sum wraps like all integer results).
void TRandomFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  switch (FunCall->GetArgumentCount()) {
    case 0:
      // 65536 yields 0..65535.
      Result = NewInteger(RandomBelow(65536));
      break;
    case 1:
      // (random 10) gives 0..9; (random 0) raises EDivByZero and a negative n raises the range
      // error.
      Result = NewInteger(RandomBelow(IntegerArgument(FunCall, 0, Context)));
      break;
    default: {
      // Low is resolved before the range argument, and it takes no part in the range check.
      const int32_t Low = IntegerArgument(FunCall, 0, Context);
      const int32_t Draw = RandomBelow(IntegerArgument(FunCall, 1, Context));
      // The sum is taken in unsigned arithmetic so it wraps: (random 10 5) gives 10..14, while Low
      // 2147483647 with Draw 1 gives -2147483648.
      Result = NewInteger(
          static_cast<int32_t>(static_cast<uint32_t>(Low) + static_cast<uint32_t>(Draw)));
    }
  }
}

void TRandomizeFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "randomize", SRandomizeComment, " [<seed-integer-expression> ]", 0, 1);
}

void TRandomizeFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // With an argument this seeds exactly as seed does; without one the seed comes from ClockSeed.
  Generator().Seed(FunCall->GetArgumentCount() > 0 ? IntegerArgument(FunCall, 0, Context)
                                                   : ClockSeed());
  // The answer is always FCTrue; the effect is the reseeded shared generator.
  Result = FCTrue;
}

// --- round, seed, sqrt, * -----------------------------------------------------------------------

void TRoundFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "round", SRoundComment, SNumericSynopsis, 1, 1);
}

void TRoundFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The answer is a float even for an integer argument: (round 2.5) gives 2.0, (round 3.5) 4.0,
  // (round 7) 7.0.
  Result = NewFloat(RoundHalfEven(NumericArgument(FunCall, 0, Context)));
}

void TSeedFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "seed", SSeedComment, " <integer-expression>", 1, 1);
}

void TSeedFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Reseeds the generator shared by every engine in the process, not only the caller's.
  Generator().Seed(IntegerArgument(FunCall, 0, Context));
  Result = FCTrue;
}

void TSqrtFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "sqrt", SSqrtComment, SNumericSynopsis, 1, 1);
}

// The square root of a negative number is a NaN (EInvalidOp).
void TSqrtFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const double X = NumericArgument(FunCall, 0, Context);
  // sqrt of a negative number gives a NaN and raises EInvalidOp; a finite operand never makes sqrt
  // overflow.
  Result = NewFloat(CheckFinite(std::sqrt(X), X));
}

void TTimesFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "*", STimesComment, SNumericsSynopsis, 0, Any);
}

void TTimesFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // (* 65536 65536) leaves the accumulator at 4294967296.0, whose low 32 bits make the integer 0.
  Result = Fold(FunCall, Context, 1, false, 0, [](double A, double X) { return A * X; });
}

namespace {

// Registers the package and each function class, with its base class, under its own class name
// during static initialization of this file. The comma operator runs the calls in order, and the
// trailing true gives the constant its value.
const bool Registered =
    (RegisterClass<TMathPackage, TUserPackage>("TMathPackage"),
     RegisterClass<TAbsFunction, TIEUserFunction>("TAbsFunction"),
     RegisterClass<TIntegerDivideFunction, TIEUserFunction>("TIntegerDivideFunction"),
     RegisterClass<TDivideFunction, TIEUserFunction>("TDivideFunction"),
     RegisterClass<TExpFunction, TIEUserFunction>("TExpFunction"),
     RegisterClass<TExptFunction, TIEUserFunction>("TExptFunction"),
     RegisterClass<TFloatFunction, TIEUserFunction>("TFloatFunction"),
     RegisterClass<TIntegerFunction, TIEUserFunction>("TIntegerFunction"),
     RegisterClass<TLogFunction, TIEUserFunction>("TLogFunction"),
     RegisterClass<TLog10Function, TIEUserFunction>("TLog10Function"),
     RegisterClass<TMaxFunction, TIEUserFunction>("TMaxFunction"),
     RegisterClass<TMinFunction, TIEUserFunction>("TMinFunction"),
     RegisterClass<TMinusFunction, TIEUserFunction>("TMinusFunction"),
     RegisterClass<TModFunction, TIEUserFunction>("TModFunction"),
     RegisterClass<TPiFunction, TIEUserFunction>("TPiFunction"),
     RegisterClass<TPlusFunction, TIEUserFunction>("TPlusFunction"),
     RegisterClass<TRandomFunction, TIEUserFunction>("TRandomFunction"),
     RegisterClass<TRandomizeFunction, TIEUserFunction>("TRandomizeFunction"),
     RegisterClass<TRoundFunction, TIEUserFunction>("TRoundFunction"),
     RegisterClass<TSeedFunction, TIEUserFunction>("TSeedFunction"),
     RegisterClass<TSqrtFunction, TIEUserFunction>("TSqrtFunction"),
     RegisterClass<TTimesFunction, TIEUserFunction>("TTimesFunction"), true);

}  // namespace

}  // namespace norvale
