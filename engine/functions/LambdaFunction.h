// Host functions whose body is a C++ callable: the quickest way for a host program to give the
// knowledge language a function of its own.
//
//   norvale::AddFunction(Engine, "greet",
//                        [](const std::vector<IIEValue>& Args, TIEContext*) -> IIEValue {
//                          return NewString("Hello, " + Args[0]->AsString());
//                        },
//                        {.MinArguments = 1, .MaxArguments = 1, .Synopsis = " <name>"});
//
// TLambdaFunction hands its body the arguments already evaluated in the calling context;
// TCallFunction hands it the call as written, for a function that decides for itself which
// arguments to evaluate and when (a control form, a function taking a variable's name).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/IEValue.h"
#include "engine/functions/FunctionCall.h"
#include "engine/functions/UserFunction.h"

namespace norvale {

class TIEContext;

// What a host may say about its function besides the name and the body: the argument limits
// checked before every call, the synopsis shown after the name in listings (ArgumentString,
// usually starting with a blank, e.g. " <number> <number>") and the description (Comment).
struct THostFunctionInfo {
  int MinArguments = 0;
  int MaxArguments = TIEUserFunction::NoArgumentLimit;
  std::string Synopsis;
  std::string Comment;
};

// A function whose body gets the call unevaluated and the context of the call (for a call a host
// executes without a context, the global context of the call's engine). The body's value is the
// call's result; a body that returns nil answers nil (the symbol). What the body raises leaves the
// call: the system's own exceptions as they are, any other standard exception as an EIEException
// with its message, so that try in the knowledge language catches it and the console reports it.
//
// Created with NewRef; the name and the description are applied in AfterConstruction. Assign
// from another such function copies its body along with the name, comment and limits. Streaming
// carries no body: a function made by class name has none, and calling it raises "Function is
// unimplemented or unassigned: <name>" until a body is set.
class TCallFunction : public TIEUserFunction {
 public:
  using TBody = std::function<IIEValue(const IFunCall& FunCall, TIEContext* Context)>;

  TCallFunction() = default;
  TCallFunction(TIEName Name, TBody Body, THostFunctionInfo Info = {});
  void AfterConstruction() override;

  const TBody& Body() const noexcept { return FBody; }
  void SetBody(TBody Value) { FBody = std::move(Value); }

  // From another TCallFunction: its body and synopsis, then the inherited assignment.
  void Assign(TPersistent* Source) override;

 protected:
  void Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) override;

 private:
  TIEName FInitialName;
  THostFunctionInfo FInfo;
  TBody FBody;
};

// A function whose body gets the arguments resolved in the calling context, in order.
class TLambdaFunction : public TCallFunction {
 public:
  using TBody = std::function<IIEValue(const std::vector<IIEValue>& Args, TIEContext* Context)>;

  TLambdaFunction() = default;
  TLambdaFunction(TIEName Name, TBody Body, THostFunctionInfo Info = {});

  // Body() becomes a call body that resolves the arguments and runs Value; nil leaves no body.
  void SetLambdaBody(TBody Value);
};

// Makes a TLambdaFunction and puts it into Reasoner's function table (an engine: its
// DuplicateConstructs setting decides about a name already taken). The function, which stays
// registered as long as the engine has it; with a nil Reasoner it is only made.
IUserFunction AddFunction(IReasoner* Reasoner, const TIEName& Name, TLambdaFunction::TBody Body,
                          THostFunctionInfo Info = {});
// The same with a TCallFunction, whose body gets the call unevaluated.
IUserFunction AddCallFunction(IReasoner* Reasoner, const TIEName& Name, TCallFunction::TBody Body,
                              THostFunctionInfo Info = {});

}  // namespace norvale
