/*
 * Implements the trigonometry package: script functions for the circular and hyperbolic functions,
 * their inverses and reciprocals, angle-unit conversions, point distances and the hypotenuse. Each
 * function class names itself and sets its help text, synopsis and argument limits through
 * Describe in AfterConstruction. Its Call runs the inherited step, reads its numeric arguments and
 * stores a new float in Result. Shared anonymous helpers do the common work: Unary for
 * one-argument functions, Scaled for unit conversions, Distance for the three multifield
 * distances, and ACsc, ASec, ACotH, ACscH and ASecH for the inverse reciprocals. CreateFunctions
 * adds one instance of each class, and a static initializer registers every class by name, so a
 * new function needs an entry in both places.
 */
#include "engine/packages/TrigonometryPackage.h"

#include <cmath>

#include "engine/core/ValueVector.h"
#include "engine/functions/FunctionCall.h"
#include "engine/packages/MathSupport.h"
#include "engine/packages/PackageSupport.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

using namespace packages;

// Help texts, one per function, passed to Describe in AfterConstruction. The code below never
// reads them, so each text and its function's behaviour are kept in step by hand.
constexpr const char* SACosComment =
    "Returns the inverse cosine of <numeric-expression>.  The expression must be between -1 and "
    "1.  The return value will be in the range [0..Pi], in radians";
constexpr const char* SACosHComment =
    "Returns the inverse hyperbolic cosine of <numeric-expression>.  The value of "
    "<numeric-expression> must be greater than or equal to 1";
constexpr const char* SACotComment = "Returns the inverse cotangent of <numeric-expression>";
constexpr const char* SACotHComment =
    "Returns the inverse hyperbolic cotangent of <numeric-expression>";
constexpr const char* SACscComment = "Returns the inverse cosecant of <numeric-expression>";
constexpr const char* SACscHComment =
    "Returns the inverse hyperbolic cosecant of <numeric-expression>";
constexpr const char* SASecComment = "Returns the inverse secant of <numeric-expression>";
constexpr const char* SASecHComment =
    "Returns the inverse hyperbolic secant of <numeric-expression>";
constexpr const char* SASinComment =
    "Returns the inverse sine of <numeric-expression>.  The expression must be between -1 and 1.  "
    "The return value will be in the range [-Pi/2..Pi/2], in radians";
constexpr const char* SASinHComment = "Returns the inverse hyperbolic sine of <numeric-expression>";
constexpr const char* SATanComment = "Returns the arctangent of <numeric-expression>";
constexpr const char* SATan2Comment =
    "Returns the arctangent angle and quadrant of a given number.  ArcTan2 calculates "
    "ArcTan(<numeric-expression-Y>/<numeric-expression-X>), and returns an angle in the correct "
    "quadrant.  The value of <numeric-expression-X> can't be 0.  The return value will fall in "
    "the range from -Pi to Pi radians.";
constexpr const char* SATanHComment =
    "Returns the inverse hyperbolic tangent of <numeric-expression>.  The value of "
    "<numeric-expression> must be between -1 and 1 (inclusive).";
constexpr const char* SCosComment =
    "Returns the cosine of the angle represented by the <numeric-expression>, in radians";
constexpr const char* SCosHComment =
    "Returns the hyperbolic cosine of the angle represented by the <numeric-expression>";
constexpr const char* SCotComment =
    "Returns the cotangent of the angle represented by <numeric-expression>.  The cotangent is "
    "calculated using the formula cotan = 1 / Tan(<numeric-expression>).  Note that "
    "<numeric-expression> should not be 0";
constexpr const char* SCotHComment = "Returns the hyperbolic cotangent of <numeric-expression>";
constexpr const char* SCscComment = "Returns the cosecant of <numeric-expression>";
constexpr const char* SCscHComment = "Returns the hyperbolic cosecant of <numeric-expression>";
constexpr const char* SCycleRadComment =
    "Returns an angle measurement converted from cycles to radians, where radians = 2pi * cycles";
constexpr const char* SDegGradComment =
    "Returns an angle measurement converted from degrees to grads, where degrees = grads * (9/10)";
constexpr const char* SDegRadComment =
    "Returns an angle measurement converted from degrees to radians, where radians = degrees * "
    "(pi/180)";
