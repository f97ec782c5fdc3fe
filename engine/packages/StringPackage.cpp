/*
 * The string package's eight functions: case mapping, concatenation into a string or a symbol,
 * byte comparison, substring search, length and substring extraction. CreateFunctions puts one
 * instance of each into the package's function list. Each function names and describes itself in
 * AfterConstruction, giving its catalogue text, argument signature and least and most argument
 * counts. Each Call runs the base Call first, then evaluates its arguments through Argument and
 * stores the answer in Result. Counts and positions that return as integers pass through
 * ToInteger.
 */
#include "engine/packages/StringPackage.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "engine/packages/PackageSupport.h"
#include "platform/Format.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

using namespace packages;

// Catalogue texts handed to Describe by each function's AfterConstruction.
constexpr const char* SLowCaseComment = "Returns its argument converted to a lower case string";
constexpr const char* SStrCatComment = "Returns all of its arguments concatenated into a string";
constexpr const char* SStrCompareComment =
    "Returns an integer value for the comparison of the two symbols, with case-sensitivity.   "
    "The return value is less than 0 if argument1 is less than argument2, 0 if argument1 equals "
    "argument2, or greater than 0 if argument1 is greater than argument2";
constexpr const char* SStrIndexComment =
    "Returns an integer value representing the position of the first argument substring within "
    "the second argument, otherwise FALSE if the first argument is not a substring of the second "
    "argument";
constexpr const char* SStrLengthComment = "Returns the length of the argument in characters";
constexpr const char* SSubStringComment =
    "Extracts a substring from the <lexeme-expression> from the specified range "
    "(<start-integer-expression> to <end-integer-expression>)";
constexpr const char* SSymCatComment = "Returns all of its arguments concatenated into a symbol";
constexpr const char* SUpCaseComment = "Returns its argument converted to an upper case string";

// Raised by sub-string with the start and end it was given.
constexpr const char* SInvalidSubstringParameters = "Invalid substring parameters: %d, %d";

// A count that fits in an integer value; texts are never near 2 GiB in practice.
int32_t ToInteger(int64_t Value) {
  // A value outside the 32-bit range is pinned to the nearest bound, so 3000000000 comes back as
  // 2147483647 rather than wrapping to a negative number.
  return static_cast<int32_t>(std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// AsString of every argument, in order, joined.
std::string Concatenated(const IFunCall& FunCall, TIEContext* Context) {
  std::string Text;
  // Arguments are evaluated left to right, so their side effects happen in that order; with no
  // arguments the loop is skipped and Text stays empty.
  for (int I = 0; I < FunCall->GetArgumentCount(); ++I)
    Text += Argument(FunCall, I, Context)->AsString();
  return Text;
}

// The argument's text case-mapped, keeping the argument's type. A value that is not text (a
// number, a fuzzy set) is read as text all the same, so that a value with no text form fails as
// usual, and comes back as a copy: its type cannot hold a text.
IIEValue CaseMapped(const IIEValue& Value, std::string (*Map)(std::string_view)) {
  // Only the string types are rebuilt, with their own DType kept, so a symbol stays a symbol and a
  // string a string after mapping.
  if (IEStringTypes.Contains(Value->DType()))
    return NewRef<TIEValue>(Map(Value->Text()), Value->DType());
  static_cast<void>(Value->AsString());
  // Reached only after AsString has returned, so a value without a text form has already raised
  // before any copy is made.
  return Value->Clone();
}

}  // namespace

void TStringPackage::CreateFunctions() {
  // The base list comes first; each Add then takes a fresh reference to a new function object.
  TUserPackage::CreateFunctions();
  TUserFunctionList& F = Functions();
  F.Add(NewRef<TLowerCaseFunction>());
  F.Add(NewRef<TStrCatFunction>());
  F.Add(NewRef<TStrCompFunction>());
  F.Add(NewRef<TStrIndexFunction>());
  F.Add(NewRef<TStrLengthFunction>());
  F.Add(NewRef<TSubStringFunction>());
  F.Add(NewRef<TSymCatFunction>());
  F.Add(NewRef<TUpperCaseFunction>());
}

// --- lowcase, upcase ------------------------------------------------------------------------

void TLowerCaseFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "lowcase", SLowCaseComment, " <string-or-symbol-expression>", 1, 1);
}

void TLowerCaseFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Same path as upcase; only the mapping function passed to CaseMapped differs.
  Result = CaseMapped(Argument(FunCall, 0, Context), LowerCase);
}

void TUpperCaseFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "upcase", SUpCaseComment, " <lexeme-expression>", 1, 1);
}

void TUpperCaseFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  Result = CaseMapped(Argument(FunCall, 0, Context), UpperCase);
}

// --- str-cat, sym-cat -----------------------------------------------------------------------

void TStrCatFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "str-cat", SStrCatComment, " <lexeme-expression>*", 0, Any);
}

void TStrCatFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Identical to sym-cat except that the joined text becomes a string rather than an atom.
  Result = NewString(Concatenated(FunCall, Context));
}

void TSymCatFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "sym-cat", SSymCatComment, " <expression>*", 0, Any);
}

void TSymCatFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  Result = NewAtom(Concatenated(FunCall, Context));
}

// --- str-compare, str-index, str-length -----------------------------------------------------

void TStrCompFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "str-compare", SStrCompareComment, " <lexeme-expression> <lexeme-expression>", 2,
           2);
}

// By byte values: the difference of the first bytes that differ, or else of the lengths.
void TStrCompFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The second argument is evaluated before the first, so its side effects run first.
  const std::string B = Argument(FunCall, 1, Context)->AsString();
  const std::string A = Argument(FunCall, 0, Context)->AsString();
  const size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I)
    if (A[I] != B[I]) {
      // The bytes are widened as unsigned, so bytes above 127 sort after ASCII; "abc" against
      // "abd" gives 'c' - 'd' = -1.
      Result = NewInteger(static_cast<unsigned char>(A[I]) - static_cast<unsigned char>(B[I]));
      return;
    }
  // One text is a prefix of the other or they are equal: "ab" against "abc" gives -1, and equal
  // texts give 0.
  Result = NewInteger(ToInteger(static_cast<int64_t>(A.size()) - static_cast<int64_t>(B.size())));
}

void TStrIndexFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "str-index", SStrIndexComment, " <lexeme-expression> <lexeme-expression>", 2, 2);
}

void TStrIndexFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The text is evaluated before the part searched for.
  const std::string Text = Argument(FunCall, 1, Context)->AsString();
  const std::string Part = Argument(FunCall, 0, Context)->AsString();
  // An empty part is treated as not found, so it gives FALSE where find would have answered
  // position 0.
  const size_t Position = Part.empty() ? std::string::npos : Text.find(Part);
  // find is 0-based and the result 1-based: "lo" in "hello" is found at 3 and reported as 4.
  Result = Position == std::string::npos
               ? FCFalse
               : NewInteger(ToInteger(static_cast<int64_t>(Position) + 1));
}

void TStrLengthFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "str-length", SStrLengthComment, " <lexeme-expression>", 1, 1);
}

void TStrLengthFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const std::string Text = Argument(FunCall, 0, Context)->AsString();
  // size() counts bytes, so a multi-byte UTF-8 character adds more than one to the length.
  Result = NewInteger(ToInteger(static_cast<int64_t>(Text.size())));
}

// --- sub-string -----------------------------------------------------------------------------

void TSubStringFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "sub-string", SSubStringComment,
           " <start-integer-expression> <end-integer-expression> <lexeme-expression>", 3, 3);
}

// Positions are 1-based and inclusive; the end may pass the end of the text, and end = start - 1
// gives the empty string. The arithmetic is done in 64 bits so that positions at the ends of the
// integer range cannot overflow.
void TSubStringFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The text is evaluated first, then the start, then the end.
  const std::string Text = Argument(FunCall, 2, Context)->AsString();
  const int32_t Start = Argument(FunCall, 0, Context)->AsInteger();
  const int32_t End = Argument(FunCall, 1, Context)->AsInteger();
  const int64_t Length = static_cast<int64_t>(Text.size());
  // Start 2 and end 4 give a count of 3; end = start - 1 gives 0, and anything lower is negative.
  const int64_t Count = int64_t{End} - int64_t{Start} + 1;
  // Start below 1, start past the last byte, or end below start - 1 all raise. An empty text
  // therefore rejects every start, since Length is 0.
  if (Start <= 0 || Start > Length || Count < 0) RaiseIE(SInvalidSubstringParameters, {Start, End});
  // The end is cut back to the text's length: "hello" from 4 to 10 has a count of 7 but only 2
  // available bytes, giving "lo".
  const int64_t Available = Length - Start + 1;
  Result = NewString(
      Text.substr(static_cast<size_t>(Start - 1), static_cast<size_t>(std::min(Count, Available))));
}

namespace {

// The comma expression registers every class while the static is initialised; the trailing true
// gives the bool its value.
const bool Registered =
    (RegisterClass<TStringPackage, TUserPackage>("TStringPackage"),
     RegisterClass<TLowerCaseFunction, TIEUserFunction>("TLowerCaseFunction"),
     RegisterClass<TStrCatFunction, TIEUserFunction>("TStrCatFunction"),
     RegisterClass<TStrCompFunction, TIEUserFunction>("TStrCompFunction"),
     RegisterClass<TStrIndexFunction, TIEUserFunction>("TStrIndexFunction"),
     RegisterClass<TStrLengthFunction, TIEUserFunction>("TStrLengthFunction"),
     RegisterClass<TSubStringFunction, TIEUserFunction>("TSubStringFunction"),
     RegisterClass<TSymCatFunction, TIEUserFunction>("TSymCatFunction"),
     RegisterClass<TUpperCaseFunction, TIEUserFunction>("TUpperCaseFunction"), true);

}  // namespace

}  // namespace norvale
