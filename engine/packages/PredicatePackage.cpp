/*
 * Builds the predicate package's function list and implements its functions, each answering in
 * Call from one evaluated argument. The type predicates share TVerifyTypePFunction: TypeList turns
 * its type set into comment text whenever the name is set, WriteData and ReadData stream the set,
 * and the class registry sees it as the ValueTypes property. The registration at the end lets the
 * package and its function classes be created by class name.
 */
#include "engine/packages/PredicatePackage.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "engine/packages/PackageSupport.h"
#include "platform/Format.h"
#include "platform/Streaming.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

using namespace packages;

constexpr const char* SEvenPComment =
    "Returns TRUE if the argument is an even integer, FALSE otherwise";
constexpr const char* SOddPComment =
    "Returns TRUE if the argument is an odd integer, FALSE otherwise";
constexpr const char* SGetTypeComment = "Returns the type of the argument";
constexpr const char* SVerifyTypeComment =
    "Returns TRUE if the argument is of the following type(s): %s.  If the argument is any other "
    "type, FALSE is returned";
constexpr const char* SNoTypes = "NONE";

// The members of Types in enumeration order, each without its "dt" prefix, joined by ", ";
// "NONE" for the empty set.
std::string TypeList(TIETypes Types) {
  // Walks every enumerator index rather than the set itself, so the order of the list never
  // depends on the order in which a constructor was given the types.
  const TEnumInfo& Info = TEnumTraits<TIEType>::Info();
  std::string List;
  for (int I = 0; I < Info.Count(); ++I) {
    if (!Types.Contains(static_cast<TIEType>(I))) continue;
    if (!List.empty()) List += ", ";
    List += Info.NameOf(I).substr(2);
  }
  return List.empty() ? std::string(SNoTypes) : List;
}

// The next line of function data that is not blank, without indentation and line end.
std::string NextDataLine(std::istream& Reader) {
  std::string Line;
  while (std::getline(Reader, Line)) {
    std::string Text = Trim(Line);
    if (!Text.empty()) return Text;
  }
  // Running out of lines means the stream ended inside a function's data, so reading stops with an
  // error instead of leaving the types unset.
  throw EStreamError("Unexpected end of stream reading function data");
}

}  // namespace

void TPredicatePackage::CreateFunctions() {
  // The inherited step runs first; the type predicates are then named and given their sets here
  // rather than by separate classes, which is how lexemep accepts both atoms and strings.
  TUserPackage::CreateFunctions();
  TUserFunctionList& F = Functions();
  F.Add(NewRef<TEvenPFunction>());
  F.Add(NewRef<TOddPFunction>());
  F.Add(NewRef<TGetValueTypeFunction>());
  F.Add(NewRef<TVerifyTypePFunction>("lexemep", TIETypes{dtAtom, dtString}));
  F.Add(NewRef<TVerifyTypePFunction>("numberp", TIETypes{dtInteger, dtFloat}));
  F.Add(NewRef<TVerifyTypePFunction>("floatp", TIETypes{dtFloat}));
  F.Add(NewRef<TVerifyTypePFunction>("fuzzyp", TIETypes{dtFuzzy}));
  F.Add(NewRef<TVerifyTypePFunction>("integerp", TIETypes{dtInteger}));
  F.Add(NewRef<TVerifyTypePFunction>("stringp", TIETypes{dtString}));
  F.Add(NewRef<TVerifyTypePFunction>("symbolp", TIETypes{dtAtom}));
  F.Add(NewRef<TVerifyTypePFunction>("multifieldp", TIETypes{dtList}));
  F.Add(NewRef<TVerifyTypePFunction>("external-addressp", TIETypes{dtExternalAddress}));
  F.Add(NewRef<TVerifyTypePFunction>("objectp", TIETypes{dtObject}));
}

// --- evenp, oddp ----------------------------------------------------------------------------

void TEvenPFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "evenp", SEvenPComment, " <numeric-expression>", 1, 1);
}

void TEvenPFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  Result = BoolValue(Argument(FunCall, 0, Context)->AsInteger() % 2 == 0);
}

void TOddPFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "oddp", SOddPComment, " <numeric-expression>", 1, 1);
}

void TOddPFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Tested with != 0 rather than == 1 because the C++ remainder keeps the dividend's sign: -3 % 2
  // is -1, which must still count as odd.
  Result = BoolValue(Argument(FunCall, 0, Context)->AsInteger() % 2 != 0);
}

// --- get-type -------------------------------------------------------------------------------

void TGetValueTypeFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "get-type", SGetTypeComment, " <expression> ", 1, 1);
}

void TGetValueTypeFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  Result = NewAtom(GetIETypeName(Argument(FunCall, 0, Context)->DType()));
}

// --- the type tests -------------------------------------------------------------------------

TVerifyTypePFunction::TVerifyTypePFunction(const TIEName& Name, TIETypes Types)
    : TIEUserFunction(Name), FValueTypes(Types) {}

void TVerifyTypePFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // Applying the name builds the comment.
  SetFunctionName(FunctionName());
  SetArgumentString(" <expression>");
  SetMaxArgumentCount(1);
  SetMinArgumentCount(1);
}

void TVerifyTypePFunction::SetFunctionName(const TIEName& Value) {
  TIEUserFunction::SetFunctionName(Value);
  // The inherited step runs first so that FunctionName() already returns the new name; the type
  // list reflects FValueTypes as it is at this moment.
  SetComment(FunctionComment(Format(SVerifyTypeComment, {TypeList(FValueTypes)}), FunctionName()));
}

void TVerifyTypePFunction::Assign(TPersistent* Source) {
  // A source of any other class leaves the set unchanged, and only the inherited assignment runs.
  if (auto* F = dynamic_cast<TVerifyTypePFunction*>(Source)) FValueTypes = F->FValueTypes;
  TIEUserFunction::Assign(Source);
}

void TVerifyTypePFunction::WriteData(std::ostream& Writer) const {
  TIEUserFunction::WriteData(Writer);
  // Written as a signed decimal on a line of its own, the form ReadData parses back with
  // TryStrToInt.
  Writer << static_cast<int32_t>(FValueTypes.Bits()) << '\n';
  if (!Writer) throw EStreamError("Stream write error");
}

void TVerifyTypePFunction::ReadData(std::istream& Reader) {
  TIEUserFunction::ReadData(Reader);
  const std::string Line = NextDataLine(Reader);
  int32_t Bits = 0;
  // Text that is not a 32-bit integer stops the read with an error quoting the line, and the set
  // is replaced only after parsing succeeds.
  if (!TryStrToInt(Line, Bits))
    throw EStreamError(Format("Invalid integer in function data: %s", {Line}));
  // Going back through uint32_t restores the bit pattern WriteData wrote, even when that pattern
  // was written as a negative number.
  FValueTypes = TIETypes::FromBits(static_cast<uint32_t>(Bits));
}

void TVerifyTypePFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // A function made with no types, like the registry's default form, answers FALSE for every value
  // until a set is read or assigned.
  Result = BoolValue(FValueTypes.Contains(Argument(FunCall, 0, Context)->DType()));
}

namespace {

// The comma expression runs every registration in order during static initialisation and yields
// true; ValueTypes binds the getter and setter, so setting it through the registry changes the set
// without rebuilding the comment.
const bool Registered =
    (RegisterClass<TPredicatePackage, TUserPackage>("TPredicatePackage"),
     RegisterClass<TEvenPFunction, TIEUserFunction>("TEvenPFunction"),
     RegisterClass<TOddPFunction, TIEUserFunction>("TOddPFunction"),
     RegisterClass<TGetValueTypeFunction, TIEUserFunction>("TGetValueTypeFunction"),
     RegisterClass<TVerifyTypePFunction, TIEUserFunction>("TVerifyTypePFunction")
         .Property("ValueTypes", &TVerifyTypePFunction::ValueTypes,
                   &TVerifyTypePFunction::SetValueTypes),
     true);

}  // namespace

}  // namespace norvale
