/*
 * Builds and edits a call's argument list, binds the user function by name through the weak
 * reasoner reference, runs it, and compares, hashes, prints and deep-copies calls. It also
 * installs the value model's resolver, so a dtFunCall value evaluates through Execute. Execute
 * looks the function up on first use, while SimpleExecute needs it bound already and rewraps the
 * errors it raises. Unbind walks nested calls and lists so that every call in the tree looks its
 * function up again.
 */
#include "engine/functions/FunctionCall.h"

#include <cmath>
#include <limits>

#include "engine/core/ValueVector.h"
#include "engine/facts/Fact.h"
#include "engine/rete/IEContext.h"
#include "platform/TypeInfo.h"

namespace norvale {

TFunctionCall::~TFunctionCall() = default;

void TFunctionCall::RaiseIndexError(int Index) { RaiseListIndexError(Index); }

// --- arguments ------------------------------------------------------------------------------

int TFunctionCall::AddArgument(const IIEValue& Value) {
  FArguments.push_back(Value);
  // The new argument is last, so its position is the count minus one: the first argument added to
  // an empty call gets 0.
  return GetArgumentCount() - 1;
}

int TFunctionCall::AddArgument(const std::string& Text, TIEType Type) {
  // Only the text types are accepted; anything else raises with "String", the text and the type's
  // name.
  if (!IEStringTypes.Contains(Type))
    RaiseIE(SNotCorrectType, {"String", Text, GetIETypeName(Type)});
  return AddArgument(NewRef<TIEValue>(Text, Type));
}

int TFunctionCall::AddArgument(int32_t Value, TIEType Type) {
  // An int32 can become an integer or a float of the same value; any other type raises.
  switch (Type) {
    case dtInteger:
      return AddArgument(NewInteger(Value));
    case dtFloat:
      return AddArgument(NewFloat(Value));
    default:
      RaiseIE(SNotCorrectType, {"Integer", IntToStr(Value), GetIETypeName(Type)});
  }
}

int TFunctionCall::AddArgument(double Value, TIEType Type) {
  switch (Type) {
    case dtInteger: {
      // The integer part, held to the 32-bit range.
      double T = std::trunc(Value);
      int32_t I;
      // A NaN fails both range comparisons and so reaches the isnan branch; infinities clamp. For
      // example, -3.7 truncates to -3, 3e10 becomes 2147483647, and NaN becomes 0.
      if (T >= std::numeric_limits<int32_t>::max())
        I = std::numeric_limits<int32_t>::max();
      else if (T <= std::numeric_limits<int32_t>::min())
        I = std::numeric_limits<int32_t>::min();
      else if (std::isnan(T))
        I = 0;
      else
        I = static_cast<int32_t>(T);
      return AddArgument(NewInteger(I));
    }
    case dtFloat:
      return AddArgument(NewFloat(Value));
    default:
      RaiseIE(SNotCorrectType, {"Float", FloatToStr4(Value), GetIETypeName(Type)});
  }
}

int TFunctionCall::AddArgument(const IFact& Fact) { return AddArgument(NewRef<TIEValue>(Fact)); }

int TFunctionCall::AddArgument(const IFunCall& FunCall) {
  return AddArgument(NewRef<TIEValue>(FunCall));
}

int TFunctionCall::AddArgument(const IValueVector& List) { return AddArgument(NewList(List)); }

void TFunctionCall::Clear() { FArguments.clear(); }

void TFunctionCall::Delete(int Index) {
  // The unsigned cast in GetArgument also rejects negative indexes, so nothing is erased for a bad
  // index.
  GetArgument(Index);  // the index check
  FArguments.erase(FArguments.begin() + Index);
}

void TFunctionCall::SetArgument(int Index, const IIEValue& Value) {
  GetArgument(Index);
  FArguments[Index] = Value;
}

void TFunctionCall::SetUserFunction(const IUserFunction& Function) {
  // Rebinding the same function keeps the current name; any other value replaces the name with the
  // function's name, or empties it for nil.
  if (Function == FUserFunction) return;
  FUserFunction = Function;
  if (Function)
    FName = Function->FunctionName();
  else
    FName.clear();
}

namespace {
void UnbindValue(const TIEValue* Value) {
  if (!Value) return;
  // A nested call's own Unbind recurses into its arguments, and lists are walked item by item, so
  // bindings at any depth are cleared.
  if (TFunctionCall* C = Value->DType() == dtFunCall ? Value->FunCallPtr() : nullptr) C->Unbind();
  if (TValueVector* L = Value->DType() == dtList ? Value->ListPtr() : nullptr)
    for (const IIEValue& Item : L->Values()) UnbindValue(Item.Get());
}
}  // namespace

void TFunctionCall::Unbind() {
  FUserFunction = nullptr;
  for (const IIEValue& A : FArguments) UnbindValue(A.Get());
}

// --- executing ------------------------------------------------------------------------------

void TFunctionCall::RaiseEngineFreed() const {
  throw EIEException(Format(SEngineFreed, {FunCallToString(*this)}));
}

IIEValue TFunctionCall::Execute(TObject* Context) {
  // Checked before binding, so a call whose engine is gone raises even when its function is
  // already bound.
  if (FReasoner.Lost()) RaiseEngineFreed();
  if (!FUserFunction) {
    IUserFunction F;
    // Raises when the call never had a reasoner, the name is unknown, or the lookup yields nil.
    if (!FReasoner || !FReasoner->ContainsUserFunction(FName, F) || !F)
      RaiseIE(SNoSuchFunction, {FName});
    // This also sets the name to the function's FunctionName.
    SetUserFunction(F);
  }
  IIEValue Result;
  // The counted references keep this call and its function alive should the function drop the
  // last other one (a rule removing itself, say, or a deffunction clearing the engine).
  IUserFunction Function = FUserFunction;
  Function->Call(IFunCall(this), Context, Result);
  return Result;
}

IIEValue TFunctionCall::SimpleExecute(TIEContext* Context) {
  if (FReasoner.Lost()) RaiseEngineFreed();
  // Never looks the function up; the caller must have bound it, for example through an earlier
  // Execute.
  if (!FUserFunction) RaiseIE(SNoSuchFunction, {FName});
  IIEValue Result;
  IUserFunction Function = FUserFunction;
  try {
    Function->Call(IFunCall(this), static_cast<TObject*>(Context), Result);
  } catch (const EAbort&) {
    throw;
  } catch (const EIELimitError&) {
    throw;
  } catch (const Exception& E) {
    throw EIEException(Format(SFunctionError, {FName, E.Message()}));
  }
  return Result;
}

// --- comparing and printing -----------------------------------------------------------------

bool TFunctionCall::Equals(const TFunctionCall* Other) const {
  if (Other == this) return true;
  if (!Other || Other->FName != FName || Other->FArguments.size() != FArguments.size())
    return false;
  for (size_t I = 0; I < FArguments.size(); ++I) {
    const TIEValue* A = FArguments[I].Get();
    const TIEValue* B = Other->FArguments[I].Get();
    // Identical pointers, including two nils, match; otherwise a nil A fails and A's Equals
    // decides.
    if (A != B && (!A || !A->Equals(B))) return false;
  }
  return true;
}

bool TFunctionCall::Equals(const TCloneable* Other) const {
  return Equals(dynamic_cast<const TFunctionCall*>(Other));
}

int32_t TFunctionCall::GetHashCode() const {
  // The hash is the name's hash plus the sum of the argument hashes, added as unsigned so it
  // wraps. Nil arguments add nothing, and equal calls hash equally.
  uint32_t H = static_cast<uint32_t>(CalculateHash(FName));
  for (const IIEValue& A : FArguments)
    if (A) H += static_cast<uint32_t>(A->GetHashCode());
  return static_cast<int32_t>(H);
}

std::string TFunctionCall::GetToString() const {
  IReasoner* R = FReasoner.Get();
  // Without a live reasoner, the plain form is used.
  return R ? R->PrettyPrint(*this) : FunCallToString(*this);
}

namespace {

void AppendCommentLine(std::string& Out, std::string_view Line) {
  std::string T = Trim(Line);
  // An empty line gets no prefix and yields just a line end; a line already starting with ';' is
  // kept as it is.
  if (!T.empty() && T[0] != ';') Out += "; ";
  Out += T;
  Out += NewLineString;
}

// Lines end in CR LF, LF or CR; a line end at the very end starts no further line.
void AppendComment(std::string& Out, const std::string& Comment) {
  size_t Start = 0;
  while (Start < Comment.size()) {
    // For example, "a\r\nb\n" gives the lines "a" and "b", and "a\r\rb" gives "a", an empty line
    // and "b".
    size_t End = Comment.find_first_of("\r\n", Start);
    if (End == std::string::npos) {
      AppendCommentLine(Out, std::string_view(Comment).substr(Start));
      return;
    }
    AppendCommentLine(Out, std::string_view(Comment).substr(Start, End - Start));
    Start = End + 1;
    if (Comment[End] == '\r' && Start < Comment.size() && Comment[Start] == '\n') ++Start;
  }
}

}  // namespace

std::string FunCallToString(const TFunctionCall& FunCall) {
  std::string S;
  if (!FunCall.Comment().empty()) AppendComment(S, FunCall.Comment());
  S += '(';
  S += FunCall.Name();
  // For example, (modify ?f (color red)): the first argument prints plainly, each later one in
  // parentheses.
  const bool PairStyle = FunCall.Name() == "modify" || FunCall.Name() == "duplicate";
  const std::vector<IIEValue>& Args = FunCall.Arguments();
  for (size_t I = 0; I < Args.size(); ++I) {
    // A nil argument prints as nothing after its blank.
    std::string Arg = Args[I] ? Args[I]->GetToString() : std::string();
    if (PairStyle && I > 0) {
      // A pair is a list value, which prints a blank after each item.
      while (!Arg.empty() && Arg.back() == ' ') Arg.pop_back();
      S += " (";
      S += Arg;
      S += ')';
    } else {
      S += ' ';
      S += Arg;
    }
  }
  S += ')';
  return S;
}

// --- copying --------------------------------------------------------------------------------

void TFunctionCall::CopyFrom(const TFunctionCall& Source) {
  // The clones are built before any field changes, so copying a call from itself still reads its
  // own arguments. A nil argument stays nil.
  std::vector<IIEValue> Args;
  Args.reserve(Source.FArguments.size());
  for (const IIEValue& A : Source.FArguments) Args.push_back(A ? A->Clone() : IIEValue());
  FName = Source.FName;
  FComment = Source.FComment;
  FTag = Source.FTag;
  FArguments = std::move(Args);
}

void TFunctionCall::Assign(TPersistent* Source) {
  if (auto* C = dynamic_cast<TFunctionCall*>(Source))
    CopyFrom(*C);
  else
    TCloneable::Assign(Source);
}

void TFunctionCall::AssignFrom(const TCloneable* Source) {
  if (auto* C = dynamic_cast<const TFunctionCall*>(Source))
    CopyFrom(*C);
  else
    TCloneable::AssignFrom(Source);
}

IFunCall TFunctionCall::Clone() const {
  // The reasoner comes from the constructor only; CopyFrom never copies it or the bound function.
  IFunCall R = NewRef<TFunctionCall>(FReasoner, FName);
  R->CopyFrom(*this);
  return R;
}

// --- the value model's hook and the class registry ------------------------------------------

namespace {

IIEValue ResolveFunCall(const TIEValue& Value, TObject* Context) {
  TFunctionCall* Call = Value.FunCallPtr();
  // A dtFunCall value without a call raises with an empty name.
  if (!Call) RaiseIE(SNoSuchFunction, {""});
  return Call->Execute(Context);
}

// Runs at static initialisation, so every function-call value can be resolved once this unit is
// loaded.
const bool Installed = (SetFunCallResolver(&ResolveFunCall), true);

// Comment and Tag are published for streaming, with Tag defaulting to 0.
const bool Registered =
    (RegisterClass<TFunctionCall, TPersistent>("TFunctionCall")
         .Property("Comment", &TFunctionCall::Comment, &TFunctionCall::SetComment)
         .Property("Tag", &TFunctionCall::Tag, &TFunctionCall::SetTag, 0),
     true);

}  // namespace

}  // namespace norvale
