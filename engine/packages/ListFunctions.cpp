// The standard package's multifield functions: they build list values (dtList) and take them
// apart. Positions are 0-based. A list argument is never changed: the functions that read a list
// read it where it is, and those that give a new list build it from copies of the items.
#include <string>
#include <string_view>

#include "engine/core/ValueVector.h"
#include "engine/functions/FunctionCall.h"
#include "engine/packages/PackageSupport.h"
#include "engine/packages/StandardPackage.h"
#include "engine/rete/IEContext.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

using namespace packages;

constexpr const char* SCreateComment =
    "Creates and returns a multifield value (list) from the arguments";
constexpr const char* SDeleteComment =
    "Returns a new multifield value that is a clone of the <multifield-expression> where every "
    "item in the range specified by the <start-integer-expression> to <end-integer-expression> has "
    "been deleted.  Note that the first item in the multifield has an index of 0";
constexpr const char* SExplodeComment =
    "Creates a multifield value (list) where every item in the list is a seperate symbol from the "
    "<string-expression>";
constexpr const char* SFirstComment =
    "Returns the first item in the <multifield-expression> or NIL if the multifield is empty";
constexpr const char* SImplodeComment =
    "Creates and returns a space delimited string which is the concatenation of all the items in "
    "the <multifield-expression>";
constexpr const char* SInsertComment =
    "Creates and returns a multifield value (list).  The <multifield-expression> is evaluated and "
    "then the subsequent evaluated expressions are inserted into the multifield at the index "
    "specified by <integer-expression>.  The item that previously occupied that position (and all "
    "subsequent items) are moved up";
constexpr const char* SLengthComment = "Returns the number of items in the <multifield-expression>";
constexpr const char* SMemberComment =
    "Returns the index of the first entry in the <multifield-expression> list that equals the "
    "specified <expression>.  The first item has index 0, the second item has index 1, and so on.  "
    "If the expression is not in the list, the function returns FALSE.  If the expression appears "
    "more than once in the multifield, the function returns the index of the first appearance";
constexpr const char* SNthComment =
    "Returns the value at the specified index in the <multifield-expression> list.  The first "
    "item has index 0, the second item has index 1, and so on";
constexpr const char* SReplaceComment =
    "Returns a multifield value (list) which is a copy of the <multifield-expression> where the "
    "items in the range of <start-integer-expression> to <end-integer-expression> have been "
    "replaced by the subsequent arguments.  For purposes of the range, the "
    "<multifield-expression> is indexed starting from 0";
constexpr const char* SRestComment =
    "Returns a multifield value containing all the fields in <multifield-expression> except the "
    "first field";
constexpr const char* SSubSeqComment =
    "Returns a multifield value containing all the fields in <multifield-expression> between the "
    "<start-integer-expression> and <end-integer-expression>.  The multifield is a zero-based list";
constexpr const char* SSubSetpComment =
    "Returns TRUE if the first argument is a subset of the second argument, FALSE otherwise";

constexpr const char* SRangeSynopsis =
    " <multifield-expression> <start-integer-expression> <end-integer-expression>";

// The index error of a value vector, raised here where a position is checked before the vector
// is touched.
[[noreturn]] void RaiseIndexError(int Index) { RaiseListIndexError(Index); }

// The items of a list value, read where they are (Value must stay held while they are in use);
// any other value raises the value model's "Not a list type" error.
const TValueVector& ItemsOf(const IIEValue& Value) {
  if (const TValueVector* List = Value->ListPtr()) return *List;
  if (Value->DType() != dtList) (void)Value->AsList();
  return *FCNilList->ListPtr();  // a list value without a vector reads as empty
}

// An item of a list, evaluated; an empty position reads as nil.
IIEValue Evaluated(const IIEValue& Item, TIEContext* Context) {
  return Item ? Item->Resolve(Context) : FCNil;
}

IValueVector CopyItems(const TValueVector& List, int From, int To);

