// The standard package's control flow and variables: if, while, foreach, bind, return, try,
// throw, the store/fetch storage and __get-var. Each decides for itself which of its arguments to
// evaluate, in which order and how often.
#include <cstdint>
#include <string>
#include <utility>

#include "engine/packages/PackageSupport.h"
#include "engine/packages/StandardPackage.h"
#include "platform/Format.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

using namespace packages;

// The help texts that the Describe calls below hand to the catalogue, one per function; the if
// text speaks of TRUE, but Call runs the then part for any value that does not equal FALSE.
constexpr const char* SIfComment =
    "Evaluates the first argument.  If the first argument is TRUE, then it executes the "
    "expressions after the \"then\" keyword.  If the first argument is FALSE and the \"else\" "
    "keyword is present, it executes the expressions after the \"else\" keyword";
constexpr const char* SWhileComment =
    "Evaluates and executes the expressions in a loop as long as the boolean expression "
    "evaluates to TRUE.  The <boolean-expression> is evaluated BEFORE the start of the loop, "
    "including the first time";
constexpr const char* SForEachComment =
    "Executes a loop where a set of statements are applied to a list.  The first argument "
    "specifies a variable name.  Each item in the second argument list is assigned to the "
    "variable and then all the rest of the arguments are executed.  The function returns the "
    "value of the last statement or the return value if a \"return\" statement was found.  For "
    "example, the statement      (foreach i (create$ red green blue) (bind ?x (str-cat ?i \" "
    "color\")) (printout t ?x))\r\nwill print out\r\n     red color\r\n     green color\r\n     "
    "blue color\r\nand return \"blue color\"";
constexpr const char* SBindComment = "Binds a variable to a value and returns the evaluated value";
constexpr const char* SReturnComment =
    "Returns the <expression> specified.  The return command forces execution to break out of a "
    "loop, deffunction, if, or similar structure";
constexpr const char* STryComment =
    "Evaluates and executes the expressions between the try and the optional finally, catch, or "
    "except keywords.  If the finally or catch keyword exists and an expression raises an "
    "exception, the exception will be caught and execution will resume with the expressions "
    "after the finally keyword (if one exists) and then after the catch keyword (if one "
    "exists).  Either the finally or the catch|except keyword may be optional, but not both.\r\n"
    "  (try\r\n"
    "    (try\r\n"
    "      <expression>*\r\n"
    "    finally\r\n"
    "      <expression>*)\r\n"
    "  except\r\n"
    "    <expression>*)\r\n"
    "\r\n"
    "Note: if an exception is raised, the exception message will be stored in the local "
    "variable, ?__ERROR";
constexpr const char* SThrowComment =
    "Raises an exception with the message equal to the <lexeme-expression>.  Unless the throw "
    "statement is inside a try command, the exception will halt execution of the inference "
    "engine";
constexpr const char* SStoreComment =
    "Stores the specified value associated with the specified name.  You can retrieve the value "
    "later using the name and the fetch command";
constexpr const char* SFetchComment =
    "Retrieves and returns the value previously stored using the store command.  The "
    "<lexeme-expression> is the string or symbol used as the key to store the value";
constexpr const char* SClearStorageComment =
    "Clears the storage area where the store and fetch command save values";
constexpr const char* SGetVarComment =
    "Returns the value associated with the variable name, or nil if the variable doesn't exist";

// Messages formatted into SSyntaxError: the first when argument 1 of if is not the then keyword,
// the second when try has neither finally nor catch|except.
constexpr const char* SMissingThen = "Missing \"then\" in an IF statement";
constexpr const char* SMissingTryMarker = "Missing catch or finally statement for try block";
// The variable that the catch part reads the error message from; Call binds it in the try's
// context just before the catch statements run.
constexpr const char* SErrorVariable = "__ERROR";

// Runs the arguments From..To-1 as statements: each is evaluated and its value becomes Result.
// When a statement sets the return flag, Result becomes the return value and the run stops,
// leaving the flag for the enclosing runs and loops; true then.
bool RunStatements(const IFunCall& FunCall, int From, int To, TIEContext& Context,
                   IIEValue& Result) {
  // An empty range (From >= To) runs nothing, leaves Result as the caller set it and answers
  // false; if relies on this to answer FALSE for an else with nothing after it.
  for (int I = From; I < To; ++I) {
    // Each value overwrites the one before, so a run that ends normally leaves the value of its
    // last statement, e.g. (bind ?a 1) (bind ?b 2) leaves 2.
    Result = FunCall->GetArgument(I)->Resolve(&Context);
    if (Context.ReturnFlag()) {
      // The flag is not cleared here, so each enclosing loop, if and try sees it still set and
      // stops in turn.
      Result = Context.ReturnValue();
      return true;
    }
  }
  return false;
}

