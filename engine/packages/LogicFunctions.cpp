// The standard package's Boolean connectives (and, or, not), its comparisons by type and value
// (eq, eq*, neq, member) and its numeric comparisons (=, <>, >, >=, <, <=); the pattern compiler
// builds calls of the first six. Every comparison evaluates its arguments in order and stops at the
// first one that decides.
#include "engine/functions/FunctionCall.h"
#include "engine/packages/PackageSupport.h"
#include "engine/packages/StandardPackage.h"
#include "engine/rete/IEContext.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

using namespace packages;

// The help texts handed to Describe, one per function, next to each function's name and synopsis.
constexpr const char* SAndComment =
    "Returns TRUE if every argument evaluates to TRUE, FALSE otherwise";
constexpr const char* SOrComment =
    "Returns TRUE if any argument evaluates to TRUE, FALSE otherwise";
constexpr const char* SNotComment =
    "Returns TRUE if the argument evaluates to FALSE, otherwise it returns FALSE";
constexpr const char* SEqComment =
    "Returns TRUE if the first argument equals (in type and value) all of the following "
    "arguments";
constexpr const char* SEqStarComment =
    "Returns TRUE if the first argument equals (in value) all of the following arguments.  Note "
    "that the types may differ";
constexpr const char* SNeqComment =
    "Returns TRUE if the first argument equals none of the following arguments";
constexpr const char* SEqualsComment =
    "Returns TRUE if the first numeric argument equals all of the following numeric arguments";
constexpr const char* SNotEqualsComment =
    "Returns TRUE if the numeric first argument equals none of the following numeric arguments";
constexpr const char* SGtComment =
    "Returns TRUE if, for all arguments, argument n is greater than argument n + 1";
constexpr const char* SGtOrEqComment =
    "Returns TRUE if, for all arguments, argument n is greater than or equal to argument n + 1";
constexpr const char* SLtComment =
    "Returns TRUE if, for all arguments, argument n is less than argument n + 1";
constexpr const char* SLtOrEqComment =
    "Returns TRUE if, for all arguments, argument n is less than or equal to argument n + 1";
// The index counts only the arguments after the one being looked for, so the second argument of
// the call has index 0.
constexpr const char* SMemberComment =
    "Returns the index of the argument that matches the first argument, or FALSE if the first "
    "argument is not found.  The index returned is 0-based";

// Synopses shared by eq and eq* (SExpressions) and by =, >, >=, < and <= (SNumbers); neq and <>
// give their own, where the further arguments are optional.
constexpr const char* SExpressions = " <expression> <expression>+";
constexpr const char* SNumbers = " <numeric-expression> <numeric-expression>+";

// The first argument against each further one, stopping at the first that Matches fails for.
template <class TMatches>
bool AllMatch(const IFunCall& FunCall, TIEContext* Context, TMatches Matches) {
  // With a single argument the loop never runs and the result is TRUE. For (eq a a b) the first
  // compare holds, the second fails, and any argument after b is never evaluated.
  const int Count = FunCall->GetArgumentCount();
  IIEValue First = Argument(FunCall, 0, Context);
  for (int I = 1; I < Count; ++I)
    if (!Matches(First, Argument(FunCall, I, Context))) return false;
  return true;
}

// The arguments read as numbers, in order. With Neighbours each one is compared with the one
// before it, otherwise with the first; the first pair that Holds fails for ends the reading.
template <class THolds>
bool NumbersHold(const IFunCall& FunCall, TIEContext* Context, bool Neighbours, THolds Holds) {
  const int Count = FunCall->GetArgumentCount();
  // The first argument is read as a number even when it is the only one; the result is then TRUE.
  double Previous = Argument(FunCall, 0, Context)->AsNumeric();
  for (int I = 1; I < Count; ++I) {
    const double X = Argument(FunCall, I, Context)->AsNumeric();
    // For (> 5 3 4): 5 > 3 holds and Previous becomes 3, then 3 > 4 fails, so the result is FALSE.
    // Without Neighbours, Previous stays the first value, so (<> 1 2 2) is TRUE: 2 and 2 are each
    // compared only with 1, never with each other.
    if (!Holds(Previous, X)) return false;
    if (Neighbours) Previous = X;
  }
  return true;
}