// A copy of a value that shares nothing changeable with it: a list is copied together with the
// lists nested in it; the shared constants, which never change, stay themselves.
IIEValue CopyOf(const IIEValue& Value) {
  if (!Value || IsValueConstant(Value)) return Value;
  IIEValue R = Value->Clone();
  if (const TValueVector* List = Value->ListPtr()) {
    // The clone shares the list; it gets a list of its own.
    IValueVector Items = CopyItems(*List, 0, List->Count());
    Items->SetTag(List->Tag());
    R->SetAsList(Items);
  }
  return R;
}

// Copies of the items From..To-1 of List, as they are.
IValueVector CopyItems(const TValueVector& List, int From, int To) {
  IValueVector R = NewRef<TValueVector>();
  R->Reserve(To - From);
  for (int I = From; I < To; ++I) R->Add(CopyOf(List.Values()[I]));
  return R;
}

// The range of delete$, replace$ and subseq$: Start and End, checked before the list is evaluated.
struct TRange {
  int32_t Start;
  int32_t End;
  bool Contains(int Index) const { return Index >= Start && Index <= End; }
};

TRange RangeArguments(const IFunCall& FunCall, TIEContext* Context) {
  const int32_t Start = Argument(FunCall, 1, Context)->AsInteger();
  const int32_t End = Argument(FunCall, 2, Context)->AsInteger();
  if (End < Start) throw EIEException(Format(SInvalidSubstrParameters, {Start, End}));
  return {Start, End};
}

// Copies of the evaluated items of List outside Range, in order.
IValueVector ItemsOutside(const TValueVector& List, TRange Range, TIEContext* Context) {
  IValueVector R = NewRef<TValueVector>();
  R->Reserve(List.Count());
  for (int I = 0; I < List.Count(); ++I)
    if (!Range.Contains(I)) R->Add(CopyOf(Evaluated(List.Values()[I], Context)));
  return R;
}

// Text appended as AsString gives it, without a copy for the text types.
void AppendText(std::string& Text, const IIEValue& Value) {
  if (Value->Is(IEStringTypes))
    Text += Value->Text();
  else
    Text += Value->AsString();
}

inline bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= ' '; }

// Whether Run (evaluated items when RunIsList, else values as they are) occurs as a contiguous
// run of the evaluated items of List. An empty run is not looked for.
bool ContainsRun(const TValueVector& List, const IIEValue* Run, int RunCount, bool RunIsList,
                 TIEContext* Context) {
  if (RunCount == 0) return false;
  auto RunItem = [&](int K) { return RunIsList ? Evaluated(Run[K], Context) : Run[K]; };
  for (int P = 0; P < List.Count(); ++P) {
    if (!Evaluated(List.Values()[P], Context)->Equals(RunItem(0))) continue;
    bool Matches = true;
    for (int K = 1; K < RunCount && Matches; ++K)
      Matches =
          K < List.Count() - P && Evaluated(List.Values()[P + K], Context)->Equals(RunItem(K));
    if (Matches) return true;
  }
  return false;
}

}  // namespace

// --- create$, length$, first$, nth$, member$ -------------------------------------------------

void TCreateMFFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "create$", SCreateComment, " <expression>*", 0, Any);
}

void TCreateMFFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const int Count = FunCall->GetArgumentCount();
  IValueVector List = NewRef<TValueVector>();
  List->Reserve(Count);
  for (int I = 0; I < Count; ++I) List->Add(CopyOf(Argument(FunCall, I, Context)));
  Result = NewList(List);
}

void TLengthMFFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "length$", SLengthComment, " <multifield-expression> ", 1, 1);
}

void TLengthMFFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  IIEValue List = Argument(FunCall, 0, Context);
  Result = NewInteger(ItemsOf(List).Count());
}

void TFirstMFFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "first$", SFirstComment, " <multifield-expression> ", 1, 1);
}

void TFirstMFFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  IIEValue List = Argument(FunCall, 0, Context);
  const TValueVector& Items = ItemsOf(List);
  Result = Items.Count() > 0 && Items.Values()[0] ? Items.Values()[0] : FCNil;
}

void TNthMFFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "nth$", SNthComment, " <integer-expression> <multifield-expression>", 2, 2);
}

void TNthMFFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const int32_t Index = Argument(FunCall, 0, Context)->AsInteger();
  IIEValue List = Argument(FunCall, 1, Context);
  const IIEValue& Item = ItemsOf(List).Get(Index);
  Result = Item ? Item : FCNil;
}

void TMemberMFFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "member$", SMemberComment, " <expression> <multifield-expression>", 2, 2);
}

void TMemberMFFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  IIEValue ToFind = Argument(FunCall, 0, Context);
  IIEValue List = Argument(FunCall, 1, Context);
  const TValueVector& Items = ItemsOf(List);
  for (int I = 0; I < Items.Count(); ++I)
    if (ToFind->Equals(Evaluated(Items.Values()[I], Context))) {
      Result = NewInteger(I);
      return;
    }
  Result = FCFalse;
}

// --- implode$, explode$ -----------------------------------------------------------------------

void TImplodeMFFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "implode$", SImplodeComment, " <multifield-expression> ", 1, 1);
}

void TImplodeMFFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  IIEValue List = Argument(FunCall, 0, Context);
  const TValueVector& Items = ItemsOf(List);
  std::string Text;
  for (int I = 0; I < Items.Count(); ++I) {
    if (I > 0) Text += ' ';
    AppendText(Text, Evaluated(Items.Values()[I], Context));
  }
  Result = NewString(Text);
}

void TExplodeMFFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "explode$", SExplodeComment, " <string-expression> ", 1, 1);
}

// The text without blanks and control characters at its ends, cut at each blank; the blank and
// the blanks and control characters right after it are one separator. Every piece is an atom,
// also one that reads as a number.
void TExplodeMFFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const std::string Text = Argument(FunCall, 0, Context)->AsString();
  std::string_view Rest(Text);
  while (!Rest.empty() && IsBlankOrControl(Rest.front())) Rest.remove_prefix(1);
  while (!Rest.empty() && IsBlankOrControl(Rest.back())) Rest.remove_suffix(1);
  IValueVector List = NewRef<TValueVector>();
  while (!Rest.empty()) {
    const size_t Blank = Rest.find(' ');
    List->Add(NewAtom(std::string(Rest.substr(0, Blank))));
    if (Blank == std::string_view::npos) break;
    Rest.remove_prefix(Blank + 1);
    while (!Rest.empty() && IsBlankOrControl(Rest.front())) Rest.remove_prefix(1);
  }
  Result = NewList(List);
}

// --- delete$, replace$, subseq$ ---------------------------------------------------------------

void TDeleteMFFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "delete$", SDeleteComment, SRangeSynopsis, 3, 3);
}

void TDeleteMFFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const TRange Range = RangeArguments(FunCall, Context);
  IIEValue List = Argument(FunCall, 0, Context);
  Result = NewList(ItemsOutside(ItemsOf(List), Range, Context));
}

void TReplaceMFFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "replace$", SReplaceComment,
           " <multifield-expression> <start-integer-expression> <end-integer-expression> "
           "<expression>*",
           3, Any);
}

// The range deleted as delete$ does it; then each further value is inserted at Start, one after
// another, so that several end up in reverse order. Start outside the remaining items raises the
// list's index error when there is something to insert.
void TReplaceMFFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const TRange Range = RangeArguments(FunCall, Context);
  IIEValue List = Argument(FunCall, 0, Context);
  IValueVector Items = ItemsOutside(ItemsOf(List), Range, Context);
  const int Count = FunCall->GetArgumentCount();
  for (int I = 3; I < Count; ++I) Items->Insert(Range.Start, CopyOf(Argument(FunCall, I, Context)));
  Result = NewList(Items);
}

void TSubSeqMFFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "subseq$", SSubSeqComment, SRangeSynopsis, 3, 3);
}

void TSubSeqMFFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const TRange Range = RangeArguments(FunCall, Context);
  IIEValue List = Argument(FunCall, 0, Context);
  const TValueVector& Items = ItemsOf(List);
  if (Range.Start < 0 || Range.Start >= Items.Count()) RaiseIndexError(Range.Start);
  if (Range.End >= Items.Count()) RaiseIndexError(Range.End);
  IValueVector R = NewRef<TValueVector>();
  R->Reserve(Range.End - Range.Start + 1);
  for (int I = Range.Start; I <= Range.End && I < Items.Count(); ++I)
    R->Add(CopyOf(Evaluated(Items.Values()[I], Context)));
  Result = NewList(R);
}