// One more pass of a loop: an abort the host requested stops it, and so does the engine's
// iteration limit when one is set.
void NextIteration(TInferenceEngine* Engine, int64_t& Iterations, const TIEName& Loop) {
  // Without an engine there is neither an abort check nor a limit.
  if (!Engine) return;
  Engine->CheckAbort();
  // A limit of 0 or less means no limit. The counter belongs to one loop call: with a limit of 3,
  // the fourth pass makes Iterations 4 and throws. Each nested loop counts its own passes.
  const int Limit = Engine->MaxIterations();
  if (Limit > 0 && ++Iterations > Limit)
    throw EIELimitError(Format(SIterationLimit, {Loop, IntToStr(Limit)}));
}

// Compares the argument as written, without evaluating it; a missing (null) argument is never the
// keyword.
bool IsKeyword(const IIEValue& Argument, const IIEValue& Keyword) {
  return Argument && Argument->Equals(Keyword);
}

}  // namespace

// --- if -----------------------------------------------------------------------------------------

void TIfFunction::AfterConstruction() {
  // The base setup runs first, then the name, help text, synopsis and argument counts are
  // declared: at least 2 here, with no upper bound.
  TIEUserFunction::AfterConstruction();
  Describe(*this, "if", SIfComment,
           " <predicate-expression> then <expression>+ [else <expression>+]", 2, Any);
}

void TIfFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  // Every Call in this file runs the inherited Call first, before any argument is looked at.
  TIEUserFunction::Call(FunCall, Context, Result);
  // The then keyword must be argument 1 as written; when it is missing, the error is raised before
  // the condition is evaluated.
  if (!IsKeyword(FunCall->GetArgument(1), FCThen))
    throw EIEException(Format(SSyntaxError, {SMissingThen}));
  TIEContext& C = ContextOf(FunCall, Context);
  const int Count = FunCall->GetArgumentCount();
  // FALSE is the answer when the condition is FALSE and there is no else part.
  Result = FCFalse;
  // Any value that does not equal FALSE runs the then part.
  if (!FunCall->GetArgument(0)->Resolve(&C)->Equals(FCFalse)) {
    // The then-part ends at a statement whose value is the else keyword.
    for (int I = 2; I < Count; ++I) {
      // Each then statement is evaluated before the else test, so the else keyword is evaluated
      // too; its value ends the then part without becoming the result.
      IIEValue Value = FunCall->GetArgument(I)->Resolve(&C);
      if (Value->Equals(FCElse)) break;
      Result = std::move(Value);
      // A return inside the then part stops it with the return value, and the flag stays set for
      // the enclosing statements.
      if (C.ReturnFlag()) {
        Result = C.ReturnValue();
        return;
      }
    }
    return;
  }
  // The search for else starts at 3, past the first then statement, so the then part always keeps
  // at least one statement.
  for (int I = 3; I < Count; ++I)
    if (IsKeyword(FunCall->GetArgument(I), FCElse)) {
      // Only the statements after the first else run; an else with nothing after it leaves FALSE.
      RunStatements(FunCall, I + 1, Count, C, Result);
      return;
    }
}

// --- while, foreach -----------------------------------------------------------------------------

void TWhileFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "while", SWhileComment, " <boolean-expression> [do] <expression>*", 2, Any);
}

void TWhileFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TInferenceEngine* Engine = C.Engine();
  // The do keyword is optional: with it the body starts at argument 2, without it at argument 1.
  const int Body = IsKeyword(FunCall->GetArgument(1), FCDo) ? 2 : 1;
  const int Count = FunCall->GetArgumentCount();
  // Held by reference and resolved anew before every pass.
  const IIEValue& Condition = FunCall->GetArgument(0);
  int64_t Iterations = 0;
  // The condition is tested before the first pass; when it is FALSE at once, the body never runs
  // and the answer is that FALSE.
  Result = Condition->Resolve(&C);
  // A loop that ends normally answers its last condition value, FALSE, never a value from the
  // body.
  while (!Result->Equals(FCFalse)) {
    // Counted before the body runs, so a limit of 3 allows exactly three passes.
    NextIteration(Engine, Iterations, FunctionName());
    // A scratch value: body values are dropped unless a return sets one.
    IIEValue Value;
    if (RunStatements(FunCall, Body, Count, C, Value)) {
      // The return value becomes the answer, and the flag stays set for the enclosing code.
      Result = std::move(Value);
      return;
    }
    Result = Condition->Resolve(&C);
  }
}

void TForEachFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "foreach", SForEachComment, " <variable-name> <list-expression> <expression>*", 2,
           Any);
}

void TForEachFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  TInferenceEngine* Engine = C.Engine();
  // The variable name is evaluated here, unlike in bind, which takes its first argument as
  // written.
  const std::string Name = FunCall->GetArgument(0)->Resolve(&C)->AsString();
  // The list is held here: the body may rebind whatever it came from.
  IValueVector List = FunCall->GetArgument(1)->Resolve(&C)->AsList();
  const int Count = FunCall->GetArgumentCount();
  int64_t Iterations = 0;
  // An empty list runs no pass and answers nil; so does a list with no body statements after it.
  Result = FCNil;
  for (int I = 0; I < List->Count(); ++I) {
    NextIteration(Engine, Iterations, FunctionName());
    const IIEValue& Item = List->Get(I);
    // Each item is evaluated before it is bound; a null item binds nil.
    C.SetVariable(Name, Item ? Item->Resolve(&C) : FCNil);
    // After the last pass, the answer is the value of the last statement; a return stops the loop
    // and answers its value.
    if (RunStatements(FunCall, 2, Count, C, Result)) return;
  }
}

// --- bind, return -------------------------------------------------------------------------------

void TBindFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // Exactly two arguments.
  Describe(*this, "bind", SBindComment, " <variable> <expression>", 2, 2);
}

void TBindFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  // The value is evaluated first. The variable name is taken as written, not evaluated, and the
  // bound value is also the answer.
  Result = FunCall->GetArgument(1)->Resolve(&C);
  C.SetVariable(FunCall->GetArgument(0)->AsString(), Result);
}

void TReturnFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "return", SReturnComment, " <expression>", 1, 1);
}

void TReturnFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The expression goes back as written: whoever takes the return value evaluates it.
  Result = FunCall->GetArgument(0);
  // Setting the return value raises the flag that RunStatements checks, which ends the enclosing
  // runs and loops.
  ContextOf(FunCall, Context).SetReturnValue(Result);
}

// --- try, throw ---------------------------------------------------------------------------------

void TTryFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  // At least one argument, since a try needs a marker.
  Describe(*this, "try", STryComment,
           " [<expression>*] [finally [<expression>*>] [catch|except [<expression>*]]", 1, Any);
}

namespace {

// The finally part runs whole even when the body returned: the return state is put aside while
// it runs and comes back afterwards, unless the finally part returns a value of its own.
void RunFinally(const IFunCall& FunCall, int From, int To, TIEContext& C, IIEValue& Result) {
  // The body's return state is saved so the finally statements run instead of stopping at once on
  // the flag.
  const bool Returning = C.ReturnFlag();
  IIEValue Returned = C.ReturnValue();
  if (Returning) C.ClearReturnValue();
  IIEValue Value;
  // A return in the finally part wins: its value is the answer and its flag stays set, and the
  // body's return is dropped.
  if (RunStatements(FunCall, From, To, C, Value)) {
    Result = std::move(Value);
    return;
  }
  // A finally part with statements gives its last value; an empty one keeps the body's result.
  if (To > From) Result = std::move(Value);
  // Restores the body's return, so the answer and the flag are the body's again.
  if (Returning) {
    C.SetReturnValue(Returned);
    Result = Returned;
  }
}

}  // namespace

void TTryFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  const int Count = FunCall->GetArgumentCount();
  // Only atoms are markers; a catch before the finally belongs to the body.
  int Finally = -1, Catch = -1;
  // Only the first finally counts; the catch search starts after it, or at 0 when there is none.
  for (int I = 0; I < Count && Finally < 0; ++I)
    if (IsKeyword(FunCall->GetArgument(I), FCFinally)) Finally = I;
  for (int I = Finally + 1; I < Count && Catch < 0; ++I)
    if (IsKeyword(FunCall->GetArgument(I), FCCatch) || IsKeyword(FunCall->GetArgument(I), FCExcept))
      Catch = I;
  // Raised before any statement runs.
  if (Finally < 0 && Catch < 0) throw EIEException(Format(SSyntaxError, {SMissingTryMarker}));
  TIEContext& C = ContextOf(FunCall, Context);
  // With no finally, the body runs up to catch; the finally part ends at catch, or at the end when
  // there is no catch.
  const int BodyEnd = Finally >= 0 ? Finally : Catch;
  const int FinallyEnd = Catch >= 0 ? Catch : Count;
  // Null means no value yet; it becomes nil at the end if nothing set it.
  Result = nullptr;
  try {
    try {
      // A return flag set by the body stays in the context for the caller; nothing here stops on
      // it.
      RunStatements(FunCall, 0, BodyEnd, C, Result);
    } catch (...) {
      // On an error the finally part runs, then the same error is thrown again for the outer
      // handler; an error raised by the finally part itself takes its place.
      if (Finally >= 0) RunFinally(FunCall, Finally + 1, FinallyEnd, C, Result);
      throw;
    }
    if (Finally >= 0) RunFinally(FunCall, Finally + 1, FinallyEnd, C, Result);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& E) {
    // FALSE is the answer when no catch statement runs.
    Result = FCFalse;
    // The message is bound before the catch part runs, so its statements can read ?__ERROR.
    C.SetVariable(SErrorVariable, NewString(E.Message()));
    if (Catch >= 0) RunStatements(FunCall, Catch + 1, Count, C, Result);
  }
  if (!Result) Result = FCNil;
}

void TThrowFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "throw", SThrowComment, " <lexeme-expression>", 1, 1);
}

void TThrowFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The argument's text becomes the message, which a surrounding try binds to ?__ERROR.
  throw Exception(Argument(FunCall, 0, &ContextOf(FunCall, Context))->AsString());
}

// --- store, fetch, clear-storage ----------------------------------------------------------------

void TStoreFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "store", SStoreComment, " <variable-name> <value>", 2, 2);
}

void TStoreFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  // The value is evaluated before the key. It is kept under the key in the engine's variables,
  // where a later fetch in the same engine finds it, and it is also the answer.
  Result = Argument(FunCall, 1, &C);
  const std::string Key = Argument(FunCall, 0, &C)->AsString();
  EngineOf(&C).EngineVariables().Put(Key, Result);
}

void TFetchFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "fetch", SFetchComment, " <lexeme-expression>", 1, 1);
}

void TFetchFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // The key as written: (fetch ?k) looks up k.
  IIEValue Value;
  // A missing key and a key stored with a null value both answer nil.
  if (EngineOf(&ContextOf(FunCall, Context))
          .EngineVariables()
          .ContainsKey(FunCall->GetArgument(0)->AsString(), Value) &&
      Value)
    Result = Value;
  else
    Result = FCNil;
}

void TClearStorageFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "clear-storage", SClearStorageComment, "", 0, 0);
}

void TClearStorageFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  // Every stored key is removed at once; the answer is nil.
  EngineOf(&ContextOf(FunCall, Context)).EngineVariables().Clear();
  Result = FCNil;
}

// --- __get-var ----------------------------------------------------------------------------------

void TExtractGlobalFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  Describe(*this, "__get-var", SGetVarComment, " <variable-name>", 1, 1);
}

void TExtractGlobalFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  TIEContext& C = ContextOf(FunCall, Context);
  const IIEValue& A = FunCall->GetArgument(0);
  // A variable argument answers its own value in this context.
  if (A->DType() == dtVariable || A->DType() == dtMultiVariable) {
    Result = A->Resolve(&C);
    return;
  }
  // Any other argument is evaluated, and its text names the binding to look up; no binding, or a
  // binding without a value, answers nil.
  TBinding* B = C.FindBinding(A->Resolve(&C)->AsString());
  Result = B && B->Value() ? B->Value() : FCNil;
}

namespace {

// Registers each class, with TIEUserFunction as its base, under its own name when the program
// starts. The comma expression runs the registrations in order, and the flag only gives it a place
// to run.
const bool Registered =
    (RegisterClass<TIfFunction, TIEUserFunction>("TIfFunction"),
     RegisterClass<TWhileFunction, TIEUserFunction>("TWhileFunction"),
     RegisterClass<TForEachFunction, TIEUserFunction>("TForEachFunction"),
     RegisterClass<TBindFunction, TIEUserFunction>("TBindFunction"),
     RegisterClass<TReturnFunction, TIEUserFunction>("TReturnFunction"),
     RegisterClass<TTryFunction, TIEUserFunction>("TTryFunction"),
     RegisterClass<TThrowFunction, TIEUserFunction>("TThrowFunction"),
     RegisterClass<TStoreFunction, TIEUserFunction>("TStoreFunction"),
     RegisterClass<TFetchFunction, TIEUserFunction>("TFetchFunction"),
     RegisterClass<TClearStorageFunction, TIEUserFunction>("TClearStorageFunction"),
     RegisterClass<TExtractGlobalFunction, TIEUserFunction>("TExtractGlobalFunction"), true);

}  // namespace

}  // namespace norvale