// FALSE is the only false value for and and not; or takes only TRUE as true. The arguments after
// the one that decides are not evaluated.
IIEValue AndOr(const IFunCall& FunCall, TIEContext* Context, bool IsAnd) {
  // For and, any value other than FALSE counts as true. For or, any value other than TRUE counts
  // as false. The result is always one of the two shared constants, never the argument itself.
  const IIEValue& Stop = IsAnd ? FCFalse : FCTrue;
  // Each argument is resolved only when the loop reaches it. With no arguments, and gives TRUE and
  // or gives FALSE.
  for (const IIEValue& A : FunCall->Arguments())
    if (A->Resolve(Context)->Equals(Stop)) return Stop;
  return IsAnd ? FCTrue : FCFalse;
}

}  // namespace

// --- and, or, not -------------------------------------------------------------------------------

void TAndFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "and", SAndComment, " <expression>*", 0, Any);
}

void TAndFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  Result = AndOr(FunCall, Context, true);
}

void TOrFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "or", SOrComment, " <expression>*", 0, Any);
  // In this file only or and eq are given a logic role.
  SetLogicRoleOf<TOrFunction>(lrOr);
}

void TOrFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  Result = AndOr(FunCall, Context, false);
}

void TNotFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "not", SNotComment, " <expression>", 1, 1);
}

void TNotFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Only FALSE gives TRUE; any other value gives FALSE.
  Result = BoolValue(FunCall->GetArgument(0)->Resolve(Context)->Equals(FCFalse));
}

// --- eq, eq*, neq, member -----------------------------------------------------------------------

void TEqFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // The minimum count of 1 lets eq take one argument, which AllMatch answers with TRUE.
  Describe(*this, "eq", SEqComment, SExpressions, 1, Any);
  SetLogicRoleOf<TEqFunction>(lrEq);
}

void TEqFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  Result = BoolValue(AllMatch(FunCall, Context,
                              [](const IIEValue& A, const IIEValue& B) { return A->Equals(B); }));
}

void TEqStarFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "eq*", SEqStarComment, SExpressions, 1, Any);
}

void TEqStarFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The same first-against-each walk as eq, with EqualsStar as the test instead of Equals.
  Result = BoolValue(AllMatch(
      FunCall, Context, [](const IIEValue& A, const IIEValue& B) { return A->EqualsStar(B); }));
}

void TNeqFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "neq", SNeqComment, " <expression> <expression>*", 1, Any);
}

void TNeqFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // TRUE only when the first argument differs from every further one; (neq a b a) stops at the
  // second a and gives FALSE.
  Result = BoolValue(AllMatch(FunCall, Context,
                              [](const IIEValue& A, const IIEValue& B) { return !A->Equals(B); }));
}

void TMemberFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "member", SMemberComment, " <to-find-expression> <expression>+", 2, Any);
}

void TMemberFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The arguments are evaluated one by one and the search stops at the first match, so later
  // arguments are not evaluated.
  const int Count = FunCall->GetArgumentCount();
  IIEValue ToFind = Argument(FunCall, 0, Context);
  for (int I = 1; I < Count; ++I)
    if (ToFind->Equals(Argument(FunCall, I, Context))) {
      // For (member b a b c) the match is at I = 2, so the result is 1. A match on the first
      // candidate gives 0, which is a different value from the FALSE returned when nothing
      // matches.
      Result = NewInteger(I - 1);
      return;
    }
  Result = FCFalse;
}

// --- =, <>, >, >=, <, <= ------------------------------------------------------------------------

void TEqualsFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "=", SEqualsComment, SNumbers, 1, Any);
  // Records the numeric comparison kind of this class, as each numeric comparison below does with
  // its own kind.
  SetNumberComparisonOf<TEqualsFunction>(ncEqual);
}

void TEqualsFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Each argument is compared with the first as a double, so (= 2 2.0 2) is TRUE.
  Result = BoolValue(
      NumbersHold(FunCall, Context, false, [](double First, double X) { return X == First; }));
}

void TNotEqualsFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // Like =, it accepts a single argument, which gives TRUE; >, >=, < and <= need at least two.
  Describe(*this, "<>", SNotEqualsComment, " <numeric-expression> <numeric-expression>*", 1, Any);
  SetNumberComparisonOf<TNotEqualsFunction>(ncNotEqual);
}

void TNotEqualsFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // TRUE when no further argument equals the first. The further arguments may still equal one
  // another.
  Result = BoolValue(
      NumbersHold(FunCall, Context, false, [](double First, double X) { return X != First; }));
}

void TGtFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, ">", SGtComment, SNumbers, 2, Any);
  SetNumberComparisonOf<TGtFunction>(ncGreater);
}

void TGtFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Each argument is compared with the one just before it, so the chain must strictly decrease; (>
  // 3 3) is FALSE.
  Result = BoolValue(
      NumbersHold(FunCall, Context, true, [](double Previous, double X) { return Previous > X; }));
}

void TGtOrEqFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, ">=", SGtOrEqComment, SNumbers, 2, Any);
  SetNumberComparisonOf<TGtOrEqFunction>(ncGreaterOrEqual);
}

void TGtOrEqFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Like >, but equal neighbours are allowed: (>= 3 3 1) is TRUE.
  Result = BoolValue(
      NumbersHold(FunCall, Context, true, [](double Previous, double X) { return Previous >= X; }));
}

void TLtFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "<", SLtComment, SNumbers, 2, Any);
  SetNumberComparisonOf<TLtFunction>(ncLess);
}

void TLtFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The chain must strictly increase: (< 1 2 2) fails at the second pair.
  Result = BoolValue(
      NumbersHold(FunCall, Context, true, [](double Previous, double X) { return Previous < X; }));
}

void TLtOrEqFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "<=", SLtOrEqComment, SNumbers, 2, Any);
  SetNumberComparisonOf<TLtOrEqFunction>(ncLessOrEqual);
}

void TLtOrEqFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Equal neighbours are allowed: (<= 1 2 2) is TRUE.
  Result = BoolValue(
      NumbersHold(FunCall, Context, true, [](double Previous, double X) { return Previous <= X; }));
}

namespace {

// The comma expression registers each class under its own name, with TIEUserFunction as its base,
// while this file's statics are initialised. The final true is the value left in Registered.
const bool Registered = (RegisterClass<TAndFunction, TIEUserFunction>("TAndFunction"),
                         RegisterClass<TOrFunction, TIEUserFunction>("TOrFunction"),
                         RegisterClass<TNotFunction, TIEUserFunction>("TNotFunction"),
                         RegisterClass<TEqFunction, TIEUserFunction>("TEqFunction"),
                         RegisterClass<TEqStarFunction, TIEUserFunction>("TEqStarFunction"),
                         RegisterClass<TNeqFunction, TIEUserFunction>("TNeqFunction"),
                         RegisterClass<TMemberFunction, TIEUserFunction>("TMemberFunction"),
                         RegisterClass<TEqualsFunction, TIEUserFunction>("TEqualsFunction"),
                         RegisterClass<TNotEqualsFunction, TIEUserFunction>("TNotEqualsFunction"),
                         RegisterClass<TGtFunction, TIEUserFunction>("TGtFunction"),
                         RegisterClass<TGtOrEqFunction, TIEUserFunction>("TGtOrEqFunction"),
                         RegisterClass<TLtFunction, TIEUserFunction>("TLtFunction"),
                         RegisterClass<TLtOrEqFunction, TIEUserFunction>("TLtOrEqFunction"), true);

}  // namespace

}  // namespace norvale