constexpr const char* SDistanceComment =
    "Returns the distance between 2 points (Sqrt( Sqr(X2-X1) + Sqr(Y2-Y1) + ... ))  The two "
    "points are represented by the two multifield expressions";
constexpr const char* SDistanceSqrComment =
    "Returns the distance squared between 2 points ( Sqr(X2-X1) + Sqr(Y2-Y1) + ... )  The two "
    "points are represented by the two multifield expressions.  Note that this is faster than the "
    "regular distance function because it avoids the expensive square root; yet it is still "
    "useful for comparing distances";
constexpr const char* SDistanceManhattanComment =
    "Returns the manhattan (city block) distance between 2 points (abs(x2-x1) + abs(y2-y1) + "
    "...).  The two points are represented by the two multifield expressions";
constexpr const char* SGradDegComment =
    "Returns an angle measurement converted from grads to degrees, where degrees = grads * (9/10)";
constexpr const char* SGradRadComment =
    "Returns an angle measurement converted from grads to radians, where radians = grads * "
    "(pi/200)";
constexpr const char* SHypotenuseComment =
    "Returns the length of the hypotenuse of a triangle.  Specify the lengths of the sides "
    "adjacent to the right angle in <numeric-expression-X> and <numeric-expression-Y>.  Uses the "
    "formula hypotenuse = Sqrt(<numeric-expression-X>**2 + <numeric-expression-Y>**2)";
constexpr const char* SRadCycleComment =
    "Returns an angle measurement converted from radians to cycles, where radians = 2pi * cycles";
constexpr const char* SRadDegComment =
    "Returns an angle measurement converted from radians to degrees, where radians = degrees * "
    "(pi/180)";
constexpr const char* SRadGradComment =
    "Returns an angle measurement converted from radians to grads, where radians = grads * "
    "(pi/200)";
constexpr const char* SSecComment = "Returns the secant of <numeric-expression>";
constexpr const char* SSecHComment = "Returns the hyperbolic secant of <numeric-expression>";
constexpr const char* SSinComment =
    "Returns the sine of the angle represented by the <numeric-expression>, in radians";
constexpr const char* SSinHComment =
    "Returns the hyperbolic sine of the angle represented by the <numeric-expression>";
constexpr const char* STanComment =
    "Returns the tangent of <numeric-expression>, where tan = sin/cos";
constexpr const char* STanHComment = "Returns the hyperbolic tangent of <numeric-expression>";

// Synopses shared by all functions of one shape: a single number, two coordinates, or two
// multifields. Each one starts with a space.
constexpr const char* SNumericSynopsis = " <numeric-expression>";
constexpr const char* SPointSynopsis = " <numeric-expression-X> <numeric-expression-Y>";
constexpr const char* SMultifieldsSynopsis = " <multifield-expression-1> <multifield-expression-2>";

// Raised by Distance when the two lists differ in length, for example (1 2) against (1 2 3),
// before any coordinate is evaluated.
constexpr const char* SInvalidMultifieldArguments =
    "Invalid multifield arguments, the two multifields must be of the same length";

// Pi is long double so that the factors built from it below (2 * Pi, Pi / 180, 180 / Pi, ...) and
// the pi shift in ACsc and ASec are formed before rounding to double. HalfPi is a double because
// acot only subtracts a double atan result from it.
constexpr long double Pi = 3.141592653589793238462643383279502884L;
constexpr double HalfPi = 1.570796326794896619231321691639751442;

// --- reading arguments, answering ---------------------------------------------------------------

double NumericArgument(const IFunCall& FunCall, int Index, TIEContext* Context) {
  // Index counts from 0. The argument comes through Argument and is turned into a double by
  // NumericOf.
  return NumericOf(*Argument(FunCall, Index, Context));
}

// Compute applied to the call's one argument, as a float.
template <class TCompute>
IIEValue Unary(const IFunCall& FunCall, TIEContext* Context, TCompute Compute) {
  // The argument is read before Compute runs. If Compute throws a domain or pole error, the
  // caller's assignment to Result never happens.
  return NewFloat(Compute(NumericArgument(FunCall, 0, Context)));
}

// X times Factor, computed in extended precision; EOverflow when the product leaves the doubles.
double Scaled(double X, long double Factor) {
  // Factor is long double, so X is widened and the product is rounded only once. For example,
  // (deg-rad 180) is 180 * (Pi / 180), which is pi in long double, then about 3.14159 as a double.
  return CheckFinite(static_cast<double>(X * Factor), X);
}