// --- insert$, rest$ ---------------------------------------------------------------------------

void TInsertMFFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "insert$", SInsertComment,
           " <multifield-expression> <integer-expression> <expression>*", 2, Any);
}

// A copy of the list with each further value inserted at Index, one after another (so several
// end up in reverse order). Index may be 0 to the length (which appends); it is checked before
// any value is evaluated.
void TInsertMFFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  IIEValue List = Argument(FunCall, 0, Context);
  const TValueVector& Items = ItemsOf(List);
  const int32_t Index = Argument(FunCall, 1, Context)->AsInteger();
  if (Index < 0 || Index > Items.Count()) RaiseIndexError(Index);
  const int Count = FunCall->GetArgumentCount();
  IValueVector R = CopyItems(Items, 0, Items.Count());
  R->SetTag(Items.Tag());
  R->Reserve(R->Count() + Count - 2);
  for (int I = 2; I < Count; ++I) R->Insert(Index, CopyOf(Argument(FunCall, I, Context)));
  Result = NewList(R);
}

void TRestMFFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "rest$", SRestComment, " <multifield-expression>", 1, 1);
}

void TRestMFFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  IIEValue List = Argument(FunCall, 0, Context);
  const TValueVector& Items = ItemsOf(List);
  if (Items.Count() == 0) RaiseIndexError(0);
  IValueVector R = CopyItems(Items, 1, Items.Count());
  R->SetTag(Items.Tag());
  Result = NewList(R);
}

// --- subsetp ----------------------------------------------------------------------------------

void TSubSetpMFFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "subsetp", SSubSetpComment, " <expression> <multifield-expression>", 2, 2);
}

// Whether the first argument occurs as a contiguous run in the second list: a list gives the run
// of its items, any other value a run of itself. Order and adjacency matter; an empty run or an
// empty second list gives FALSE.
void TSubSetpMFFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  IIEValue First = Argument(FunCall, 0, Context);
  IIEValue Second = Argument(FunCall, 1, Context);
  const TValueVector& Items = ItemsOf(Second);
  bool Found;
  if (First->DType() == dtList) {
    const TValueVector& Run = ItemsOf(First);
    Found = ContainsRun(Items, Run.Values().data(), Run.Count(), true, Context);
  } else {
    Found = ContainsRun(Items, &First, 1, false, Context);
  }
  Result = BoolValue(Found);
}

namespace {

const bool Registered =
    (RegisterClass<TCreateMFFunction, TIEUserFunction>("TCreateMFFunction"),
     RegisterClass<TDeleteMFFunction, TIEUserFunction>("TDeleteMFFunction"),
     RegisterClass<TExplodeMFFunction, TIEUserFunction>("TExplodeMFFunction"),
     RegisterClass<TFirstMFFunction, TIEUserFunction>("TFirstMFFunction"),
     RegisterClass<TImplodeMFFunction, TIEUserFunction>("TImplodeMFFunction"),
     RegisterClass<TInsertMFFunction, TIEUserFunction>("TInsertMFFunction"),
     RegisterClass<TLengthMFFunction, TIEUserFunction>("TLengthMFFunction"),
     RegisterClass<TMemberMFFunction, TIEUserFunction>("TMemberMFFunction"),
     RegisterClass<TNthMFFunction, TIEUserFunction>("TNthMFFunction"),
     RegisterClass<TReplaceMFFunction, TIEUserFunction>("TReplaceMFFunction"),
     RegisterClass<TRestMFFunction, TIEUserFunction>("TRestMFFunction"),
     RegisterClass<TSubSeqMFFunction, TIEUserFunction>("TSubSeqMFFunction"),
     RegisterClass<TSubSetpMFFunction, TIEUserFunction>("TSubSetpMFFunction"), true);

}  // namespace

}  // namespace norvale
