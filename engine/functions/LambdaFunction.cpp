#include "engine/functions/LambdaFunction.h"

#include <new>
#include <utility>

#include "engine/engine/InferenceEngine.h"
#include "engine/rete/IEContext.h"
#include "platform/Format.h"
#include "platform/TypeInfo.h"

namespace norvale {

namespace {

// The context a body works in: the call's own, or for a call a host executes without one the
// global context of the call's engine (nil when the call has none).
TIEContext* BodyContext(const IFunCall& FunCall, TIEContext* Context) {
  if (Context || !FunCall) return Context;
  auto* Engine = dynamic_cast<TInferenceEngine*>(FunCall->Reasoner());
  return Engine ? Engine->GlobalContext() : nullptr;
}

}  // namespace

// --- TCallFunction ------------------------------------------------------------------------------

TCallFunction::TCallFunction(TIEName Name, TBody Body, THostFunctionInfo Info)
    : FInitialName(std::move(Name)), FInfo(std::move(Info)), FBody(std::move(Body)) {}

void TCallFunction::AfterConstruction() {
  TIEUserFunction::AfterConstruction();
  SetFunctionName(FInitialName);
  SetComment(FInfo.Comment);
  SetArgumentString(FInfo.Synopsis);
  // The maximum first, as built-in functions do, so that a pair with the minimum not above the
  // maximum arrives unchanged.
  SetMaxArgumentCount(FInfo.MaxArguments);
  SetMinArgumentCount(FInfo.MinArguments);
}

void TCallFunction::Assign(TPersistent* Source) {
  if (auto* F = dynamic_cast<TCallFunction*>(Source); F && F != this) {
    FBody = F->FBody;
    SetArgumentString(F->ArgumentString());
  }
  TIEUserFunction::Assign(Source);
}

void TCallFunction::Call(const IFunCall& FunCall, TIEContext* Context, IIEValue& Result) {
  TIEUserFunction::Call(FunCall, Context, Result);
  if (!FBody) throw EIEException(Format(SNoSuchFunction, {FunctionName()}));
  try {
    Result = FBody(FunCall, BodyContext(FunCall, Context));
  } catch (const Exception&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& E) {
    // A host's standard exception (an out-of-range index, a failed conversion) becomes the
    // system's error, which the language's try and the console know.
    throw EIEException(E.what());
  }
  if (!Result) Result = FCNil;
}

// --- TLambdaFunction ----------------------------------------------------------------------------

TLambdaFunction::TLambdaFunction(TIEName Name, TBody Body, THostFunctionInfo Info)
    : TCallFunction(std::move(Name), nullptr, std::move(Info)) {
  SetLambdaBody(std::move(Body));
}

void TLambdaFunction::SetLambdaBody(TBody Value) {
  if (!Value) {
    SetBody(nullptr);
    return;
  }
  SetBody([Body = std::move(Value)](const IFunCall& FunCall, TIEContext* Context) {
    std::vector<IIEValue> Args;
    const int Count = FunCall ? FunCall->GetArgumentCount() : 0;
    Args.reserve(Count);
    for (int I = 0; I < Count; ++I) Args.push_back(FunCall->GetArgument(I)->Resolve(Context));
    return Body(Args, Context);
  });
}

// --- registering --------------------------------------------------------------------------------

IUserFunction AddFunction(IReasoner* Reasoner, const TIEName& Name, TLambdaFunction::TBody Body,
                          THostFunctionInfo Info) {
  IUserFunction F = NewRef<TLambdaFunction>(Name, std::move(Body), std::move(Info));
  if (Reasoner) Reasoner->AddUserFunction(F);
  return F;
}

IUserFunction AddCallFunction(IReasoner* Reasoner, const TIEName& Name, TCallFunction::TBody Body,
                              THostFunctionInfo Info) {
  IUserFunction F = NewRef<TCallFunction>(Name, std::move(Body), std::move(Info));
  if (Reasoner) Reasoner->AddUserFunction(F);
  return F;
}

namespace {

const bool Registered = (RegisterClass<TCallFunction, TIEUserFunction>("TCallFunction"),
                         RegisterClass<TLambdaFunction, TCallFunction>("TLambdaFunction"), true);

}  // namespace

}  // namespace norvale