// Result of a function at X that has no real value (a NaN) outside its domain and a pole where
// it is infinite.
double AtPoleOrDomain(double Result, double X) { return CheckFinite(Result, X, irPole); }

// --- the inverse and reciprocal functions -------------------------------------------------------

// pi plus the principal value at |X| for a negative X: the branches (0, pi/2] and (pi, 3pi/2].
double ACsc(double X) {
  // Example: X = -2 gives |X| = 2, 1/2 = 0.5 and asin(0.5) = pi/6 ≈ 0.5236, which the shift below
  // turns into 7pi/6 ≈ 3.665. For 0 < |X| < 1 the quotient exceeds 1, asin gives NaN, and
  // CheckFinite receives it with the original X.
  const double Principal = CheckFinite(std::asin(Divide(1, std::fabs(X))), X);
  // The sum is formed in long double, because Pi is long double, and then rounded once to double.
  return X < 0 ? static_cast<double>(Pi + Principal) : Principal;
}

// The same convention: [0, pi/2) and [pi, 3pi/2).
double ASec(double X) {
  // Example: X = -2 gives acos(0.5) = pi/3 ≈ 1.047, which becomes 4pi/3 ≈ 4.189 after the shift. X
  // = 2 stays at pi/3, and X = 1 gives 0.
  const double Principal = CheckFinite(std::acos(Divide(1, std::fabs(X))), X);
  return X < 0 ? static_cast<double>(Pi + Principal) : Principal;
}

// ln((X + 1) / (X - 1)) / 2, with the quotient written 1 + 2 / (X - 1) so that large arguments
// keep their precision. A pole at 1 and -1, no real value between them.
double ACotH(double X) { return AtPoleOrDomain(std::log1p(Divide(2, X - 1)) / 2, X); }

// ln(sqrt(1/X^2 + 1) + 1/X), which is asinh(1/X): the form that does not overflow for tiny X.
double ACscH(double X) { return CheckFinite(std::asinh(Divide(1, X)), X); }

// ln(sqrt(1/X^2 - 1) + 1/X), which is acosh(1/X) on its whole domain 0 < X <= 1.
double ASecH(double X) { return CheckFinite(std::acosh(Divide(1, X)), X); }

// Distances between two points given as multifields.
enum TDistanceKind { dkEuclidean, dkSquared, dkManhattan };

// The items of a list value; a list value without items reads as empty, any other value raises
// the value model's "Not a list type" error.
const TValueVector& PointOf(const IIEValue& Value) {
  // A value with a list pointer lends its own items, so the returned reference is valid only as
  // long as Value lives.
  if (const TValueVector* List = Value->ListPtr()) return *List;
  // AsList is called for its error alone and its result is discarded. A dtList value without a
  // list pointer skips this line and falls through to the shared empty list.
  if (Value->DType() != dtList) static_cast<void>(Value->AsList());
  return *FCNilList->ListPtr();
}

// The coordinate I of a point, evaluated; an empty position reads as nil.
double Coordinate(const TValueVector& Point, int I, TIEContext* Context) {
  const IIEValue& Item = Point[I];
  // A null item is replaced by FCNil before NumericOf, instead of being dereferenced; what nil
  // yields as a number is up to NumericOf.
  return NumericOf(*(Item ? Item->Resolve(Context) : FCNil));
}

// The distance of the kind between the call's two points. The sum runs in extended precision,
// and only its end result is rounded to a double.
IIEValue Distance(const IFunCall& FunCall, TIEContext* Context, TDistanceKind Kind) {
  // A and B stay in named locals for the whole call because PA and PB are references into them.
  // Both arguments are fetched before either is checked as a list.
  const IIEValue A = Argument(FunCall, 0, Context);
  const IIEValue B = Argument(FunCall, 1, Context);
  const TValueVector& PA = PointOf(A);
  const TValueVector& PB = PointOf(B);
  // The check runs before any coordinate is evaluated. Two empty lists pass it, the loop does
  // nothing, and the result is 0.
  if (PA.Count() != PB.Count()) throw EIEException(SInvalidMultifieldArguments);
  long double Sum = 0;
  // Tracks whether every coordinate read was finite. An infinite result that comes from an
  // infinite input is returned as it is; only one produced from finite inputs is reported.
  bool Finite = true;
  for (int I = 0; I < PA.Count(); ++I) {
    const double X = Coordinate(PA, I, Context);
    const double Y = Coordinate(PB, I, Context);
    Finite = Finite && std::isfinite(X) && std::isfinite(Y);
    // The difference is taken in long double. Where long double has a wider range than double,
    // 1e308 minus -1e308 does not overflow here.
    const long double D = static_cast<long double>(X) - Y;
    // Example: points (1 2) and (4 6) give differences -3 and -4. Manhattan adds 3 + 4 = 7; the
    // other two kinds add 9 + 16 = 25.
    Sum += Kind == dkManhattan ? std::fabs(D) : D * D;
  }
  // Only the Euclidean kind takes the root, still in long double: 25 becomes 5, while distance-sqr
  // keeps 25.
  if (Kind == dkEuclidean) Sum = std::sqrt(Sum);
  // This is the single rounding to double. Where long double is wider, a difference of 1e200 gives
  // a sum of 1e400, which becomes infinite here for distance-sqr, while its root, 1e200, survives
  // for distance.
  const auto R = static_cast<double>(Sum);
  // With all inputs finite, the sum of squares or absolute values can become infinite but never
  // NaN, so this catches overflow only.
  if (!std::isfinite(R) && Finite) RaiseNotFinite(R, irOverflow);
  return NewFloat(R);
}

// Creates one instance of T with NewRef and appends it, so the list's order is the order of the
// calls in CreateFunctions.
template <class T>
void AddFunction(TUserFunctionList& Functions) {
  Functions.Add(NewRef<T>());
}

}  // namespace

// --- the package -------------------------------------------------------------------------------

void TTrigonometryPackage::CreateFunctions() {
  // The inherited step runs first, so anything it adds comes before the 37 functions added here.
  TUserPackage::CreateFunctions();
  TUserFunctionList& F = Functions();
  AddFunction<TACosFunction>(F);
  AddFunction<TACosHFunction>(F);
  AddFunction<TACotFunction>(F);
  AddFunction<TACotHFunction>(F);
  AddFunction<TACscFunction>(F);
  AddFunction<TACscHFunction>(F);
  AddFunction<TASecFunction>(F);
  AddFunction<TASecHFunction>(F);
  AddFunction<TASinFunction>(F);
  AddFunction<TASinHFunction>(F);
  AddFunction<TATanFunction>(F);
  AddFunction<TATan2Function>(F);
  AddFunction<TATanHFunction>(F);
  AddFunction<TCosFunction>(F);
  AddFunction<TCosHFunction>(F);
  AddFunction<TCotFunction>(F);
  AddFunction<TCotHFunction>(F);
  AddFunction<TCscFunction>(F);
  AddFunction<TCscHFunction>(F);
  AddFunction<TCycleRadFunction>(F);
  AddFunction<TDegGradFunction>(F);
  AddFunction<TDegRadFunction>(F);
  AddFunction<TDistanceFunction>(F);
  AddFunction<TDistanceSqrFunction>(F);
  AddFunction<TDistanceManhattanFunction>(F);
  AddFunction<TGradDegFunction>(F);
  AddFunction<TGradRadFunction>(F);
  AddFunction<THypotenuseFunction>(F);
  AddFunction<TRadCycleFunction>(F);
  AddFunction<TRadDegFunction>(F);
  AddFunction<TRadGradFunction>(F);
  AddFunction<TSecFunction>(F);
  AddFunction<TSecHFunction>(F);
  AddFunction<TSinFunction>(F);
  AddFunction<TSinHFunction>(F);
  AddFunction<TTanFunction>(F);
  AddFunction<TTanHFunction>(F);
}

// --- acos, acosh, acot, acoth --------------------------------------------------------------------

void TACosFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // Describe gets the script name, help text and synopsis. The last two numbers are the argument
  // limits: 1 and 1 allow exactly one argument.
  Describe(*this, "acos", SACosComment, SNumericSynopsis, 1, 1);
}

// Every Call in this file runs the inherited step first and only then evaluates its arguments.
void TACosFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // acos is real only on [-1, 1]: (acos 1) is 0, (acos -1) is pi, and X = 2 gives NaN, which
  // reaches CheckFinite with X.
  Result = Unary(FunCall, Context, [](double X) { return CheckFinite(std::acos(X), X); });
}

void TACosHFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "acosh", SACosHComment, SNumericSynopsis, 1, 1);
}

void TACosHFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // acosh is real only for X >= 1: (acosh 1) is 0, while (acosh 0.5) gives NaN and goes to
  // CheckFinite.
  Result = Unary(FunCall, Context, [](double X) { return CheckFinite(std::acosh(X), X); });
}

void TACotFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "acot", SACotComment, SNumericSynopsis, 1, 1);
}

// pi/2 - arctan(X): the branch (0, pi), continuous through 0.
void TACotFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // There is no check because atan is defined on all reals. (acot 0) is pi/2, (acot 1) is pi/4,
  // and (acot -1) is 3pi/4 ≈ 2.356.
  Result = Unary(FunCall, Context, [](double X) { return HalfPi - std::atan(X); });
}

void TACotHFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "acoth", SACotHComment, SNumericSynopsis, 1, 1);
}

void TACotHFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // ACotH traced: X = 3 gives 2 / 2 = 1, and log1p(1) = ln 2, halved, ≈ 0.3466. X = -1 gives 2 /
  // -2 = -1, and log1p(-1) is -infinity, the pole. X = 0.5 gives 2 / -0.5 = -4, whose log1p is
  // NaN, so there is no real value.
  Result = Unary(FunCall, Context, ACotH);
}

// --- acsc, acsch, asec, asech --------------------------------------------------------------------

void TACscFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "acsc", SACscComment, SNumericSynopsis, 1, 1);
}

void TACscFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // With ACsc, X = 1 gives asin(1) = pi/2, and X = -1 gives pi + pi/2 = 3pi/2.
  Result = Unary(FunCall, Context, ACsc);
}

void TACscHFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "acsch", SACscHComment, SNumericSynopsis, 1, 1);
}

void TACscHFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // With ACscH, X = 0.5 gives asinh(2) ≈ 1.4436. X = -0.5 gives its negative, because asinh is
  // odd.
  Result = Unary(FunCall, Context, ACscH);
}

void TASecFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "asec", SASecComment, SNumericSynopsis, 1, 1);
}

void TASecFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // With ASec, X = 1 gives acos(1) = 0, and X = -1 gives pi + 0 = pi.
  Result = Unary(FunCall, Context, ASec);
}

void TASecHFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "asech", SASecHComment, SNumericSynopsis, 1, 1);
}

void TASecHFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // With ASecH, X = 0.5 gives acosh(2) ≈ 1.317 and X = 1 gives 0. X = 2 makes 1/X = 0.5, below
  // acosh's domain, so the NaN goes to CheckFinite, as it does for any negative X.
  Result = Unary(FunCall, Context, ASecH);
}

// --- asin, asinh, atan, atan2, atanh -------------------------------------------------------------

void TASinFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "asin", SASinComment, SNumericSynopsis, 1, 1);
}

void TASinFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Like acos, asin is real only on [-1, 1]: (asin 1) is pi/2, and (asin 2) gives NaN, handed to
  // CheckFinite.
  Result = Unary(FunCall, Context, [](double X) { return CheckFinite(std::asin(X), X); });
}

void TASinHFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "asinh", SASinHComment, SNumericSynopsis, 1, 1);
}

void TASinHFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // asinh here and atan below are finite for every finite argument, so their results are wrapped
  // without a check.
  Result = Unary(FunCall, Context, [](double X) { return std::asinh(X); });
}

void TATanFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "atan", SATanComment, SNumericSynopsis, 1, 1);
}

void TATanFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  Result = Unary(FunCall, Context, [](double X) { return std::atan(X); });
}

void TATan2Function::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // Two arguments, X and then Y, matching SPointSynopsis.
  Describe(*this, "atan2", SATan2Comment, SPointSynopsis, 2, 2);
}

// The angle of the point (X, Y), X given first. The origin has no angle (EInvalidOp); a point
// on the Y axis has one (pi/2 or -pi/2).
void TATan2Function::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The arguments are read X then Y, but std::atan2 takes Y first. (atan2 1 1) is pi/4, (atan2 0
  // 1) is pi/2, and (atan2 -1 0) is atan2(0, -1) = pi.
  const double X = NumericArgument(FunCall, 0, Context);
  const double Y = NumericArgument(FunCall, 1, Context);
  // The test also matches -0.0, because -0.0 == 0. It comes before the call because std::atan2
  // itself returns a signed zero or ±pi at the origin.
  if (X == 0 && Y == 0) throw EInvalidOp();
  Result = NewFloat(std::atan2(Y, X));
}

void TATanHFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "atanh", SATanHComment, SNumericSynopsis, 1, 1);
}

// Poles at 1 and -1 (EZeroDivide), no real value beyond them (EInvalidOp).
void TATanHFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // atanh(1) is +infinity and atanh(2) is NaN; AtPoleOrDomain receives either one with X.
  Result = Unary(FunCall, Context, [](double X) { return AtPoleOrDomain(std::atanh(X), X); });
}

// --- cos, cosh, cot, coth, csc, csch -------------------------------------------------------------

void TCosFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "cos", SCosComment, SNumericSynopsis, 1, 1);
}

void TCosFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // cos of a finite X, taken in radians, always lies in [-1, 1], so nothing is checked.
  Result = Unary(FunCall, Context, [](double X) { return std::cos(X); });
}

void TCosHFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "cosh", SCosHComment, SNumericSynopsis, 1, 1);
}

void TCosHFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // cosh becomes infinite for |X| above about 710, and CheckFinite receives that infinity with X.
  Result = Unary(FunCall, Context, [](double X) { return CheckFinite(std::cosh(X), X); });
}

void TCotFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "cot", SCotComment, SNumericSynopsis, 1, 1);
}

void TCotFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // At X = 0, tan is exactly 0 and Divide gets a zero divisor. At the double nearest pi/2, tan is
  // about 1.6e16, so cot is about 6e-17 rather than 0.
  Result = Unary(FunCall, Context, [](double X) { return Divide(1, std::tan(X)); });
}

void TCotHFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "coth", SCotHComment, SNumericSynopsis, 1, 1);
}

void TCotHFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // tanh is exactly 0 only at ±0, so (coth 0) is the only zero divisor. For large |X|, tanh rounds
  // to ±1 and so does coth.
  Result = Unary(FunCall, Context, [](double X) { return Divide(1, std::tanh(X)); });
}

void TCscFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "csc", SCscComment, SNumericSynopsis, 1, 1);
}

// 1 / sin(X): sin(0) is exactly 0, so (csc 0) divides by zero. (cos(pi/2 - X) would not: pi/2 is
// not exact, and its cosine is about 6e-17.)
void TCscFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  Result = Unary(FunCall, Context, [](double X) { return Divide(1, std::sin(X)); });
}

void TCscHFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "csch", SCscHComment, SNumericSynopsis, 1, 1);
}

// sinh of a large argument is infinite and its reciprocal 0, as the true value rounds.
void TCscHFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  Result = Unary(FunCall, Context, [](double X) { return Divide(1, std::sinh(X)); });
}

// --- the angle units -----------------------------------------------------------------------------

void TCycleRadFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // Every unit conversion goes through Scaled with a long double factor.
  Describe(*this, "cycle-rad", SCycleRadComment, SNumericSynopsis, 1, 1);
}

void TCycleRadFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // (cycle-rad 1) is 2pi ≈ 6.2832, and (cycle-rad 0.5) is pi.
  Result = Unary(FunCall, Context, [](double X) { return Scaled(X, 2 * Pi); });
}

void TDegGradFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "deg-grad", SDegGradComment, SNumericSynopsis, 1, 1);
}

void TDegGradFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // (deg-grad 90) is 90 * 10/9 = 100. The L suffixes keep the factor in long double; a plain 10 /
  // 9 would be integer division and give 1.
  Result = Unary(FunCall, Context, [](double X) { return Scaled(X, 10.0L / 9.0L); });
}

void TDegRadFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "deg-rad", SDegRadComment, SNumericSynopsis, 1, 1);
}

void TDegRadFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // (deg-rad 180) gives pi ≈ 3.14159, and (deg-rad 90) gives pi/2.
  Result = Unary(FunCall, Context, [](double X) { return Scaled(X, Pi / 180); });
}

void TGradDegFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "grad-deg", SGradDegComment, SNumericSynopsis, 1, 1);
}

void TGradDegFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // (grad-deg 100) is 100 * 0.9 = 90. The long double literal 0.9L lies closer to 0.9 than the
  // double literal does.
  Result = Unary(FunCall, Context, [](double X) { return Scaled(X, 0.9L); });
}

void TGradRadFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "grad-rad", SGradRadComment, SNumericSynopsis, 1, 1);
}

void TGradRadFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // (grad-rad 200) is pi, and (grad-rad 100) is pi/2.
  Result = Unary(FunCall, Context, [](double X) { return Scaled(X, Pi / 200); });
}

void TRadCycleFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "rad-cycle", SRadCycleComment, SNumericSynopsis, 1, 1);
}

void TRadCycleFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // (rad-cycle pi) is 0.5; the factor 1 / (2 * Pi) is folded into a long double constant.
  Result = Unary(FunCall, Context, [](double X) { return Scaled(X, 1 / (2 * Pi)); });
}

void TRadDegFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "rad-deg", SRadDegComment, SNumericSynopsis, 1, 1);
}

void TRadDegFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // (rad-deg pi) gives 180 up to rounding. A factor above 1, such as 180 / Pi ≈ 57.3, is where
  // Scaled can overflow: any X above about 3e306 leaves the double range.
  Result = Unary(FunCall, Context, [](double X) { return Scaled(X, 180 / Pi); });
}

void TRadGradFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "rad-grad", SRadGradComment, SNumericSynopsis, 1, 1);
}

void TRadGradFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // (rad-grad pi) gives 200 up to rounding. Because the factor is about 63.7, X above about
  // 2.8e306 overflows.
  Result = Unary(FunCall, Context, [](double X) { return Scaled(X, 200 / Pi); });
}

// --- distance, distance-sqr, distance-manhattan, hypotenuse --------------------------------------

void TDistanceFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // Both arguments are multifields, which Distance reads as points through PointOf.
  Describe(*this, "distance", SDistanceComment, SMultifieldsSynopsis, 2, 2);
}

void TDistanceFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // For the Euclidean kind, points (0 0) and (3 4) give 5.
  Result = Distance(FunCall, Context, dkEuclidean);
}

void TDistanceSqrFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "distance-sqr", SDistanceSqrComment, SMultifieldsSynopsis, 2, 2);
}

void TDistanceSqrFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // For the squared kind, the same points give 25, and no root is taken.
  Result = Distance(FunCall, Context, dkSquared);
}

void TDistanceManhattanFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "distance-manhattan", SDistanceManhattanComment, SMultifieldsSynopsis, 2, 2);
}

void TDistanceManhattanFunction::Call(const IFunCall& FunCall, TIEContext* Context,
                                      IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // For the Manhattan kind, points (0 0) and (3 4) give 3 + 4 = 7.
  Result = Distance(FunCall, Context, dkManhattan);
}

void THypotenuseFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "hypotenuse", SHypotenuseComment, SPointSynopsis, 2, 2);
}

// hypot neither overflows nor underflows in the squares of its sides.
void THypotenuseFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const double X = NumericArgument(FunCall, 0, Context);
  const double Y = NumericArgument(FunCall, 1, Context);
  // (hypotenuse 3 4) is 5. Both sides are passed to CheckFinite along with the result.
  Result = NewFloat(CheckFinite(std::hypot(X, Y), X, Y));
}

// --- sec, sech, sin, sinh, tan, tanh -------------------------------------------------------------

void TSecFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "sec", SSecComment, SNumericSynopsis, 1, 1);
}

void TSecFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // cos is never exactly 0 at a double argument, so sec at the double nearest pi/2 is about 1.6e16
  // rather than a pole; (sec 0) is 1.
  Result = Unary(FunCall, Context, [](double X) { return Divide(1, std::cos(X)); });
}

void TSecHFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "sech", SSecHComment, SNumericSynopsis, 1, 1);
}

void TSecHFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // cosh is at least 1, so the divisor is never 0. For |X| above about 710, cosh is infinite and
  // sech is 0.
  Result = Unary(FunCall, Context, [](double X) { return Divide(1, std::cosh(X)); });
}

void TSinFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "sin", SSinComment, SNumericSynopsis, 1, 1);
}

void TSinFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Like cos, sin of a finite X stays in [-1, 1], so its result is wrapped unchecked.
  Result = Unary(FunCall, Context, [](double X) { return std::sin(X); });
}

void TSinHFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "sinh", SSinHComment, SNumericSynopsis, 1, 1);
}

void TSinHFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // sinh overflows for |X| above about 710, and the infinity goes to CheckFinite with X.
  Result = Unary(FunCall, Context, [](double X) { return CheckFinite(std::sinh(X), X); });
}

void TTanFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "tan", STanComment, SNumericSynopsis, 1, 1);
}

void TTanFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // tan is not checked. At the double nearest pi/2 it is about 1.6e16, large but finite.
  Result = Unary(FunCall, Context, [](double X) { return std::tan(X); });
}

void TTanHFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "tanh", STanHComment, SNumericSynopsis, 1, 1);
}

void TTanHFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // tanh stays within [-1, 1] for every argument and reaches ±1 only by rounding.
  Result = Unary(FunCall, Context, [](double X) { return std::tanh(X); });
}

namespace {

// Evaluated during static initialisation of this file. The comma expression calls RegisterClass
// for the package and its 37 function classes, each under its own class name and with its base
// class, and ends in true so the result can be kept in a constant.
const bool Registered =
    (RegisterClass<TTrigonometryPackage, TUserPackage>("TTrigonometryPackage"),
     RegisterClass<TACosFunction, TIEUserFunction>("TACosFunction"),
     RegisterClass<TACosHFunction, TIEUserFunction>("TACosHFunction"),
     RegisterClass<TACotFunction, TIEUserFunction>("TACotFunction"),
     RegisterClass<TACotHFunction, TIEUserFunction>("TACotHFunction"),
     RegisterClass<TACscFunction, TIEUserFunction>("TACscFunction"),
     RegisterClass<TACscHFunction, TIEUserFunction>("TACscHFunction"),
     RegisterClass<TASecFunction, TIEUserFunction>("TASecFunction"),
     RegisterClass<TASecHFunction, TIEUserFunction>("TASecHFunction"),
     RegisterClass<TASinFunction, TIEUserFunction>("TASinFunction"),
     RegisterClass<TASinHFunction, TIEUserFunction>("TASinHFunction"),
     RegisterClass<TATanFunction, TIEUserFunction>("TATanFunction"),
     RegisterClass<TATan2Function, TIEUserFunction>("TATan2Function"),
     RegisterClass<TATanHFunction, TIEUserFunction>("TATanHFunction"),
     RegisterClass<TCosFunction, TIEUserFunction>("TCosFunction"),
     RegisterClass<TCosHFunction, TIEUserFunction>("TCosHFunction"),
     RegisterClass<TCotFunction, TIEUserFunction>("TCotFunction"),
     RegisterClass<TCotHFunction, TIEUserFunction>("TCotHFunction"),
     RegisterClass<TCscFunction, TIEUserFunction>("TCscFunction"),
     RegisterClass<TCscHFunction, TIEUserFunction>("TCscHFunction"),
     RegisterClass<TCycleRadFunction, TIEUserFunction>("TCycleRadFunction"),
     RegisterClass<TDegGradFunction, TIEUserFunction>("TDegGradFunction"),
     RegisterClass<TDegRadFunction, TIEUserFunction>("TDegRadFunction"),
     RegisterClass<TDistanceFunction, TIEUserFunction>("TDistanceFunction"),
     RegisterClass<TDistanceSqrFunction, TIEUserFunction>("TDistanceSqrFunction"),
     RegisterClass<TDistanceManhattanFunction, TIEUserFunction>("TDistanceManhattanFunction"),
     RegisterClass<TGradDegFunction, TIEUserFunction>("TGradDegFunction"),
     RegisterClass<TGradRadFunction, TIEUserFunction>("TGradRadFunction"),
     RegisterClass<THypotenuseFunction, TIEUserFunction>("THypotenuseFunction"),
     RegisterClass<TRadCycleFunction, TIEUserFunction>("TRadCycleFunction"),
     RegisterClass<TRadDegFunction, TIEUserFunction>("TRadDegFunction"),
     RegisterClass<TRadGradFunction, TIEUserFunction>("TRadGradFunction"),
     RegisterClass<TSecFunction, TIEUserFunction>("TSecFunction"),
     RegisterClass<TSecHFunction, TIEUserFunction>("TSecHFunction"),
     RegisterClass<TSinFunction, TIEUserFunction>("TSinFunction"),
     RegisterClass<TSinHFunction, TIEUserFunction>("TSinHFunction"),
     RegisterClass<TTanFunction, TIEUserFunction>("TTanFunction"),
     RegisterClass<TTanHFunction, TIEUserFunction>("TTanHFunction"), true);

}  // namespace

}  // namespace norvale
